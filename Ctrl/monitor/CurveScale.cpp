#include "Ctrl/monitor/CurveScale.h"

#include "Ctrl/chart/Trend.h"
#include "Ctrl/monitor/modRangeCalc.h"
#include "Lib/common/ValueCodec.h"
#include "platform/hart/DDVariable.h"

#include <cmath>
#include <optional>
#include <string>

namespace ctrl::CurveScale {

namespace {

using platform::hart::DDVariableType;
using platform::hart::ddvTBitEnumerated;
using platform::hart::ddvTEnumerated;

constexpr double kFallbackShown = 50;

template <class List> const List& listOf(const std::optional<List>& list, const char* what) {
    if (!list)
        throw ComError(kInvalidProcedureCall, "CurveScale", std::string("the type has no ") + what);
    return *list;
}

/// The signed power of ten above |x|: ln and the division by ln 10 in double precision, so that
/// an exact power of ten may land on either side as it does everywhere else in the views.
/// nullopt for 0 and for a value that is not finite, whose logarithm fails.
std::optional<double> powerOfTenAbove(double x) {
    const double magnitude = std::fabs(x);
    if (!(magnitude > 0) || !std::isfinite(magnitude))
        return std::nullopt;
    const double k = std::floor(std::log(magnitude) / std::log(10.0)) + 1;
    return (x / magnitude) * std::pow(10.0, k);
}

} // namespace

double GetScaledValue(const DDVariable& variable, const std::optional<Variant>& value) {
    return lib::ScaledNumber(variable.TypeInfo(), (value ? *value : variable.Value()).toDouble());
}

std::int32_t RangeFirstIndex(DDVariableTypeCode code) {
    return code == ddvTEnumerated || code == ddvTBitEnumerated ? 1 : 0;
}

std::int32_t RangeLastIndex(const DDVariable& variable, DDVariableTypeCode code) {
    const DDVariableType& type = variable.TypeInfo();
    if (code == ddvTEnumerated)
        return type.EnumList() ? type.EnumList()->Count() : 0;
    if (code == ddvTBitEnumerated)
        return type.BitEnumList() ? type.BitEnumList()->Count() : 0;
    return type.RangeUpperBound();
}

Variant RangeMinimum(const DDVariable& variable, std::int32_t index, DDVariableTypeCode code) {
    const DDVariableType& type = variable.TypeInfo();
    if (code == ddvTEnumerated)
        return Variant(listOf(type.EnumList(), "enumeration").Item(index).Value() - 1.0);
    if (code == ddvTBitEnumerated)
        return Variant(listOf(type.BitEnumList(), "bits").Item(index).BitMask() - 1.0);
    return type.MinValue(index);
}

Variant RangeMaximum(const DDVariable& variable, std::int32_t index, DDVariableTypeCode code) {
    const DDVariableType& type = variable.TypeInfo();
    if (code == ddvTEnumerated)
        return Variant(listOf(type.EnumList(), "enumeration").Item(index).Value() + 1.0);
    if (code == ddvTBitEnumerated)
        return Variant(
            static_cast<double>(listOf(type.BitEnumList(), "bits").Item(index).BitMask()));
    return type.MaxValue(index);
}

void GetValueRange(const DDVariable& variable, double& minimum, double& maximum,
                   DDVariableTypeCode code) {
    const std::int32_t last = RangeLastIndex(variable, code);
    for (std::int32_t index = RangeFirstIndex(code); index <= last; ++index) {
        const bool read = ignoreErrors([&] {
            if (const Variant low = RangeMinimum(variable, index, code); !low.isNull()) {
                const double scaled = GetScaledValue(variable, low);
                if (!(scaled >= minimum))
                    minimum = scaled;
            }
            if (const Variant high = RangeMaximum(variable, index, code); !high.isNull()) {
                const double scaled = GetScaledValue(variable, high);
                if (scaled > maximum)
                    maximum = scaled;
            }
        });
        if (!read)
            break;
    }
}

void SetCurveScale(Trend& chart, int curve, const DDVariable& variable) {
    const auto extent = chart.dataExtent(curve);
    const double r = GetScaledValue(variable);
    const double lo = extent.minimum < r ? extent.minimum : r;
    const double hi = r >= extent.maximum ? r : extent.maximum;
    double rmin = r;
    double rmax = r;
    const DDVariableType& type = variable.TypeInfo();
    GetValueRange(variable, rmin, rmax,
                  type.Available() ? type.TypeCode() : platform::hart::ddvTDouble);

    // A logarithm that fails (a bound of 0) keeps the value it was computing, and the failure
    // stays pending: the other side is then not rounded either.
    bool failed = false;
    double x = hi >= 0 ? hi : lo;
    if (const auto power = powerOfTenAbove(x))
        x = *power;
    else
        failed = true;
    double low = x > 0 ? 0 : x;
    double high = x > 0 ? x : 0;
    if (low > lo) {
        x = lo;
        if (const auto power = powerOfTenAbove(lo); power && !failed)
            x = *power;
        low = x;
    }

    if (low == high) {
        if (rmin != rmax) {
            low = rmin;
            high = rmax;
        } else {
            low = -kFallbackShown;
            high = kFallbackShown;
        }
    }
    if (rmin == rmax) {
        rmin = -modRangeCalc::kFallbackRange;
        rmax = modRangeCalc::kFallbackRange;
    }
    const int scale = curve + 1;
    chart.setScaleRangeMin(scale, rmin);
    chart.setScaleRangeMax(scale, rmax);
    chart.setScaleShownMin(scale, low);
    chart.setScaleShownMax(scale, high);
}

} // namespace ctrl::CurveScale
