#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::com {

/// The value of one hexadecimal digit in either case, -1 for any other character.
constexpr int hexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr bool isHexDigit(char c) noexcept {
    return hexDigitValue(c) >= 0;
}

/// The byte that the two hexadecimal digits at `text[pos]` and `text[pos + 1]` spell, high digit
/// first; -1 when the text ends before the pair or either is no hexadecimal digit.
constexpr int hexPairValue(std::string_view text, std::size_t pos = 0) noexcept {
    if (pos >= text.size() || text.size() - pos < 2)
        return -1;
    const int high = hexDigitValue(text[pos]);
    const int low = hexDigitValue(text[pos + 1]);
    return high < 0 || low < 0 ? -1 : high << 4 | low;
}

/// The upper-case digit of the four low bits of `value`.
constexpr char upperHexDigit(unsigned value) noexcept {
    return "0123456789ABCDEF"[value & 0x0F];
}

/// Appends the two upper-case digits of `byte`.
inline void appendHexByte(std::string& out, std::uint8_t byte) {
    out += upperHexDigit(byte >> 4);
    out += upperHexDigit(byte);
}

/// Upper-case hexadecimal text of `bytes`, two digits a byte, joined by `separator`
/// ("FE 0A" with " ", "FE0A" with "").
std::string hexText(std::span<const std::uint8_t> bytes, std::string_view separator = "");

/// The bytes of a text of hexadecimal digit pairs in either case. Blanks (space, tab, CR, LF)
/// may stand between the pairs, not inside one. nullopt for any other character and for a digit
/// without its partner; an empty or all-blank text gives no bytes.
std::optional<std::vector<std::uint8_t>> bytesFromHex(std::string_view text);

} // namespace platform::com
