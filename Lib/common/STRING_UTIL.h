#pragma once

#include "Lib/common/PlatformNames.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

/// The 32-bit integer whose hexadecimal digits `text` gives (no prefix, either case). Eight
/// digits with the highest bit set give the negative two's complement value. Throws run-time
/// error 13 for a text that is not hexadecimal and 6 for more than eight significant digits.
std::int32_t HexToLong(const std::string& text);

/// `text` without the characters of `blanks` at both ends.
std::string_view trimmedOf(std::string_view text, std::string_view blanks) noexcept;

/// `text` without the spaces at both ends (tabs and other white space stay).
std::string_view trimBlanks(std::string_view text) noexcept;

/// `text` without the spaces and tabs at both ends (line ends stay).
std::string_view trimBlanksAndTabs(std::string_view text) noexcept;

/// `text` without the white space (space, tab, CR, LF) at both ends.
std::string_view trimWhiteSpace(std::string_view text) noexcept;

/// Cuts the text before the first `separator` (default ",": pass Variant::missing()) off `text`
/// and returns it; `text` keeps what follows. Without the separator the whole text is returned
/// and `text` becomes empty. `foundSeparator`, when given, receives the separator or an empty
/// text; with `trim` the result loses its blanks at both ends.
std::string SplitToken(std::string& text, const Variant& separator = Variant::missing(),
                       Variant* foundSeparator = nullptr, bool trim = false);

/// `text` with every occurrence of `searched` replaced, in one pass from left to right: text that
/// a replacement brings in is never searched again, so values put into a template cannot form
/// new placeholders. An empty `searched` leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view searched,
                       std::string_view replacement);

/// The upper-case hexadecimal digits of `value` (a negative value: four digits of its two's
/// complement for a 16-bit integer, eight for a 32-bit one), filled in front from `fill` to the
/// length of `fill`: HexPadded(10, "00") is "0A".
std::string HexPadded(const Variant& value, std::string_view fill);

} // namespace lib
