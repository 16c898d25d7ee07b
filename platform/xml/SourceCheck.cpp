#include "platform/xml/SourceCheck.h"

#include "platform/com/HexDigits.h"
#include "platform/win/Utf8.h"

#include <algorithm>
#include <cstddef>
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

std::optional<ParseError> badReference(std::string_view text, std::size_t at) {
    return notWellFormed("Reference to an undefined entity or a malformed character reference.",
                         text, at);
}

} // namespace

bool isXmlCharacter(char32_t c) noexcept {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::optional<ParseError> checkCharacters(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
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
            if (rest.starts_with("<!--")) {
                const auto end = past(text, i + 4, "-->");
                const auto body = text.substr(i + 4, end - std::min(end, i + 7));
                if (body.find("--") != std::string_view::npos || body.ends_with('-'))
                    return notWellFormed("A comment must not contain '--'.", text, i);
                i = end;
            } else if (rest.starts_with("<![CDATA[")) {
                i = past(text, i + 9, "]]>");
            } else if (rest.starts_with("<?")) {
                const auto end = past(text, i + 2, "?>");
                // The declaration holds names and plain values only; a '>' before its "?>"
                // means the parser ended it elsewhere ("/>"), and what it then read as markup
                // this check would have passed over as the declaration's text.
                if (isDeclarationStart(rest) && text.substr(i, end - i).find('>') < end - i - 1)
                    return notWellFormed("The XML declaration is malformed.", text, i);
                i = end;
            } else if (rest.starts_with("</")) {
                --depth;
                i = past(text, i, ">");
            } else {
                // A start tag: quoted values may hold '>', never '<'.
                char quote = 0;
                std::size_t j = i + 1;
                for (; j < text.size(); ++j) {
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

} // namespace platform::xml
