/*
 * Converts numbers between the form a device counts in and the scale of their unit, by multiplying
 * or dividing by the type's scaling factor. Both directions ask ScalingFactorOf() first and return
 * the value untouched when it gives nullopt, so neither has to deal with a factor of 0 or one that
 * is no number.
 */
#include "Lib/common/ValueScaling.h"

#include "platform/hart/DDEnums.h"
#include "platform/hart/DDVariableType.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lib {

namespace {

/// The types whose values a scaling applies to.
bool isNumber(const platform::hart::DDVariableType& type) {
    switch (type.TypeCode()) {
    case platform::hart::ddvTFloat:
    case platform::hart::ddvTDouble:
    case platform::hart::ddvTInteger:
    case platform::hart::ddvTUnsigned:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<double> ScalingFactorOf(const platform::hart::DDVariableType& type) {
    const Variant& factor = type.ScalingFactor();
    if (factor.isNull() || factor.isEmpty())
        return std::nullopt;
    double number = 1;
    // A factor that does not convert counts as no scaling, and the error goes no further. Refusing
    // 0 here is what keeps UnscaleValue() from dividing by it.
    if (!trapErrors([&] { number = factor.toDouble(); }, [](const ComError&) {}) ||
        !std::isfinite(number) || number == 0 || number == 1)
        return std::nullopt;
    return number;
}

Variant ScaleValue(const platform::hart::DDVariableType& type, const Variant& value) {
    const auto factor = ScalingFactorOf(type);
    if (!factor || !isNumber(type) || value.isEmpty() || value.isNull() || !value.isNumeric())
        return value;
    // A 0.1 held as a single widens to 0.10000000149; times 10 that is 1.0000000149, which the
    // cast below brings back to 1.
    const double scaled = value.toDouble() * *factor;
    // A single keeps its own precision, not the noise of its widening.
    if (value.vt() == platform::com::VT_R4)
        return Variant(static_cast<float>(scaled));
    return Variant(scaled);
}

Variant UnscaleValue(const platform::hart::DDVariableType& type, const Variant& value) {
    const auto factor = ScalingFactorOf(type);
    // Texts come back unchanged here, although ScaleValue() accepts numeric ones.
    if (!factor || !value.isNumberType())
        return value;
    const double stored = value.toDouble() / *factor;
    switch (type.TypeCode()) {
    case platform::hart::ddvTInteger:
    case platform::hart::ddvTUnsigned: {
        // The division of a scaled whole number gives it back but for the last digits of a
        // double: 0.5 / 0.001 is 499.99999999999994.
        const double whole = std::round(stored);
        // For 499.99999999999994 the distance to 500 is far below the allowed 5e-7, so 500 is
        // stored; 2.5 is 0.5 away from 3 and stays a fraction. The 9.0e15 bound stays below 2^53,
        // up to which a double holds every whole number. Results beyond 32 bits remain doubles.
        if (std::fabs(stored - whole) <= 1e-9 * std::max(1.0, std::fabs(whole)) &&
            std::fabs(whole) < 9.0e15)
            return whole >= INT32_MIN && whole <= INT32_MAX
                       ? Variant(static_cast<std::int32_t>(whole))
                       : Variant(whole);
        return Variant(stored);
    }
    case platform::hart::ddvTFloat:
    case platform::hart::ddvTDouble:
        return Variant(stored);
    default:
        return value;
    }
}

} // namespace lib
