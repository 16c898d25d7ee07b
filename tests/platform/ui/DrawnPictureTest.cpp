#include "platform/ui/DrawnPicture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using platform::ui::DrawnPicture;

/// A picture of 8 x 4 logical pixels: a red bar one logical pixel high across row 1.
void redBar(QPainter& painter) {
    painter.fillRect(QRectF(0, 1, 8, 1), Qt::red);
}

/// The rows of `image`'s first column that are fully red.
std::vector<int> redRows(const QImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(0, y) == QColor(Qt::red))
            rows.push_back(y);
    return rows;
}

TEST(DrawnPicture, PixmapsAreDrawnAtTheirRatioNotScaledUp) {
    const struct {
        qreal ratio;
        QSize device;
        std::vector<int> rows;
    } cases[] = {{1, {8, 4}, {1}}, {2, {16, 8}, {2, 3}}, {3, {24, 12}, {3, 4, 5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        const QPixmap picture = DrawnPicture::pixmap(QSize(8, 4), c.ratio, redBar);
        EXPECT_EQ(picture.size(), c.device);
        EXPECT_EQ(picture.devicePixelRatio(), c.ratio);
        const QImage image = picture.toImage();
        EXPECT_EQ(redRows(image), c.rows);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the rest is transparent";
    }
}

TEST(DrawnPicture, IconsDrawEveryRatioAfreshAndKeepTheirProportions) {
    const QIcon icon = DrawnPicture::icon(QSize(8, 4), redBar);
    EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(8, 4));
    EXPECT_EQ(icon.actualSize(QSize(4, 4)), QSize(4, 2));

    const QPixmap sharp = icon.pixmap(QSize(8, 4), 2.0);
    EXPECT_EQ(sharp.size(), QSize(16, 8));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    EXPECT_EQ(redRows(sharp.toImage()), (std::vector<int>{2, 3}));

    // Painted through a painter on a device of ratio 2, centred in the rectangle it is given.
    QImage device(QSize(20, 12) * 2, QImage::Format_ARGB32);
    device.setDevicePixelRatio(2);
    device.fill(Qt::white);
    {
        QPainter painter(&device);
        icon.paint(&painter, QRect(0, 0, 20, 12));
    }
    EXPECT_EQ(device.pixelColor(2 * 6, 2 * 5), QColor(Qt::red));
    EXPECT_EQ(device.pixelColor(2 * 6, 2 * 5 + 1), QColor(Qt::red));
    EXPECT_EQ(device.pixelColor(2 * 6, 2 * 5 + 2), QColor(Qt::white));
    EXPECT_EQ(device.pixelColor(2 * 5, 2 * 5), QColor(Qt::white)) << "left of the picture";

    const QImage disabled = icon.pixmap(QSize(8, 4), 1.0, QIcon::Disabled).toImage();
    EXPECT_NE(disabled.pixelColor(0, 1), QColor(Qt::red)) << "the style greys it";
    EXPECT_GT(qAlpha(disabled.pixel(0, 1)), 0);
}

} // namespace
