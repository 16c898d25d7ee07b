#include "platform/xml/SourceCheck.h"

#include "platform/com/HexDigits.h"
#include "platform/win/Utf8.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform::xml {

namespace {

bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

ParseError notWellFormed(const std::string& reason, std::string_view text, std::size_t at) {
    return ParseError::at(kXmlNotWellFormed, reason, text, static_cast<std::ptrdiff_t>(at));
}

/// Length of the reference at `text[at]` ('&'); 0 when it is no entity a document without DTD
/// may use and no character reference to a character XML allows.
std::size_t referenceLength(std::string_view text, std::size_t at) {
    const auto rest = text.substr(at + 1);
    for (const std::string_view name : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        if (rest.starts_with(name))
            return name.size() + 1;
    if (!rest.starts_with('#'))
        return 0;
    const bool hex = rest.size() > 1 && rest[1] == 'x';
    std::size_t i = hex ? 2 : 1;
    const auto first = i;
    char32_t value = 0;
    for (; i < rest.size(); ++i) {
        const int digit = hex                                ? platform::com::hexDigitValue(rest[i])
                          : rest[i] >= '0' && rest[i] <= '9' ? rest[i] - '0'
                                                             : -1;
        if (digit < 0)
            break;
        // Saturates above the largest character, so that any number of digits stays refused.
        if (value <= 0x10FFFF)
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (i == first || i >= rest.size() || rest[i] != ';' || !isXmlCharacter(value))
        return 0;
    return i + 2;
}

/// The position just past the first `end` at or after `from`; the end of the text without one.
std::size_t past(std::string_view text, std::size_t from, std::string_view end) {
    const auto found = text.find(end, from);
    return found == std::string_view::npos ? text.size() : found + end.size();
}

/// The parser takes "<?xml" in any case for the declaration.
bool isDeclarationStart(std::string_view rest) {
    const auto lower = [](char c) { return static_cast<char>(c | 0x20); };
    return rest.size() > 5 && rest.starts_with("<?") && lower(rest[2]) == 'x' &&
           lower(rest[3]) == 'm' && lower(rest[4]) == 'l' && (isBlank(rest[5]) || rest[5] == '?');
}

/// A set of bytes: which bytes end a run that checkMarkup() passes over.
using ByteSet = std::array<bool, 256>;

constexpr ByteSet byteSet(std::string_view members) {
    ByteSet set{};
    for (const char c : members)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}

/// Where a start tag's run ends outside a quoted value, and inside one (the other quote ends
/// it too, and is simply passed).
constexpr ByteSet kTagStops = byteSet("\"'>");
constexpr ByteSet kValueStops = byteSet("\"'<&");

/// The position of the first byte of `stops` at or after `from`; the text's size without one.
std::size_t nextOf(std::string_view text, std::size_t from, const ByteSet& stops) noexcept {
    while (from < text.size() && !stops[static_cast<unsigned char>(text[from])])
        ++from;
    return from;
}

/// True when each of the eight bytes at `bytes` is from 0x20 to 0x7F.
bool isPrintableAscii(const char* bytes) noexcept {
    constexpr std::uint64_t kEach = 0x0101010101010101;
    std::uint64_t eight = 0;
    std::memcpy(&eight, bytes, sizeof eight);
    // With no byte of 0x80 or above, a byte below 0x20 is one whose subtraction borrows into
    // its top bit, which the byte itself does not have.
    return (eight & 0x80 * kEach) == 0 && ((eight - 0x20 * kEach) & ~eight & 0x80 * kEach) == 0;
}

std::optional<ParseError> badReference(std::string_view text, std::size_t at) {
    return notWellFormed("Reference to an undefined entity or a malformed character reference.",
                         text, at);
}

// What the parser takes for a node and for an attribute on a 64-bit system, and what the
// validator keeps of each element and prefixed attribute for their typed values.
constexpr std::size_t kNodeBytes = 64;
constexpr std::size_t kAttributeBytes = 40;
constexpr std::size_t kDeclarationBytes = 8;
/// The most tree bytes one byte of text can come to: countMarkup() counts an element for a '<'
/// of its own, an attribute for an '=' and any other node for at least one byte, and an
/// element takes the most.
constexpr std::size_t kMostTreeBytesPerTextByte = kNodeBytes + kDeclarationBytes;
static_assert(kAttributeBytes + kDeclarationBytes <= kMostTreeBytesPerTextByte);

} // namespace

bool isXmlCharacter(char32_t c) noexcept {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::optional<ParseError> checkCharacters(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        // Eight printable ASCII characters at a time, which is what documents are mostly made of.
        if (pos + 8 <= text.size() && isPrintableAscii(text.data() + pos)) {
            pos += 8;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x20 && byte < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t at = pos;
        const char32_t c = platform::win::nextCodePoint(text, pos);
        const bool malformed = pos == at + 1 && byte >= 0x80;
        if (malformed || !isXmlCharacter(c))
            return notWellFormed(malformed ? "The text is not valid UTF-8."
                                           : "An invalid character was found in the text.",
                                 text, at);
    }
    return std::nullopt;
}

std::optional<ParseError> checkMarkup(std::string_view text) {
    int depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto rest = text.substr(i);
        const char c = text[i];
        if (c == '<') {
            // Most markup is start and end tags: the byte after '<' tells them from the rest.
            const char next = rest.size() > 1 ? rest[1] : '\0';
            if (next == '/') {
                --depth;
                i = past(text, i, ">");
            } else if (next == '!' && rest.starts_with("<!--")) {
                const auto end = past(text, i + 4, "-->");
                const auto body = text.substr(i + 4, end - std::min(end, i + 7));
                if (body.find("--") != std::string_view::npos || body.ends_with('-'))
                    return notWellFormed("A comment must not contain '--'.", text, i);
                i = end;
            } else if (next == '!' && rest.starts_with("<![CDATA[")) {
                i = past(text, i + 9, "]]>");
            } else if (next == '?') {
                const auto end = past(text, i + 2, "?>");
                // The declaration holds names and plain values only; a '>' before its "?>"
                // means the parser ended it elsewhere ("/>"), and what it then read as markup
                // this check would have passed over as the declaration's text.
                if (isDeclarationStart(rest) && text.substr(i, end - i).find('>') < end - i - 1)
                    return notWellFormed("The XML declaration is malformed.", text, i);
                i = end;
            } else {
                // A start tag: quoted values may hold '>', never '<'. The bytes in between that
                // need no look are passed over in one go.
                char quote = 0;
                std::size_t j = i + 1;
                for (; j < text.size(); ++j) {
                    j = nextOf(text, j, quote ? kValueStops : kTagStops);
                    if (j == text.size())
                        break;
                    const char t = text[j];
                    if (quote) {
                        if (t == quote)
                            quote = 0;
                        else if (t == '<')
                            return notWellFormed("'<' is not allowed in an attribute value.", text,
                                                 j);
                        else if (t == '&' && referenceLength(text, j) == 0)
                            return badReference(text, j);
                    } else if (t == '"' || t == '\'') {
                        quote = t;
                    } else if (t == '>') {
                        break;
                    }
                }
                if (text[j - 1] != '/')
                    ++depth;
                i = j + 1;
            }
            continue;
        }
        if (depth == 0) {
            if (!isBlank(c))
                return notWellFormed("Text is not allowed outside the root element.", text, i);
        } else if (c == '&') {
            const auto length = referenceLength(text, i);
            if (length == 0)
                return badReference(text, i);
            i += length;
            continue;
        } else if (c == ']' && rest.starts_with("]]>")) {
            return notWellFormed("The text ']]>' is not allowed in content.", text, i);
        }
        ++i;
    }
    return std::nullopt;
}

MarkupCount countMarkup(std::string_view text) {
    MarkupCount count;
    const auto run = [&count](std::size_t from, std::size_t to) {
        if (to > from && to - from > count.longestRun) {
            count.longestRun = to - from;
            count.longestRunAt = from;
        }
    };
    // A section ending in `end`: its body is one run and one node.
    const auto section = [&](std::size_t at, std::size_t startLength, std::string_view end) {
        const auto after = past(text, at + startLength, end);
        run(at + startLength, std::max(at + startLength, after - std::min(after, end.size())));
        ++count.otherNodes;
        return after;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            const auto end = std::min(text.find('<', i), text.size());
            run(i, end);
            for (auto j = i; j < end; ++j)
                if (!isBlank(text[j])) {
                    ++count.otherNodes;
                    break;
                }
            i = end;
            continue;
        }
        const auto rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i = section(i, 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = section(i, 9, "]]>");
        } else if (rest.starts_with("<?")) {
            i = section(i, 2, "?>");
        } else if (rest.starts_with("<!")) {
            i = section(i, 2, ">");
        } else if (rest.starts_with("</")) {
            const auto end = past(text, i, ">");
            run(i + 2, end - 1);
            i = end;
        } else {
            // A start tag: names and values, each a run; quoted values may hold '>'.
            ++count.elements;
            std::size_t token = i + 1;
            bool prefixed = false;     // the token read so far holds a colon
            bool lastPrefixed = false; // the last token ended held one
            std::size_t j = i + 1;
            for (; j < text.size(); ++j) {
                const char c = text[j];
                const bool quote = c == '"' || c == '\'';
                if (!quote && !isBlank(c) && c != '=' && c != '/' && c != '>' && c != '<') {
                    prefixed = prefixed || c == ':';
                    continue;
                }
                run(token, j);
                if (j > token)
                    lastPrefixed = prefixed;
                prefixed = false;
                token = j + 1;
                if (c == '=') {
                    ++count.attributes;
                    count.prefixedAttributes += lastPrefixed;
                } else if (quote) {
                    const auto close = std::min(text.find(c, j + 1), text.size());
                    run(j + 1, close);
                    j = close;
                    token = j + 1;
                } else if (c == '>' || c == '<') {
                    break;
                }
            }
            // What follows a '<' that broke the tag off is markup of its own.
            i = j < text.size() && text[j] == '<' ? j : j + 1;
        }
    }
    return count;
}

std::size_t treeBytes(const MarkupCount& count) {
    return count.elements * (kNodeBytes + kDeclarationBytes) + count.otherNodes * kNodeBytes +
           count.attributes * kAttributeBytes + count.prefixedAttributes * kDeclarationBytes;
}

std::size_t maxTreeBytes(std::size_t textBytes) {
    constexpr std::size_t kAnyText = std::size_t{8} << 20;
    return 4 * textBytes + kAnyText;
}

std::optional<ParseError> checkTreeSize(std::string_view text) {
    // A text too short to come to the bound even at the most a byte can take needs no count:
    // every document FDT exchanges is one.
    if (text.size() <= maxTreeBytes(text.size()) / kMostTreeBytesPerTextByte)
        return std::nullopt;
    const auto count = countMarkup(text);
    const auto bytes = treeBytes(count);
    if (bytes <= maxTreeBytes(text.size()))
        return std::nullopt;
    const auto mebibytes = [](std::size_t size) {
        return std::to_string((size + (std::size_t{1} << 20) - 1) >> 20);
    };
    return ParseError::at(kXmlTooLarge,
                          "The document holds more elements, attributes and texts than a document "
                          "of its size may: they would take " +
                              mebibytes(bytes) + " MiB, more than " +
                              mebibytes(maxTreeBytes(text.size())) + " MiB.",
                          text, -1);
}

} // namespace platform::xml
