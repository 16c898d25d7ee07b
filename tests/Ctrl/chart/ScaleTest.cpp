#include "Ctrl/chart/Scale.h"

#include "tests/support/qt/QtVirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ctrl::Scale;

class ScaleTest : public testsupport::QtVirtualTimeTest {
protected:
    ScaleTest() {
        scale = new Scale(host.get());
        scale->setGeometry(0, 0, 300, 40);
        scale->SetMarginLow(30);
        scale->SetMarginHeight(30);
        scale->SetRangeMax(1e5);
        scale->SetRangeMin(-1e5);
        scale->SetRangeRes(0.001);
        scale->SetActualRangeMax(22);
        scale->SetActualRangeMin(0);
        QObject::connect(scale, &Scale::rangeChanged, [this] { ++changes; });
        scale->show();
        settle();
    }

    void wheel(double x, int notches) {
        QWheelEvent event(QPointF(x, 5), scale->mapToGlobal(QPointF(x, 5)), QPoint(),
                          QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(scale, &event);
    }

    void drag(double fromX, double toX) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(fromX, 5), QPointF(fromX, 5),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scale, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(toX, 5), QPointF(toX, 5), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scale, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(toX, 5), QPointF(toX, 5),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(scale, &release);
    }

    Scale* scale;
    int changes = 0;
};

TEST_F(ScaleTest, MapsValuesAlongTheAxisBetweenItsMargins) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        bool onScale;
        double x;
    } cases[] = {
        {0, true, 30},   {22, true, 270},
        {11, true, 150}, {-11, true, -90}, // outside the shown range, inside the scale range
        {2e5, false, 0}, {nan, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        double x = -1;
        double y = -1;
        EXPECT_EQ(scale->valueToPixel(c.value, x, y), c.onScale);
        if (c.onScale) {
            EXPECT_DOUBLE_EQ(x, c.x);
            EXPECT_EQ(y, 0);
        } else {
            EXPECT_EQ(x, -1);
        }
    }
    scale->SetActualRangeMin(22);
    double x = 0;
    double y = 0;
    EXPECT_FALSE(scale->valueToPixel(11, x, y)) << "a shown range without width maps nothing";
}

TEST_F(ScaleTest, KeepsEachBoundAsGivenAndRaisesNothingForTheProgram) {
    scale->SetActualRangeMax(200);
    scale->SetActualRangeMin(100);
    // The new maximum comes first although it lies below the old minimum.
    scale->SetActualRangeMax(50);
    EXPECT_EQ(scale->ActualRangeMin(), 100);
    scale->SetActualRangeMin(10);
    EXPECT_EQ(scale->ActualRangeMin(), 10);
    EXPECT_EQ(scale->ActualRangeMax(), 50);
    EXPECT_EQ(changes, 0);

    const testsupport::LogicalImage image = testsupport::renderWidget(*scale, "scale");
    const QColor axis = image.pixelColor(150, 0);
    EXPECT_NE(axis, image.pixelColor(150, 30));
    EXPECT_EQ(image.pixelColor(30, 0), axis);
    EXPECT_EQ(image.pixelColor(270, 0), axis);
    EXPECT_NE(image.pixelColor(20, 0), axis) << "the margins stay free";
}

TEST_F(ScaleTest, UserZoomsAndShiftsWithinTheScaleRangeInResolutionSteps) {
    wheel(150, 1);
    drag(150, 100);
    EXPECT_EQ(changes, 0) << "not interactive";
    EXPECT_EQ(scale->ActualRangeMax(), 22);

    scale->SetInteractive(true);
    wheel(150, 1); // zoom in about 11, the value under the mouse
    EXPECT_EQ(changes, 1);
    EXPECT_NEAR(scale->ActualRangeMin(), 11 - 11 * 0.8, 1e-9);
    EXPECT_NEAR(scale->ActualRangeMax(), 11 + 11 * 0.8, 1e-9);
    for (const double bound : {scale->ActualRangeMin(), scale->ActualRangeMax()})
        EXPECT_NEAR(std::remainder(bound, 0.001), 0, 1e-9) << bound;

    const double width = scale->ActualRangeMax() - scale->ActualRangeMin();
    drag(150, 90); // 60 pixels to the left: the range moves right by a quarter of its width
    EXPECT_EQ(changes, 2);
    EXPECT_NEAR(scale->ActualRangeMax() - scale->ActualRangeMin(), width, 0.002);
    EXPECT_NEAR(scale->ActualRangeMin(), 11 - 11 * 0.8 + width / 4, 0.002);

    scale->SetRangeMin(0);
    scale->SetRangeMax(30);
    for (int step = 0; step < 20; ++step)
        wheel(150, -1); // zoom out far beyond the scale range
    EXPECT_EQ(scale->ActualRangeMin(), 0);
    EXPECT_EQ(scale->ActualRangeMax(), 30);
    drag(100, 200);
    EXPECT_EQ(scale->ActualRangeMin(), 0) << "nothing to shift within the scale range";
}

} // namespace
