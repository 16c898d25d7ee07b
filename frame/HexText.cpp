#include "frame/HexText.h"

#include "platform/com/ComError.h"
#include "platform/com/HexDigits.h"

namespace frame {

using platform::com::ComError;
using platform::com::E_INVALIDARG;

std::string hexText(std::span<const std::uint8_t> bytes, std::string_view separator) {
    std::string text;
    text.reserve(bytes.size() * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += separator;
        platform::com::appendHexByte(text, bytes[i]);
    }
    return text;
}

std::vector<std::uint8_t> parseHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (const char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        const int value = platform::com::hexDigitValue(c);
        if (value < 0)
            throw ComError(E_INVALIDARG, "HexText",
                           "'" + std::string(text) + "' is no hexadecimal byte text");
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0)
        throw ComError(E_INVALIDARG, "HexText",
                       "'" + std::string(text) + "' has an odd number of hexadecimal digits");
    return bytes;
}

} // namespace frame
