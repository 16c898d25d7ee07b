/*
 * Checks the bit lookup, the finiteness test, the scaling and the default display range of the
 * range calculation, without a device or a window. One helper builds the variables the scaling and
 * range tests work on, and tables hold the cases where many inputs share one check. No state
 * passes from one test to the next.
 */
#include "Ctrl/monitor/modRangeCalc.h"

#include "platform/hart/DDVariable.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using namespace ctrl::modRangeCalc;
using platform::com::Variant;
using platform::hart::DDVariable;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each pair in `limits` becomes one range of the variable, and a null bound leaves that side open.
// The type stays float even when the value is text.
DDVariable variable(Variant value, std::vector<std::pair<Variant, Variant>> limits = {},
                    Variant factor = Variant::null()) {
    testsupport::DDVariableBuilder builder("level", platform::hart::ddvTFloat);
    builder.value(std::move(value));
    for (auto& [low, high] : limits)
        builder.range(low, high);
    DDVariable built = builder.build();
    built.TypeInfo().SetScalingFactor(std::move(factor));
    return built;
}

TEST(modRangeCalc, GetBitAnswersOneBitOfAByte) {
    // 8 has only bit 3 set and 247 is 255 less 8, so the same index gives 1 and then 0. Indexes 8
    // and 15 lie past the byte and answer 0, while a negative index raises an error.
    const struct {
        std::uint8_t b;
        std::int16_t n;
        std::uint8_t bit;
    } cases[] = {{8, 3, 1}, {247, 3, 0}, {255, 7, 1}, {255, 8, 0}, {1, 0, 1}, {128, 15, 0}};
    for (const auto& c : cases) {
        // Without the cast the byte would print as a character.
        SCOPED_TRACE(testing::Message() << int(c.b) << " bit " << c.n);
        EXPECT_EQ(GetBit(c.b, c.n), c.bit);
    }
    EXPECT_THAT([] { GetBit(1, -1); },
                testsupport::throwsComError(platform::com::kInvalidProcedureCall));
}

TEST(modRangeCalc, IsNotFiniteOnlyForInfinitiesAndNaN) {
    for (const double finite : {0.0, -0.0, std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::denorm_min(), -1e308})
        EXPECT_FALSE(IsNotFinite(finite)) << finite;
    for (const double special : {kInf, -kInf, kNaN})
        EXPECT_TRUE(IsNotFinite(special)) << special;
}

TEST(modRangeCalc, ScaledValueScalesFiniteNumbersOnly) {
    const DDVariable doubled = variable(4.0, {}, 2.0);
    EXPECT_EQ(ScaledValue(&doubled), 8);
    // A value passed in takes the place of the variable's own 4: 1.5 * 2 = 3.
    EXPECT_EQ(ScaledValue(&doubled, Variant(1.5)), 3);
    EXPECT_EQ(ScaledValue(&doubled, Variant(kInf)), kInf);
    // NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(ScaledValue(&doubled, Variant(kNaN))));
    EXPECT_EQ(ScaledValue(nullptr, Variant(6.0)), 6);
    EXPECT_EQ(ScaledValue(nullptr), 0);
    const DDVariable unreadable = variable(Variant("n/a"), {}, 2.0);
    EXPECT_EQ(ScaledValue(&unreadable), 0);
    // A factor that is no number leaves the value unscaled.
    const DDVariable textFactor = variable(4.0, {}, Variant("x"));
    EXPECT_EQ(ScaledValue(&textFactor), 4);
}

TEST(modRangeCalc, CalcDefaultRangeFollowsTheMagnitudeAndTheLimits) {
    // Limits bound the range but do not always shape the default: 12.5 within 4 to 20 still gives
    // 0 to 100. A value of 0 takes 0 to 20 for both, and an open lower limit is filled by the
    // value, 12.5. Scaling comes first: 2 * 10 = 20 gives 0 to 100, and the limit 50 becomes 500.
    // NaN ignores its limits and ends like 0 without any.
    const struct {
        const char* name;
        DDVariable variable;
        double defaultMin, defaultMax, rangeMin, rangeMax;
    } cases[] = {
        {"4.2", variable(4.2), 0, 10, -1e6, 1e6},
        {"12.5", variable(12.5), 0, 100, -1e6, 1e6},
        {"-3", variable(-3.0), -10, 0, -1e6, 1e6},
        {"0.05", variable(0.05), 0, 0.1, -1e6, 1e6},
        {"0", variable(0.0), -50, 50, -1e6, 1e6},
        {"exactly 10", variable(10.0), 0, 100, -1e6, 1e6},
        {"exactly 1000", variable(1000.0), 0, 1000, -1e6, 1e6},
        {"0 with limits", variable(0.0, {{4.0, 20.0}}), 0, 20, 0, 20},
        {"12.5 with limits", variable(12.5, {{4.0, 20.0}}), 0, 100, 4, 20},
        {"open lower limit", variable(12.5, {{Variant::null(), 20.0}}), 0, 100, 12.5, 20},
        {"scaled", variable(2.0, {{0.0, 50.0}}, 10.0), 0, 100, 0, 500},
        {"not a number", variable(kNaN, {{4.0, 20.0}}), -50, 50, -1e6, 1e6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, so no result carries over.
        double defaultMin = 0, defaultMax = 0, rangeMin = 0, rangeMax = 0;
        CalcDefaultRange(c.variable, defaultMin, defaultMax, rangeMin, rangeMax);
        EXPECT_DOUBLE_EQ(defaultMin, c.defaultMin);
        EXPECT_DOUBLE_EQ(defaultMax, c.defaultMax);
        EXPECT_DOUBLE_EQ(rangeMin, c.rangeMin);
        EXPECT_DOUBLE_EQ(rangeMax, c.rangeMax);
    }
}

} // namespace
