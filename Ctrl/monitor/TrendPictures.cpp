#include "Ctrl/monitor/TrendPictures.h"

#include "platform/ui/DrawnPicture.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace ctrl::TrendPictures {

namespace {

constexpr int kSize = 16;
const QColor kInk(32, 32, 32);
const QColor kBlue(0, 80, 200);
const QColor kRed(200, 30, 30);
const QColor kGreen(0, 140, 0);
const QColor kGlass(220, 235, 255);

void arrowHead(QPainter& painter, QPointF tip, QPointF from) {
    const QPointF along = tip - from;
    const double length = std::hypot(along.x(), along.y());
    const QPointF unit = along / length;
    const QPointF side(-unit.y(), unit.x());
    painter.setBrush(painter.pen().color());
    painter.drawPolygon(
        QPolygonF{tip, tip - 3.5 * unit + 2.5 * side, tip - 3.5 * unit - 2.5 * side});
}

void doubleArrow(QPainter& painter, QPointF a, QPointF b) {
    painter.drawLine(a, b);
    arrowHead(painter, a, b);
    arrowHead(painter, b, a);
}

void magnifier(QPainter& painter, const QString& digit, bool in) {
    painter.setPen(QPen(kInk, 1.2));
    painter.setBrush(kGlass);
    painter.drawEllipse(QRectF(0.5, 0.5, 10, 10));
    painter.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 9), QPointF(14.5, 14.5));
    QFont font;
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(kBlue);
    painter.drawText(QRectF(0.5, 0.5, 10, 10), Qt::AlignCenter, digit);
    // The sign tells the direction: more (+) or less (-) of the picture.
    painter.setPen(QPen(in ? kGreen : kRed, 1.5));
    painter.drawLine(QPointF(11, 3), QPointF(15.5, 3));
    if (in)
        painter.drawLine(QPointF(13.25, 0.75), QPointF(13.25, 5.25));
}

void draw(QPainter& painter, Picture which) {
    switch (which) {
    case Picture::Config:
        // Three sliders of a settings page.
        painter.setPen(QPen(kInk, 1));
        for (int row = 0; row < 3; ++row) {
            const double y = 3.5 + 4.5 * row;
            painter.drawLine(QPointF(1, y), QPointF(15, y));
            painter.setBrush(row == 1 ? kRed : kBlue);
            painter.drawRect(QRectF(3 + 4 * row, y - 2, 3, 4));
        }
        break;
    case Picture::Assignment: {
        // Two curves and the arrow that hands one a variable.
        QPainterPath first(QPointF(1, 12));
        first.cubicTo(QPointF(5, 2), QPointF(8, 14), QPointF(15, 5));
        painter.setPen(QPen(kBlue, 1.5));
        painter.drawPath(first);
        QPainterPath second(QPointF(1, 7));
        second.cubicTo(QPointF(6, 14), QPointF(10, 2), QPointF(15, 11));
        painter.setPen(QPen(kRed, 1.5));
        painter.drawPath(second);
        painter.setPen(QPen(kInk, 1));
        painter.drawLine(QPointF(2, 1.5), QPointF(9, 1.5));
        arrowHead(painter, QPointF(11, 1.5), QPointF(2, 1.5));
        break;
    }
    case Picture::FitYScales:
        painter.setPen(QPen(kInk, 1));
        painter.drawLine(QPointF(3.5, 1), QPointF(3.5, 15));
        for (int tick = 0; tick < 4; ++tick)
            painter.drawLine(QPointF(1.5, 1.5 + 4 * tick), QPointF(3.5, 1.5 + 4 * tick));
        painter.setPen(QPen(kBlue, 1.2));
        doubleArrow(painter, QPointF(10, 1.5), QPointF(10, 14.5));
        break;
    case Picture::FitValues:
        painter.setPen(QPen(kBlue, 1.2));
        doubleArrow(painter, QPointF(8, 1), QPointF(8, 15));
        break;
    case Picture::FitTime:
        painter.setPen(QPen(kBlue, 1.2));
        doubleArrow(painter, QPointF(1, 8), QPointF(15, 8));
        break;
    case Picture::FitAll:
        painter.setPen(QPen(kBlue, 1.2));
        doubleArrow(painter, QPointF(8, 1), QPointF(8, 15));
        doubleArrow(painter, QPointF(1, 8), QPointF(15, 8));
        break;
    case Picture::ZoomOut5:
        magnifier(painter, "5", false);
        break;
    case Picture::ZoomOut2:
        magnifier(painter, "2", false);
        break;
    case Picture::ZoomIn2:
        magnifier(painter, "2", true);
        break;
    case Picture::ZoomIn5:
        magnifier(painter, "5", true);
        break;
    case Picture::Loupe:
        painter.setPen(QPen(kInk, 1, Qt::DotLine));
        painter.drawRect(QRectF(0.5, 0.5, 9, 7));
        painter.setPen(QPen(kInk, 1.2));
        painter.setBrush(kGlass);
        painter.drawEllipse(QRectF(5.5, 4.5, 7, 7));
        painter.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(11.5, 10.5), QPointF(15, 14.5));
        break;
    }
}

} // namespace

QIcon icon(Picture which) {
    return platform::ui::DrawnPicture::icon(QSize(kSize, kSize), [which](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, which);
    });
}

} // namespace ctrl::TrendPictures
