// The rules a value must follow to go into a variable of its type: a refusal names the limits
// that refused it, the variable's own size or the DD's range.
#include "Lib/common/ValueRules.h"

#include "tests/support/DDVariableBuilder.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using platform::com::Variant;
using ::testing::HasSubstr;
using testsupport::DDVariableBuilder;

// The size rows use the first number past a limit, or one far beyond it: one unsigned byte ends at
// 255, so 256 is refused, and two signed bytes start at -32768, so -32769 is. In the row with the
// range 0 to 63, the value 64 still fits its byte, so the message must name the range and not the
// size.
TEST(ValueRules, ARefusedNumberNamesTheLimitsThatRefuseIt) {
    using namespace platform::hart;
    const struct {
        const char* name;
        DDVariable variable;
        // Given as doubles, because 4294967296 and 1e30 do not fit a 32-bit integer.
        Variant value;
        // Only a part of the message, so the wording around the limits may change without breaking
        // a row.
        const char* says;
    } cases[] = {
        {"1-byte unsigned", DDVariableBuilder("u1", ddvTUnsigned).size(1).build(), Variant(256.0),
         "does not fit its 1 bytes (0 to 255)"},
        {"3-byte unsigned", DDVariableBuilder("u3", ddvTUnsigned).size(3).build(), Variant(1e30),
         "does not fit its 3 bytes (0 to 16777215)"},
        {"3-byte unsigned, below", DDVariableBuilder("u3", ddvTUnsigned).size(3).build(),
         Variant(-1.0), "(0 to 16777215)"},
        {"4-byte unsigned", DDVariableBuilder("u4", ddvTUnsigned).size(4).build(),
         Variant(4294967296.0), "(0 to 4294967295)"},
        {"2-byte signed", DDVariableBuilder("i2", ddvTInteger).size(2).build(), Variant(-32769.0),
         "does not fit its 2 bytes (-32768 to 32767)"},
        {"3-byte signed", DDVariableBuilder("i3", ddvTInteger).size(3).build(), Variant(8388608.0),
         "(-8388608 to 8388607)"},
        {"the DD's range", DDVariableBuilder("r", ddvTUnsigned).size(1).range(0, 63).build(),
         Variant(64.0), "is outside the range 0 to 63"},
        {"the DD's range, in its unit",
         DDVariableBuilder("f").range(-14.5, 290.0).unit("psi|de|psi").build(), Variant(300.0),
         "is outside the range -14.5 to 290 psi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto broken = lib::brokenValueRule(c.variable, c.value);
        // The next line dereferences the result, so a missing refusal has to stop the test here.
        ASSERT_TRUE(broken);
        EXPECT_THAT(*broken, HasSubstr(c.says));
    }
    // At the limits themselves nothing is refused.
    EXPECT_FALSE(lib::brokenValueRule(DDVariableBuilder("u3", ddvTUnsigned).size(3).build(),
                                      Variant(16777215.0)));
    // The lowest three-byte signed number is -2^23, which is -8388608. The limits are inclusive.
    EXPECT_FALSE(lib::brokenValueRule(DDVariableBuilder("i3", ddvTInteger).size(3).build(),
                                      Variant(-8388608.0)));
}

// The range 100 to 10000 and the value 99 are raw counts, and two bytes can hold them all, so only
// the range refuses 99. Value and limits must both be multiplied by the factor before they are
// told: 99 becomes 0.099, and the limits become 0.1 and 10.
TEST(ValueRules, AScaledValueIsToldInTheScaleOfItsRangeAndUnit) {
    using namespace platform::hart;
    // Counted in milliseconds, shown in seconds.
    auto variable =
        DDVariableBuilder("interval", ddvTUnsigned).size(2).range(100, 10000).unit("s").build();
    variable.TypeInfo().SetScalingFactor(Variant(0.001));
    const auto broken = lib::brokenValueRule(variable, Variant(99));
    ASSERT_TRUE(broken);
    // The refusal puts the variable's name and the scaled value in front of the broken rule, which
    // already carries the scaled limits and the unit.
    EXPECT_EQ(lib::valueRefusal(variable, Variant(99), *broken),
              "VARIABLE interval: the value '0.099' is outside the range 0.1 to 10 s");
}

// A user who types a limit as it is shown may land just outside it: 290.0755 is above 290.07548,
// but both show as 290.0755 in seven digits, so the limit is taken. 290.0756 shows differently and
// stays as typed, to be refused later. A number inside the range is left alone even if it shows
// like the limit, as -14.50377 does.
TEST(ValueRules, ANumberThatShowsAsALimitIsTheLimit) {
    using namespace platform::hart;
    // 2000 and -100 kPa in psi; a 4-byte float shows them as 290.0755 and -14.50377.
    const auto pressure = DDVariableBuilder("f").range(-14.503774, 290.07548).build();
    const auto interval = DDVariableBuilder("d", ddvTDouble).range(0.1, 10.0).build();
    const auto count = DDVariableBuilder("u", ddvTUnsigned).range(0, 63).build();
    const struct {
        const char* what;
        // A reference, so the rows share the three variables built above.
        const DDVariable& variable;
        Variant typed;
        Variant taken;
    } cases[] = {
        {"shown upper limit", pressure, Variant(290.0755), Variant(290.07548)},
        {"shown lower limit", pressure, Variant(-14.5037741), Variant(-14.503774)},
        {"beyond the shown limit", pressure, Variant(290.0756), Variant(290.0756)},
        {"within", pressure, Variant(-14.50377), Variant(-14.50377)},
        {"a double's 15 digits", interval, Variant(10.00000000000001), Variant(10.0)},
        {"beyond a double's limit", interval, Variant(10.000000001), Variant(10.000000001)},
        {"a whole number", count, Variant(64.0), Variant(64.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lib::atShownLimit(c.variable, c.typed), c.taken);
    }
}

} // namespace
