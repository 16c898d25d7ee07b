#pragma once

class QLineEdit;
class QString;

namespace platform::ui {

/// The room a line edit gives its text, so that a form can size a box to the text it shows
/// instead of showing a part of it.
class TextRoom {
public:
    /// The pixels across that `box` gives its text: inside its frame and text margins, less the
    /// margin a line edit keeps on either side of the text.
    static int of(const QLineEdit& box);
    /// The width `box` needs to show `text` whole in its font.
    static int widthFor(const QLineEdit& box, const QString& text);
    /// Sets the text and shows it from its start: a line edit otherwise keeps the cursor at the
    /// end of a text too long for it, which shows the end of a name instead of its start.
    static void showFromStart(QLineEdit& box, const QString& text);
};

} // namespace platform::ui
