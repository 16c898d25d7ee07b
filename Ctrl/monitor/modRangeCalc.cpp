#include "Ctrl/monitor/modRangeCalc.h"

#include "Lib/common/ValueCodec.h"

#include "platform/hart/DDVariable.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ctrl::modRangeCalc {

namespace {

constexpr double kFallbackDefault = 50;

/// Equal, or not comparable because one is not a number: either way the range has no width.
bool noWidth(double low, double high) {
    return low == high || std::isnan(low) || std::isnan(high);
}

} // namespace

std::uint8_t GetBit(std::uint8_t b, std::int16_t n) {
    if (n < 0)
        throw ComError(kInvalidProcedureCall, "modRangeCalc",
                       "bit number " + std::to_string(n) + " is negative");
    if (n > 7)
        return 0;
    return static_cast<std::uint8_t>((b >> n) & 1);
}

double ScaledValue(const DDVariable* variable, const std::optional<Variant>& value) {
    double raw = 0;
    if (value)
        raw = value->toDouble();
    else if (variable)
        ignoreErrors([&] { raw = variable->Value().toDouble(); });
    if (IsNotFinite(raw) || !variable)
        return raw;
    return lib::ScaledNumber(variable->TypeInfo(), raw);
}

bool IsNotFinite(double d) {
    return !std::isfinite(d);
}

void CalcDefaultRange(const DDVariable& variable, double& defaultMinimum, double& defaultMaximum,
                      double& rangeMinimum, double& rangeMaximum) {
    const double v = ScaledValue(&variable);
    defaultMinimum = defaultMaximum = rangeMinimum = rangeMaximum = v;

    const auto& type = variable.TypeInfo();
    for (std::int32_t index = 0; index <= type.RangeUpperBound(); ++index) {
        // A limit that is no number is left out.
        ignoreErrors([&] {
            if (const Variant low = type.MinValue(index); !low.isNull())
                rangeMinimum = std::min(rangeMinimum, ScaledValue(&variable, low));
        });
        ignoreErrors([&] {
            if (const Variant high = type.MaxValue(index); !high.isNull())
                rangeMaximum = std::max(rangeMaximum, ScaledValue(&variable, high));
        });
    }

    // The signed power of ten above |v|, with ln / ln 10 in double precision: an exact power
    // of ten may land on either side, as it does in the curve scales of the trend.
    const double a = std::fabs(v);
    if (a > 0 && std::isfinite(a)) {
        const double m = std::pow(10.0, std::floor(std::log(a) / std::log(10.0)) + 1) * (v / a);
        defaultMinimum = m > 0 ? 0 : m;
        defaultMaximum = m > 0 ? m : 0;
    }
    if (noWidth(defaultMinimum, defaultMaximum)) {
        if (!noWidth(rangeMinimum, rangeMaximum)) {
            defaultMinimum = rangeMinimum;
            defaultMaximum = rangeMaximum;
        } else {
            defaultMinimum = -kFallbackDefault;
            defaultMaximum = kFallbackDefault;
        }
    }
    if (noWidth(rangeMinimum, rangeMaximum)) {
        rangeMinimum = -kFallbackRange;
        rangeMaximum = kFallbackRange;
    }
}

} // namespace ctrl::modRangeCalc
