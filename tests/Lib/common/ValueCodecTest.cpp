/*
 * Checks the conversions between the values a data set stores, the values shown or typed, and the
 * values sent to a device. They cover scaled numbers, padded texts, packed dates, time counts and
 * single-precision floats, with the DDVariableType of a variable deciding which rule applies. The
 * tests look at the Variant's type as well as its value where the stored form matters. Many rows
 * sit at an edge: the last bit of a double or float, the limit of a signed field, or input that
 * must be refused or left alone.
 */
#include "Lib/common/ValueCodec.h"

#include "platform/com/Variant.h"
#include "platform/hart/DDEnums.h"
#include "platform/hart/DDVariableType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

using namespace lib;
using platform::com::Variant;
using namespace platform::hart;

// Builds a variable type with a scaling factor; an empty Variant as the factor stands for no
// scaling.
DDVariableType scaled(DDVariableTypeCode code, Variant factor, std::int32_t size = 2) {
    DDVariableType type(code, size);
    type.SetScalingFactor(std::move(factor));
    return type;
}

// The stored count times the factor gives the shown number, and dividing gives the count back: 500
// * 0.001 is 0.5, and 0.5 / 0.001 is 500. The division may miss a whole count by the last bit of a
// double, so for whole-number types the result has to be brought back to a whole number.
TEST(ValueCodec, AStoredCountAndItsScaledNumberTurnIntoEachOther) {
    const struct {
        const char* what;
        DDVariableType type;
        Variant stored;
        Variant shown;
    } cases[] = {
        {"milliseconds as seconds", scaled(ddvTUnsigned, Variant(0.001)), Variant(500),
         Variant(0.5)},
        {"whole again however the division rounds", scaled(ddvTInteger, Variant(0.001)),
         Variant(-10000), Variant(-10.0)},
        {"a tenth: 0.3 / 0.1 is 2.9999999999999996", scaled(ddvTInteger, Variant(0.1)), Variant(3),
         Variant(0.30000000000000004)},
        {"a double", scaled(ddvTDouble, Variant(2.5)), Variant(4.0), Variant(10.0)},
        {"a single stays one", scaled(ddvTFloat, Variant(100.0)), Variant(0.4f), Variant(40.0f)},
        {"a factor given as the text of a number", scaled(ddvTUnsigned, Variant("0.5")), Variant(8),
         Variant(4.0)},
        {"no factor", scaled(ddvTUnsigned, Variant()), Variant(500), Variant(500)},
        {"a factor of 1", scaled(ddvTFloat, Variant(1.0)), Variant(0.4f), Variant(0.4f)},
        // A factor that cannot be undone scales nothing, rather than storing every value as 0
        // or failing each display of it.
        {"a factor of 0", scaled(ddvTInteger, Variant(0.0)), Variant(3), Variant(3)},
        {"a factor that is no number", scaled(ddvTFloat, Variant("tenth")), Variant(2.5),
         Variant(2.5)},
        {"an index is no number to scale", scaled(ddvTIndex, Variant(0.001)), Variant(3),
         Variant(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ScaleValue(c.type, c.stored) == c.shown)
            << ScaleValue(c.type, c.stored).toString();
        // The type is checked besides the value, so that a count does not pass when it turns into
        // a floating-point number or the other way round.
        EXPECT_EQ(ScaleValue(c.type, c.stored).vt(), c.shown.vt());
        const auto back = UnscaleValue(c.type, c.shown);
        // A quotient of singles need not equal the stored single when compared as doubles: 0.4f
        // widened is not 0.4. Both sides are therefore rounded to float first, and the stricter
        // checks below are skipped.
        if (c.stored.vt() == platform::com::VT_R4) {
            // The data set keeps the single the quotient rounds to.
            EXPECT_EQ(back.toFloat(), c.stored.toFloat());
            continue;
        }
        // The function for plain doubles has to agree with the one for Variants.
        EXPECT_DOUBLE_EQ(ScaledNumber(c.type, c.stored.toDouble()), c.shown.toDouble());
        EXPECT_TRUE(back == c.stored) << back.toString();
        EXPECT_EQ(back.vt(), c.stored.vt());
    }
}

TEST(ValueCodec, ANumberBetweenTwoCountsStaysFractionalAndNothingElseChanges) {
    const auto type = scaled(ddvTUnsigned, Variant(0.001));
    // Half a count is kept as 0.5, not rounded to 0 or 1, so a caller can still see that the
    // number has no exact count.
    EXPECT_DOUBLE_EQ(UnscaleValue(type, Variant(0.0005)).toDouble(), 0.5);
    EXPECT_TRUE(UnscaleValue(type, Variant("0.5")) == Variant("0.5")) << "a text is left alone";
    // Null and empty mean that there is no value; scaling must not turn them into 0.
    EXPECT_TRUE(ScaleValue(type, Variant::null()).isNull());
    EXPECT_TRUE(ScaleValue(type, Variant()).isEmpty());
}

// Accepts a number that misses a whole one by no more than rounding does: 2.9999999999999996 lies
// one double step below 3. The 1000.0000001 below is off by 1e-7, far more than a double's error
// at that size, so it has no whole number, and neither have infinity and NaN.
TEST(ValueCodec, AWholeNumberIsOneUpToTheLastDigitsOfADouble) {
    EXPECT_EQ(WholeNumberOf(2.9999999999999996), 3.0);
    EXPECT_EQ(WholeNumberOf(-499.99999999999994), -500.0);
    EXPECT_EQ(WholeNumberOf(4294967295.0), 4294967295.0);
    EXPECT_FALSE(WholeNumberOf(2.5).has_value());
    EXPECT_FALSE(WholeNumberOf(1000.0000001).has_value()) << "a fraction someone typed";
    EXPECT_FALSE(WholeNumberOf(std::numeric_limits<double>::infinity()).has_value());
    EXPECT_FALSE(WholeNumberOf(std::numeric_limits<double>::quiet_NaN()).has_value());
}

// Filling adds blanks up to the size of the field and leaves a longer text uncut: "PT-101" has 6
// characters and gets 2 blanks in a field of 8. The reverse removes the filling at the end and
// keeps leading blanks, since those belong to the text.
TEST(ValueCodec, ATextIsFilledToItsFieldAndReadWithoutTheFilling) {
    const DDVariableType longTag(ddvTAscii, 32);
    const DDVariableType tag(ddvTPackedAscii, 8);
    const DDVariableType password(ddvTPassword, 8);
    EXPECT_EQ(FilledToField(longTag, Variant("PT-101 feed line pressure")).toString(),
              "PT-101 feed line pressure       ");
    EXPECT_EQ(FilledToField(tag, Variant("PT-101")).toString(), "PT-101  ");
    EXPECT_EQ(FilledToField(tag, Variant("LONGER-THAN-8")).toString(), "LONGER-THAN-8");
    // "Größe" has 5 characters but 7 bytes in UTF-8. The field of 32 takes 27 blanks; counting
    // bytes would add just 25.
    EXPECT_EQ(FilledToField(longTag, Variant("Größe")).toString().size(),
              std::string("Größe").size() + 27)
        << "counted in characters";
    EXPECT_EQ(FilledToField(password, Variant("pw")).toString(), "pw") << "no field text";
    EXPECT_TRUE(FilledToField(tag, Variant(5)) == Variant(5));

    EXPECT_EQ(UnfilledText("PT-101 feed line pressure       "), "PT-101 feed line pressure");
    EXPECT_EQ(UnfilledText("  A  "), "  A");
    // The length is given because a plain literal would end at the first NUL: 11 characters and 3
    // NULs make 14.
    EXPECT_EQ(UnfilledText(std::string("PT-101 feed\0\0\0", 14)), "PT-101 feed")
        << "a Latin-1 field is filled with NULs";
    EXPECT_EQ(UnfilledText("    "), "");
    EXPECT_TRUE(SameFieldText(tag, Variant("PT-101  "), Variant("PT-101")));
    EXPECT_FALSE(SameFieldText(tag, Variant("PT-101"), Variant("PT-102")));
    // For a password, blanks at the end are part of the text and make a difference.
    EXPECT_FALSE(SameFieldText(password, Variant("pw  "), Variant("pw")));
}

// A date is packed as day, month and year minus 1900, one byte each from the top. The test goes
// both ways and refuses days that do not exist, such as 29 February 2023, as well as texts with
// anything before, after or inside the plain digits and dashes.
TEST(ValueCodec, ADateIsPackedOnlyForADayTheCalendarHas) {
    const auto packed = PackedDateOfText("2024-02-29");
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(*packed, 29 * 65536 + 2 * 256 + 124);
    // The half day is noon; the time of day is dropped when packing.
    EXPECT_EQ(PackedDateOfSerial(platform::com::dateSerial(2024, 2, 29) + 0.5), packed);
    EXPECT_EQ(SerialOfPackedDate(Variant(*packed)), platform::com::dateSerial(2024, 2, 29));
    for (const char* text : {"2023-02-29", "2024-13-01", "1899-12-31", "2024-02-29x", "2024-+2-01",
                             " 2024-02-01", "soon"})
        EXPECT_FALSE(PackedDateOfText(text).has_value()) << text;
    // 30 February: each byte is possible by itself, but the calendar has no such day.
    EXPECT_FALSE(SerialOfPackedDate(Variant(30 * 65536 + 2 * 256 + 124)).has_value());
    EXPECT_FALSE(SerialOfPackedDate(Variant("no date")).has_value());
    // 2156 - 1900 is 256, one more than the year byte holds.
    EXPECT_FALSE(PackedDateOfSerial(platform::com::dateSerial(2156, 1, 1)).has_value());
}

// The count has four unsigned bytes. A negative stored number is the same bits read as signed, so
// adding 4294967296 gives the count: -2147479296 becomes 2147488000. CurrentTimeValueForm rewrites
// such a number to the unsigned form, as a 64-bit integer once it exceeds 2147483647.
TEST(ValueCodec, ATimeValueIsAnUnsignedCountAlsoWhenStoredInItsOldSignedForm) {
    const struct {
        const char* what;
        Variant stored;
        std::uint32_t count;
        Variant current;
    } cases[] = {
        {"midnight", Variant(0), 0, Variant(0)},
        {"the last count a signed field holds", Variant(2147483647), 2147483647,
         Variant(2147483647)},
        {"18:38:29 as the device sends it", Variant(2147488000LL), 2147488000,
         Variant(2147488000LL)},
        {"18:38:29 as earlier versions stored it", Variant(-2147479296), 2147488000,
         Variant(2147488000LL)},
        {"the largest count, signed", Variant(-1), 4294967295u, Variant(4294967295LL)},
        {"a double rounds as the field takes it", Variant(2.5), 2, Variant(2)},
        {"the text of a number", Variant("32000"), 32000, Variant(32000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TimeValueCount(c.stored), c.count);
        if (c.stored.isNumberType()) {
            EXPECT_TRUE(CurrentTimeValueForm(c.stored) == c.current);
            EXPECT_EQ(CurrentTimeValueForm(c.stored).vt(), c.current.vt());
        }
    }
    // The first two lie one step outside the unsigned and the signed range. Reading the count
    // throws, while CurrentTimeValueForm hands them back unchanged.
    for (const Variant& none : {Variant(4294967296LL), Variant(-2147483649LL), Variant(1e300),
                                Variant(std::numeric_limits<double>::quiet_NaN())}) {
        SCOPED_TRACE(none.toString());
        EXPECT_THROW(TimeValueCount(none), platform::com::ComError);
        EXPECT_EQ(CurrentTimeValueForm(none).toString(), none.toString())
            << "kept for its own check to refuse";
    }
    EXPECT_TRUE(CurrentTimeValueForm(Variant("12:00")) == Variant("12:00"));
    EXPECT_TRUE(CurrentTimeValueForm(Variant()).isEmpty());
}

TEST(ValueCodec, ATimeGivenInItsUnitOrAsTimeOfDayIsTheCountItStandsFor) {
    // Makes a time variable with the given scale: 1 for seconds, 2 for minutes, 3 for hours. Scale
    // 0 is used here for times of day.
    const auto timeValue = [](std::int32_t scale) {
        DDVariableType type(ddvTTimeValue, 4);
        type.SetTimeScale(scale);
        type.SetTimeFormat("%H:%M:%S.%f");
        return type;
    };
    const struct {
        const char* what;
        std::int32_t scale;
        Variant given;
        std::optional<Variant> stored;
    } cases[] = {
        {"a time of day", 0, Variant("23:59:59.999"), Variant(2764799968LL)},
        {"seconds", 1, Variant(1.5), Variant(48000)},
        {"minutes", 2, Variant(2.5), Variant(4800000)},
        {"hours, beyond a signed field", 3, Variant(20.0), Variant(2304000000LL)},
        {"hours as a rounded text of a number", 3, Variant("18.6413888888889"),
         Variant(2147488000LL)},
        {"a scale without unit takes the count", 7, Variant(5), Variant(5)},
        {"a text that is no time of day", 0, Variant("noon"), std::nullopt},
        {"a fraction of a count", 1, Variant(0.0000001), std::nullopt},
        {"beyond the four bytes", 3, Variant(40.0), std::nullopt},
        {"before midnight", 1, Variant(-1.0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto stored = TimeValueOfGiven(timeValue(c.scale), c.given);
        // Must stop the test on a mismatch, because the block below dereferences both values once
        // `stored` has one.
        ASSERT_EQ(stored.has_value(), c.stored.has_value());
        if (stored) {
            EXPECT_TRUE(*stored == *c.stored) << stored->toString();
            EXPECT_EQ(stored->vt(), c.stored->vt());
        }
    }
    EXPECT_DOUBLE_EQ(TimeInUnit(115200000, 3), 1.0);
    EXPECT_EQ(TimeInUnit(115200000, 7), 0.0) << "no unit, no number in a wrong one";
}

} // namespace

// A float sent must not fall outside a limit just because of rounding. -0.1 has no exact float,
// and the nearest one is about -0.1000000015, below the limit, so the neighbour towards zero goes
// out instead. 2.0 is exact and needs no step.
TEST(ValueCodec, AFloatSentStaysWithinTheLimitsItsValueIsWithin) {
    // Limits of -100 and 2000 kPa in MPa: converted (doubles), or as a device reports them.
    DDVariableType converted(ddvTFloat, 4);
    converted.AddRange(Variant(-0.1), Variant(2.0));
    DDVariableType reported(ddvTFloat, 4);
    // Even with the float itself as the limit, the value sent is the neighbour towards zero.
    reported.AddRange(Variant(-0.1f), Variant(2.0f));
    const DDVariableType unlimited(ddvTFloat, 4);
    const float insideMinus01 = std::nextafter(-0.1f, 0.0f);
    // The rows hold references to the types above, which therefore have to be declared before the
    // table and outlive it.
    const struct {
        const char* what;
        const DDVariableType& type;
        Variant value;
        float sent;
    } cases[] = {
        // The float nearest -0.1 is below -0.1: the next one up is sent.
        {"at a converted limit", converted, Variant(-0.1), insideMinus01},
        {"at a reported limit", reported, Variant(-0.1f), insideMinus01},
        // A value a little beyond the limit that the range check takes as the limit, being
        // the same float.
        {"the same float as a limit", converted, Variant(-0.1000000001), insideMinus01},
        {"a float at its limit", converted, Variant(2.0), 2.0f},
        {"within", converted, Variant(0.5), 0.5f},
        // Beyond a limit, a value is sent as it is, for the device to refuse.
        {"beyond", converted, Variant(-0.2), -0.2f},
        {"no limits", unlimited, Variant(-0.1), -0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the floats exactly. The difference under test is a single float step, which
        // EXPECT_FLOAT_EQ would let pass.
        EXPECT_EQ(SingleToSend(c.type, c.value), c.sent);
    }
}

// Two values are the same to the device when both lead to the same float on the wire, the step
// inside a limit included. This keeps a value read back from the device from looking like a
// change.
TEST(ValueCodec, NumbersAreTheSameToTheDeviceWhenTheyGoToItAsTheSameFloat) {
    DDVariableType limited(ddvTFloat, 4);
    limited.AddRange(Variant(-0.1), Variant(2.0));
    const DDVariableType wide(ddvTDouble, 8);
    const float insideMinus01 = std::nextafter(-0.1f, 0.0f);
    // A value held as a double and the float the device reports for it.
    EXPECT_TRUE(SameToDevice(limited, Variant(1.2345678), Variant(1.2345678f)));
    // A value at a limit and the float sent for it, just within.
    EXPECT_TRUE(SameToDevice(limited, Variant(-0.1), Variant(insideMinus01)));
    // These differ in the eighth digit and round to neighbouring floats, so they count as
    // different.
    EXPECT_FALSE(SameToDevice(limited, Variant(1.2345678), Variant(1.2345679)));
    // A double variable keeps all its digits, so the rounding of the float shows. 1.5 in the next
    // line is exact in both forms and stays equal.
    EXPECT_FALSE(SameToDevice(wide, Variant(1.2345678), Variant(1.2345678f)));
    EXPECT_TRUE(SameToDevice(wide, Variant(1.5), Variant(1.5f)));
}
