#pragma once

class QColor;
class QPainter;
class QRect;

namespace platform::ui {

/// Lines one logical pixel wide, across and down, filled rather than stroked: they cover whole
/// pixels at any device pixel ratio, where a stroked line of one pixel sits half a pixel off
/// (or, drawn cosmetic, shrinks to one device pixel) on a high-resolution screen.
class PixelLines {
public:
    /// The row `y` from column `left` to column `right`, both included, in either order.
    static void across(QPainter& painter, int left, int right, int y, const QColor& colour);
    /// The column `x` from row `top` to row `bottom`, both included, in either order.
    static void down(QPainter& painter, int x, int top, int bottom, const QColor& colour);
    /// The outermost pixels of `rect`; nothing for an empty one.
    static void outline(QPainter& painter, const QRect& rect, const QColor& colour);
};

} // namespace platform::ui
