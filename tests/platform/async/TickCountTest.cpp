/*
 * Checks that elapsed ticks are measured correctly when the 32-bit counter wraps or passes the
 * signed limit.
 */
#include "platform/async/TickCount.h"

#include <gtest/gtest.h>

#include <cstdint>

using platform::async::intervalElapsed;
using platform::async::ticksSince;

TEST(TickCount, IntervalElapsedSurvivesTheWrap) {
    // Reaching the interval exactly counts as elapsed: 1500 - 1000 = 500 gives true.
    const struct {
        std::uint32_t start, now, interval;
        bool elapsed;
    } cases[] = {
        {1000, 1400, 500, false},
        {1000, 1500, 500, true},
        {1000, 1000, 500, false},
        {0xFFFFFF00u, 0xFFFFFFFFu, 500, false}, // 255 ms before the wrap
        {0xFFFFFF00u, 0x00000010u, 500, false}, // 272 ms, across the wrap
        {0xFFFFFF00u, 0x00000100u, 500, true},  // 512 ms, across the wrap
        {0x7FFFFF00u, 0x80000100u, 500, true},  // across the signed limit
        {0x7FFFFF00u, 0x80000000u, 500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " -> " << c.now);
        EXPECT_EQ(intervalElapsed(c.start, c.now, c.interval), c.elapsed);
    }
    // 16 ticks up to the wrap and 16 more to 0x10.
    EXPECT_EQ(ticksSince(0xFFFFFFF0u, 0x10u), 32u);
}
