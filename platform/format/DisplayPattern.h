#pragma once

#include "platform/com/Locale.h"

#include <string>
#include <string_view>

namespace platform::format {

/// The texts of values that have no digits to show.
inline constexpr std::string_view kNotANumberText = "IEEE#: NOT A NUMBER";
inline constexpr std::string_view kPlusInfiniteText = "IEEE#: +INFINITE";
inline constexpr std::string_view kMinusInfiniteText = "IEEE#: -INFINITE";

/// Display patterns: the picture texts for numbers and dates that the display texts and the
/// controls use.
///
/// Number pictures: "0" a digit that always shows, "#" a digit that shows only when the number has
/// one there, "." the user's decimal separator (the positions after it fix the decimals, the value
/// is rounded to them; integer digits are never cut), "," between digit positions groups thousands
/// and directly before the separator divides by 1000, "%" multiplies by 100 and shows "%", an
/// exponent element "E+", "E-", "e+" or "e-" followed by "0"/"#" (scientific form with one digit
/// before the separator; "+" always shows the exponent's sign, "-" only a negative one; at least as
/// many exponent digits as "0"s), "\x" and "..." literal text, every other character literal.
/// Up to three sections separated by ";" serve positive, negative (shown without its sign) and
/// zero values. Named pictures: "General Number", "Fixed", "Standard", "Percent", "Scientific",
/// and "Short Date". An empty picture gives the general number text.
///
/// Date pictures (a picture without digit positions): yyyy yy mmmm mmm mm m dd d hh h nn n ss s,
/// where "m"/"mm" right after an hour means minutes; the value is a date serial (days since
/// 1899-12-30). "Short Date" is the locale's short date picture.
///
/// A NaN, or an infinity (also one reached by scaling with "%"), has no digits: every picture
/// gives kNotANumberText, kPlusInfiniteText or kMinusInfiniteText for it.
std::string formatPattern(double value, std::string_view pattern,
                          const com::Locale& locale = com::Locale::user());

/// A date serial rendered by a date picture (see formatPattern); "Short Date" is understood.
std::string formatDatePattern(double serial, std::string_view pattern,
                              const com::Locale& locale = com::Locale::user());

} // namespace platform::format
