#pragma once

#include <chrono>
#include <cstdint>

namespace devices::sim {

/// A date as HART sends it: day, month, years since 1900.
struct HartDate {
    std::uint8_t day = 1;
    std::uint8_t month = 1;
    std::uint8_t year = 124;

    /// Day 1 to 31 and month 1 to 12 and the day exists in that month.
    bool isValid() const { return toCalendar().ok(); }

    std::chrono::year_month_day toCalendar() const {
        return std::chrono::year_month_day{std::chrono::year{1900 + year},
                                           std::chrono::month{month}, std::chrono::day{day}};
    }

    static HartDate fromDays(std::chrono::sys_days days) {
        const std::chrono::year_month_day ymd{days};
        return HartDate{static_cast<std::uint8_t>(static_cast<unsigned>(ymd.day())),
                        static_cast<std::uint8_t>(static_cast<unsigned>(ymd.month())),
                        static_cast<std::uint8_t>(static_cast<int>(ymd.year()) - 1900)};
    }

    friend bool operator==(const HartDate&, const HartDate&) = default;
};

} // namespace devices::sim
