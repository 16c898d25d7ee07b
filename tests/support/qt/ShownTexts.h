#pragma once

#include <QString>

#include <set>
#include <string>
#include <vector>

class QWidget;

namespace testsupport {

/// One text a form shows, with where: "objectName (class)".
struct ShownText {
    std::string where;
    QString text;
};

/// Every text `root` and the widgets in it that are shown show: its window title, the texts of
/// labels, buttons, check boxes, line edits, group-box titles and tab captions.
std::vector<ShownText> shownTexts(const QWidget& root);

/// The shown texts of `root` that their widget cuts, each described with the room it needs and
/// the room it has: a label's text wider or higher than its contents, a button's text wider than
/// its contents less the style's button margin, a check box's text wider than its contents, a
/// line edit's text wider than the
/// room inside its frame and margins, a group box's title wider than its label room. Measured
/// with QFontMetrics in each widget's font.
std::vector<std::string> cutTexts(const QWidget& root);

/// The English texts of those of `multiLanguageTexts` whose German text differs from it: what
/// a German form must not show.
std::set<QString> englishWithGerman(const std::vector<std::string>& multiLanguageTexts);

/// The shown texts of `root` that are among `english`, each described; a trailing ":" is not
/// part of the comparison, since captions get one after translation.
std::vector<std::string> untranslated(const QWidget& root, const std::set<QString>& english);

} // namespace testsupport
