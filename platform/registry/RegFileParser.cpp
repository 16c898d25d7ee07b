/*
 * Turns the bytes of a registry text file into a list of keys with their values, plus diagnostics
 * for whatever could not be used. parse() decodes the bytes to UTF-8, cuts them into lines and
 * lets LineReader go through them once, remembering the key that following values belong to.
 * Broken UTF-16 or a wrong header line gives up the whole file; other problems cost only the key
 * or value concerned, and reading goes on.
 */
#include "platform/registry/RegFileParser.h"

#include "platform/registry/CaseInsensitiveLess.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace platform::registry {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// Each branch puts the high bits into the lead byte and six bits into each following byte. For
// example, 0x20AC takes the third branch and becomes E2 82 AC. Surrogates are not checked here;
// decode() rejects them first.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

/// The file as UTF-8 text. Editors commonly save registry files as UTF-16 with a byte-order mark,
/// so both byte orders are converted; a broken UTF-16 file is reported and yields nothing, since
/// guessing at its contents could load wrong names.
std::optional<std::string> decode(std::string_view bytes, const std::string& file,
                                  std::vector<RegistryDiagnostic>& diagnostics) {
    // The mark has to go, or the first line would not equal kHeader.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    const bool little = bytes.starts_with("\xFF\xFE");
    const bool big = bytes.starts_with("\xFE\xFF");
    // Without a mark the bytes are taken over unchanged as UTF-8 and are not validated.
    if (!little && !big)
        return std::string(bytes);

    bytes.remove_prefix(2);
    std::string out;
    out.reserve(bytes.size() / 2);
    // Counts lines while decoding, because the text has not been split yet and a message still
    // needs a line number.
    std::size_t line = 1;
    auto fail = [&](const std::string& message) {
        diagnostics.push_back({file, line, message + "; the file is ignored"});
        return std::nullopt;
    };
    // unit() reads two bytes at a time, so an odd length would make it read past the end.
    if (bytes.size() % 2 != 0)
        return fail("UTF-16 text with an odd number of bytes");
    auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(little ? (a | (b << 8)) : ((a << 8) | b));
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // At the end of the input 0 stands in for the missing second half; it fails the range
            // check below, so a truncated pair is reported like a broken one.
            const char16_t low = i + 2 < bytes.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return fail("broken UTF-16 surrogate pair");
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra step of i then skips the second half.
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            // A low half is consumed together with its high half above, so one met here has no
            // partner.
            return fail("broken UTF-16 surrogate pair");
        } else {
            if (u == u'\n')
                ++line;
            appendUtf8(out, u);
        }
    }
    return out;
}

// Also strips the carriage return that splitLines() leaves on lines ending in CR LF.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

void skipBlanks(std::string_view& s) {
    const auto first = s.find_first_not_of(" \t");
    s.remove_prefix(first == std::string_view::npos ? s.size() : first);
}

/// Reads a quoted text at the start of `s` (which starts with '"') and leaves `s` behind the
/// closing quote. Only \\ and \" are escapes: that is all the format writes, and a lone backslash
/// is far more likely an unescaped path ("C:\Data") than something meant.
std::optional<std::string> readQuoted(std::string_view& s, std::string& error) {
    // On success the text is returned unescaped and `s` moves on; on failure `s` stays where it
    // was and `error` says why.
    std::string text;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return text;
        }
        if (c == '\\') {
            if (i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
                // Takes the escaped character and steps over it, so that an escaped quote is not
                // seen as the closing one.
                text += s[++i];
                continue;
            }
            error = "a backslash in a quoted text must be written \\\\ (or \\\" for a quote)";
            return std::nullopt;
        }
        text += c;
    }
    error = "missing closing quote";
    return std::nullopt;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           CaseInsensitiveLess::equal(s.substr(0, prefix.size()), prefix);
}

// The lines are views into `text`, which must outlive them. A final newline yields one more, empty
// line: "a\n" gives "a" and "". Empty lines are kept so that an index still matches the line
// number in the file.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Holds the reading position and the current key between lines. It keeps references to the file
// name and the result, so both must outlive it.
class LineReader {
public:
    LineReader(const std::string& file, RegFileParser::Result& result)
        : m_file(file), m_result(result) {}

    void run(const std::vector<std::string_view>& lines) {
        bool headerSeen = false;
        for (m_index = 0; m_index < lines.size(); ++m_index) {
            const auto line = trim(lines[m_index]);
            if (line.empty() || line.front() == ';')
                continue;
            if (!headerSeen) {
                // The comparison is exact, including case. Only blank lines and comments may come
                // before the header.
                if (line != kHeader) {
                    report("expected the header line '" + std::string(kHeader) +
                           "'; the file is ignored");
                    return;
                }
                headerSeen = true;
            } else if (line.front() == '[') {
                readKeyLine(line);
            } else {
                readValueLine(line, lines);
            }
        }
    }

private:
    void report(std::string message) {
        m_result.diagnostics.push_back({m_file, m_index + 1, std::move(message)});
    }

    void readKeyLine(std::string_view line) {
        // The key counts as rejected until its whole path has been accepted, so every early return
        // below leaves its values without a key instead of adding them to the previous one.
        m_currentKey.reset();
        m_keyRejected = true;
        if (line.back() != ']') {
            report("a key line must end with ']'");
            return;
        }
        // A lone "[" has already failed the test for ']', so the line has at least two characters
        // and the length cannot wrap around.
        const auto inner = line.substr(1, line.size() - 2);
        if (inner.starts_with('-')) {
            report("deleting a key is not supported; the key and its values are ignored");
            return;
        }
        // The hive counts as a level: "HKEY_LOCAL_MACHINE\SOFTWARE\X" has two backslashes and so a
        // depth of 3.
        const auto depth =
            static_cast<std::size_t>(std::count(inner.begin(), inner.end(), '\\')) + 1;
        if (depth > RegFileParser::kMaxKeyDepth) {
            report("a key path of " + std::to_string(depth) + " levels is deeper than the " +
                   std::to_string(RegFileParser::kMaxKeyDepth) +
                   " allowed; the key and its values are ignored");
            return;
        }
        // Built aside and added only when complete, so a path that fails halfway leaves nothing in
        // the result.
        RegFileParser::Key key;
        std::size_t start = 0;
        while (true) {
            const auto end = inner.find('\\', start);
            const auto name =
                inner.substr(start, end == std::string_view::npos ? end : end - start);
            // Catches "[]" as well as a leading, doubled or trailing backslash.
            if (name.empty()) {
                report("empty key name in '" + std::string(inner) + "'");
                return;
            }
            // The first name must be a known hive and is stored as canonicalHive() returns it; the
            // names below it keep the file's spelling.
            if (key.path.empty()) {
                const auto hive = Registry::canonicalHive(name);
                if (!hive) {
                    report("unknown hive '" + std::string(name) + "'");
                    return;
                }
                key.path.emplace_back(*hive);
            } else {
                key.path.emplace_back(name);
            }
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        // A key that appears twice in the file gets two entries here, in file order.
        m_result.keys.push_back(std::move(key));
        // An index stays valid while the list of keys grows.
        m_currentKey = m_result.keys.size() - 1;
        m_keyRejected = false;
    }

    void readValueLine(std::string_view line, const std::vector<std::string_view>& lines) {
        // A hex value moves m_index over its continuation lines, so the line where the value
        // starts is remembered for the message.
        const auto firstLine = m_index;
        std::string error;
        std::string name;
        std::string_view rest = line;
        // '@' stands for the default value, whose name stays empty.
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else if (rest.front() == '"') {
            const auto quoted = readQuoted(rest, error);
            if (!quoted) {
                report("value name: " + error);
                return;
            }
            name = *quoted;
        } else {
            report("expected a key line '[...]' or a value line '\"name\"=...'");
            return;
        }
        skipBlanks(rest);
        if (!rest.starts_with('=')) {
            report("expected '=' after the value name");
            return;
        }
        rest.remove_prefix(1);
        skipBlanks(rest);

        std::optional<platform::com::Variant> value;
        if (rest.starts_with('"')) {
            const auto text = readQuoted(rest, error);
            if (!text) {
                report("value: " + error);
                return;
            }
            // readQuoted() stops behind the closing quote, so anything but blanks left over makes
            // the line invalid.
            if (!trim(rest).empty()) {
                report("unexpected text after the value: '" + std::string(trim(rest)) + "'");
                return;
            }
            value = platform::com::Variant(std::move(*text));
        } else if (startsWithNoCase(rest, "dword:")) {
            const auto digits = trim(rest.substr(6));
            std::uint32_t number = 0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
            // from_chars stops at the first character that is no hex digit, so the end must be
            // checked too: "12xy" would otherwise pass as 0x12. Eight digits are the most that fit
            // 32 bits.
            if (digits.empty() || digits.size() > 8 || ec != std::errc() ||
                end != digits.data() + digits.size()) {
                report("a dword value needs 1 to 8 hexadecimal digits, not '" +
                       std::string(digits) + "'");
                return;
            }
            // The bit pattern is kept in a signed number, so dword:ffffffff becomes -1.
            value = platform::com::Variant(static_cast<std::int32_t>(number));
        } else if (startsWithNoCase(rest, "hex")) {
            // A binary value may continue over several lines ending in a backslash; swallow them
            // so that one unsupported value gives one message, not one per line.
            while (trim(lines[m_index]).ends_with('\\') && m_index + 1 < lines.size())
                ++m_index;
            // m_index now stands on the last continuation line, from which run() goes on.
            m_result.diagnostics.push_back(
                {m_file, firstLine + 1,
                 "binary (hex) values are not supported; value '" + name + "' is ignored"});
            return;
        } else if (trim(rest) == "-") {
            report("deleting a value is not supported; the line is ignored");
            return;
        } else {
            report("unknown value type '" + std::string(trim(rest)) + "'");
            return;
        }

        // The key is checked only after the value was parsed, so a malformed value is reported
        // even under a rejected key.
        if (!m_currentKey) {
            // Under a key line that was already reported, its values go quietly with it.
            if (!m_keyRejected)
                report("value outside any key");
            return;
        }
        // Repeated names are not merged; each value is appended in file order.
        m_result.keys[*m_currentKey].values.emplace_back(std::move(name), std::move(*value));
    }

    const std::string& m_file;
    RegFileParser::Result& m_result;
    // Zero-based; report() adds one for the reader.
    std::size_t m_index = 0;
    std::optional<std::size_t> m_currentKey;
    // Tells values under a rejected key from values before the first key line, as m_currentKey is
    // empty in both cases.
    bool m_keyRejected = false;
};

} // namespace

// Opens no file: fileName only labels the diagnostics. Callers must look at these, since a file
// that was given up returns no keys and raises no error.
RegFileParser::Result RegFileParser::parse(std::string_view bytes, const std::string& fileName) {
    Result result;
    const auto text = decode(bytes, fileName, result.diagnostics);
    if (!text)
        return result;
    // The lines point into `text`, which lives until the run is over.
    LineReader(fileName, result).run(splitLines(*text));
    return result;
}

} // namespace platform::registry
