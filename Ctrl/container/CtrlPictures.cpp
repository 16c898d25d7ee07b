#include "Ctrl/container/CtrlPictures.h"

#include <QPainter>
#include <QPolygon>

namespace ctrl::CtrlPictures {

namespace {

constexpr int kIconWidth = 32;
constexpr int kIconHeight = 16;
constexpr int kFrame = 16;
const QColor kFrameMask(0, 255, 255);
const QColor kCase(64, 64, 64);

QImage transparentImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A computer whose monitor's screen shows `screen`, at `left` of an icon cell whose top is `top`.
void drawComputer(QPainter& painter, int left, int top, const QColor& screen) {
    painter.fillRect(left + 1, top + 4, 12, 9, kCase);
    painter.fillRect(left + 3, top + 6, 8, 5, screen);
    painter.fillRect(left + 5, top + 13, 4, 1, kCase);
    painter.fillRect(left + 3, top + 14, 8, 2, kCase);
}

void drawDevice(QPainter& painter, int left, int top, const QColor& screen) {
    painter.fillRect(left + 18, top + 4, 13, 12, kCase);
    painter.fillRect(left + 20, top + 6, 9, 5, screen);
}

void drawArrow(QPainter& painter, int fromX, int toX, int y, const QColor& colour) {
    const int direction = toX > fromX ? 1 : -1;
    painter.fillRect(QRect(QPoint(std::min(fromX, toX), y - 1), QPoint(std::max(fromX, toX), y)),
                     colour);
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(
        QPolygon({QPoint(toX + direction * 2, y), QPoint(toX - direction * 2, y - 4),
                  QPoint(toX - direction * 2, y + 3)}));
}

} // namespace

QImage statusIconStrip() {
    QImage strip = transparentImage(kIconWidth, kIconHeight * 5);
    QPainter painter(&strip);
    for (int icon = csiOffline; icon <= csiCommunicationError; ++icon) {
        const int top = icon * kIconHeight;
        if (icon == csiCommunicationError)
            painter.fillRect(0, top + 4, kIconWidth, 12, kIconErrorGround);
        drawComputer(painter, 0, top, kIconScreens[icon]);
        if (icon != csiOffline)
            drawDevice(painter, 0, top, kIconScreens[icon]);
    }
    return strip;
}

QImage autoProgressBlock() {
    QImage block(kIconWidth, 2 * kIconHeight, QImage::Format_ARGB32);
    for (int x = 0; x < kIconWidth; ++x) {
        const double strength = x / double(kIconWidth - 1);
        const auto mix = [&](int light, int strong) {
            return int(light + (strong - light) * strength + 0.5);
        };
        const QRgb colour = qRgb(mix(kSweepLight.red(), kSweepStrong.red()),
                                 mix(kSweepLight.green(), kSweepStrong.green()),
                                 mix(kSweepLight.blue(), kSweepStrong.blue()));
        for (int y = 0; y < kIconHeight; ++y) {
            block.setPixel(x, y, colour);
            block.setPixel(kIconWidth - 1 - x, kIconHeight + y, colour);
        }
    }
    return block;
}

QImage indicatorStrip() {
    QImage strip(4 * kFrame, 8 * kFrame, QImage::Format_ARGB32);
    strip.fill(kFrameMask);
    {
        QPainter painter(&strip);
        painter.setPen(Qt::NoPen);
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 8; ++row) {
                const QRect disc(column * kFrame + 1, row * kFrame + 1, 14, 14);
                painter.setBrush(kIndicatorDiscs[column]);
                painter.drawEllipse(disc);
                painter.setBrush(kIndicatorSectors[column]);
                // Angles in 1/16 degree, counter-clockwise from three o'clock; each sector is an
                // eighth of a turn wide, centred on row x 45 degrees and opposite it.
                const int centre = row * 45 * 16;
                painter.drawPie(disc, centre - 360, 720);
                painter.drawPie(disc, centre + 180 * 16 - 360, 720);
            }
        }
    }
    // The mask colour shows whatever lies behind the strip.
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if (strip.pixel(x, y) == kFrameMask.rgb())
                strip.setPixel(x, y, qRgba(0, 0, 0, 0));
    return strip;
}

QImage barButtonPicture(enumBarButtons button) {
    if (button == buttonHelp) {
        QImage picture = transparentImage(16, 16);
        QPainter painter(&picture);
        const QColor blue(0, 0, 192);
        painter.setPen(QPen(blue, 2));
        painter.drawArc(QRect(4, 1, 8, 7), -90 * 16, 270 * 16);
        painter.fillRect(7, 8, 2, 3, blue);
        painter.fillRect(7, 12, 2, 2, blue);
        return picture;
    }
    if (button == buttonPrint) {
        QImage picture = transparentImage(16, 16);
        QPainter painter(&picture);
        painter.fillRect(4, 1, 8, 5, Qt::white);
        painter.fillRect(1, 6, 14, 6, kCase);
        painter.fillRect(4, 10, 8, 5, Qt::white);
        painter.fillRect(12, 7, 2, 1, QColor(0, 200, 0));
        return picture;
    }
    QImage picture = transparentImage(40, 16);
    QPainter painter(&picture);
    const QColor screen(192, 224, 255);
    drawComputer(painter, 0, 0, screen);
    drawDevice(painter, 8, 0, screen);
    switch (button) {
    case buttonDownload:
        drawArrow(painter, 14, 23, 9, QColor(0, 0, 192));
        break;
    case buttonUpload:
        drawArrow(painter, 23, 14, 9, QColor(0, 0, 192));
        break;
    case buttonWrite:
        drawArrow(painter, 14, 23, 9, QColor(192, 0, 0));
        break;
    case buttonSetDefault:
        drawArrow(painter, 14, 23, 9, QColor(0, 160, 0));
        break;
    case buttonReconnect:
        drawArrow(painter, 14, 23, 6, QColor(0, 0, 192));
        drawArrow(painter, 23, 14, 12, QColor(0, 0, 192));
        break;
    default: // refresh
        drawArrow(painter, 23, 14, 6, QColor(0, 160, 0));
        drawArrow(painter, 14, 23, 12, QColor(0, 160, 0));
        break;
    }
    return picture;
}

} // namespace ctrl::CtrlPictures
