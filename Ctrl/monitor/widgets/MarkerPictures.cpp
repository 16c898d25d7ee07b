#include "Ctrl/monitor/widgets/MarkerPictures.h"

#include <QPainter>
#include <QPolygon>

namespace ctrl::MarkerPictures {

QImage marker(const QColor& fill, bool plus) {
    QImage picture(kSize, kSize, QImage::Format_RGB32);
    picture.fill(kGround);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::black);
    painter.setBrush(fill);
    painter.drawPolygon(
        QPolygon({QPoint(0, 0), QPoint(kSize - 1, 0), QPoint(kSize / 2, kSize - 1)}));
    painter.setPen(Qt::black);
    painter.drawLine(4, 3, 8, 3);
    if (plus)
        painter.drawLine(6, 1, 6, 5);
    return picture;
}

} // namespace ctrl::MarkerPictures
