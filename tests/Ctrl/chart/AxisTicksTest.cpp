#include "Ctrl/chart/AxisTicks.h"

#include "Ctrl/chart/Trend.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ctrl::AxisTicks;
using ctrl::kSecondsPerDay;
using ctrl::Trend;

/// A time axis of the last minute ends on the whole second the chart stamps its newest point
/// with; where that second is a tick, the tick and its label are there, at both ends, whatever
/// the rounding of a date serial divided by a step of seconds.
TEST(AxisTicks, ATimeTickOnABoundIsKeptWhateverTheSerialsRounding) {
    int checked = 0;
    for (int hour = 0; hour < 24; ++hour)
        for (int second = 0; second < 3600; second += 10) {
            const double end = Trend::chartTime(2025, 12, 16, hour, second / 60, second % 60, 0);
            const double start = end - 60 / kSecondsPerDay;
            const AxisTicks ticks = AxisTicks::time(start, end, 600, 70);
            ASSERT_DOUBLE_EQ(ticks.step() * kSecondsPerDay, 10) << hour << ":" << second;
            ASSERT_EQ(ticks.values().size(), 7U) << hour << ":" << second;
            EXPECT_EQ(ticks.timeLabel(ticks.values().back()),
                      ticks.timeLabel(end)); // the newest second is labelled
            ++checked;
        }
    EXPECT_EQ(checked, 24 * 360);
}

TEST(AxisTicks, ValueTicksKeepBothBoundsAndNothingBeyond) {
    const struct {
        double low, high;
        std::size_t count;
    } cases[] = {{0, 100, 11}, {0.1, 0.7, 13}, {-50, 50, 11}, {0.05, 0.95, 9}, {1e6, 2e6, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        const AxisTicks ticks = AxisTicks::linear(c.low, c.high, 500, 40);
        EXPECT_EQ(ticks.values().size(), c.count);
        EXPECT_GE(ticks.values().front(), c.low - ticks.step() * 1e-6);
        EXPECT_LE(ticks.values().back(), c.high + ticks.step() * 1e-6);
    }
}

} // namespace
