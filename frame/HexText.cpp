/*
 * Converts between bytes and hexadecimal text through the platform helpers; parsing first drops
 * blanks and turns a failed conversion into a ComError quoting the caller's unaltered text.
 */
#include "frame/HexText.h"

#include "platform/com/ComError.h"
#include "platform/com/HexDigits.h"

#include <algorithm>
#include <utility>

namespace frame {

using platform::com::ComError;
using platform::com::E_INVALIDARG;

std::string hexText(std::span<const std::uint8_t> bytes, std::string_view separator) {
    return platform::com::hexText(bytes, separator);
}

std::vector<std::uint8_t> parseHex(std::string_view text) {
    // On the command line blanks may stand anywhere, even inside a pair ("0 1 02").
    std::string digits(text);
    // Only spaces and tabs go, so "0 1 02" becomes "0102"; a line break stays and counts as a
    // wrong character.
    std::erase_if(digits, [](char c) { return c == ' ' || c == '\t'; });
    if (auto bytes = platform::com::bytesFromHex(digits))
        return std::move(*bytes);
    // This scan only picks the message: "0G1" is reported for its character, not for its odd
    // length.
    if (!std::all_of(digits.begin(), digits.end(), platform::com::isHexDigit))
        throw ComError(E_INVALIDARG, "HexText",
                       "'" + std::string(text) + "' is no hexadecimal byte text");
    throw ComError(E_INVALIDARG, "HexText",
                   "'" + std::string(text) + "' has an odd number of hexadecimal digits");
}

} // namespace frame
