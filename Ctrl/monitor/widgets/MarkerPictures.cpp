#include "Ctrl/monitor/widgets/MarkerPictures.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace ctrl::MarkerPictures {

QImage marker(const QColor& fill, bool plus, qreal ratio) {
    const int side = static_cast<int>(std::lround(kSize * ratio));
    QImage picture(side, side, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(kGround);
    QPainter painter(&picture);
    // No antialiasing: the ground must stay exactly the see-through colour up to the outline.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill);
    painter.drawPolygon(QPolygonF(
        {QPointF(0.5, 0.5), QPointF(kSize - 0.5, 0.5), QPointF(kSize / 2.0, kSize - 0.5)}));
    painter.fillRect(QRectF(4, 3, 5, 1), Qt::black);
    if (plus)
        painter.fillRect(QRectF(6, 1, 1, 5), Qt::black);
    return picture;
}

} // namespace ctrl::MarkerPictures
