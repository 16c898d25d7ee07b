#include "Ctrl/container/CtrlPictures.h"

#include "platform/ui/Contrast.h"
#include "platform/ui/DrawnPicture.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace ctrl::CtrlPictures {

namespace {

using platform::ui::Contrast;
using platform::ui::DrawnPicture;

const QColor kCase(64, 64, 64);

// A computer whose monitor's screen shows `screen`, at `left` of an icon cell whose top is `top`.
void drawComputer(QPainter& painter, int left, int top, const QColor& screen,
                  const QColor& body = kCase) {
    painter.fillRect(left + 1, top + 4, 12, 9, body);
    painter.fillRect(left + 3, top + 6, 8, 5, screen);
    painter.fillRect(left + 5, top + 13, 4, 1, body);
    painter.fillRect(left + 3, top + 14, 8, 2, body);
}

void drawDevice(QPainter& painter, int left, int top, const QColor& screen,
                const QColor& body = kCase) {
    painter.fillRect(left + 18, top + 4, 13, 12, body);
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

int devicePixels(int logical, qreal ratio) {
    return static_cast<int>(std::lround(logical * ratio));
}

} // namespace

QPixmap statusIconStrip(qreal ratio) {
    return DrawnPicture::pixmap(QSize(kIconWidth, kIconHeight * 5), ratio, [](QPainter& painter) {
        for (int icon = csiOffline; icon <= csiCommunicationError; ++icon) {
            const int top = icon * kIconHeight;
            if (icon == csiCommunicationError)
                painter.fillRect(0, top, kIconWidth, kIconHeight, kIconErrorGround);
            drawComputer(painter, 0, top, kIconScreens[icon]);
            if (icon != csiOffline)
                drawDevice(painter, 0, top, kIconScreens[icon]);
        }
    });
}

QPixmap autoProgressBlock(int halfHeight, qreal ratio) {
    return DrawnPicture::pixmap(
        QSize(kIconWidth, 2 * halfHeight), ratio, [halfHeight](QPainter& painter) {
            // One colour per logical column, so that the strong end is one whole column wide.
            for (int x = 0; x < kIconWidth; ++x) {
                const double strength = x / double(kIconWidth - 1);
                const auto mix = [&](int light, int strong) {
                    return int(light + (strong - light) * strength + 0.5);
                };
                const QColor colour(mix(kSweepLight.red(), kSweepStrong.red()),
                                    mix(kSweepLight.green(), kSweepStrong.green()),
                                    mix(kSweepLight.blue(), kSweepStrong.blue()));
                painter.fillRect(x, 0, 1, halfHeight, colour);
                painter.fillRect(kIconWidth - 1 - x, halfHeight, 1, halfHeight, colour);
            }
        });
}

QPixmap indicatorStrip(qreal ratio) {
    return DrawnPicture::pixmap(QSize(4 * kIndicatorFrame, 8 * kIndicatorFrame), ratio,
                                [](QPainter& painter) {
                                    painter.setPen(Qt::NoPen);
                                    for (int column = 0; column < 4; ++column) {
                                        for (int row = 0; row < 8; ++row) {
                                            const QRect disc(column * kIndicatorFrame + 1,
                                                             row * kIndicatorFrame + 1, 14, 14);
                                            painter.setBrush(kIndicatorDiscs[column]);
                                            painter.drawEllipse(disc);
                                            painter.setBrush(kIndicatorSectors[column]);
                                            // Angles in 1/16 degree, counter-clockwise from three
                                            // o'clock; each sector is an eighth of a turn wide,
                                            // centred on row x 45 degrees and opposite it.
                                            const int centre = row * 45 * 16;
                                            painter.drawPie(disc, centre - 360, 720);
                                            painter.drawPie(disc, centre + 180 * 16 - 360, 720);
                                        }
                                    }
                                });
}

QPixmap cut(const QPixmap& strip, const QRect& frame) {
    const qreal ratio = strip.devicePixelRatio();
    QPixmap part =
        strip.copy(devicePixels(frame.x(), ratio), devicePixels(frame.y(), ratio),
                   devicePixels(frame.width(), ratio), devicePixels(frame.height(), ratio));
    part.setDevicePixelRatio(ratio);
    return part;
}

QIcon barButtonPicture(enumBarButtons button, const QColor& face) {
    // As far from the face as text is: the style shades the face it draws from this colour.
    const auto on = [&face](const QColor& colour) {
        return Contrast::distinctOn(colour, face, Contrast::kReadable);
    };
    const QColor body = on(kCase);
    if (button == buttonHelp) {
        const QColor blue = on(QColor(0, 0, 192));
        return DrawnPicture::icon(QSize(16, 16), [blue](QPainter& painter) {
            painter.setPen(QPen(blue, 2));
            painter.drawArc(QRect(4, 1, 8, 7), -90 * 16, 270 * 16);
            painter.fillRect(7, 8, 2, 3, blue);
            painter.fillRect(7, 12, 2, 2, blue);
        });
    }
    if (button == buttonPrint) {
        // White paper on a light face shows only by its outline, drawn in the body's colour;
        // lines of print on the sheet that comes out.
        const QColor paper = Qt::white;
        const QColor light = on(QColor(0, 200, 0));
        return DrawnPicture::icon(QSize(16, 16), [=](QPainter& painter) {
            painter.fillRect(4, 0, 8, 6, body);
            painter.fillRect(5, 1, 6, 5, paper);
            painter.fillRect(1, 6, 14, 6, body);
            painter.fillRect(12, 7, 2, 1, light);
            painter.fillRect(4, 10, 8, 6, body);
            painter.fillRect(5, 10, 6, 5, paper);
            painter.fillRect(6, 11, 4, 1, body);
            painter.fillRect(6, 13, 4, 1, body);
        });
    }
    const QColor screen(192, 224, 255);
    const QColor blue = on(QColor(0, 0, 192));
    const QColor red = on(QColor(192, 0, 0));
    const QColor green = on(QColor(0, 160, 0));
    return DrawnPicture::icon(QSize(40, 16), [=](QPainter& painter) {
        drawComputer(painter, 0, 0, screen, body);
        drawDevice(painter, 8, 0, screen, body);
        switch (button) {
        case buttonDownload:
            drawArrow(painter, 14, 23, 9, blue);
            break;
        case buttonUpload:
            drawArrow(painter, 23, 14, 9, blue);
            break;
        case buttonWrite:
            drawArrow(painter, 14, 23, 9, red);
            break;
        case buttonSetDefault:
            drawArrow(painter, 14, 23, 9, green);
            break;
        case buttonReconnect:
            drawArrow(painter, 14, 23, 6, blue);
            drawArrow(painter, 23, 14, 12, blue);
            break;
        default: // refresh
            drawArrow(painter, 23, 14, 6, green);
            drawArrow(painter, 14, 23, 12, green);
            break;
        }
    });
}

} // namespace ctrl::CtrlPictures
