#pragma once

#include "platform/com/Locale.h"

#include <string>
#include <string_view>

namespace platform::format {

/// The number formatter: renders a number by a printf-style conversion given
/// without the leading "%" (".2f", "9.0f", "6.2f", "e", "g", "x", "3d" ...) and a HART time value
/// by a DD time format. One object per thread, reached through forThread(); it keeps no state
/// between calls, so a thread may use it from anywhere.
///
/// Floating-point results use the user's decimal separator. Widths and precisions above
/// kMaxFieldWidth are refused: the conversions come from DD files and must not make the
/// formatter allocate without limit.
class NumberFormatter {
public:
    static constexpr int kMaxFieldWidth = 1024;

    /// The formatter of the calling thread, created on first use.
    static NumberFormatter& forThread();

    /// `value` rendered by `conversionText`: flags "-+ #0", width, "." precision, length modifiers
    /// "h", "l", "L", "q", "j", "z", "t" (ignored), then one of d i u o x X f F e E g G a A c s.
    /// Integer conversions round halves to the even neighbour; "o", "x" and "X" of a negative
    /// 32-bit value give its two's complement digits. "s" gives the general number text; an
    /// empty conversion too. Throws ComError(E_INVALIDARG) for a conversion it cannot read
    /// or a field above the limit, and kOverflow for an integer conversion out of 64-bit range.
    std::string FormatNumber(double value, std::string_view conversionText,
                             const com::Locale& locale = com::Locale::user()) const;

    /// A HART time value (1/32 ms counts since midnight) rendered by a DD time format. The format
    /// is strftime-like: %H %I %M %S %p %T %R %% and "%f" (milliseconds, three digits); other
    /// characters are copied. An empty format gives "%H:%M:%S". Hours wrap at 24. Throws
    /// ComError(E_INVALIDARG) for a negative, NaN or infinite value.
    std::string FormatTime(double value, std::string_view timeFormat) const;

    /// The inverse of FormatTime: `text` read by `timeFormat`, as 1/32 ms counts. Blanks around
    /// the text are ignored. Throws ComError(kTypeMismatch) when the text does not fit the format.
    double ParseTime(std::string_view timeFormat, std::string_view text) const;
};

} // namespace platform::format
