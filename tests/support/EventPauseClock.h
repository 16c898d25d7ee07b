#pragma once

#include "platform/async/Clock.h"
#include "platform/async/VirtualClock.h"

#include <chrono>
#include <cstdint>

namespace testsupport {

/// The time of a VirtualClock, with pauses that let the toolkit's events in as a pause on the
/// real clock does: what the user does while a wait pauses between its steps (a click, the close
/// box) is handled there, not only inside the steps. Each pause takes what is pending at once and
/// then advances the virtual time by the whole pause; it never waits.
class EventPauseClock final : public platform::async::Clock {
public:
    explicit EventPauseClock(platform::async::VirtualClock& time) : m_time(time) {}

    std::chrono::milliseconds now() const override { return m_time.now(); }
    void sleep(std::chrono::milliseconds duration) override { m_time.sleep(duration); }
    void pause(std::chrono::milliseconds limit, const EventWait& eventWait) override {
        if (eventWait)
            eventWait(std::chrono::milliseconds{0});
        m_time.advance(limit);
    }
    std::uint32_t tickCount() const override { return m_time.tickCount(); }
    double localNow() const override { return m_time.localNow(); }

private:
    platform::async::VirtualClock& m_time;
};

} // namespace testsupport
