/*
 * Checks the conversion between the number a device variable stores and the scaled number a user
 * sees. ScaleValue multiplies by the type's factor and UnscaleValue divides by it, and each table
 * row is run in both directions. Types that are not numeric, missing factors and values that are
 * no numbers must pass through unchanged.
 */
#include "Lib/common/ValueScaling.h"

#include "platform/hart/DDEnums.h"
#include "platform/hart/DDVariableType.h"

#include <gtest/gtest.h>

namespace {

using lib::ScaleValue;
using lib::UnscaleValue;
using platform::com::Variant;
using namespace platform::hart;

DDVariableType scaled(DDVariableTypeCode code, Variant factor) {
    DDVariableType type(code, 2);
    type.SetScalingFactor(std::move(factor));
    return type;
}

// A count of 500 with factor 0.001 shows as 0.5 and must come back as 500. The factor 0.001 has no
// exact binary form, so dividing -10.0 by it may miss -10000 slightly, and the result has to be
// made whole again.
TEST(ValueScaling, AStoredCountAndItsScaledNumberTurnIntoEachOther) {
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
        {"a double", scaled(ddvTDouble, Variant(2.5)), Variant(4.0), Variant(10.0)},
        {"no factor", scaled(ddvTUnsigned, Variant()), Variant(500), Variant(500)},
        {"a factor of 1", scaled(ddvTFloat, Variant(1.0)), Variant(0.4f), Variant(0.4f)},
        {"an index is no number to scale", scaled(ddvTIndex, Variant(0.001)), Variant(3),
         Variant(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ScaleValue(c.type, c.stored) == c.shown)
            << ScaleValue(c.type, c.stored).toString();
        const auto back = UnscaleValue(c.type, c.shown);
        EXPECT_TRUE(back == c.stored) << back.toString();
        // Equal numbers are not enough: a stored integer must come back as an integer and a single
        // as a single, not as a double of the same value.
        EXPECT_EQ(back.vt(), c.stored.vt());
    }
}

// 0.0005 / 0.001 is half a count. It must stay 0.5, because rounding it to 0 or 1 would silently
// change what was entered.
TEST(ValueScaling, ANumberBetweenTwoCountsStaysFractionalAndNothingElseChanges) {
    const auto type = scaled(ddvTUnsigned, Variant(0.001));
    EXPECT_DOUBLE_EQ(UnscaleValue(type, Variant(0.0005)).toDouble(), 0.5);
    EXPECT_TRUE(UnscaleValue(type, Variant("0.5")) == Variant("0.5")) << "a text is left alone";
    // Null and empty are kept apart: neither turns into the other or into 0.
    EXPECT_TRUE(ScaleValue(type, Variant::null()).isNull());
    EXPECT_TRUE(ScaleValue(type, Variant()).isEmpty());
}

} // namespace
