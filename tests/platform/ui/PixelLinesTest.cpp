#include "platform/ui/PixelLines.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using platform::ui::PixelLines;

TEST(PixelLines, CoverWholeLogicalPixelsAtWholeRatios) {
    for (const qreal ratio : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        QImage device(QSize(10, 8) * ratio, QImage::Format_RGB32);
        device.setDevicePixelRatio(ratio);
        device.fill(Qt::white);
        {
            QPainter painter(&device);
            PixelLines::outline(painter, QRect(1, 1, 8, 6), Qt::black);
        }
        // Every device pixel of the logical frame is black; those inside and outside white.
        const auto logical = [&](int x, int y) {
            return device.pixelColor(int(x * ratio), int(y * ratio));
        };
        const auto lastDevice = [&](int x, int y) {
            return device.pixelColor(int((x + 1) * ratio) - 1, int((y + 1) * ratio) - 1);
        };
        for (const QPoint& on : {QPoint(1, 1), QPoint(8, 1), QPoint(1, 6), QPoint(8, 6),
                                 QPoint(4, 1), QPoint(4, 6), QPoint(1, 3), QPoint(8, 3)}) {
            EXPECT_EQ(logical(on.x(), on.y()), QColor(Qt::black)) << on.x() << "," << on.y();
            EXPECT_EQ(lastDevice(on.x(), on.y()), QColor(Qt::black)) << on.x() << "," << on.y();
        }
        for (const QPoint& off : {QPoint(0, 0), QPoint(2, 2), QPoint(7, 5), QPoint(9, 7)})
            EXPECT_EQ(logical(off.x(), off.y()), QColor(Qt::white)) << off.x() << "," << off.y();
    }
}

} // namespace
