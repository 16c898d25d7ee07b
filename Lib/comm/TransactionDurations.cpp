#include "Lib/comm/TransactionDurations.h"

#include <numeric>

namespace lib {

double TransactionDurations::AverageDuration(std::uint32_t duration) noexcept {
    if (m_DurationCount < kSlots)
        ++m_DurationCount;
    m_Durations[static_cast<std::size_t>(m_DurationIndex - 1)] = duration;
    m_DurationIndex =
        m_DurationIndex == kSlots ? 1 : static_cast<std::int16_t>(m_DurationIndex + 1);
    // 64 bits: a hundred durations near the 32-bit limit must not wrap the sum.
    const auto sum = std::accumulate(m_Durations.begin(), m_Durations.begin() + m_DurationCount,
                                     std::uint64_t{0});
    return static_cast<double>(sum) / m_DurationCount;
}

} // namespace lib
