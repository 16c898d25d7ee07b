#include "platform/hart/HartDate.h"

#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::hart::HartDate;
using platform::hart::isHartDate;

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
        EXPECT_EQ(HartDate::of(1900 + c.yearByte, c.month, c.day).has_value(), c.valid);
        const auto date = HartDate::unpack(number);
        ASSERT_EQ(date.has_value(), c.valid);
        if (!date)
            continue;
        EXPECT_EQ(date->year, 1900 + c.yearByte);
        EXPECT_EQ(date->month, c.month);
        EXPECT_EQ(date->day, c.day);
        EXPECT_EQ(date->serial(), platform::com::dateSerial(date->year, c.month, c.day));
        const auto back = HartDate::fromSerial(date->serial() + 0.75);
        ASSERT_TRUE(back.has_value()) << "the time of day is dropped";
        EXPECT_EQ(back->packed(), number);
    }
}

TEST(HartDate, RefusesWhatDoesNotFitItsThreeBytes) {
    EXPECT_FALSE(isHartDate(-1));
    EXPECT_FALSE(isHartDate(0x1000000 | packed(1, 1, 100))) << "bits above the three bytes";
    EXPECT_FALSE(HartDate::of(1899, 12, 31).has_value());
    EXPECT_FALSE(HartDate::of(2156, 1, 1).has_value());
    EXPECT_FALSE(HartDate::fromSerial(platform::com::dateSerial(1899, 12, 31)).has_value());
    EXPECT_FALSE(HartDate::fromSerial(platform::com::dateSerial(2156, 1, 1)).has_value());
    EXPECT_FALSE(HartDate::fromSerial(-1.25).has_value()) << "a time on 29 December 1899";
    EXPECT_FALSE(HartDate::fromSerial(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(HartDate::fromSerial(1e12).has_value()) << "no calendar day at all";
}

} // namespace
