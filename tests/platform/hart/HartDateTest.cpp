/*
 * Tests a calendar date that travels as three bytes: day, month and years since 1900. A date can
 * be made from its parts, from the packed number or from a date serial, and each way must refuse
 * what is no calendar day or lies outside 1900 to 2155. The tests build packed numbers with a
 * helper that checks nothing, so impossible dates can be fed in as well. Text parsing is tested
 * apart, as it accepts years that the bytes cannot hold.
 */
#include "platform/hart/HartDate.h"

#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

namespace {

using platform::hart::HartDate;
using platform::hart::isHartDate;

// 13 December 2026 becomes 13 * 65536 + 12 * 256 + 126 = 855166. Parts out of range are packed as
// they are, which the invalid cases need.
std::int32_t packed(int day, int month, int yearByte) {
    return day * 65536 + month * 256 + yearByte;
}

TEST(HartDate, HoldsOnlyDaysTheCalendarHas) {
    const struct {
        const char* name;
        int day, month, yearByte;
        bool valid;
    } cases[] = {
        {"29 February of a leap year", 29, 2, 124, true},
        {"29 February 2000, a leap century", 29, 2, 100, true},
        {"29 February of a year that is no leap year", 29, 2, 123, false},
        {"29 February 1900, a century that is no leap year", 29, 2, 0, false},
        {"31 April", 31, 4, 105, false},
        {"month 13", 1, 13, 105, false},
        {"month 0", 1, 0, 105, false},
        {"day 0", 0, 1, 105, false},
        {"the value 0", 0, 0, 0, false},
        {"year byte 0: 1 January 1900", 1, 1, 0, true},
        {"year byte 255: 31 December 2155", 31, 12, 255, true},
        {"13 December 2026", 13, 12, 126, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t number = packed(c.day, c.month, c.yearByte);
        EXPECT_EQ(isHartDate(number), c.valid);
        // The factory takes the full year while the packed form holds the offset from 1900, so
        // year byte 124 stands for 2024 here.
        EXPECT_EQ(HartDate::of(1900 + c.yearByte, c.month, c.day).has_value(), c.valid);
        const auto date = HartDate::unpack(number);
        ASSERT_EQ(date.has_value(), c.valid);
        // An invalid row has no date to look into, so the checks below would dereference an empty
        // optional.
        if (!date)
            continue;
        EXPECT_EQ(date->year, 1900 + c.yearByte);
        EXPECT_EQ(date->month, c.month);
        EXPECT_EQ(date->day, c.day);
        EXPECT_EQ(date->serial(), platform::com::dateSerial(date->year, c.month, c.day));
        // Adding 0.75 moves the serial to 18:00 of the same day; the way back must still land on
        // that day and not round up to the next.
        const auto back = HartDate::fromSerial(date->serial() + 0.75);
        ASSERT_TRUE(back.has_value()) << "the time of day is dropped";
        EXPECT_EQ(back->packed(), number);
    }
}

TEST(HartDateCalendar, NoMonthHasADayPastItsLastInAnyKindOfYear) {
    // The calendar's rule for every month of every kind of year: its last day is a date, the day
    // after it is none (30 February of a leap year, 29 February of a century that is no leap
    // year, 31 April, 32 January...). Day 0 is none either.
    const struct {
        const char* kind;
        int year;
        bool leap;
    } years[] = {
        {"a common year", 2023, false},
        {"a leap year", 2024, true},
        {"a century that is no leap year", 1900, false},
        {"another such century", 2100, false},
        {"a leap century", 2000, true},
        {"the last year a date holds, common", 2155, false},
    };
    constexpr int kCommonLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (const auto& y : years) {
        for (int month = 1; month <= 12; ++month) {
            // February gets 29 days in a leap year; for 1900 and 2100, divisible by 100 but not by
            // 400, it stays at 28.
            const int last = kCommonLengths[month - 1] + (month == 2 && y.leap ? 1 : 0);
            SCOPED_TRACE(std::string(y.kind) + ", month " + std::to_string(month));
            const int yearByte = y.year - 1900;
            EXPECT_TRUE(HartDate::of(y.year, month, last).has_value());
            EXPECT_TRUE(isHartDate(packed(last, month, yearByte)));
            EXPECT_FALSE(HartDate::of(y.year, month, last + 1).has_value());
            EXPECT_FALSE(isHartDate(packed(last + 1, month, yearByte)));
            // Day 0 must not be read as the last day of the month before.
            EXPECT_FALSE(isHartDate(packed(0, month, yearByte)));
            // The day after the last is the first of the next month, never the same month's.
            const auto next = HartDate::fromSerial(HartDate{y.year, month, last}.serial() + 1);
            // The day after 31 December 2155 is past the last year that fits, so that one case has
            // no next date to look into. For a December of an earlier year, 12 % 12 + 1 gives
            // month 1.
            if (y.year < HartDate::kLastYear || month < 12) {
                ASSERT_TRUE(next.has_value());
                EXPECT_EQ(next->day, 1);
                EXPECT_EQ(next->month, month % 12 + 1);
            }
        }
    }
}

TEST(HartDate, RefusesWhatDoesNotFitItsThreeBytes) {
    EXPECT_FALSE(isHartDate(-1));
    // The lower three bytes hold a valid 1 January 2000, so only the extra bit 24 can be the
    // reason for the refusal.
    EXPECT_FALSE(isHartDate(0x1000000 | packed(1, 1, 100))) << "bits above the three bytes";
    EXPECT_FALSE(HartDate::of(1899, 12, 31).has_value());
    EXPECT_FALSE(HartDate::of(2156, 1, 1).has_value());
    // These are the days right before and right after the range a date holds, given as serials.
    EXPECT_FALSE(HartDate::fromSerial(platform::com::dateSerial(1899, 12, 31)).has_value());
    EXPECT_FALSE(HartDate::fromSerial(platform::com::dateSerial(2156, 1, 1)).has_value());
    // In a negative serial the whole part names the day and the fraction still counts forward from
    // its midnight, so -1.25 is 06:00 on day -1.
    EXPECT_FALSE(HartDate::fromSerial(-1.25).has_value()) << "a time on 29 December 1899";
    // Neither NaN nor 1e12 fits a 32-bit integer, and C++ leaves such a conversion undefined, so
    // both have to be refused before the serial is turned into a whole day number.
    EXPECT_FALSE(HartDate::fromSerial(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(HartDate::fromSerial(1e12).has_value()) << "no calendar day at all";
}

TEST(HartDateText, OnlyFourTwoAndTwoDigitsNamingACalendarDayAreADate) {
    const struct {
        const char* text;
        bool date;
    } cases[] = {
        {"2024-02-29", true},
        {"0099-12-31", true},   // any year of four digits: the HART bytes are of()'s to judge
        {"2023-02-29", false},  // no leap year
        {"2024-04-31", false},  // 31 April
        {"2024-00-10", false},  // month 0
        {"2024-+2-01", false},  // a sign where a digit belongs
        {"2024- 2-01", false},  // a blank where a digit belongs
        {" 2024-02-01", false}, // a blank before
        {"2024-02-01 ", false}, // or after
        {"2024-2-01", false},   // a digit too few
        {"2024-02-001", false}, // or too many
        {"2024/02/01", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto day = platform::hart::calendarDayOfText(c.text);
        ASSERT_EQ(day.has_value(), c.date);
        // Only accepted texts are parsed again, because std::stoi throws on an empty one. The year
        // ends at the first dash, and offsets 5 and 8 are where month and day begin; "0099" reads
        // as the year 99.
        if (c.date) {
            EXPECT_EQ(std::chrono::year_month_day(std::chrono::year(std::stoi(c.text)),
                                                  std::chrono::month(std::stoul(c.text + 5)),
                                                  std::chrono::day(std::stoul(c.text + 8))),
                      *day);
        }
    }
}

} // namespace
