#pragma once

#include <array>
#include <cstdint>

namespace lib {

/// The durations of the last (up to) 100 answered transactions, in ms, and their mean. A fixed
/// ring held by value: recording a duration never allocates.
class TransactionDurations {
public:
    static constexpr std::int16_t kSlots = 100;

    /// Records `duration` over the oldest slot once all are filled and answers the mean of the
    /// filled slots.
    double AverageDuration(std::uint32_t duration) noexcept;

    std::int16_t count() const noexcept { return m_DurationCount; }

private:
    std::array<std::uint32_t, kSlots> m_Durations{};
    /// Next slot to write, 1 to 100.
    std::int16_t m_DurationIndex = 1;
    /// Filled slots, 0 to 100.
    std::int16_t m_DurationCount = 0;
};

} // namespace lib
