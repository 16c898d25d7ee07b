#include "platform/ui/PixelLines.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>

namespace platform::ui {

void PixelLines::across(QPainter& painter, int left, int right, int y, const QColor& colour) {
    painter.fillRect(QRect(QPoint(std::min(left, right), y), QPoint(std::max(left, right), y)),
                     colour);
}

void PixelLines::down(QPainter& painter, int x, int top, int bottom, const QColor& colour) {
    painter.fillRect(QRect(QPoint(x, std::min(top, bottom)), QPoint(x, std::max(top, bottom))),
                     colour);
}

void PixelLines::outline(QPainter& painter, const QRect& rect, const QColor& colour) {
    if (rect.isEmpty())
        return;
    across(painter, rect.left(), rect.right(), rect.top(), colour);
    across(painter, rect.left(), rect.right(), rect.bottom(), colour);
    down(painter, rect.left(), rect.top(), rect.bottom(), colour);
    down(painter, rect.right(), rect.top(), rect.bottom(), colour);
}

} // namespace platform::ui
