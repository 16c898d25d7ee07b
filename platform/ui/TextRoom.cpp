#include "platform/ui/TextRoom.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace platform::ui {

namespace {

/// The blank a line edit keeps on either side of its text, inside its contents.
constexpr int kLineEditMargin = 2;

} // namespace

int TextRoom::of(const QLineEdit& box) {
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.rect = box.rect();
    option.lineWidth =
        box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    const QRect contents = box.style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, &box)
                               .marginsRemoved(box.textMargins());
    return contents.width() - 2 * kLineEditMargin;
}

int TextRoom::widthFor(const QLineEdit& box, const QString& text) {
    // What the frame and margins take stays the same whatever the width; one pixel more keeps
    // the cursor after the last character inside too.
    return box.width() - of(box) + QFontMetrics(box.font()).horizontalAdvance(text) + 1;
}

void TextRoom::showFromStart(QLineEdit& box, const QString& text) {
    box.setText(text);
    box.setCursorPosition(0);
}

} // namespace platform::ui
