/*
 * Checks how formatPattern turns a number or a date serial into text after a picture. Tables pair
 * a value and a picture with the expected text. The separators come from the user locale, which
 * ScopedUserLocale sets for a block, unless the call passes a locale of its own. Values that are
 * not finite skip the picture and give fixed texts.
 */
#include "platform/format/DisplayPattern.h"

#include "platform/com/Variant.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

namespace {

using platform::format::formatPattern;

TEST(DisplayPattern, FormatsNumbersUnderBothSeparators) {
    // Rounding comes before sign, grouping and exponent are settled: -0.001 becomes 0.00 without a
    // minus, 999.96 becomes 1,000.0, and 9.999 becomes 1.00E+01. A comma after the last digit
    // place divides by 1000, so 12345 gives 12. A second section replaces the minus sign with its
    // own marks, and E- shows a sign only for negative exponents.
    const struct {
        const char* pattern;
        double value;
        const char* point;
        const char* comma;
    } cases[] = {
        {"##0.00", 1234.5, "1234.50", "1234,50"},
        {"##0.00", -0.001, "0.00", "0,00"},
        {"##0", 1234567, "1234567", "1234567"},
        {"000", 5, "005", "005"},
        {"0000", -5, "-0005", "-0005"},
        {"0.0#", 1.5, "1.5", "1,5"},
        {"0.0#", 1.256, "1.26", "1,26"},
        {"0.0# ms", 2, "2.0 ms", "2,0 ms"},
        {"0.0%", 0.256, "25.6%", "25,6%"},
        {"#,##0", 1234567, "1,234,567", "1.234.567"},
        {"#,##0.0", 999.96, "1,000.0", "1.000,0"},
        {"#,", 12345, "12", "12"},
        {"#.##", 0.5, ".5", ",5"},
        {"\"x=\"0", 3, "x=3", "x=3"},
        {"0;(0);\"zero\"", -5, "(5)", "(5)"},
        {"0;(0);\"zero\"", 0, "zero", "zero"},
        {"#.0E+00", 12345, "1.2E+04", "1,2E+04"},
        {"#.0E+00", -12345, "-1.2E+04", "-1,2E+04"},
        {"#.000e+00", 0.00123, "1.230e-03", "1,230e-03"},
        {"#.00E-00", 0.00123, "1.23E-03", "1,23E-03"},
        {"#.00e-00", 12345, "1.23e04", "1,23e04"},
        {"#.00E+00", 9.999, "1.00E+01", "1,00E+01"},
        {"#.E+00", 0.5, "5.E-01", "5,E-01"},
        {"0.0E+00", 0, "0.0E+00", "0,0E+00"},
        {"#.0E+000", 1e120, "1.0E+120", "1,0E+120"},
        {"", 0.1, "0.1", "0,1"},
        {"", 1e20, "1E+20", "1E+20"},
        {"Fixed", 2, "2.00", "2,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        {
            // The inner block ends this object's life before the comma locale is set, so the two
            // never overlap.
            testsupport::ScopedUserLocale point(testsupport::pointUserLocale());
            EXPECT_EQ(formatPattern(c.value, c.pattern), c.point);
        }
        testsupport::ScopedUserLocale comma(testsupport::commaUserLocale());
        EXPECT_EQ(formatPattern(c.value, c.pattern), c.comma);
    }
    // A locale without a grouping character groups nothing.
    EXPECT_EQ(formatPattern(1234567, "#,##0", platform::com::Locale::invariant()), "1234567");
}

TEST(DisplayPattern, ScientificFormIsExactForEveryPrecision) {
    // 58 decimals and more once cut the exponent off its buffer and read it as 0.
    for (const int decimals : {2, 57, 58, 60, 300, 1024}) {
        SCOPED_TRACE(decimals);
        // The picture asks for as many decimals as the printf precision, so snprintf can supply
        // the expected text. The invariant locale keeps the user's separators out of the
        // comparison.
        const std::string pattern = "#." + std::string(static_cast<std::size_t>(decimals), '0');
        // The longest text has a sign, a digit, a point, 1024 decimals and four characters of
        // exponent: 1031 in all.
        char expected[2048];
        std::snprintf(expected, sizeof expected, "%.*e", decimals, 12345.678);
        EXPECT_EQ(formatPattern(12345.678, pattern + "e+00", platform::com::Locale::invariant()),
                  expected);
        std::snprintf(expected, sizeof expected, "%.*E", decimals, -0.00123);
        EXPECT_EQ(formatPattern(-0.00123, pattern + "E+00", platform::com::Locale::invariant()),
                  expected);
    }
}

TEST(DisplayPattern, NotANumberAndInfinityGiveTheirTextsUnderEveryPicture) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A percent sign multiplies by 100, so 1e308 turns infinite only while it is being formatted.
    // The check for such values therefore has to cover the scaled value as well as the argument.
    const struct {
        double value;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {nan, "#.00E+00", "IEEE#: NOT A NUMBER"}, {inf, "#.0e+00", "IEEE#: +INFINITE"},
        {-inf, "#.0e+00", "IEEE#: -INFINITE"},    {-inf, "0;(0)", "IEEE#: -INFINITE"},
        {nan, "0.00", "IEEE#: NOT A NUMBER"},     {nan, "", "IEEE#: NOT A NUMBER"},
        {inf, "Standard", "IEEE#: +INFINITE"},    {nan, "yyyy-mm-dd", "IEEE#: NOT A NUMBER"},
        {1e308, "0%%", "IEEE#: +INFINITE"}, // scaled past the largest double
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatPattern(c.value, c.pattern), c.expected);
    }
}

TEST(DisplayPattern, FormatsDates) {
    // A date is a count of days with the time as its fraction: 14/24 + 5/1440 is 14:05. The same
    // mm reads as the month after yyyy and as the minutes after hh.
    const double lastDayOf2000 = platform::com::dateSerial(2000, 12, 31) + 14.0 / 24 + 5.0 / 1440;
    EXPECT_EQ(formatPattern(lastDayOf2000, "yyyy-mm-dd"), "2000-12-31");
    EXPECT_EQ(formatPattern(lastDayOf2000, "Short Date"), "2000-12-31");
    EXPECT_EQ(formatPattern(lastDayOf2000, "hh:mm"), "14:05");
    EXPECT_EQ(formatPattern(lastDayOf2000, "d mmm yy"), "31 Dec 00");
    testsupport::ScopedUserLocale comma(testsupport::commaUserLocale());
    EXPECT_EQ(formatPattern(lastDayOf2000, "Short Date"), "31.12.2000");
    // Day 0 of the count is a date like any other.
    EXPECT_EQ(formatPattern(0, "Short Date"), "30.12.1899");
}

} // namespace
