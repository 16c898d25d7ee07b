/*
 * Trims, splits, replaces and converts text without shared state. The trim functions differ only
 * in the characters they hand to one common routine, and they return views into the caller's text,
 * valid only while that text lives. Hexadecimal text is converted in both directions: reading
 * rejects bad input with a ComError, writing pads to a pattern.
 */
#include "Lib/common/STRING_UTIL.h"

#include "platform/com/HexDigits.h"

#include <cstdio>

namespace lib {

std::string_view trimmedOf(std::string_view text, std::string_view blanks) noexcept {
    const auto first = text.find_first_not_of(blanks);
    // A text that is empty or all blanks would otherwise reach substr with npos as its start,
    // which throws, and this function is noexcept.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string_view trimBlanks(std::string_view text) noexcept {
    return trimmedOf(text, " ");
}

std::string_view trimBlanksAndTabs(std::string_view text) noexcept {
    return trimmedOf(text, " \t");
}

std::string_view trimWhiteSpace(std::string_view text) noexcept {
    return trimmedOf(text, " \t\r\n");
}

std::int32_t HexToLong(const std::string& text) {
    using namespace platform::com;
    if (text.empty())
        throw ComError(kTypeMismatch, "TSYHKV_H__301Lib", standardDescription(kTypeMismatch));
    std::uint64_t value = 0;
    std::size_t significant = 0;
    for (const char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            throw ComError(kTypeMismatch, "TSYHKV_H__301Lib", standardDescription(kTypeMismatch));
        // Leading zeros do not count toward the limit: "000000001F" has ten digits, two of them
        // significant, and gives 31.
        if (value != 0 || digit != 0)
            ++significant;
        // Checked before the digit is added, so value never needs more than 32 bits.
        if (significant > 8)
            throw ComError(kOverflow, "TSYHKV_H__301Lib", standardDescription(kOverflow));
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    // The unsigned step keeps the bit pattern: "FFFFFFFF" gives -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::string SplitToken(std::string& text, const Variant& separator, Variant* foundSeparator,
                       bool trim) {
    const std::string sep = separator.isMissing() ? std::string(",") : separator.toString();
    // An empty separator matches at 0, giving an empty token and an unchanged text, so a caller
    // that loops until text is empty needs a non-empty one.
    const std::size_t at = text.find(sep);
    std::string token;
    if (at != std::string::npos) {
        token = text.substr(0, at);
        text.erase(0, at + sep.size());
        if (foundSeparator)
            *foundSeparator = Variant(sep);
    } else {
        token = std::move(text);
        // A moved-from string has an unspecified value, so the promised empty text is set
        // explicitly.
        text.clear();
        // Lets a caller tell "a" from "a,": both return "a" and leave text empty, but only the
        // second reports a separator.
        if (foundSeparator)
            *foundSeparator = Variant(std::string());
    }
    if (trim)
        token = std::string(trimBlanks(token));
    return token;
}

std::string ReplaceAll(std::string_view text, std::string_view searched,
                       std::string_view replacement) {
    // An empty search text would match at pos again and again without moving on, and the loop
    // would not end.
    if (searched.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // The search resumes behind each match in the source, so matches do not overlap: "aaa" with
    // "aa" replaced by "b" gives "ba".
    for (std::size_t at; (at = text.find(searched, pos)) != std::string_view::npos;
         pos = at + searched.size()) {
        out += text.substr(pos, at - pos);
        out += replacement;
    }
    out += text.substr(pos);
    return out;
}

std::string HexPadded(const Variant& value, std::string_view fill) {
    char buffer[16];
    if (value.vt() == platform::com::VT_I2) {
        // Narrowing to 16 unsigned bits first keeps -1 at "FFFF"; a direct widening would print
        // "FFFFFFFF".
        std::snprintf(buffer, sizeof buffer, "%X",
                      static_cast<unsigned>(static_cast<std::uint16_t>(value.toInt16())));
    } else if (value.vt() == platform::com::VT_UI1) {
        std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value.toByte()));
    } else {
        std::snprintf(buffer, sizeof buffer, "%X", static_cast<std::uint32_t>(value.toInt32()));
    }
    const std::string_view hex = buffer;
    // Digits are never cut: 256 with the fill "00" gives "100".
    if (hex.size() >= fill.size())
        return std::string(hex);
    // Takes the front of fill: 10 with "0000" puts its first three characters before "A", giving
    // "000A".
    return std::string(fill.substr(0, fill.size() - hex.size())) + std::string(hex);
}

} // namespace lib
