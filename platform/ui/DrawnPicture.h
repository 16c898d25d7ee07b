#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <functional>

class QPainter;

namespace platform::ui {

/// Pictures drawn by code, made at the device pixel ratio they are shown at, so that they stay
/// sharp on every screen instead of being a small image scaled up.
class DrawnPicture {
public:
    /// Draws the picture into a painter whose coordinates are the picture's logical pixels.
    using Drawing = std::function<void(QPainter&)>;

    /// `draw` made into a transparent pixmap of `size` logical pixels at `ratio` device pixels
    /// each; its devicePixelRatio() is `ratio`.
    static QPixmap pixmap(QSize size, qreal ratio, const Drawing& draw);

    /// An icon of `size` logical pixels that draws `draw` afresh for every size and ratio it is
    /// asked for (scaled, keeping its proportions); its disabled look is the style's.
    static QIcon icon(QSize size, Drawing draw);
};

} // namespace platform::ui
