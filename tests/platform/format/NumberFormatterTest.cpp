/*
 * Checks a formatter that writes numbers by printf conversions, given without their percent sign,
 * and turns times of day into text and back. Each thread gets its own object from forThread. The
 * decimal sign follows the user locale in force at the call, so one object must give both forms in
 * turn. Input that cannot be read or does not fit ends in a ComError.
 */
#include "platform/format/NumberFormatter.h"

#include "platform/com/ComError.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using platform::com::ComError;
using platform::format::NumberFormatter;

TEST(NumberFormatter, FormatsPrintfConversionsInTheUserLocale) {
    // Integer conversions round first, with ties going to the even neighbour: 2.5 gives 2 and 3.5
    // gives 4. Negative values under x and u show their 32-bit pattern, so -1 gives ffffffff and
    // 4294967295.
    const struct {
        double value;
        const char* conversion;
        const char* point;
        const char* comma;
    } cases[] = {
        {3.14159, ".2f", "3.14", "3,14"},
        {3.14159, "9.3f", "    3.142", "    3,142"},
        {3.14159, "9.0f", "        3", "        3"},
        {1.5, "6.2f", "  1.50", "  1,50"},
        {7, "05.1f", "007.0", "007,0"},
        {12345.678, "e", "1.234568e+04", "1,234568e+04"},
        {0.5, "g", "0.5", "0,5"},
        {1.5, "", "1.5", "1,5"},
        {1.5, "s", "1.5", "1,5"},
        {42, "3d", " 42", " 42"},
        {42, "-4ld", "42  ", "42  "},
        {2.5, "d", "2", "2"},
        {3.5, "d", "4", "4"},
        {-7, "i", "-7", "-7"},
        {255, "x", "ff", "ff"},
        {255, "04X", "00FF", "00FF"},
        {8, "o", "10", "10"},
        {-1, "x", "ffffffff", "ffffffff"},
        {-1, "u", "4294967295", "4294967295"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conversion);
        {
            testsupport::ScopedUserLocale point(testsupport::pointUserLocale());
            EXPECT_EQ(NumberFormatter::forThread().FormatNumber(c.value, c.conversion), c.point);
        }
        testsupport::ScopedUserLocale comma(testsupport::commaUserLocale());
        EXPECT_EQ(NumberFormatter::forThread().FormatNumber(c.value, c.conversion), c.comma);
    }
}

TEST(NumberFormatter, RefusesUnreadableAndOversizedConversions) {
    // In turn: an unknown letter, text after the conversion letter, a width taken from an
    // argument, a width and a precision that are too large, and a width that no int can hold.
    for (const char* conversion :
         {"k", "3.2fx", "*d", "2000f", ".5000f", "99999999999999999999d"}) {
        SCOPED_TRACE(conversion);
        try {
            NumberFormatter::forThread().FormatNumber(1, conversion);
            ADD_FAILURE() << "no error";
        } catch (const ComError& e) {
            EXPECT_EQ(e.number(), platform::com::E_INVALIDARG);
        }
    }
    // The conversion is valid here, but neither value has an integer to print.
    EXPECT_THROW(NumberFormatter::forThread().FormatNumber(NAN, "d"), ComError);
    EXPECT_THROW(NumberFormatter::forThread().FormatNumber(1e30, "d"), ComError);
    // A width of 1024 is still accepted, while 2000 above is refused.
    EXPECT_EQ(NumberFormatter::forThread().FormatNumber(1, "1024d").size(), 1024u);
}

TEST(NumberFormatter, FormatsAndParsesTimeValues) {
    // Times count 32000 units to the second, so 1.25 seconds are 40000 units and %f shows them as
    // 250 milliseconds.
    constexpr double kSecond = 32000;
    const struct {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {0, "", "00:00:00"},
        {3661 * kSecond, "%H:%M:%S", "01:01:01"},
        {(13 * 3600 + 5 * 60) * kSecond, "%I:%M %p", "01:05 PM"},
        {(12 * 3600) * kSecond, "%I %p", "12 PM"},
        {1.25 * kSecond, "%T.%f", "00:00:01.250"},
        {(23 * 3600 + 59 * 60) * kSecond, "%R h", "23:59 h"},
    };
    const auto& formatter = NumberFormatter::forThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatter.FormatTime(c.value, c.format), c.text);
        // The way back must hit the value exactly: 12 PM is 43200 seconds, or 1382400000 units.
        EXPECT_EQ(formatter.ParseTime(c.format, c.text), c.value);
    }
    EXPECT_EQ(formatter.FormatTime(25 * 3600 * kSecond, "%H"), "01"); // a time of day wraps
    // A letter that is no known field stays in the text together with its percent sign.
    EXPECT_EQ(formatter.FormatTime(0, "100%% %Q"), "100% %Q");
    // Parsing is more lenient than formatting: blanks around the text and an hour of one digit are
    // accepted.
    EXPECT_EQ(formatter.ParseTime("%H:%M", " 7:05 "), (7 * 3600 + 5 * 60) * kSecond);
}

TEST(NumberFormatter, RejectsTimesThatDoNotFit) {
    const auto& formatter = NumberFormatter::forThread();
    EXPECT_THROW(formatter.FormatTime(-1, ""), ComError);
    EXPECT_THROW(formatter.FormatTime(NAN, ""), ComError);
    // The format must match the whole text and each field its range: a missing field, hour 24,
    // minute 60 and trailing text are all type mismatches.
    for (const char* text : {"", "12:00", "24:00:00", "12:60:00", "ab:cd:ef", "12:00:00 x"}) {
        SCOPED_TRACE(text);
        try {
            formatter.ParseTime("%H:%M:%S", text);
            ADD_FAILURE() << "no error";
        } catch (const ComError& e) {
            EXPECT_EQ(e.number(), platform::com::kTypeMismatch);
        }
    }
}

TEST(NumberFormatter, OneObjectPerThread) {
    const NumberFormatter* here = &NumberFormatter::forThread();
    const NumberFormatter* there = nullptr;
    // The join makes the pointer ready to read. The other object may be gone by then, so only its
    // address is compared; this thread's object existed all along, so the two addresses cannot
    // coincide.
    std::thread([&] { there = &NumberFormatter::forThread(); }).join();
    EXPECT_EQ(here, &NumberFormatter::forThread());
    EXPECT_NE(here, there);
}

} // namespace
