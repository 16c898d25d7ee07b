#include "platform/com/CaseFold.h"

#include <cstdint>
#include <cstring>

namespace platform::com {

namespace {

// One code point read from UTF-8. A byte that does not start a valid sequence is taken alone as
// a code point above the Unicode range, so that it folds to itself and never equals a letter.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

CodePoint decode(std::string_view text, std::size_t pos) noexcept {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length;
    char32_t value;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {0x110000u + lead, 1};
    }
    if (pos + length > text.size())
        return {0x110000u + lead, 1};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[pos + k]);
        if ((next & 0xC0) != 0x80)
            return {0x110000u + lead, 1};
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

constexpr char32_t foldAscii(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char32_t>(c + 0x20) : c;
}

char32_t foldCodePoint(char32_t c) noexcept {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs capitals with the next code point, except in the two runs
        // that start on an odd code point.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c + 1 : c;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if (c == 0x178)
            return 0xFF;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 0x20;
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 0x25;
    if (c == 0x38C || c == 0x38E || c == 0x38F)
        return c + 0x40 - (c == 0x38C ? 0 : 1);
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

/// Writes the UTF-8 form of `c` to `out` (room for 4 bytes) and answers its length.
std::size_t encodeUtf8(char32_t c, char* out) noexcept {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, encodeUtf8(c, bytes));
}

} // namespace

std::string foldCase(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const CodePoint cp = decode(text, pos);
        if (cp.value >= 0x110000u)
            folded += text[pos]; // an invalid byte stays as it is
        else
            appendUtf8(folded, foldCodePoint(cp.value));
        pos += cp.length;
    }
    return folded;
}

int compareIgnoringCase(std::string_view a, std::string_view b) noexcept {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // ASCII on both sides is the common case and needs no decoding; equal bytes are equal
        // whatever they fold to.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[j]);
        if (x == y && x < 0x80) {
            ++i;
            ++j;
            continue;
        }
        if (x < 0x80 && y < 0x80) {
            const char32_t fx = foldAscii(x), fy = foldAscii(y);
            if (fx != fy)
                return fx < fy ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        const CodePoint p = decode(a, i), q = decode(b, j);
        const char32_t fp = foldCodePoint(p.value), fq = foldCodePoint(q.value);
        if (fp != fq)
            return fp < fq ? -1 : 1;
        i += p.length;
        j += q.length;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    // Identical bytes are the usual match, and fold alike whatever they hold.
    if (a == b)
        return true;
    return compareIgnoringCase(a, b) == 0;
}

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

/// The eight ASCII bytes of `word` with the capitals folded to lower case, all at once: a byte
/// from 'A' on gets its top bit set by the first sum, a byte past 'Z' by the second.
constexpr std::uint64_t foldAsciiWord(std::uint64_t word) noexcept {
    const std::uint64_t fromA = word + 0x3F3F3F3F3F3F3F3Full; // 0x80 - 'A' in each byte
    const std::uint64_t pastZ = word + 0x2525252525252525ull; // 0x80 - ('Z' + 1) in each byte
    return word | ((fromA & ~pastZ & kHighBits) >> 2);
}

/// Hashes a byte stream eight bytes at a time, the last word padded with zeros.
class WordHash {
public:
    explicit WordHash(std::size_t length) noexcept
        : m_hash(0xCBF29CE484222325ull ^ (length * 0x100000001B3ull)) {}
    void word(std::uint64_t value) noexcept {
        m_hash = (m_hash ^ value) * 0x9E3779B97F4A7C15ull;
        m_hash ^= m_hash >> 32;
    }
    void byte(unsigned char value) noexcept {
        std::memcpy(m_pending + m_count, &value, 1);
        if (++m_count == 8)
            flush();
    }
    std::uint64_t finish() noexcept {
        if (m_count != 0)
            flush();
        std::uint64_t hash = m_hash ^ (m_hash >> 29);
        hash *= 0xBF58476D1CE4E5B9ull;
        return hash ^ (hash >> 32);
    }

private:
    void flush() noexcept {
        std::uint64_t value = 0;
        std::memcpy(&value, m_pending, m_count);
        word(value);
        m_count = 0;
    }
    std::uint64_t m_hash;
    unsigned char m_pending[8] = {};
    std::size_t m_count = 0;
};

} // namespace

std::size_t hashIgnoringCase(std::string_view text) noexcept {
    // The hash of the folded text (the bytes foldCase answers): texts equal without regard to
    // case fold to the same bytes. An ASCII text, the usual key, is hashed a word at a time with
    // its capitals folded in the word; any other text is folded code point by code point.
    const char* data = text.data();
    const std::size_t size = text.size();
    {
        WordHash hash(size);
        std::uint64_t seen = 0;
        std::size_t pos = 0;
        for (; pos + 8 <= size; pos += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + pos, 8);
            seen |= word;
            hash.word(foldAsciiWord(word));
        }
        if (pos < size) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + pos, size - pos);
            seen |= word;
            hash.word(foldAsciiWord(word));
        }
        if ((seen & kHighBits) == 0)
            return static_cast<std::size_t>(hash.finish());
    }
    // The folded length first, since it seeds the hash as it does for ASCII texts.
    std::size_t foldedSize = 0;
    for (std::size_t pos = 0; pos < size;) {
        const CodePoint cp = decode(text, pos);
        char bytes[4];
        foldedSize += cp.value >= 0x110000u ? 1 : encodeUtf8(foldCodePoint(cp.value), bytes);
        pos += cp.length;
    }
    WordHash hash(foldedSize);
    for (std::size_t pos = 0; pos < size;) {
        const CodePoint cp = decode(text, pos);
        if (cp.value >= 0x110000u) {
            hash.byte(static_cast<unsigned char>(text[pos])); // an invalid byte stays as it is
        } else {
            char bytes[4];
            const std::size_t length = encodeUtf8(foldCodePoint(cp.value), bytes);
            for (std::size_t k = 0; k < length; ++k)
                hash.byte(static_cast<unsigned char>(bytes[k]));
        }
        pos += cp.length;
    }
    return static_cast<std::size_t>(hash.finish());
}

} // namespace platform::com
