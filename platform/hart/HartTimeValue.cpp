/*
 * Converts between raw 1/32 ms counts, whole numbers that store them, and hours, minutes, seconds
 * and milliseconds. countOf() brings a stored number into the unsigned range, and TimeOfDay splits
 * a count or joins it again using the constants of HartTimeValue.
 */
#include "platform/hart/HartTimeValue.h"

#include <cmath>

namespace platform::hart {

namespace {

constexpr std::int64_t kSignedFieldSpan = std::int64_t{1} << 32;

} // namespace

std::optional<std::int64_t> HartTimeValue::countsPerUnit(std::int32_t scale) noexcept {
    switch (scale) {
    case 1:
        return kCountsPerSecond;
    case 2:
        return kCountsPerMinute;
    case 3:
        return kCountsPerHour;
    default:
        return std::nullopt;
    }
}

std::optional<std::uint32_t> HartTimeValue::countOf(std::int64_t number) noexcept {
    if (number >= 0 && number <= kLargestCount)
        return static_cast<std::uint32_t>(number);
    // Adding 2^32 restores the unsigned value: -1 becomes 4,294,967,295 and -2^31 becomes 2^31.
    if (number < 0 && number >= -kSignedFieldSpan / 2)
        return static_cast<std::uint32_t>(number + kSignedFieldSpan);
    return std::nullopt;
}

TimeOfDay TimeOfDay::ofCount(double count) noexcept {
    // Whole milliseconds are taken first so that the rest is exact integer arithmetic: 117,168,000
    // gives 3,661,500 ms, which splits into 01:01:01.500.
    const auto ms = static_cast<std::int64_t>(
        std::floor(count / static_cast<double>(HartTimeValue::kCountsPerMillisecond)));
    constexpr std::int64_t kMsPerSecond =
        HartTimeValue::kCountsPerSecond / HartTimeValue::kCountsPerMillisecond;
    constexpr std::int64_t kMsPerMinute =
        HartTimeValue::kCountsPerMinute / HartTimeValue::kCountsPerMillisecond;
    constexpr std::int64_t kMsPerHour =
        HartTimeValue::kCountsPerHour / HartTimeValue::kCountsPerMillisecond;
    TimeOfDay t;
    t.milliseconds = static_cast<int>(ms % kMsPerSecond);
    t.seconds = static_cast<int>(ms / kMsPerSecond % 60);
    t.minutes = static_cast<int>(ms / kMsPerMinute % 60);
    t.hours = ms / kMsPerHour % 24;
    return t;
}

std::int64_t TimeOfDay::count() const noexcept {
    // Fields are not range-checked. A round trip through ofCount() rounds down to a multiple of
    // 32, so 100 comes back as 96.
    return hours * HartTimeValue::kCountsPerHour + minutes * HartTimeValue::kCountsPerMinute +
           seconds * HartTimeValue::kCountsPerSecond +
           milliseconds * HartTimeValue::kCountsPerMillisecond;
}

} // namespace platform::hart
