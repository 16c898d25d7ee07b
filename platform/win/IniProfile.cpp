/*
 * Reads and changes INI files by loading the whole file into a list of lines and interpreting
 * those lines afresh on each call; nothing is cached in between. The readers and the writer go
 * through loadText, then findSection for the range of lines below a header, then entryOf for the
 * lines in that range. The writer replaces or adds lines and hands the list to saveText, which
 * writes a full replacement file. Parsed keys and values are views into the loaded lines, so they
 * hold only until those lines change.
 */
#include "platform/win/IniProfile.h"

#include "platform/com/CaseFold.h"
#include "platform/com/WholeFile.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace platform::win {

namespace {

using platform::com::equalsIgnoringCase;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::filesystem::path nativePath(std::string_view fileName) {
    std::string path(fileName);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return std::filesystem::path(path);
}

// Strips spaces and tabs only and returns a view into `text`, which must outlive the result. A
// text of nothing but blanks gives an empty view.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// The length test keeps a lone quote character from counting as both the opening and the closing
// one.
bool isQuoted(std::string_view text) {
    return text.size() >= 2 && isQuote(text.front()) && text.back() == text.front();
}

std::string_view unquote(std::string_view value) {
    return isQuoted(value) ? value.substr(1, value.size() - 2) : value;
}

/// The file's text split into lines (without line ends), with what is needed to write it back
/// the way it was.
struct IniText {
    std::vector<std::string> lines;
    bool byteOrderMark = false;
    std::string lineEnd = "\n";
};

/// nullopt when the file exists but cannot be read; an empty text when it does not exist.
std::optional<IniText> loadText(const std::filesystem::path& path) {
    IniText result;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // An existence check that itself failed is reported as unreadable, not as missing;
        // otherwise writeIniString would start from an empty text and replace a file it never saw.
        if (ec)
            return std::nullopt;
        return result;
    }
    const auto bytes = platform::com::readWholeFileIfAny(path);
    if (!bytes)
        return std::nullopt;
    std::string_view text(*bytes);
    if (text.starts_with(kByteOrderMark)) {
        result.byteOrderMark = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    // One CRLF anywhere selects CRLF for every line that saveText writes.
    if (text.find("\r\n") != std::string_view::npos)
        result.lineEnd = "\r\n";
    // A final line end adds no empty line: "a\nb\n" and "a\nb" both give the two lines "a" and
    // "b".
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        result.lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return result;
}

bool isComment(std::string_view trimmed) {
    return trimmed.starts_with(';');
}

/// The section name of a header line "[name]", or nullopt for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    const std::string_view trimmed = trim(line);
    if (!trimmed.starts_with('['))
        return std::nullopt;
    const auto close = trimmed.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // The name starts at index 1, so its length is close - 1: for "[ab]" close is 3 and two
    // characters are taken. Text after the bracket is ignored.
    return trim(trimmed.substr(1, close - 1));
}

struct Entry {
    std::string_view key;
    std::string_view value;
    // Tells a bare "key" from "key=", which both have an empty value; readIniSection prints them
    // differently.
    bool hasValue;
};

/// The key and value of a line inside a section; nullopt for blank lines and comments.
std::optional<Entry> entryOf(std::string_view line) {
    const std::string_view trimmed = trim(line);
    if (trimmed.empty() || isComment(trimmed))
        return std::nullopt;
    // The first "=" separates, so "a=b=c" has the key "a" and the value "b=c". This is why
    // writeIniString refuses a key that holds one.
    const auto equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return Entry{trimmed, {}, false};
    return Entry{trim(trimmed.substr(0, equals)), unquote(trim(trimmed.substr(equals + 1))), true};
}

/// Index range [first, last) of the lines of the first section called `section`; nullopt when
/// there is none. `first` is the line after the header.
std::optional<std::pair<std::size_t, std::size_t>> findSection(const IniText& text,
                                                               std::string_view section) {
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const auto name = sectionName(text.lines[i]);
        if (!name || !equalsIgnoringCase(*name, section))
            continue;
        std::size_t last = i + 1;
        while (last < text.lines.size() && !sectionName(text.lines[last]))
            ++last;
        return std::make_pair(i + 1, last);
    }
    return std::nullopt;
}

bool storable(std::string_view text) {
    // The explicit length 3 is needed to include the NUL, which would otherwise end the literal.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

/// The text to write after "=", so that reading it back gives `value` exactly.
std::string encodeValue(std::string_view value) {
    const bool blankAtEdge = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                                value.back() == ' ' || value.back() == '\t');
    // A value already in matching quotes gets a second pair, because unquote drops exactly one:
    // 'a' is stored as "'a'" and reads back with its own quotes.
    if (blankAtEdge || isQuoted(value))
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

bool saveText(const std::filesystem::path& path, const IniText& text) {
    std::string bytes;
    if (text.byteOrderMark)
        bytes += kByteOrderMark;
    for (const auto& line : text.lines) {
        bytes += line;
        bytes += text.lineEnd;
    }
    // Written beside the file and renamed over it, so that a reader never sees half a file and
    // a failed write leaves the old one.
    auto temporary = path;
    // Staying in the target's folder lets the rename replace the file directly instead of copying
    // between file systems.
    temporary += ".tmp~";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test flushes the buffer, so an error that only shows up then, such as
        // a full disk, still keeps the old file in place.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

} // namespace

std::string readIniSection(std::string_view fileName, std::string_view section) noexcept {
    try {
        const auto text = loadText(nativePath(fileName));
        if (!text)
            return {};
        const auto range = findSection(*text, trim(section));
        if (!range)
            return {};
        std::string result;
        for (std::size_t i = range->first; i < range->second; ++i) {
            const auto entry = entryOf(text->lines[i]);
            if (!entry)
                continue;
            result += entry->key;
            if (entry->hasValue) {
                result += '=';
                result += entry->value;
            }
            // The NUL ends each entry, the last one too: the lines "a=1" and "b" give "a=1\0b\0".
            result += '\0';
        }
        return result;
    } catch (const std::exception&) {
        return {};
    }
}

std::string readIniString(std::string_view fileName, std::string_view section, std::string_view key,
                          std::string_view defaultValue) noexcept {
    try {
        const auto text = loadText(nativePath(fileName));
        if (text)
            if (const auto range = findSection(*text, trim(section)))
                for (std::size_t i = range->first; i < range->second; ++i) {
                    const auto entry = entryOf(text->lines[i]);
                    // The first match ends the search, so later duplicates are never seen. A
                    // matching line without "=" counts as present and gives an empty text, not the
                    // default.
                    if (entry && equalsIgnoringCase(entry->key, trim(key)))
                        return std::string(entry->value);
                }
        return std::string(defaultValue);
    } catch (const std::exception&) {
        return std::string(defaultValue);
    }
}

bool writeIniString(std::string_view fileName, std::string_view section, std::string_view key,
                    std::string_view value) noexcept {
    try {
        if (!storable(section) || !storable(key) || !storable(value))
            return false;
        const std::string_view trimmedKey = trim(key);
        // A leading ";" would make the stored line a comment and a leading "[" could make it a
        // header, so the key could not be found again.
        if (trimmedKey.empty() || trimmedKey.find('=') != std::string_view::npos ||
            trimmedKey.starts_with(';') || trimmedKey.starts_with('['))
            return false;
        const std::string_view trimmedSection = trim(section);
        if (trimmedSection.empty() || trimmedSection.find(']') != std::string_view::npos)
            return false;

        const auto path = nativePath(fileName);
        auto text = loadText(path);
        if (!text)
            return false;
        std::string line = std::string(trimmedKey) + "=" + encodeValue(value);
        const auto range = findSection(*text, trimmedSection);
        if (!range) {
            // Puts a blank line between the existing content and the new header, unless the file
            // is empty or already ends with one.
            if (!text->lines.empty() && !trim(text->lines.back()).empty())
                text->lines.emplace_back();
            text->lines.push_back("[" + std::string(trimmedSection) + "]");
            text->lines.push_back(std::move(line));
            return saveText(path, *text);
        }
        // Starts right below the header for a section without entries and moves behind each entry
        // found. Blank lines and comments that close the section therefore stay below the new key:
        // with "a=1" at index 1, a blank at 2 and the next header at 3, the key goes in at 2.
        std::size_t insertAt = range->first;
        for (std::size_t i = range->first; i < range->second; ++i) {
            const auto entry = entryOf(text->lines[i]);
            if (!entry)
                continue;
            if (equalsIgnoringCase(entry->key, trimmedKey)) {
                text->lines[i] = std::move(line);
                return saveText(path, *text);
            }
            insertAt = i + 1;
        }
        text->lines.insert(text->lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                           std::move(line));
        return saveText(path, *text);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace platform::win
