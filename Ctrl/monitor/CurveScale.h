#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/hart/DDEnums.h"

#include <cstdint>
#include <optional>

namespace platform::hart {
class DDVariable;
}

namespace ctrl {
class Trend;
}

/// The value scale of a trend curve computed from its DD variable and its points: the scale
/// range covers every value the variable may take (its ranges or its enumeration), the shown
/// range contains 0 and reaches to the next power of ten beyond the curve's values on each side
/// that has values. Also the scaled value that every trend point carries.
namespace ctrl::CurveScale {

using platform::hart::DDVariable;
using platform::hart::DDVariableTypeCode;

/// `value` (the variable's own value when none is given) as a double, times the scaling factor
/// of the variable's type; unscaled when the type has no factor (Empty or Null), or one of 0 or
/// that is no number. Raises the conversion's ComError when the value is no number.
double GetScaledValue(const DDVariable& variable, const std::optional<Variant>& value = {});

/// The first index of the variable's limits: 1 for enumerated (4) and bit-enumerated (5)
/// types, whose entries count from 1, else 0.
std::int32_t RangeFirstIndex(DDVariableTypeCode code);
/// The last index: the number of enumeration entries or bits for codes 4 and 5, else the
/// highest range index (-1 when the type has no ranges).
std::int32_t RangeLastIndex(const DDVariable& variable, DDVariableTypeCode code);
/// The lower limit at `index`: an enumeration value minus 1 (4), a bit's value minus 1 (5), or
/// the range minimum, Null when the range has none. Raises kSubscriptOutOfRange for an entry the
/// enumeration has not, and kInvalidProcedureCall when the type has no such list.
Variant RangeMinimum(const DDVariable& variable, std::int32_t index, DDVariableTypeCode code);
/// The upper limit at `index`: an enumeration value plus 1 (4), a bit's value itself (5), or
/// the range maximum, Null when the range has none; raises as RangeMinimum.
Variant RangeMaximum(const DDVariable& variable, std::int32_t index, DDVariableTypeCode code);
/// Widens `minimum` and `maximum` by every scaled limit of the variable read as type `code`.
/// An entry that cannot be read ends the scan; the bounds gathered until then stay.
void GetValueRange(const DDVariable& variable, double& minimum, double& maximum,
                   DDVariableTypeCode code);

/// Computes both ranges of the value scale of `curve` (0 to 5, scale curve + 1) from the
/// curve's points in `chart` and `variable`, and writes them to the chart: scale range minimum
/// and maximum, then shown minimum and maximum. When the chart has no values of the curve or
/// the variable's value is no number, raises that error and writes nothing.
void SetCurveScale(Trend& chart, int curve, const DDVariable& variable);

} // namespace ctrl::CurveScale
