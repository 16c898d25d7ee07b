#include "Ctrl/monitor/CurveScale.h"

#include "Ctrl/chart/Trend.h"
#include "platform/hart/DDVariable.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ctrl;
using platform::com::Variant;
using platform::hart::DDBitEnumList;
using platform::hart::DDEnumList;
using platform::hart::DDVariable;
using platform::hart::DDVariableTypeCode;
using testsupport::DDVariableBuilder;

constexpr int kCurve = 2;
constexpr int kScale = kCurve + 1;

void recordPoints(Trend& chart, const std::vector<double>& values) {
    double time = 45000;
    for (const double value : values) {
        chart.setCurveValue(kCurve, value);
        chart.setCurveTime(kCurve, time += 1.0 / 86400);
    }
}

struct Ranges {
    double rangeMin, rangeMax, shownMin, shownMax;
};

Ranges rangesOf(const Trend& chart) {
    return {chart.scaleRangeMin(kScale), chart.scaleRangeMax(kScale), chart.scaleShownMin(kScale),
            chart.scaleShownMax(kScale)};
}

DDVariable enumerated(std::vector<std::int32_t> values, double value) {
    DDVariable variable = DDVariableBuilder("mode", platform::hart::ddvTEnumerated).build();
    DDEnumList list;
    for (const std::int32_t each : values)
        list.Add(each, "entry");
    variable.TypeInfo().SetEnumList(list);
    variable.TypeInfo().SetAvailable(true);
    variable.SetValue(value);
    return variable;
}

DDVariable bitEnumerated(std::vector<std::int32_t> bits, double value) {
    DDVariable variable = DDVariableBuilder("status", platform::hart::ddvTBitEnumerated).build();
    DDBitEnumList list;
    for (const std::int32_t each : bits)
        list.Add(each, "bit");
    variable.TypeInfo().SetBitEnumList(list);
    variable.TypeInfo().SetAvailable(true);
    variable.SetValue(value);
    return variable;
}

DDVariable number(double value, std::vector<std::pair<Variant, Variant>> ranges = {},
                  Variant factor = Variant::null()) {
    DDVariableBuilder builder("pressure", platform::hart::ddvTFloat);
    builder.value(value);
    for (auto& [low, high] : ranges)
        builder.range(low, high);
    DDVariable variable = builder.build();
    variable.TypeInfo().SetScalingFactor(factor);
    variable.TypeInfo().SetAvailable(true);
    return variable;
}

TEST(CurveScale, ComputesScaleAndShownRangeFromVariableAndPoints) {
    DDVariable notComputed = enumerated({0, 1, 2}, 1);
    notComputed.TypeInfo().SetAvailable(false); // read as a plain number: no ranges
    const struct {
        const char* name;
        DDVariable variable;
        std::vector<double> points;
        Ranges expected;
    } cases[] = {
        {"values 3.2 to 37, ranges 0 to 100",
         number(20, {{0.0, 100.0}}),
         {3.2, 37, 20},
         {0, 100, 0, 100}},
        {"values -0.4 to 12", number(12), {-0.4, 12}, {-1e6, 1e6, -1, 100}},
        {"constant 0 without ranges", number(0), {0, 0}, {-1e6, 1e6, -50, 50}},
        {"enumeration 0, 1, 2", enumerated({0, 1, 2}, 1), {1}, {-1, 3, 0, 10}},
        {"bits 1, 2, 4, 8", bitEnumerated({1, 2, 4, 8}, 5), {5}, {0, 8, 0, 10}},
        {"type not computed", notComputed, {1}, {-1e6, 1e6, 0, 10}},
        {"0 with points down to -7", number(0), {-7, 0}, {-1e6, 1e6, -7, 0}},
        {"all negative, -250 to -3", number(-3), {-250, -3}, {-1e6, 1e6, -1000, 0}},
        {"range without minimum", number(10, {{Variant::null(), 50.0}}), {10}, {10, 50, 0, 100}},
        {"scaled by 0.1", number(500, {{0.0, 1000.0}}, 0.1), {50}, {0, 100, 0, 100}},
        // ln / ln 10 in double precision: 1000 stays 1000, 10 goes up to 100.
        {"exactly 1000", number(1000), {1000}, {-1e6, 1e6, 0, 1000}},
        {"exactly 10", number(10), {10}, {-1e6, 1e6, 0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Trend chart;
        recordPoints(chart, c.points);
        CurveScale::SetCurveScale(chart, kCurve, c.variable);
        const Ranges got = rangesOf(chart);
        EXPECT_DOUBLE_EQ(got.rangeMin, c.expected.rangeMin);
        EXPECT_DOUBLE_EQ(got.rangeMax, c.expected.rangeMax);
        EXPECT_DOUBLE_EQ(got.shownMin, c.expected.shownMin);
        EXPECT_DOUBLE_EQ(got.shownMax, c.expected.shownMax);
    }
}

TEST(CurveScale, WritesNothingWithoutPointsOrWithAValueThatIsNoNumber) {
    Trend chart;
    const Ranges before = rangesOf(chart);
    EXPECT_THAT([&] { CurveScale::SetCurveScale(chart, kCurve, number(5)); },
                testsupport::throwsComError(platform::com::kInvalidProcedureCall));

    chart.setCurveState(kCurve, Trend::kNoValue);
    chart.setCurveTime(kCurve, 45000); // a point without value is no extent either
    EXPECT_THROW(CurveScale::SetCurveScale(chart, kCurve, number(5)), platform::com::ComError);

    recordPoints(chart, {4});
    DDVariable text = number(0);
    text.SetValue(Variant("high"));
    EXPECT_THROW(CurveScale::SetCurveScale(chart, kCurve, text), platform::com::ComError);

    const Ranges after = rangesOf(chart);
    EXPECT_EQ(after.rangeMin, before.rangeMin);
    EXPECT_EQ(after.rangeMax, before.rangeMax);
    EXPECT_EQ(after.shownMin, before.shownMin);
    EXPECT_EQ(after.shownMax, before.shownMax);
}

TEST(CurveScale, ValueRangeEndsAtAnEntryItCannotRead) {
    const DDVariable variable = number(5, {{0.0, 10.0}, {Variant("low"), 20.0}, {-5.0, 30.0}});
    double minimum = 5;
    double maximum = 5;
    CurveScale::GetValueRange(variable, minimum, maximum, platform::hart::ddvTFloat);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 10);

    // An enumerated type without its list has no entries to scan.
    DDVariable bare = number(5);
    minimum = maximum = 5;
    CurveScale::GetValueRange(bare, minimum, maximum, platform::hart::ddvTEnumerated);
    EXPECT_EQ(minimum, 5);
    EXPECT_EQ(maximum, 5);
}

TEST(CurveScale, ScaledValueIsUnscaledWhenTheFactorIsNoNumber) {
    const struct {
        const char* name;
        Variant factor;
        double expected;
    } cases[] = {{"2.5", 2.5, 10},
                 {"Null", Variant::null(), 4},
                 {"text", Variant("x"), 4},
                 {"0, which could not be undone", Variant(0.0), 4},
                 {"Empty", {}, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CurveScale::GetScaledValue(number(4, {}, c.factor)), c.expected);
    }
    EXPECT_EQ(CurveScale::GetScaledValue(number(4, {}, 2.0), Variant("3")), 6);
}

} // namespace
