/*
 * Walks and builds UTF-8 text one code point at a time. leadOf() classifies the first byte of a
 * sequence and decode() adds the continuation bytes and refuses what is ill-formed; validation,
 * counting and excerpts all rest on that pair. In the other direction appendCodePoint() encodes,
 * and latin1ToUtf8() feeds it byte by byte. No state is kept between calls.
 */
#include "platform/win/Utf8.h"

namespace platform::win {

namespace {

// Length of the sequence a lead byte opens and the smallest code point it may carry; 0 for a
// byte that cannot start a sequence.
struct Lead {
    int length;
    char32_t minimum;
    char32_t bits;
};

Lead leadOf(unsigned char byte) noexcept {
    if (byte < 0x80)
        return {1, 0, byte};
    if ((byte & 0xE0) == 0xC0)
        return {2, 0x80, static_cast<char32_t>(byte & 0x1F)};
    // The byte 0xE2 has the top bits 1110, so it opens three bytes and carries the payload 2.
    if ((byte & 0xF0) == 0xE0)
        return {3, 0x800, static_cast<char32_t>(byte & 0x0F)};
    if ((byte & 0xF8) == 0xF0)
        return {4, 0x10000, static_cast<char32_t>(byte & 0x07)};
    return {0, 0, 0};
}

// Decodes one well-formed sequence at `pos`; false (and nothing consumed) when malformed.
bool decode(std::string_view text, std::size_t pos, char32_t& codePoint,
            std::size_t& length) noexcept {
    // `pos` must be below text.size(), as this byte is read unchecked.
    const Lead lead = leadOf(static_cast<unsigned char>(text[pos]));
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (lead.length == 0 || pos + lead.length > text.size())
        return false;
    char32_t value = lead.bits;
    for (int i = 1; i < lead.length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if ((byte & 0xC0) != 0x80)
            return false;
        // Six bits per continuation byte: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9.
        value = (value << 6) | (byte & 0x3F);
    }
    // C0 80 decodes to 0, below the minimum 0x80, and is refused as overlong. Leads from 0xF5 pass
    // leadOf() and fail here on the upper limit.
    if (value < lead.minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    codePoint = value;
    length = static_cast<std::size_t>(lead.length);
    return true;
}

} // namespace

bool isValidUtf8(std::string_view text) noexcept {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t codePoint = 0;
        std::size_t length = 0;
        if (!decode(text, pos, codePoint, length))
            return false;
        pos += length;
    }
    return true;
}

char32_t nextCodePoint(std::string_view text, std::size_t& pos) noexcept {
    char32_t codePoint = 0;
    std::size_t length = 0;
    if (decode(text, pos, codePoint, length)) {
        pos += length;
        return codePoint;
    }
    // Going through unsigned char keeps a byte such as 0xE9 from being sign-extended.
    return static_cast<unsigned char>(text[pos++]);
}

std::size_t codePointCount(std::string_view text) noexcept {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        nextCodePoint(text, pos);
    return count;
}

void appendCodePoint(std::string& out, char32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string excerpt(std::string_view text, std::size_t most) {
    std::size_t end = 0;
    std::size_t characters = 0;
    while (end < text.size() && characters < most) {
        nextCodePoint(text, end);
        ++characters;
    }
    // Having reached the end means nothing was cut, also when the text has exactly `most`
    // characters.
    if (end == text.size())
        return std::string(text);
    // Only the rest is still to be counted: of 100 characters, 60 are quoted and 40 added.
    return std::string(text.substr(0, end)) + "... (" +
           std::to_string(characters + codePointCount(text.substr(end))) + " characters)";
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    // Bytes from 0x80 up grow to two; this leaves room for one in eight, and the string grows
    // beyond that by itself.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char byte : bytes)
        appendCodePoint(out, static_cast<unsigned char>(byte));
    return out;
}

std::string fileTextToUtf8(std::string_view bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // substr() stops at the end of a shorter text, so one of under three bytes simply compares
    // unequal.
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        bytes.remove_prefix(kByteOrderMark.size());
    // The choice is made for the whole text: one malformed sequence has all of it read as Latin-1.
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return latin1ToUtf8(bytes);
}

} // namespace platform::win
