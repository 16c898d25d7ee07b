/*
 * Turns HART dates between their packed three-byte form, automation serials and calendar parts,
 * and reads dates typed as text. Unpacked numbers and serials both end in of(), which alone
 * decides whether a day exists and fits the year byte, so neither route can let in a day the other
 * refuses. The text reader stands apart and leaves its calendar check to std::chrono, because it
 * also accepts years that no HART date can hold.
 */
#include "platform/hart/HartDate.h"

#include "platform/com/Variant.h"

#include <cmath>

namespace platform::hart {

namespace {

bool isLeapYear(int year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) noexcept {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must already be 1 to 12, since it indexes the table unchecked; February 2000 gives
    // 28 + 1 = 29.
    return kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

} // namespace

std::optional<HartDate> HartDate::of(int year, int month, int day) noexcept {
    // The month tests must stay ahead of daysInMonth(): short-circuiting keeps month 0 or 13 from
    // reading outside its table.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return std::nullopt;
    return HartDate{year, month, day};
}

HartDate HartDate::bytesOf(std::int64_t packed) noexcept {
    return HartDate{static_cast<int>(packed & 0xFF) + kFirstYear,
                    static_cast<int>((packed >> 8) & 0xFF),
                    static_cast<int>((packed >> 16) & 0xFF)};
}

std::optional<HartDate> HartDate::unpack(std::int64_t packed) noexcept {
    // Checked before bytesOf() masks the number; otherwise 0x10F0C7C would lose its top bit and
    // pass as 15 December 2024.
    if (packed < 0 || packed > 0xFFFFFF)
        return std::nullopt;
    const HartDate bytes = bytesOf(packed);
    return of(bytes.year, bytes.month, bytes.day);
}

std::optional<HartDate> HartDate::fromSerial(double serial) noexcept {
    if (!std::isfinite(serial))
        return std::nullopt;
    // The function is noexcept, so a ComError leaving this block would end the program.
    try {
        // The fraction is the time of day, also before day 0, where the day is not its floor.
        const auto parts = platform::com::dateParts(serial >= 0 ? std::floor(serial) : serial);
        return of(parts.year, parts.month, parts.day);
    } catch (const platform::com::ComError&) {
        return std::nullopt; // outside the years any calendar day of the runtime has
    }
}

double HartDate::serial() const {
    return platform::com::dateSerial(year, month, day);
}

std::optional<std::chrono::year_month_day> calendarDayOfText(std::string_view text) noexcept {
    const auto digits = [&](std::size_t at, std::size_t count) -> std::optional<unsigned> {
        unsigned value = 0;
        for (const char c : text.substr(at, count)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return value;
    };
    // The length test comes first so that text[4], text[7] and the substr() calls below stay
    // inside the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto year = digits(0, 4);
    const auto month = digits(5, 2);
    const auto day = digits(8, 2);
    if (!year || !month || !day)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                           std::chrono::month(*month), std::chrono::day(*day)};
    // A year_month_day can be built from impossible parts such as 2023-02-30; only ok() finds that
    // out.
    if (!date.ok())
        return std::nullopt;
    return date;
}

} // namespace platform::hart
