#include "platform/async/VirtualClock.h"

#include <cmath>

namespace platform::async {

namespace {
constexpr std::int64_t kSecondsPerDay = 86'400;
}

std::uint32_t VirtualClock::tickCount() const {
    return static_cast<std::uint32_t>(m_now.count()) + m_tickOffset;
}

double VirtualClock::localNow() const {
    // Whole seconds only: the local time has a resolution of one second.
    const std::int64_t seconds = m_localSecondsAtMark + (m_now - m_localMark).count() / 1000;
    return static_cast<double>(seconds) / kSecondsPerDay;
}

void VirtualClock::advance(std::chrono::milliseconds duration) {
    if (duration.count() > 0)
        m_now += duration;
}

void VirtualClock::setTickCount(std::uint32_t ticks) {
    m_tickOffset = ticks - static_cast<std::uint32_t>(m_now.count());
}

void VirtualClock::setLocalNow(double serial) {
    m_localSecondsAtMark = std::llround(serial * kSecondsPerDay);
    m_localMark = m_now;
}

} // namespace platform::async
