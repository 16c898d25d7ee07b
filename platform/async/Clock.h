#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform::async {

/// Monotonic time for everything that waits, plus the tick count and the local date derived
/// from it. The frame host uses SystemClock; tests use VirtualClock, where sleeping advances
/// time instead of blocking, so that time-outs of many seconds run instantly.
class Clock {
public:
    virtual ~Clock() = default;

    /// Milliseconds on a monotonic scale; never goes back. Only differences mean anything.
    virtual std::chrono::milliseconds now() const = 0;

    /// Blocks (or, under virtual time, advances time) for `duration`; negative counts as zero.
    virtual void sleep(std::chrono::milliseconds duration) = 0;

    /// Blocks until a UI toolkit has an event or `limit` has passed, whichever is first.
    using EventWait = std::function<void(std::chrono::milliseconds limit)>;

    /// A pause of a wait that outside events may end early: `eventWait` (when set) blocks until
    /// the toolkit has an event, at most `limit`; without one the pause is a sleep of `limit`.
    /// Under virtual time nothing arrives from outside, so this is sleep(limit): time advances
    /// by the whole pause and no real event can make a test take another path.
    virtual void pause(std::chrono::milliseconds limit, const EventWait& eventWait) {
        (void)eventWait;
        sleep(limit);
    }

    /// Whether time moves only when a caller moves it (tests and benchmarks). A wait on such a
    /// clock steps by whole pauses: nothing arrives from outside to end a pause early, and a
    /// loop that repeats its work at once (a busy device answered again and again) must still
    /// see time pass, as it does on a real clock.
    virtual bool isVirtual() const { return false; }

    /// The 32-bit millisecond tick count: the low 32 bits of a counter that started with the
    /// system, so it wraps after about 49.7 days. Compare ticks with ticksSince() from
    /// TickCount.h, never with "<", so that the wrap does no harm.
    virtual std::uint32_t tickCount() const { return static_cast<std::uint32_t>(now().count()); }

    /// The local date and time as a date serial (days since 1899-12-30, the fraction is the time
    /// of day), in whole seconds. For time stamps shown to people, never for measuring intervals.
    virtual double localNow() const = 0;
};

} // namespace platform::async
