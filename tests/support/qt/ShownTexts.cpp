#include "tests/support/qt/ShownTexts.h"

#include "Lib/common/modDDPrintF.h"
#include "platform/com/Variant.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

namespace testsupport {

namespace {

/// The blank a line edit keeps on either side of its text, inside its contents.
constexpr int kLineEditMargin = 2;

std::string describe(const QWidget& widget) {
    return widget.objectName().toStdString() + " (" + widget.metaObject()->className() + ")";
}

/// The text as drawn: a single "&" marks a mnemonic and is not drawn, "&&" is one "&".
QString withoutMnemonics(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

bool isRichText(const QLabel& label) {
    return label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

/// The widgets of `root` that are shown when it is, `root` first.
std::vector<const QWidget*> shownWidgets(const QWidget& root) {
    std::vector<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>())
        if (child->isVisibleTo(&root))
            widgets.push_back(child);
    return widgets;
}

std::string need(const QWidget& widget, const QString& text, int needed, int room,
                 const char* what) {
    return describe(widget) + ": \"" + text.toStdString() + "\" needs " + std::to_string(needed) +
           " pixels " + what + ", has " + std::to_string(room);
}

void checkLabel(const QLabel& label, std::vector<std::string>& cut) {
    if (label.text().isEmpty() || isRichText(label) || label.wordWrap())
        return;
    const QString text = label.buddy() ? withoutMnemonics(label.text()) : label.text();
    const QFontMetrics metrics = label.fontMetrics();
    const QRect contents = label.contentsRect().adjusted(label.margin(), label.margin(),
                                                         -label.margin(), -label.margin());
    const int width = metrics.horizontalAdvance(text) + std::max(label.indent(), 0);
    if (width > contents.width())
        cut.push_back(need(label, text, width, contents.width(), "across"));
    if (metrics.height() > contents.height())
        cut.push_back(need(label, text, metrics.height(), contents.height(), "down"));
}

QStyleOptionButton buttonOption(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
    }
    return option;
}

void checkPushButton(const QPushButton& button, std::vector<std::string>& cut) {
    if (button.text().isEmpty())
        return;
    const QStyleOptionButton option = buttonOption(button);
    const QStyle& style = *button.style();
    const QString text = withoutMnemonics(button.text());
    // The style's margin keeps the text off the button's edges; a button sized to its text
    // by the style has just that.
    int width = button.fontMetrics().horizontalAdvance(text) +
                style.pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
    if (!button.icon().isNull())
        width += button.iconSize().width() + 4;
    const int room = style.subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
    if (width > room)
        cut.push_back(need(button, text, width, room, "across with the button's margins"));
}

void checkCheckBox(const QCheckBox& box, std::vector<std::string>& cut) {
    if (box.text().isEmpty())
        return;
    const QStyleOptionButton option = buttonOption(box);
    const QRect contents = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    const QString text = withoutMnemonics(box.text());
    const int width = box.fontMetrics().horizontalAdvance(text);
    const int room = std::min(contents.right() + 1, box.width()) - contents.left();
    if (width > room)
        cut.push_back(need(box, text, width, room, "across"));
}

void checkLineEdit(const QLineEdit& box, std::vector<std::string>& cut) {
    if (box.text().isEmpty() || box.echoMode() != QLineEdit::Normal)
        return;
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.rect = box.rect();
    option.lineWidth =
        box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    const QRect contents = box.style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, &box)
                               .marginsRemoved(box.textMargins());
    // A line edit scrolls its text once it needs more than its room; the cursor takes a pixel.
    const int width = box.fontMetrics().horizontalAdvance(box.text()) + 1;
    const int room = contents.width() - 2 * kLineEditMargin;
    if (width > room)
        cut.push_back(need(box, box.text(), width, room, "across"));
}

void checkGroupBox(const QGroupBox& box, std::vector<std::string>& cut) {
    if (box.title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    if (box.isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    const QString text = withoutMnemonics(box.title());
    const int width = box.fontMetrics().horizontalAdvance(text);
    const int room = std::min(label.right() + 1, box.width()) - std::max(label.left(), 0);
    if (width > room)
        cut.push_back(need(box, text, width, room, "across"));
}

} // namespace

std::vector<ShownText> shownTexts(const QWidget& root) {
    std::vector<ShownText> texts;
    const auto add = [&](const QWidget& widget, const QString& text) {
        if (!text.isEmpty())
            texts.push_back({describe(widget), text});
    };
    if (root.isWindow())
        add(root, root.windowTitle());
    for (const QWidget* widget : shownWidgets(root)) {
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (!isRichText(*label))
                add(*widget, label->buddy() ? withoutMnemonics(label->text()) : label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            add(*widget, withoutMnemonics(button->text()));
        } else if (const auto* box = qobject_cast<const QLineEdit*>(widget)) {
            add(*widget, box->text());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            add(*widget, withoutMnemonics(group->title()));
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int tab = 0; tab < tabs->count(); ++tab)
                add(*widget, withoutMnemonics(tabs->tabText(tab)));
        }
        if (widget != &root && widget->isWindow())
            add(*widget, widget->windowTitle());
    }
    return texts;
}

std::vector<std::string> cutTexts(const QWidget& root) {
    std::vector<std::string> cut;
    for (const QWidget* widget : shownWidgets(root)) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            checkLabel(*label, cut);
        else if (const auto* button = qobject_cast<const QPushButton*>(widget))
            checkPushButton(*button, cut);
        else if (const auto* check = qobject_cast<const QCheckBox*>(widget))
            checkCheckBox(*check, cut);
        else if (const auto* box = qobject_cast<const QLineEdit*>(widget))
            checkLineEdit(*box, cut);
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            checkGroupBox(*group, cut);
    }
    return cut;
}

std::set<QString> englishWithGerman(const std::vector<std::string>& multiLanguageTexts) {
    std::set<QString> english;
    for (const std::string& text : multiLanguageTexts) {
        const std::string en = lib::SelectLanguageText(text, platform::com::Variant("en"));
        const std::string de = lib::SelectLanguageText(text, platform::com::Variant("de"));
        if (!en.empty() && en != de)
            english.insert(QString::fromStdString(en));
    }
    return english;
}

std::vector<std::string> untranslated(const QWidget& root, const std::set<QString>& english) {
    std::vector<std::string> found;
    for (const ShownText& shown : shownTexts(root)) {
        QString text = shown.text.trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        if (english.count(text) != 0)
            found.push_back(shown.where + ": \"" + shown.text.toStdString() + "\"");
    }
    return found;
}

} // namespace testsupport
