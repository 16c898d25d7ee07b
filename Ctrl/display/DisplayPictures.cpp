#include "Ctrl/display/DisplayPictures.h"

#include "platform/ui/DrawnPicture.h"

#include <QPainter>
#include <QPolygon>

#include <array>
#include <map>

namespace ctrl::DisplayPictures {

namespace {

const QColor kInfoBlue(0, 90, 200);
const QColor kErrorRed(210, 0, 0);
const QColor kWarningYellow(240, 200, 0);
const QColor kDynamicGreen(0, 150, 60);
const QColor kGrey(128, 128, 128);

// A vertical mark of an exclamation or information sign: a bar and a dot.
void drawMark(QPainter& painter, const QColor& colour, bool dotOnTop) {
    const int barTop = dotOnTop ? 7 : 3;
    const int dotTop = dotOnTop ? 3 : 11;
    painter.fillRect(7, barTop, 2, 6, colour);
    painter.fillRect(7, dotTop, 2, 2, colour);
}

void drawDisc(QPainter& painter, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(1, 1, 14, 14);
}

QIcon drawStatusIcon(Status status) {
    return platform::ui::DrawnPicture::icon(QSize(kSize, kSize), [status](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        switch (status) {
        case Status::Error:
            drawDisc(painter, kErrorRed);
            drawMark(painter, Qt::white, /*dotOnTop=*/false);
            break;
        case Status::Needed:
            painter.setPen(Qt::NoPen);
            painter.setBrush(kWarningYellow);
            painter.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 14), QPoint(1, 14)}));
            drawMark(painter, Qt::black, /*dotOnTop=*/false);
            break;
        case Status::Changed:
            painter.fillRect(1, 1, 14, 14, kInfoBlue);
            painter.setPen(QPen(Qt::white, 2));
            painter.drawLine(4, 12, 12, 4);
            break;
        case Status::Dynamic:
            drawDisc(painter, kDynamicGreen);
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(3, 6, 5, 5, 0, 180 * 16);
            painter.drawArc(8, 5, 5, 5, 180 * 16, 180 * 16);
            break;
        case Status::InitialValue:
            painter.setPen(QPen(kGrey, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(3, 3, 10, 10);
            break;
        case Status::Locked:
            painter.setPen(QPen(kGrey, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(5, 2, 6, 8, 0, 180 * 16);
            painter.fillRect(3, 7, 10, 8, kGrey);
            break;
        case Status::Info:
            drawDisc(painter, kInfoBlue);
            drawMark(painter, Qt::white, /*dotOnTop=*/true);
            break;
        }
    });
}

QIcon drawActionIcon(std::int32_t kind) {
    return platform::ui::DrawnPicture::icon(QSize(kSize, kSize), [kind](QPainter& painter) {
        switch (kind) {
        case 0:
            painter.fillRect(1, 3, 6, 2, kWarningYellow.darker(120));
            painter.fillRect(1, 5, 14, 9, kWarningYellow);
            painter.setPen(QPen(Qt::black, 2));
            painter.drawLine(5, 9, 11, 9);
            painter.drawLine(9, 7, 11, 9);
            painter.drawLine(9, 11, 11, 9);
            break;
        case 1:
            painter.setPen(Qt::NoPen);
            painter.setBrush(kDynamicGreen);
            painter.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
            break;
        default:
            painter.fillRect(2, 1, 12, 14, kInfoBlue);
            painter.fillRect(3, 2, 10, 12, Qt::white);
            for (int y = 4; y <= 11; y += 3)
                painter.fillRect(5, y, 6, 1, kGrey);
            break;
        }
    });
}

} // namespace

// A page shows one status icon per parameter and one icon per action: each picture is made
// once per thread and then only shared.
QIcon statusIcon(Status status) {
    constexpr auto kCount = static_cast<std::size_t>(Status::Info) + 1;
    thread_local std::array<QIcon, kCount> drawn;
    QIcon& icon = drawn.at(static_cast<std::size_t>(status));
    if (icon.isNull())
        icon = drawStatusIcon(status);
    return icon;
}

QIcon actionIcon(std::int32_t kind) {
    thread_local std::map<std::int32_t, QIcon> drawn;
    auto [found, fresh] = drawn.try_emplace(kind);
    if (fresh)
        found->second = drawActionIcon(kind);
    return found->second;
}

} // namespace ctrl::DisplayPictures
