#pragma once

#include <cstdint>
#include <optional>

namespace platform::hart {

/// A time value as HART devices hold it: a count of 1/32 ms in a four-byte unsigned field. As a
/// time of day it counts from midnight, up to 2,764,800,000 at the end of the day, beyond the
/// 2^31 of a signed field: from 18:38:28.48 on the field's top bit is set.
///
/// The one rule for every place that turns such a count into a time and back: the counts in a
/// millisecond, a second, a minute, an hour and a day, which count a stored number holds, and
/// the time of day a count falls on.
struct HartTimeValue {
    static constexpr std::int64_t kCountsPerMillisecond = 32;
    static constexpr std::int64_t kCountsPerSecond = 1000 * kCountsPerMillisecond;
    static constexpr std::int64_t kCountsPerMinute = 60 * kCountsPerSecond;
    static constexpr std::int64_t kCountsPerHour = 60 * kCountsPerMinute;
    static constexpr std::int64_t kCountsPerDay = 24 * kCountsPerHour;
    /// The largest count the four-byte field holds.
    static constexpr std::int64_t kLargestCount = 0xFFFFFFFF;

    /// The counts in one unit of time scale `scale`: 1 a second, 2 a minute, 3 an hour. Nullopt
    /// for 0 (no scale: a time of day) and for every other scale, which has no unit.
    static std::optional<std::int64_t> countsPerUnit(std::int32_t scale) noexcept;

    /// The count that the whole number `number` holds: 0 to kLargestCount as it stands. A number
    /// from -2^31 to -1 is the signed 32-bit form of the field, in which earlier versions kept
    /// the counts from 2^31 on; it holds number + 2^32. Nullopt for anything else.
    static std::optional<std::uint32_t> countOf(std::int64_t number) noexcept;
};

/// The time of day a count falls on, to the millisecond.
struct TimeOfDay {
    std::int64_t hours = 0; ///< 0 to 23 for a count of a time of day
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;

    /// The time of day `count` (not negative) falls on; fractions of a millisecond are dropped
    /// and hours beyond a day wrap to the next.
    static TimeOfDay ofCount(double count) noexcept;

    /// The count of this time of day, from midnight.
    std::int64_t count() const noexcept;
};

} // namespace platform::hart
