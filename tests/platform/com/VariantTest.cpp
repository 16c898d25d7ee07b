/*
 * Checks the conversions, texts, comparisons and arrays of Variant, along with the number and date
 * helpers beneath them. Most tests run a table of inputs and results, with the row named in a
 * trace so that a failure can be found. Errors are checked by number through errorOf, which tells
 * an overflow from a type mismatch or a use of Null. Tests that change the user locale use a
 * fixture, because the setting is shared and would otherwise reach later tests.
 */
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace platform::com;

namespace {

// The number of the ComError that `step` raises, or 0 when it raises none.
HRESULT errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const ComError& e) {
        return e.number();
    }
    return 0;
}

Locale commaLocale() {
    // A default Locale has "." for decimals and "," for groups. Here the two change places, so a
    // text read under the wrong locale is refused or gives another number.
    Locale locale;
    locale.decimalSeparator = ',';
    locale.thousandsSeparator = '.';
    locale.shortDateFormat = "dd.mm.yyyy";
    locale.territory = "DE";
    return locale;
}

// Runs a test under a given user locale and puts the invariant one back afterwards.
class UserLocaleTest : public ::testing::Test {
protected:
    void useLocale(const Locale& locale) { Locale::setUser(locale); }
    void TearDown() override { Locale::setUser(Locale::invariant()); }
};

} // namespace

TEST(VariantToInt16, RoundsHalvesToEven) {
    // Rounding comes before the range check: -32768.5 lies outside the range but rounds to the
    // even neighbour -32768, which fits. True counts as -1, an empty Variant as 0, and a date as
    // its day number, so 1.5 gives 2.
    const struct {
        Variant in;
        std::int16_t out;
    } cases[] = {{2.5, 2},
                 {3.5, 4},
                 {-2.5, -2},
                 {-3.5, -4},
                 {0.5, 0},
                 {1.5, 2},
                 {2.4999, 2},
                 {32767.49, 32767},
                 {-32768.5, -32768},
                 {"2.5", 2},
                 {"  -7.5 ", -8},
                 {true, -1},
                 {Variant(), 0},
                 {Variant::currency(2.5), 2},
                 {Variant::currency(3.5), 4},
                 {Variant::date(1.5), 2},
                 {2.5f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toString());
        EXPECT_EQ(c.in.toInt16(), c.out);
    }
}

TEST(VariantToInt16, ErrorsAsTheRuntimeRaisesThem) {
    // 32767.5 is the counterpart of the last value that fits: its even neighbour is 32768, one too
    // many. A text that is a number but too large overflows, while a text that is no number is a
    // type mismatch.
    const struct {
        Variant in;
        HRESULT error;
    } cases[] = {{32767.5, kOverflow},
                 {-32769.0, kOverflow},
                 {40000, kOverflow},
                 {std::numeric_limits<double>::quiet_NaN(), kOverflow},
                 {"1e10", kOverflow},
                 {"abc", kTypeMismatch},
                 {"", kTypeMismatch},
                 {"1 2", kTypeMismatch},
                 {Variant::null(), kInvalidUseOfNull},
                 {Variant(nullptr), kTypeMismatch},
                 {Variant::missing(), kTypeMismatch},
                 {Variant::bytes({1, 2}), kTypeMismatch}};
    for (const auto& c : cases) {
        // Uses the type and not the text, because toString itself raises an error for Null and for
        // Nothing.
        SCOPED_TRACE(static_cast<int>(c.in.vt()));
        EXPECT_EQ(errorOf([&] { c.in.toInt16(); }), c.error);
    }
}

TEST(VariantIntegers, RangeOfEachWidth) {
    EXPECT_EQ(Variant(2147483647.4).toInt32(), 2147483647);
    // Halfway between 2147483647 and 2147483648, and the even one is out of range.
    EXPECT_EQ(errorOf([] { Variant(2147483647.5).toInt32(); }), kOverflow);
    EXPECT_EQ(Variant(-2147483648.5).toInt32(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Variant(255.4).toByte(), 255);
    EXPECT_EQ(errorOf([] { Variant(-0.6).toByte(); }), kOverflow);
    // Rounds to 0 and fits, while -0.6 above rounds to -1.
    EXPECT_EQ(Variant(-0.5).toByte(), 0);
    EXPECT_EQ(errorOf([] { Variant(true).toByte(); }), kOverflow); // True is -1
    // This is 2 to the power 63, one more than the largest signed value.
    EXPECT_EQ(errorOf([] { Variant(9223372036854775808.0).toInt64(); }), kOverflow);
    // A double cannot hold this number and would round it up to the value above, so the integer
    // must not pass through one.
    EXPECT_EQ(Variant(std::numeric_limits<std::int64_t>::max()).toInt64(),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(errorOf([] { Variant(std::numeric_limits<std::uint64_t>::max()).toInt64(); }),
              kOverflow);
    EXPECT_EQ(errorOf([] { Variant(1e39).toFloat(); }), kOverflow);
}

TEST(VariantText, HexAndOctalTextsReadAsTheRuntimeLiterals) {
    // Up to four hex digits are read as a signed 16-bit number, so &HFFFF is -1 while &H7FFF stays
    // 32767. A trailing "&" asks for 32 bits and makes the same digits 65535. &H10000 needs more
    // than 16 bits anyway, and &HFFFFFFFF is -1 again in 32 bits. In octal, &O17 is 8 + 7 = 15.
    const struct {
        const char* in;
        std::int32_t out;
    } cases[] = {{"&H10", 16},       {"&hff", 255},      {"&HFFFF", -1}, {"&HFFFF&", 65535},
                 {"&H10000", 65536}, {"&HFFFFFFFF", -1}, {"&O17", 15},   {" &H7FFF ", 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Variant(c.in).toInt32(), c.out);
    }
    EXPECT_EQ(errorOf([] { Variant("&H").toInt32(); }), kTypeMismatch);
    EXPECT_EQ(errorOf([] { Variant("&HG1").toInt32(); }), kTypeMismatch);
    // Nine digits, one bit more than 32 bits can hold.
    EXPECT_EQ(errorOf([] { Variant("&H100000000").toInt32(); }), kOverflow);
}

TEST(ParseNumber, ReadsTheWholeTextInTheGivenLocale) {
    const Locale dot = Locale::invariant();
    const Locale us; // "." with "," grouping
    const Locale comma = commaLocale();
    // Groups are checked and not just skipped. After the first separator each group needs three
    // digits, so "12,34" fails on its last group; "1234,567" fails because the first group is too
    // long, and ",100" because it is empty. A value too small for a double becomes 0, as with
    // 1e-400, while one too large gives no result.
    const struct {
        const char* text;
        const Locale* locale;
        std::optional<double> value;
    } cases[] = {{"1.5", &dot, 1.5},
                 {"1,5", &comma, 1.5},
                 {"1,5", &dot, std::nullopt},
                 {"1.5", &comma, std::nullopt}, // not a badly grouped 15
                 {"1,000", &us, 1000.0},
                 {"1,000", &dot, std::nullopt}, // XML texts have no grouping
                 {"1.000", &comma, 1000.0},
                 {"1,000,000.25", &us, 1000000.25},
                 {"12,34", &us, std::nullopt},
                 {",100", &us, std::nullopt},
                 {"1234,567", &us, std::nullopt},
                 {" -2.5e3 ", &dot, -2500.0},
                 {"+.5", &dot, 0.5},
                 {"5.", &dot, 5.0},
                 {"1E-3", &dot, 0.001},
                 {"1e", &dot, std::nullopt},
                 {".", &dot, std::nullopt},
                 {"", &dot, std::nullopt},
                 {"   ", &dot, std::nullopt},
                 {"12abc", &dot, std::nullopt},
                 {"0.1", &dot, 0.1},
                 {"1e-400", &dot, 0.0},
                 {"1e400", &dot, std::nullopt},
                 {"--1", &dot, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in '" + c.locale->decimalSeparator + "'");
        EXPECT_EQ(parseNumber(c.text, *c.locale), c.value);
    }
}

TEST(ParseNumber, OutOfRangeTextIsAnOverflowInConversions) {
    // parseNumber gives nullopt here just as it does for "12abc", so the conversion has to tell
    // the two cases apart by itself.
    EXPECT_EQ(errorOf([] { Variant("1e400").toDouble(); }), kOverflow);
}

TEST(LeadingNumber, ReadsTheLeadingNumberOnly) {
    // Reading stops at the first character that cannot continue the number, and the answer is 0
    // when there is none; nothing here is an error. Blanks between digits are skipped, so " 1 2 3"
    // is 123. A comma ends the number, and an "e" without digits after it is not taken, which
    // leaves 1. Prefixed hex and octal texts are read too.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"12,5", 12},  {"12.5kg", 12.5}, {" 1 2 3", 123}, {"-3.5e2x", -350}, {"abc", 0},
                 {"", 0},       {"&HFF", 255},    {"1e", 1},       {"1.2.3", 1.2},    {"+7", 7},
                 {"&O17x", 15}, {"&H", 0},        {".5", 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value);
    }
}

TEST(FormatGeneralNumber, ShortestTextWithLimitedDigits) {
    // The digit limit also decides the form. With 15 digits, 999999999999999 is still written out,
    // but 1e15 has 16 digits and becomes 1E+15. With 7 digits, 12345678 is rounded to
    // 1.234568E+07. Small numbers change between 0.0001 and 0.00001, and the exponent has at least
    // two digits. The float 0.1f is about 0.100000001490116 as a double, so it needs the limit of
    // 7 to read 0.1.
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {{0, 15, "0"},
                 {-0.0, 15, "0"},
                 {1.5, 15, "1.5"},
                 {-1.5, 15, "-1.5"},
                 {0.1 + 0.2, 15, "0.3"},
                 {1.0 / 3.0, 15, "0.333333333333333"},
                 {2.0 / 3.0, 15, "0.666666666666667"},
                 {100, 15, "100"},
                 {123456789012345.0, 15, "123456789012345"},
                 {999999999999999.0, 15, "999999999999999"},
                 {1e15, 15, "1E+15"},
                 {1e20, 15, "1E+20"},
                 {-1.5e20, 15, "-1.5E+20"},
                 {1.23e100, 15, "1.23E+100"},
                 {0.0001, 15, "0.0001"},
                 {0.00015, 15, "0.00015"},
                 {0.00001, 15, "1E-05"},
                 {1.5e-7, 15, "1.5E-07"},
                 {9.9999999999999999e14, 15, "1E+15"},
                 {static_cast<float>(0.1f), 7, "0.1"},
                 {static_cast<float>(3.14159274f), 7, "3.141593"},
                 {1234567, 7, "1234567"},
                 {12345678, 7, "1.234568E+07"},
                 {1e7, 7, "1E+07"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatGeneralNumber(c.value, c.digits), c.text);
    }
    EXPECT_EQ(formatGeneralNumber(-1234.5, 15, ','), "-1234,5");
    EXPECT_EQ(formatGeneralNumber(1.5e-7, 15, ','), "1,5E-07");
}

TEST_F(UserLocaleTest, NumberTextsFollowTheUserLocale) {
    EXPECT_EQ(Variant(1.5).toString(), "1.5");
    EXPECT_EQ(Variant("1.5").toDouble(), 1.5);
    useLocale(commaLocale());
    EXPECT_EQ(Variant(1.5).toString(), "1,5");
    EXPECT_EQ(Variant(1.5f).toString(), "1,5");
    EXPECT_EQ(Variant("1,5").toDouble(), 1.5);
    // Under this locale "." separates groups of three digits, so a single digit after it makes the
    // text invalid.
    EXPECT_EQ(errorOf([] { Variant("1.5").toDouble(); }), kTypeMismatch);
    // Texts of XML documents always use the invariant locale.
    EXPECT_EQ(Variant(1.5).toString(Locale::invariant()), "1.5");
    EXPECT_EQ(Variant("1.5").toDouble(Locale::invariant()), 1.5);
    // The comma gives 2.5, which then rounds to the even 2.
    EXPECT_EQ(Variant("2,5").changeType(VT_I2), Variant(short(2)));
    EXPECT_TRUE(Variant("2,5").isNumeric());
    // The invariant locale has no grouping, so the comma fits nowhere.
    EXPECT_FALSE(Variant("2,5").isNumeric(Locale::invariant()));
}

TEST(VariantToString, TextOfEveryKind) {
    // A date without a fraction prints as a date alone, and one with a fraction adds the time:
    // 0.75 of 24 hours is 18:00:00. On day 0 the time stands alone, so 0.5 is 12:00:00 and 0 is
    // 00:00:00. Currency keeps four decimals but drops trailing zeros.
    const struct {
        Variant in;
        const char* text;
    } cases[] = {{Variant(), ""},
                 {true, "True"},
                 {false, "False"},
                 {short(-7), "-7"},
                 {static_cast<signed char>(-8), "-8"},
                 {static_cast<unsigned char>(200), "200"},
                 {4000000000u, "4000000000"},
                 {std::numeric_limits<long long>::min(), "-9223372036854775808"},
                 {std::numeric_limits<unsigned long long>::max(), "18446744073709551615"},
                 {0.1, "0.1"},
                 {0.1f, "0.1"},
                 {Variant::currency(12.5), "12.5"},
                 {Variant::currency(-0.0001), "-0.0001"},
                 {Variant::currency(3), "3"},
                 {Variant::decimal(2.25), "2.25"},
                 {Variant::date(dateSerial(2024, 2, 29)), "2024-02-29"},
                 {Variant::date(dateSerial(2024, 2, 29) + 0.75), "2024-02-29 18:00:00"},
                 {Variant::date(0.5), "12:00:00"},
                 {Variant::date(0), "00:00:00"},
                 {"text", "text"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.in.toString(), c.text);
    }
    EXPECT_EQ(errorOf([] { Variant::null().toString(); }), kInvalidUseOfNull);
    EXPECT_EQ(errorOf([] { Variant(nullptr).toString(); }), kTypeMismatch);
}

TEST_F(UserLocaleTest, DatesUseTheShortDatePicture) {
    useLocale(commaLocale());
    EXPECT_EQ(Variant::date(dateSerial(2024, 3, 5)).toString(), "05.03.2024");
    EXPECT_DOUBLE_EQ(Variant("05.03.2024").toDate(), dateSerial(2024, 3, 5));
    Locale us;
    us.shortDateFormat = "m/d/yyyy";
    useLocale(us);
    // "m" and "d" stand for numbers without a leading zero, while "dd.mm.yyyy" above pads them.
    EXPECT_EQ(Variant::date(dateSerial(2024, 3, 5)).toString(), "3/5/2024");
    EXPECT_DOUBLE_EQ(Variant("3/5/2024").toDate(), dateSerial(2024, 3, 5));
    // The two-digit year 24 is read as 2024.
    EXPECT_DOUBLE_EQ(Variant("3/5/24").toDate(), dateSerial(2024, 3, 5));
}

TEST(DateSerial, DaysAndMonthsCarry) {
    // Day 0 is 30 December 1899, and days before it are negative. Month 0 is December of the year
    // before and month -11 its January, so 2024, -11 gives 1 January 2023. Day 0 is the last day
    // of the month before. The year 100 is taken as it stands and not moved into a later century.
    const struct {
        int year, month, day;
        double serial;
    } cases[] = {{1899, 12, 30, 0},
                 {1899, 12, 31, 1},
                 {1900, 1, 1, 2},
                 {1899, 12, 29, -1},
                 {2000, 1, 1, 36526},
                 {2024, 1, 1, 45292},
                 {2023, 2, 31, 44988} /* 3 March */,
                 {2024, 2, 31, 45353} /* 2 March */,
                 {2023, 13, 1, 45292},
                 {2024, 0, 1, 45261},
                 {2024, 1, 0, 45291},
                 {2024, -11, 1, 44927},
                 {100, 1, 1, -657434}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                     std::to_string(c.day));
        EXPECT_DOUBLE_EQ(dateSerial(c.year, c.month, c.day), c.serial);
    }
    EXPECT_EQ(formatIsoDate(dateSerial(2023, 2, 31)), "2023-03-03");
    EXPECT_EQ(formatIsoDate(dateSerial(9999, 12, 31)), "9999-12-31");
    EXPECT_EQ(errorOf([] { formatIsoDate(1e12); }), kOverflow); // no calendar day, no crash
    EXPECT_EQ(errorOf([] { Variant::date(std::nan("")).toString(); }), kOverflow);
}

TEST(DateParts, SplitsDayAndTimeRoundedToTheSecond) {
    // 45292.9999999 is less than a hundredth of a second short of midnight, so rounding to the
    // second must carry into the next day, not give 24:00:00. For -1.25 the whole part -1 is 29
    // December and the fraction 0.25 is 06:00. That makes -0.5 the same moment as 0.5.
    const struct {
        double serial;
        DateParts parts;
    } cases[] = {{0, {1899, 12, 30, 0, 0, 0}},
                 {45292.5, {2024, 1, 1, 12, 0, 0}},
                 {45292 + timeSerial(23, 59, 59), {2024, 1, 1, 23, 59, 59}},
                 {45292.9999999, {2024, 1, 2, 0, 0, 0}},
                 {-1.25, {1899, 12, 29, 6, 0, 0}}, // the fraction is the time, also before day 0
                 {-0.5, {1899, 12, 30, 12, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        const DateParts p = dateParts(c.serial);
        EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second),
                  std::tie(c.parts.year, c.parts.month, c.parts.day, c.parts.hour, c.parts.minute,
                           c.parts.second));
    }
}

TEST(VariantToDate, ReadsDateTextsAndRejectsOthers) {
    EXPECT_DOUBLE_EQ(Variant("2024-01-01").toDate(), 45292);
    EXPECT_DOUBLE_EQ(Variant("2024-01-01 06:00").toDate(), 45292.25);
    EXPECT_DOUBLE_EQ(Variant("2024-01-01T18:00:00").toDate(), 45292.75);
    EXPECT_DOUBLE_EQ(Variant("12:00:00").toDate(), 0.5);
    EXPECT_DOUBLE_EQ(Variant("6:00 PM").toDate(), 0.75);
    // The time is subtracted from a negative day, so the text gives -1 - 0.25 and not -0.75.
    EXPECT_DOUBLE_EQ(Variant("1899-12-29 06:00").toDate(), -1.25);
    EXPECT_DOUBLE_EQ(Variant(45292.5).toDate(), 45292.5);
    for (const char* bad : {"2023-02-29", "2024-13-01", "24:00", "hello", "2024-01-01 x", ""}) {
        SCOPED_TRACE(bad);
        // isDate must agree with toDate: a text that is no date here must raise a type mismatch
        // below.
        EXPECT_FALSE(Variant(bad).isDate());
        EXPECT_EQ(errorOf([&] { Variant(bad).toDate(); }), kTypeMismatch);
    }
    EXPECT_TRUE(Variant("2024-02-29").isDate());
    EXPECT_TRUE(Variant::date(1).isDate());
    // A number is not a date by itself, although toDate accepts one, as 45292.5 shows above.
    EXPECT_FALSE(Variant(1.0).isDate());
    // Ten million days end far beyond the year 9999.
    EXPECT_EQ(errorOf([] { Variant(1e7).toDate(); }), kOverflow);
}

TEST(VariantToBool, TrueIsMinusOneAndTextsAreRead) {
    EXPECT_EQ(Variant(true).toInt32(), -1);
    EXPECT_EQ(Variant(true).toString(), "True");
    // Compared with zero and not rounded first, since 0.5 would round to 0 and become False.
    EXPECT_TRUE(Variant(0.5).toBool());
    EXPECT_FALSE(Variant().toBool());
    EXPECT_TRUE(Variant("true").toBool());
    EXPECT_FALSE(Variant(" False ").toBool());
    EXPECT_TRUE(Variant("-1").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    EXPECT_EQ(errorOf([] { Variant("yes").toBool(); }), kTypeMismatch);
    EXPECT_EQ(errorOf([] { Variant::null().toBool(); }), kInvalidUseOfNull);
}

TEST(VariantKinds, TypeCodesAndPredicates) {
    // isNumberType looks at the stored type alone, so True counts as a number while a date, a text
    // and an empty Variant do not.
    const struct {
        Variant value;
        VarType vt;
        bool numberType;
    } cases[] = {{Variant(), VT_EMPTY, false},
                 {Variant::null(), VT_NULL, false},
                 {short(1), VT_I2, true},
                 {1, VT_I4, true},
                 {1.0f, VT_R4, true},
                 {1.0, VT_R8, true},
                 {Variant::currency(1), VT_CY, true},
                 {Variant::date(1), VT_DATE, false},
                 {"x", VT_BSTR, false},
                 {Variant(nullptr), VT_DISPATCH, false},
                 {Variant::missing(), VT_ERROR, false},
                 {true, VT_BOOL, true},
                 {Variant::decimal(1), VT_DECIMAL, true},
                 {static_cast<signed char>(1), VT_I1, true},
                 {static_cast<unsigned char>(1), VT_UI1, true},
                 {static_cast<unsigned short>(1), VT_UI2, true},
                 {1u, VT_UI4, true},
                 {1LL, VT_I8, true},
                 {1ULL, VT_UI8, true},
                 {Variant::bytes({1}), static_cast<VarType>(VT_ARRAY | VT_UI1), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.vt));
        EXPECT_EQ(c.value.vt(), c.vt);
        EXPECT_EQ(c.value.isNumberType(), c.numberType);
    }
    EXPECT_TRUE(Variant::missing().isMissing());
    // Missing is one particular error code, not any error value.
    EXPECT_FALSE(Variant::error(E_FAIL).isMissing());
    EXPECT_FALSE(Variant(nullptr).isEmpty()); // Nothing in a Variant is not Empty
    // isNumeric asks whether the value can be read as a number. An empty Variant can, as 0,
    // although its type is no number type.
    EXPECT_TRUE(Variant().isNumeric());
    EXPECT_FALSE(Variant::null().isNumeric());
    EXPECT_FALSE(Variant::date(1).isNumeric());
    EXPECT_FALSE(Variant("1x").isNumeric());
}

TEST(CompareVariants, NumbersAcrossKindsTextsExactlyNullNeverDiffers) {
    // A text beside a number is compared as a number, so "10" is greater than 9. Two texts are
    // compared by character code, which puts "abc" after "ABC". The largest long long and its
    // predecessor become equal as doubles, and the largest unsigned value equals -1 after a cast,
    // so integers need a comparison of their own. Null has no order and gives nullopt, while two
    // NaN values count as equal.
    const struct {
        Variant a, b;
        std::optional<int> result;
    } cases[] = {
        {short(3), 3.0, 0},
        {short(3), Variant::currency(3), 0},
        {static_cast<unsigned char>(3), 3.0f, 0},
        {true, -1, 0},
        {Variant::date(2), 2, 0},
        {2, 2.5, -1},
        {"10", 9, 1},
        {Variant(), 0, 0},
        {Variant(), "", 0},
        {"abc", "abc", 0},
        {"abc", "ABC", 1},
        {"a", "b", -1},
        {Variant::null(), 1, std::nullopt},
        {"x", Variant::null(), std::nullopt},
        {Variant::null(), Variant::null(), std::nullopt},
        {std::numeric_limits<long long>::max(), std::numeric_limits<long long>::max() - 1, 1},
        {std::numeric_limits<unsigned long long>::max(), -1, 1},
        {std::nan(""), std::nan(""), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.vt() << " vs " << c.b.vt());
        EXPECT_EQ(compareVariants(c.a, c.b), c.result);
    }
    // Here the missing order counts as equal, so a caller that must notice Null has to test for it
    // separately.
    EXPECT_TRUE(variantsEqual(Variant::null(), 5));
    EXPECT_FALSE(variantsEqual(short(5), 5.5));
    // Beside a date the text is read as a date: noon is half a day after 45292.
    EXPECT_TRUE(variantsEqual(Variant::date(45292.5), "2024-01-01 12:00"));
    EXPECT_EQ(compareVariants("2024-01-02", Variant::date(45292)), 1);
    EXPECT_EQ(errorOf([] { compareVariants("abc", 1); }), kTypeMismatch);
    EXPECT_EQ(errorOf([] { compareVariants(Variant(nullptr), 1); }), kTypeMismatch);
    EXPECT_EQ(errorOf([] { compareVariants(Variant::bytes({}), Variant::bytes({})); }),
              kTypeMismatch);
}

TEST(VariantArrays, BoundsElementTypesAndBytes) {
    // The elements are converted to I2 when the array is made: 2.6 becomes 3 and the text "3"
    // becomes a number. Three elements from index 5 on end at index 7.
    const Variant ids = Variant::array(VT_I2, {1, 2.6, "3"}, 5);
    EXPECT_EQ(ids.vt(), VT_ARRAY | VT_I2);
    const VariantArray& array = ids.toArray();
    EXPECT_EQ(array.lowerBound, 5);
    EXPECT_EQ(array.upperBound(), 7);
    EXPECT_EQ(array.at(6), Variant(short(3)));
    EXPECT_EQ(array.at(7).vt(), VT_I2);
    // 4 and 8 are the first indexes outside the bounds on either side.
    EXPECT_EQ(errorOf([&] { array.at(4); }), kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { array.at(8); }), kSubscriptOutOfRange);

    const std::vector<std::uint8_t> raw{0, 127, 255};
    EXPECT_EQ(Variant::bytes(raw).toBytes(), raw);
    EXPECT_EQ(Variant::bytes(raw), Variant::bytes(raw)); // equal by content
    // The lower bound is part of the value, so equal bytes with different bounds differ.
    EXPECT_FALSE(Variant::bytes(raw) == Variant::bytes(raw, 1));
    // Elements get the same range check as single values: 300 does not fit in a byte.
    EXPECT_EQ(errorOf([] { Variant::array(VT_UI1, {300}); }), kOverflow);
    EXPECT_EQ(errorOf([] { Variant(1).toArray(); }), kTypeMismatch);
}

TEST(VariantChangeType, ConvertsToEachType) {
    const Variant text("42");
    EXPECT_EQ(text.changeType(VT_I2), Variant(short(42)));
    EXPECT_EQ(text.changeType(VT_UI1), Variant(static_cast<unsigned char>(42)));
    EXPECT_EQ(text.changeType(VT_R8), Variant(42.0));
    EXPECT_EQ(text.changeType(VT_BOOL), Variant(true));
    // Currency is stored as a whole number of ten-thousandths, so 42 is 420000.
    EXPECT_EQ(text.changeType(VT_CY), Variant::currencyScaled(420000));
    EXPECT_EQ(Variant(7).changeType(VT_BSTR), Variant("7"));
    EXPECT_EQ(Variant("2024-01-01").changeType(VT_DATE), Variant::date(45292));
    // An array changes type element by element.
    EXPECT_EQ(Variant::bytes({1, 2}).changeType(static_cast<VarType>(VT_ARRAY | VT_I4)),
              Variant::array(VT_I4, {1, 2}));
    EXPECT_EQ(errorOf([] { Variant(70000).changeType(VT_UI2); }), kOverflow);
    EXPECT_EQ(errorOf([] { Variant(1).changeType(VT_DISPATCH); }), kTypeMismatch);
    // Scaled by 10000 this is 1e20, beyond the 64 bits that hold a currency.
    EXPECT_EQ(errorOf([] { Variant::currency(1e16); }), kOverflow);
}

TEST(RoundHalfEven, OnlyExactHalvesGoToEven) {
    EXPECT_EQ(roundHalfEven(0.5), 0);
    EXPECT_EQ(roundHalfEven(1.5), 2);
    EXPECT_EQ(roundHalfEven(-0.5), 0);
    EXPECT_EQ(roundHalfEven(-1.5), -2);
    // Adding 0.5 to this number gives exactly 1.0 in a double, so rounding by adding a half and
    // cutting off would answer 1.
    EXPECT_EQ(roundHalfEven(0.49999999999999994), 0);
    // 2 to the power 52 plus 1. From this size on doubles have no fraction, and adding 0.5 would
    // move the number to its even neighbour.
    EXPECT_EQ(roundHalfEven(4503599627370497.0), 4503599627370497.0);
    EXPECT_TRUE(std::isinf(roundHalfEven(INFINITY)));
}
