/*
 * Turns values into XML text and fills document templates. The appending functions share one
 * escaper that writes straight into the caller's string; they note its length first and cut back
 * to it on an exception, so the caller gets the whole value or nothing of it. FillTemplate inserts
 * its values unescaped, so a value meant as plain text must be escaped before it is passed in.
 */
#include "Lib/common/xmlTools.h"

#include "platform/com/WholeFile.h"
#include "platform/win/Files.h"
#include "platform/win/Utf8.h"

#include <array>
#include <cmath>

namespace lib {

namespace {

using namespace platform::com;

/// The bytes that stand for themselves in an escaped text: ASCII from the blank on, but for the
/// characters that become entities.
constexpr std::array<bool, 256> kPlainBytes = [] {
    // Starts all false, so bytes 0 to 31 and 128 to 255 end a run in appendEscaped and are handled
    // one character at a time.
    std::array<bool, 256> plain{};
    for (int c = 32; c < 128; ++c)
        plain[static_cast<std::size_t>(c)] = true;
    for (const char c : std::string_view("\"&'/<=>"))
        plain[static_cast<unsigned char>(c)] = false;
    return plain;
}();

void appendEscaped(std::string& out, std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        // Most of a text stands for itself: such a run is appended in one go.
        const std::size_t run = pos;
        // The cast keeps the index in 0 to 255: where char is signed, a UTF-8 byte such as 0xC3
        // would otherwise index before the array.
        while (pos < text.size() && kPlainBytes[static_cast<unsigned char>(text[pos])])
            ++pos;
        out.append(text.substr(run, pos - run));
        if (pos == text.size())
            break;
        const std::size_t start = pos;
        // The only step that moves pos past a character that is not plain; without it the loop
        // would not end.
        const char32_t c = platform::win::nextCodePoint(text, pos);
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '/':
            out += "&#47;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '=':
            out += "&#61;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            if (c < 32) {
                out += ' ';
            } else if (c < 128) {
                out += text.substr(start, pos - start);
            } else {
                // The code point itself, so that every script survives; for Latin-1 characters
                // this is the same number as their single-byte code ("é" is "&#233;").
                out += "&#";
                out += std::to_string(static_cast<std::uint32_t>(c));
                out += ';';
            }
        }
    }
}

// The text of a value before escaping, and whether it must be escaped.
struct RawText {
    std::string text;
    bool escape = true;
};

// std::get must name the type that belongs to vt(); a mismatch throws, and AppendXmlEscaped then
// appends nothing. Escaping is skipped for number and date forms that hold none of the special
// characters.
RawText rawText(const Variant& value) {
    const auto& storage = value.storage();
    switch (value.vt()) {
    case VT_I2:
        return {std::to_string(std::get<std::int16_t>(storage)), false};
    case VT_I4:
        return {std::to_string(std::get<std::int32_t>(storage)), false};
    case VT_R4: {
        const float number = std::get<float>(storage);
        return {std::isfinite(number) ? formatGeneralNumber(number, 7, '.') : std::string(), false};
    }
    case VT_R8: {
        const double number = std::get<double>(storage);
        return {std::isfinite(number) ? formatGeneralNumber(number, 15, '.') : std::string(),
                false};
    }
    case VT_CY:
    case VT_DECIMAL:
        return {value.toString(Locale::invariant()), true};
    case VT_DATE:
        return {formatIsoDate(std::get<Variant::DateValue>(storage).serial), false};
    case VT_BSTR:
        return {std::get<std::string>(storage), true};
    case VT_UI1:
        return {std::to_string(std::get<std::uint8_t>(storage)), true};
    case VT_BOOL:
        return {std::get<bool>(storage) ? "True" : "False", true};
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_ERROR: {
        RawText raw;
        ignoreErrors([&] { raw.text = value.toString(Locale::invariant()); });
        return raw;
    }
    default:
        return {};
    }
}

} // namespace

// The address of this function selects the module, so the folder is that of the library, not of
// the program that loaded it. If the lookup throws, the static stays uninitialised and the next
// call tries again.
std::filesystem::path TemplateFolder() {
    // The library stays where it was loaded from: its folder is looked up once, not at every
    // document (the lookup searches the loaded objects and resolves every link of the path).
    static const std::filesystem::path folder =
        platform::win::moduleFolderOf(reinterpret_cast<const void*>(&TemplateFolder)) /
        "TSYHKV_H__301Lib";
    return folder;
}

std::string FillTemplate(std::string_view text, std::initializer_list<TemplateValue> values) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto dollar = text.find('$', pos);
        // Without a further '$' the count is huge, and substr cuts it to the rest of the text, so
        // the tail is copied before the loop ends.
        out.append(text.substr(pos, dollar - pos));
        if (dollar == std::string_view::npos)
            break;
        pos = dollar;
        const TemplateValue* match = nullptr;
        // Candidates are tested only at a '$', so a placeholder must begin with one. An empty
        // placeholder is skipped because it would match without moving pos. Of two equal
        // placeholders the first in the list wins.
        for (const auto& value : values)
            if (!value.first.empty() && text.substr(pos).starts_with(value.first) &&
                (!match || value.first.size() > match->first.size()))
                match = &value;
        if (match) {
            out.append(match->second);
            pos += match->first.size();
        } else {
            // A '$' that starts no placeholder is ordinary text. Only one character is passed, so
            // in "$$(ID)" the placeholder "$(ID)" is still found at the second '$'.
            out.push_back('$');
            ++pos;
        }
    }
    return out;
}

std::string ReadTemplateFile(std::string_view fileName, std::string_view folder) {
    try {
        const std::filesystem::path base =
            folder.empty() ? TemplateFolder()
                           : std::filesystem::path(platform::win::toNativeSeparators(folder));
        const auto bytes =
            platform::com::readWholeFileIfAny(base / platform::win::toNativeSeparators(fileName));
        return bytes ? platform::win::fileTextToUtf8(*bytes) : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

std::string XmlEscape(const Variant& value) {
    std::string out;
    AppendXmlEscaped(out, value);
    return out;
}

void AppendXmlEscaped(std::string& out, const Variant& value) {
    const auto size = out.size();
    try {
        // A text is escaped where it stands; other values are made a text first.
        if (value.vt() == VT_BSTR) {
            appendEscaped(out, std::get<std::string>(value.storage()));
            return;
        }
        const RawText raw = rawText(value);
        if (raw.escape)
            appendEscaped(out, raw.text);
        else
            out += raw.text;
    } catch (const std::exception&) {
        // The escaper only appends, so this can only shrink the string and needs no memory.
        out.resize(size);
    }
}

// The text must not be a view into out, since appending may move the buffer it points to.
void AppendXmlEscapedText(std::string& out, std::string_view text) {
    const auto size = out.size();
    try {
        appendEscaped(out, text);
    } catch (const std::exception&) {
        out.resize(size);
    }
}

std::string StripToAnsi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        // "é" (U+00E9) keeps its code 233, "€" (U+20AC) becomes 0xAC, "¬", and U+0100 has the low
        // byte 0 and so becomes a blank. The result is still UTF-8, where codes from 128 on take
        // two bytes.
        auto byte = static_cast<unsigned char>(platform::win::nextCodePoint(text, pos) & 0xFF);
        if (byte < 32)
            byte = 32;
        platform::win::appendCodePoint(out, byte);
    }
    return out;
}

// For example -1 gives 4294967295. A double holds every 32-bit integer exactly, so nothing is
// rounded.
double UnsignedToDouble(std::int32_t value) {
    return value >= 0 ? value : value + 4294967296.0;
}

} // namespace lib
