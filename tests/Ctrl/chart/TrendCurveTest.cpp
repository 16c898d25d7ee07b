#include "Ctrl/chart/TrendCurve.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

using ctrl::TrendCurve;

TEST(TrendCurve, TheLinesValueIsInterpolatedBetweenPointsAndAbsentInGaps) {
    TrendCurve curve("Pressure", 0, 1);
    const struct {
        double time, value;
        std::int32_t state;
    } points[] = {{10, 20, 0},
                  {50, 80, 0},
                  {60, 0, TrendCurve::kNoValue},
                  {70, 5, 0},
                  {80, std::numeric_limits<double>::quiet_NaN(), 0},
                  {90, 7, 0}};
    for (const auto& p : points) {
        curve.setLatestValue(p.value);
        curve.setLatestState(p.state);
        curve.record(p.time);
    }
    const struct {
        double time;
        std::optional<double> value;
    } cases[] = {
        {5, std::nullopt}, // before the first point
        {10, 20},          // on a point
        {20, 35},          // a quarter of the way to the next
        {50, 80},
        {55, std::nullopt}, // towards a point without a value
        {60, std::nullopt},
        {65, std::nullopt}, // after it
        {70, 5},
        {75, std::nullopt}, // towards a value that cannot be drawn
        {90, 7},
        {95, std::nullopt}, // after the last point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const std::optional<double> value = curve.lineValueAt(c.time);
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value);
        }
    }
}

} // namespace
