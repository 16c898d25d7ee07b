/*
 * Exercises a variable's value check, its substitute value, its expiry, its class and handling
 * flags, and its copying. The variables come from a builder whose defaults give a valid variable
 * for each type code, so a test sets only what it is about. Value checks run in two modes: with
 * checking on, the limits of the type apply; with it off, a value only has to be one the type can
 * hold. Substitution is tested against defaults that break those same limits.
 */
#include "platform/hart/DDVariable.h"

#include "tests/support/DDVariableBuilder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace platform::hart;
using platform::com::Variant;
using testsupport::DDVariableBuilder;

TEST(DDVariable, BuilderValueOfEveryTypeCodePassesItsOwnCheck) {
    // The loop steps through the codes as integers, so it relies on ddvTFloat and ddvTTimeValue
    // being the first and last of the codes it has to cover.
    for (int code = ddvTFloat; code <= ddvTTimeValue; ++code) {
        SCOPED_TRACE(code);
        const auto variable = DDVariableBuilder("v", static_cast<DDVariableTypeCode>(code)).build();
        EXPECT_EQ(variable.TypeInfo().TypeCode(), code);
        EXPECT_TRUE(variable.CheckValue(variable.Value(), /*checking=*/true));
        // An empty and a null Variant are no value for any of these types; the null one is refused
        // even with checking off.
        EXPECT_FALSE(variable.CheckValue(Variant(), /*checking=*/true));
        EXPECT_FALSE(variable.CheckValue(Variant::null(), /*checking=*/false));
    }
}

TEST(DDVariable, CheckValueAppliesTypeLimitsOnlyWhenChecking) {
    // For integers the size is a byte count: one signed byte holds -128 to 127, so 128 fails, and
    // two unsigned bytes hold 0 to 65535. For the text variable below, size 4 limits the number of
    // characters.
    const auto integer = DDVariableBuilder("i", ddvTInteger).size(1).build();
    const auto unsignedVar = DDVariableBuilder("u", ddvTUnsigned).size(2).build();
    const auto ranged =
        DDVariableBuilder("f", ddvTFloat).range(Variant(0.0), Variant(10.0)).build();
    const auto enumerated = DDVariableBuilder("e", ddvTEnumerated).build(); // values 0 and 1
    const auto index = DDVariableBuilder("x", ddvTIndex).build();           // indexes 1 and 2
    const auto text = DDVariableBuilder("t", ddvTAscii).size(4).build();
    const auto date = DDVariableBuilder("d", ddvTDate).build();
    const auto nan = Variant(std::numeric_limits<double>::quiet_NaN());
    // Limits as a device reports them in psi: the floats nearest -14.503774 and 290.07548.
    const auto limited =
        DDVariableBuilder("l", ddvTFloat).range(Variant(-14.503774f), Variant(290.07548f)).build();
    // A double variable compares without rounding to float first. The float nearest 290.07548 is
    // about 290.07547, so the double 290.07548 lies just above that limit and fails, while the
    // float variable rounds it to the limit itself and accepts it.
    const auto limitedDouble = DDVariableBuilder("ld", ddvTDouble)
                                   .range(Variant(-14.503774f), Variant(290.07548f))
                                   .build();

    // A row with false in both columns holds a value the type cannot take at all, such as "abc" or
    // NaN for an integer. A row with false only under checking breaks a limit, a member list or
    // the calendar. Dates are packed as day * 65536 + month * 256 + years since 1900, so 65792 is
    // day 1, month 1, year 1900.
    const struct {
        const char* what;
        const DDVariable& variable;
        Variant value;
        bool whenChecking, whenNotChecking;
    } cases[] = {
        {"int8 in range", integer, Variant(-128), true, true},
        {"int8 overflow", integer, Variant(128), false, true},
        {"int fraction", integer, Variant(1.5), false, true},
        {"uint16 top", unsignedVar, Variant(65535), true, true},
        {"uint16 negative", unsignedVar, Variant(-1), false, true},
        {"numeric text", integer, Variant("12"), true, true},
        {"no number", integer, Variant("abc"), false, false},
        {"float in range", ranged, Variant(10.0), true, true},
        {"float beyond range", ranged, Variant(10.5), false, true},
        {"float NaN", ranged, nan, true, true},
        // A float type holds a value as a float: one that is a limit's float is at the limit.
        {"float limit in more digits", limited, Variant(290.07548), true, true},
        {"float low limit in more digits", limited, Variant(-14.503774), true, true},
        {"float one float past a limit", limited, Variant(290.0755), false, true},
        {"double past a float limit", limitedDouble, Variant(290.07548), false, true},
        {"integer NaN", integer, nan, false, false},
        {"enum member", enumerated, Variant(1), true, true},
        {"enum stranger", enumerated, Variant(5), false, true},
        {"index element", index, Variant(2), true, true},
        {"index stranger", index, Variant(3), false, true},
        {"text fits", text, Variant("\xC3\xA4\x62\x63\x64"), true, true}, // 4 code points
        {"text too long", text, Variant("abcde"), false, true},
        {"date 1 Jan 1900", date, Variant(65792), true, true},
        {"date month 13", date, Variant((1 << 16) | (13 << 8)), false, true},
        {"date day 0", date, Variant(1 << 8), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.variable.CheckValue(c.value, /*checking=*/true), c.whenChecking);
        // The same value runs through both modes, so a limit that leaks into the unchecked mode
        // shows up here.
        EXPECT_EQ(c.variable.CheckValue(c.value, /*checking=*/false), c.whenNotChecking);
    }
    EXPECT_TRUE(DDVariable().CheckValue(Variant("anything"))); // type not computed yet
}

TEST(DDVariable, SubstituteValuePrefersAValidDefault) {
    // A usable default wins; otherwise the type decides. With the range 4 to 20 a default of 99
    // gives the lower bound 4, an enumeration with values 0 and 1 turns 9 into its first value 0,
    // and an index turns 9 into its first index 1. The text "long" does not fit size 2 and gives
    // an empty text.
    const struct {
        const char* what;
        DDVariable variable;
        Variant expected;
    } cases[] = {
        {"valid default", DDVariableBuilder("a", ddvTFloat).defaultValue(Variant(3.0f)).build(),
         Variant(3.0f)},
        {"range bound",
         DDVariableBuilder("b", ddvTFloat)
             .range(Variant(4.0), Variant(20.0))
             .defaultValue(Variant(99.0))
             .build(),
         Variant(4.0)},
        {"no range", DDVariableBuilder("c", ddvTInteger).defaultValue(Variant()).build(),
         Variant(std::int16_t{1})},
        {"first enum value",
         DDVariableBuilder("d", ddvTEnumerated).defaultValue(Variant(9)).build(),
         Variant(std::int32_t{0})},
        {"first index", DDVariableBuilder("e", ddvTIndex).defaultValue(Variant(9)).build(),
         Variant(std::int16_t{1})},
        {"empty text",
         DDVariableBuilder("f", ddvTAscii).size(2).defaultValue(Variant("long")).build(),
         Variant("")},
        {"other codes", DDVariableBuilder("g", ddvTDate).defaultValue(Variant(0)).build(),
         Variant(std::int16_t{0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.variable.SubstituteValue(), c.expected);
    }
}

TEST(DDVariable, AvailabilityExpiresAfterTheTimeOfItsClass) {
    constexpr double stamp = 45000.0; // a date serial
    // A date serial counts days, so a second is 1/86400 of a unit, while the availability times
    // set below are in seconds.
    constexpr double second = 1.0 / 86400;
    auto variable = DDVariableBuilder("PV").dynamic().build();
    variable.SetTimeStamp(stamp);
    variable.SetDynAvailTime(10);
    variable.SetStaticAvailTime(-1);

    EXPECT_TRUE(variable.IsAvailableNow(stamp + 9 * second));
    // The sum is rounded to the nearest double, so the age worked back from it can miss 10 seconds
    // by a fraction of a microsecond. The comparison has to tolerate that, or a value exactly at
    // its limit could count as expired.
    EXPECT_TRUE(variable.IsAvailableNow(stamp + 10 * second)) << "exactly its time old";
    EXPECT_FALSE(variable.IsAvailableNow(stamp + 11 * second));

    variable.SetClass(DDVariableClass::Dynamic, false); // static: never expires (-1)
    EXPECT_TRUE(variable.IsAvailableNow(stamp + 3600 * second));

    // The flag outranks the clock: at age zero and with no expiry time the variable is still
    // unavailable once the flag is off.
    variable.SetAvailable(false);
    EXPECT_FALSE(variable.IsAvailableNow(stamp));
}

TEST(DDVariable, HoldsSeveralClassesAndSeparateHandlings) {
    auto variable = DDVariableBuilder("PV").dynamic().local().handling(true, false).build();
    EXPECT_TRUE(variable.IsClass(DDVariableClass::Dynamic));
    EXPECT_TRUE(variable.IsClass(DDVariableClass::Local));
    // Classes are independent flags, so clearing one must leave the other set.
    variable.SetClass(DDVariableClass::Local, false);
    EXPECT_FALSE(variable.IsClass(DDVariableClass::Local));
    EXPECT_TRUE(variable.IsClass(DDVariableClass::Dynamic));
    EXPECT_TRUE(variable.HasHandling(DDHandling::Read));
    EXPECT_FALSE(variable.HasHandling(DDHandling::Write));
}

TEST(DDVariable, GetCopyAndEqualsCoverEveryState) {
    const auto original = DDVariableBuilder("PV").unitVariable("PV_Unit").build();
    auto copy = original.GetCopy();
    EXPECT_TRUE(copy.Equals(original));
    // A dependency added to the copy must count in Equals and must not reach the original, whose
    // list stays empty.
    copy.Dependencies().Add(DDObjectRef("PV_Unit", DDObjectKind::Variable));
    EXPECT_FALSE(copy.Equals(original));
    EXPECT_EQ(original.Dependencies().Count(), 0);

    // Taking over replaces the copy's whole state, so the dependency added above has to disappear
    // for the two to be equal again.
    copy.TakeOver(original);
    EXPECT_TRUE(copy.Equals(original));
}

} // namespace
