#include "platform/ui/Twips.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using platform::ui::Twips;

TEST(Twips, FifteenTwipsAPixelOnTheTestScreen) {
    // The suites draw on the offscreen platform at 96 dots per inch; every pixel position the
    // widget tests expect rests on this.
    EXPECT_DOUBLE_EQ(Twips::perPixelX(), 15.0);
    EXPECT_DOUBLE_EQ(Twips::perPixelY(), 15.0);
}

TEST(Twips, ConvertsToTheNearestPixel) {
    const struct {
        double twips;
        int pixels;
    } cases[] = {{0, 0}, {7, 0}, {8, 1}, {690, 46}, {691, 46}, {-8, -1}, {1440, 96}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twips);
        EXPECT_EQ(Twips::toPixelsX(c.twips), c.pixels);
        EXPECT_EQ(Twips::toPixelsY(c.twips), c.pixels);
    }
    EXPECT_DOUBLE_EQ(Twips::fromPixelsX(16), 240.0);
}

TEST(Twips, NegativeSizesPlaceAsEmpty) {
    QWidget widget;
    platform::ui::placeInTwips(widget, {15, 30, -100, 150});
    EXPECT_EQ(widget.geometry(), QRect(1, 2, 0, 10));
    EXPECT_EQ(platform::ui::placementInTwips(widget), (platform::ui::TwipsRect{15, 30, 0, 150}));
}

} // namespace
