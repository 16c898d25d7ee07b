#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::hart {

/// A date as HART devices hold it: day, month and year - 1900 in one byte each, packed into one
/// number as day * 65536 + month * 256 + (year - 1900), so years 1900 to 2155.
///
/// The one rule for every place that reads or writes such a date: only a day that the calendar
/// has is a HART date. Day 0, month 0 or above 12, 29 February of a year that is no leap year, a
/// day beyond the end of its month, and a number with bits above the three bytes are refused,
/// never carried into a neighbouring day, so that a date shows, prints and is stored alike.
struct HartDate {
    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = kFirstYear + 255;

    int year = kFirstYear;
    int month = 1;
    int day = 1;

    /// The date that `packed` holds; nullopt when it holds none.
    static std::optional<HartDate> unpack(std::int64_t packed) noexcept;
    /// The day, month and year bytes of `packed` as they stand, a calendar day or not, for a
    /// message that names what a device sent; bits above the three bytes are dropped.
    static HartDate bytesOf(std::int64_t packed) noexcept;
    /// The date of `year`, `month` and `day`; nullopt when the calendar has no such day or the
    /// year does not fit the year byte.
    static std::optional<HartDate> of(int year, int month, int day) noexcept;
    /// The day of an automation date serial (the time of day is dropped); nullopt when its year
    /// does not fit the year byte or the serial has no calendar day.
    static std::optional<HartDate> fromSerial(double serial) noexcept;

    /// The packed number.
    constexpr std::int32_t packed() const noexcept {
        return day * 65536 + month * 256 + (year - kFirstYear);
    }
    /// The automation date serial of the day at midnight.
    double serial() const;
};

/// The day a text "yyyy-mm-dd" names, the one way every part of the system reads a date typed or
/// written as text: four digits, "-", two digits, "-", two digits and nothing else (no sign, no
/// blank, no digit more or less); nullopt for any other text and for a day the calendar does not
/// have. Any year of four digits is read: whether a HART date holds it is of()'s to say.
std::optional<std::chrono::year_month_day> calendarDayOfText(std::string_view text) noexcept;

/// Whether `packed` holds a HART date.
inline bool isHartDate(std::int64_t packed) noexcept {
    return HartDate::unpack(packed).has_value();
}

} // namespace platform::hart
