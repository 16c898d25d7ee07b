/*
 * Turns bytes into upper-case hexadecimal text and back, one digit pair at a time, on top of the
 * header's digit helpers; both directions work on their arguments alone and share no state.
 */
#include "platform/com/HexDigits.h"

namespace platform::com {

namespace {

bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string hexText(std::span<const std::uint8_t> bytes, std::string_view separator) {
    std::string text;
    text.reserve(bytes.size() * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += separator;
        appendHexByte(text, bytes[i]);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> bytesFromHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t pos = 0; pos < text.size();) {
        // Blanks are skipped only where a pair would start, so "0 A" fails at its first pair.
        if (isBlank(text[pos])) {
            ++pos;
            continue;
        }
        const int byte = hexPairValue(text, pos);
        if (byte < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(byte));
        pos += 2;
    }
    return bytes;
}

} // namespace platform::com
