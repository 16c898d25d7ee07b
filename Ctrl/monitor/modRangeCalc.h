#pragma once

#include "Ctrl/PlatformNames.h"

#include <cstdint>
#include <optional>

namespace platform::hart {
class DDVariable;
class DDVariableType;
} // namespace platform::hart

/// The range helpers that the bar widgets and the views share: one bit of a status byte, the
/// default display range of a DD variable for a bar, a value with its type's scaling, and the
/// test for infinite and not-a-number values. No state; nothing here raises for values that
/// occur.
namespace ctrl::modRangeCalc {

using platform::hart::DDVariable;

/// The display range of a value whose own range is unknown or unusable: minus to plus this.
inline constexpr double kFallbackRange = 1000000;

/// Bit `n` of `b` (bit 0 the least significant); 0 for n of 8 or more. Raises
/// kInvalidProcedureCall for a negative bit number.
std::uint8_t GetBit(std::uint8_t b, std::int16_t n);

/// The default range of a bar for `variable` and the range its values may take, all values
/// scaled: the range spans the variable's own value and every defined limit (-1000000 to
/// 1000000 when that leaves no width); the default range reaches from 0 to the signed power of
/// ten above the value, or is the range when the value is 0 (-50 to 50 when that leaves no
/// width either).
void CalcDefaultRange(const DDVariable& variable, double& defaultMinimum, double& defaultMaximum,
                      double& rangeMinimum, double& rangeMaximum);

/// `value` (the variable's own value when none is given; 0 when that cannot be read as a
/// number) times the scaling factor of the variable's type. Not-finite values, a missing
/// variable and a type that is not scaled leave the value unscaled. Raises the
/// conversion's ComError only when a given `value` is no number.
double ScaledValue(const DDVariable* variable, const std::optional<Variant>& value = {});

/// True for both infinities and for not-a-number values.
bool IsNotFinite(double d);

} // namespace ctrl::modRangeCalc
