/*
 * Checks the simulated clock: its monotonic time, its 32-bit tick count and its local date all
 * move with advance and sleep, but only the tick count wraps.
 */
#include "platform/async/VirtualClock.h"

#include "platform/async/TickCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace std::chrono_literals;
using platform::async::VirtualClock;

TEST(VirtualClock, MovesOnlyWhenAdvancedOrSleptAndNeverBack) {
    VirtualClock clock;
    const auto start = clock.now();
    EXPECT_EQ(clock.now(), start);
    clock.sleep(10ms);
    clock.advance(250ms);
    EXPECT_EQ(clock.now() - start, 260ms);
    // Negative durations are ignored, both here and in sleep.
    clock.advance(-5ms);
    clock.sleep(-5ms);
    EXPECT_EQ(clock.now() - start, 260ms);
}

TEST(VirtualClock, StartsWithANonZeroTickCount) {
    // Callers read a tick count of 0 (or below, as a signed number) as "no time stamp".
    const VirtualClock clock;
    // Read as signed, a start value above 0x7FFFFFFF would be negative and fail here.
    EXPECT_GT(static_cast<std::int32_t>(clock.tickCount()), 0);
}

TEST(VirtualClock, TickCountWrapsWhileTheMonotonicTimeGoesOn) {
    VirtualClock clock;
    // 100 ticks before the wrap, so advancing by 150 ms ends at tick 50.
    clock.setTickCount(0xFFFFFFFFu - 99);
    const auto startTick = clock.tickCount();
    const auto startTime = clock.now();
    clock.advance(150ms);
    EXPECT_EQ(clock.tickCount(), 50u);
    EXPECT_EQ(clock.now() - startTime, 150ms);
    EXPECT_EQ(platform::async::ticksSince(startTick, clock.tickCount()), 150u);
}

TEST(VirtualClock, LocalNowRunsWithTheClockInWholeSeconds) {
    VirtualClock clock;
    EXPECT_DOUBLE_EQ(clock.localNow(), VirtualClock::kDefaultLocalNow);
    // 2024-03-14 is day 45365 after 1899-12-30.
    EXPECT_EQ(std::floor(clock.localNow()), 45365.0);

    clock.advance(1999ms);
    // 1999 ms count as one whole second; a day has 86,400 of them.
    EXPECT_DOUBLE_EQ(clock.localNow(), VirtualClock::kDefaultLocalNow + 1.0 / 86400);
    clock.advance(24h);
    // One day adds exactly 1, and the second from before stays.
    EXPECT_DOUBLE_EQ(clock.localNow(), VirtualClock::kDefaultLocalNow + 1 + 1.0 / 86400);

    clock.setLocalNow(40000.25); // 06:00:00
    clock.advance(61s);
    EXPECT_DOUBLE_EQ(clock.localNow(), 40000.25 + 61.0 / 86400);
}
