#pragma once

#include "platform/async/Clock.h"

#include <chrono>
#include <cstdint>

namespace platform::async {

/// Time that moves only when told to: advance() or sleep() (which returns at once). Neither runs
/// any timer or signal by itself; dispatch steps do that. For tests and benchmarks; one thread.
///
/// It starts one hour after a notional boot, so that neither the monotonic time nor the tick
/// count is 0 (some callers read a tick count of 0 as "no time stamp"), at the local date
/// kDefaultLocalNow.
class VirtualClock final : public Clock {
public:
    /// 2024-03-14 10:00:00, a fixed moment so that texts with dates are the same on every run.
    static constexpr double kDefaultLocalNow =
        static_cast<double>((std::chrono::sys_days{std::chrono::year{2024} / 3 / 14} -
                             std::chrono::sys_days{std::chrono::year{1899} / 12 / 30})
                                .count()) +
        10.0 / 24.0;
    static constexpr std::chrono::milliseconds kStart{3'600'000};

    std::chrono::milliseconds now() const override { return m_now; }
    /// Advances time by `duration` at once; negative counts as zero.
    void sleep(std::chrono::milliseconds duration) override { advance(duration); }
    bool isVirtual() const override { return true; }
    std::uint32_t tickCount() const override;
    double localNow() const override;

    /// Moves time forward by `duration`; negative counts as zero (time never goes back).
    void advance(std::chrono::milliseconds duration);

    /// Makes the tick count read `ticks` now and count on from there, without moving the
    /// monotonic time: lets a test start just before the 32-bit wrap or the signed limit.
    void setTickCount(std::uint32_t ticks);

    /// Makes the local date and time read `serial` now (rounded to the second) and run on with
    /// the clock. For dates from 1899-12-30 on.
    void setLocalNow(double serial);

private:
    std::chrono::milliseconds m_now = kStart;
    std::uint32_t m_tickOffset = 0;
    // The local time in seconds since 1899-12-30 at the monotonic time m_localMark.
    std::int64_t m_localSecondsAtMark = static_cast<std::int64_t>(kDefaultLocalNow * 86'400 + 0.5);
    std::chrono::milliseconds m_localMark = kStart;
};

} // namespace platform::async
