#include "Lib/common/ValueCodec.h"

#include "platform/com/Variant.h"
#include "platform/hart/DDEnums.h"
#include "platform/hart/DDVariableType.h"

#include <gtest/gtest.h>

namespace {

using namespace lib;
using platform::com::Variant;
using namespace platform::hart;

DDVariableType scaled(DDVariableTypeCode code, Variant factor, std::int32_t size = 2) {
    DDVariableType type(code, size);
    type.SetScalingFactor(std::move(factor));
    return type;
}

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
        EXPECT_EQ(ScaleValue(c.type, c.stored).vt(), c.shown.vt());
        const auto back = UnscaleValue(c.type, c.shown);
        if (c.stored.vt() == platform::com::VT_R4) {
            // The data set keeps the single the quotient rounds to.
            EXPECT_EQ(back.toFloat(), c.stored.toFloat());
            continue;
        }
        EXPECT_DOUBLE_EQ(ScaledNumber(c.type, c.stored.toDouble()), c.shown.toDouble());
        EXPECT_TRUE(back == c.stored) << back.toString();
        EXPECT_EQ(back.vt(), c.stored.vt());
    }
}

TEST(ValueCodec, ANumberBetweenTwoCountsStaysFractionalAndNothingElseChanges) {
    const auto type = scaled(ddvTUnsigned, Variant(0.001));
    EXPECT_DOUBLE_EQ(UnscaleValue(type, Variant(0.0005)).toDouble(), 0.5);
    EXPECT_TRUE(UnscaleValue(type, Variant("0.5")) == Variant("0.5")) << "a text is left alone";
    EXPECT_TRUE(ScaleValue(type, Variant::null()).isNull());
    EXPECT_TRUE(ScaleValue(type, Variant()).isEmpty());
}

TEST(ValueCodec, AWholeNumberIsOneUpToTheLastDigitsOfADouble) {
    EXPECT_EQ(WholeNumberOf(2.9999999999999996), 3.0);
    EXPECT_EQ(WholeNumberOf(-499.99999999999994), -500.0);
    EXPECT_EQ(WholeNumberOf(4294967295.0), 4294967295.0);
    EXPECT_FALSE(WholeNumberOf(2.5).has_value());
    EXPECT_FALSE(WholeNumberOf(1000.0000001).has_value()) << "a fraction someone typed";
    EXPECT_FALSE(WholeNumberOf(std::numeric_limits<double>::infinity()).has_value());
    EXPECT_FALSE(WholeNumberOf(std::numeric_limits<double>::quiet_NaN()).has_value());
}

TEST(ValueCodec, ATextIsFilledToItsFieldAndReadWithoutTheFilling) {
    const DDVariableType longTag(ddvTAscii, 32);
    const DDVariableType tag(ddvTPackedAscii, 8);
    const DDVariableType password(ddvTPassword, 8);
    EXPECT_EQ(FilledToField(longTag, Variant("PT-101 feed line pressure")).toString(),
              "PT-101 feed line pressure       ");
    EXPECT_EQ(FilledToField(tag, Variant("PT-101")).toString(), "PT-101  ");
    EXPECT_EQ(FilledToField(tag, Variant("LONGER-THAN-8")).toString(), "LONGER-THAN-8");
    EXPECT_EQ(FilledToField(longTag, Variant("Größe")).toString().size(),
              std::string("Größe").size() + 27)
        << "counted in characters";
    EXPECT_EQ(FilledToField(password, Variant("pw")).toString(), "pw") << "no field text";
    EXPECT_TRUE(FilledToField(tag, Variant(5)) == Variant(5));

    EXPECT_EQ(UnfilledText("PT-101 feed line pressure       "), "PT-101 feed line pressure");
    EXPECT_EQ(UnfilledText("  A  "), "  A");
    EXPECT_EQ(UnfilledText(std::string("PT-101 feed\0\0\0", 14)), "PT-101 feed")
        << "a Latin-1 field is filled with NULs";
    EXPECT_EQ(UnfilledText("    "), "");
    EXPECT_TRUE(SameFieldText(tag, Variant("PT-101  "), Variant("PT-101")));
    EXPECT_FALSE(SameFieldText(tag, Variant("PT-101"), Variant("PT-102")));
    EXPECT_FALSE(SameFieldText(password, Variant("pw  "), Variant("pw")));
}

TEST(ValueCodec, ADateIsPackedOnlyForADayTheCalendarHas) {
    const auto packed = PackedDateOfText("2024-02-29");
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(*packed, 29 * 65536 + 2 * 256 + 124);
    EXPECT_EQ(PackedDateOfSerial(platform::com::dateSerial(2024, 2, 29) + 0.5), packed);
    EXPECT_EQ(SerialOfPackedDate(Variant(*packed)), platform::com::dateSerial(2024, 2, 29));
    for (const char* text : {"2023-02-29", "2024-13-01", "1899-12-31", "2024-02-29x", "soon"})
        EXPECT_FALSE(PackedDateOfText(text).has_value()) << text;
    EXPECT_FALSE(SerialOfPackedDate(Variant(30 * 65536 + 2 * 256 + 124)).has_value());
    EXPECT_FALSE(SerialOfPackedDate(Variant("no date")).has_value());
    EXPECT_FALSE(PackedDateOfSerial(platform::com::dateSerial(2156, 1, 1)).has_value());
}

} // namespace
