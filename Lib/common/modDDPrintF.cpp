#include "Lib/common/modDDPrintF.h"

#include "Lib/common/STRING_UTIL.h"
#include "platform/format/DisplayPattern.h"
#include "platform/format/NumberFormatter.h"
#include "platform/win/Utf8.h"

#include <cmath>
#include <cstdint>

namespace lib {

namespace {

using platform::format::NumberFormatter;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isKeyChar(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A run of digits as a field width; saturates above the limit so that a run of any length can be
// refused without overflowing. -1 when there are no digits.
std::int32_t readField(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || !isDigit(text[pos]))
        return -1;
    std::int32_t value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        if (value <= kMaxDDPrintFField)
            value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return value;
}

void checkField(std::int32_t field) {
    if (field > kMaxDDPrintFField) {
        throw ComError(platform::com::E_INVALIDARG, "modDDPrintF",
                       "field width or precision above " + std::to_string(kMaxDDPrintFField));
    }
}

// Fills to the width in code points. Zeros go after a minus sign ("-005"), so that the filled
// text still reads as the same number.
std::string fillToWidth(std::string text, std::int32_t width, bool zeroFill) {
    checkField(width);
    const auto length = static_cast<std::int32_t>(platform::win::codePointCount(text));
    if (width <= length)
        return text;
    const auto count = static_cast<std::size_t>(width - length);
    if (zeroFill) {
        const std::size_t at = !text.empty() && text.front() == '-' ? 1 : 0;
        text.insert(at, count, '0');
    } else {
        text.insert(0, count, ' ');
    }
    return text;
}

class ClosingFinder {
public:
    ClosingFinder(std::string_view text, char closing) : m_text(text), m_closing(closing) {}

    /// The first closing character at or after `start`; `start` must not decrease between calls.
    std::size_t from(std::size_t start) {
        if (!m_searched || (m_found != std::string_view::npos && m_found < start)) {
            m_found = m_text.find(m_closing, start);
            m_searched = true;
        }
        return m_found;
    }

private:
    std::string_view m_text;
    char m_closing;
    std::size_t m_found = std::string_view::npos;
    bool m_searched = false;
};

struct Reference {
    bool zeroFill = false;
    std::int32_t width = -1;
    std::int32_t precision = -1;
    char letter = 0;
};

std::string render(const Reference& ref, const Variant& item) {
    checkField(ref.width);
    checkField(ref.precision);
    switch (ref.letter) {
    case 'd':
    case 'i':
    case 'u':
        return FormatInteger(item.toInt32(), ref.width, ref.zeroFill);
    case 'o':
        return FormatIntegerBase(item.toInt32(), 8, ref.width, ref.zeroFill, false);
    case 'x':
    case 'X':
        return FormatIntegerBase(item.toInt32(), 16, ref.width, ref.zeroFill, ref.letter == 'X');
    case 'f':
        return FormatFixed(item.toDouble(), ref.width, ref.precision, ref.zeroFill);
    case 'e':
    case 'E':
        return FormatExponent(item.toDouble(), ref.width, ref.precision, ref.zeroFill, ref.letter);
    case 'g':
    case 'G': {
        const double value = item.toDouble();
        std::string text = FormatFixed(value, ref.width, ref.precision, ref.zeroFill);
        if (ref.width > 6 &&
            platform::win::codePointCount(text) > static_cast<std::size_t>(ref.width))
            text = FormatExponent(value, ref.width, ref.precision, ref.zeroFill, ref.letter);
        return text;
    }
    default:
        return item.toString();
    }
}

} // namespace

std::optional<std::string_view> SpecialFloatText(double value) noexcept {
    if (std::isnan(value))
        return kNotANumberText;
    if (std::isinf(value))
        return value > 0 ? kPlusInfiniteText : kMinusInfiniteText;
    return std::nullopt;
}

std::string GeneralNumberText(double value) {
    return platform::com::formatGeneralNumber(value, 15, Locale::user().decimalSeparator);
}

std::string FormatInteger(std::int32_t value, std::int32_t width, bool zeroFill) {
    return fillToWidth(std::to_string(value), width, zeroFill);
}

std::string FormatIntegerBase(std::int32_t value, std::int32_t base, std::int32_t width,
                              bool zeroFill, bool upperCase) {
    const char* const digitSet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    // A negative value shows its two's complement bits, as the device stores it.
    auto rest = static_cast<std::uint32_t>(value);
    const auto radix = static_cast<std::uint32_t>(base == 8 ? 8 : 16);
    std::string digits;
    do {
        digits.insert(digits.begin(), digitSet[rest % radix]);
        rest /= radix;
    } while (rest > 0);
    return fillToWidth(std::move(digits), width, zeroFill);
}

std::string FormatFixed(double value, std::int32_t width, std::int32_t precision, bool zeroFill) {
    if (const auto special = SpecialFloatText(value))
        return std::string(*special);
    auto& formatter = NumberFormatter::forThread();
    if (precision >= 0) {
        return fillToWidth(formatter.FormatNumber(value, "." + std::to_string(precision) + "f"),
                           width, zeroFill);
    }
    const auto general =
        static_cast<std::int32_t>(platform::win::codePointCount(GeneralNumberText(value)));
    const std::string conversionText =
        general < width ? "9." + std::to_string(width - general) + "f" : std::string("9.0f");
    return formatter.FormatNumber(value, conversionText);
}

std::string FormatExponent(double value, std::int32_t width, std::int32_t precision, bool zeroFill,
                           char letter) {
    if (const auto special = SpecialFloatText(value))
        return std::string(*special);
    checkField(width);
    checkField(precision);
    std::string element(1, letter == 'e' || letter == 'g' ? 'e' : 'E');
    element += std::fabs(value) >= 1 ? "+00" : "-00";
    if (precision < 0) {
        std::string text = platform::format::formatPattern(value, "#.0" + element);
        const auto length = static_cast<std::int32_t>(platform::win::codePointCount(text));
        if (length < width) {
            text = platform::format::formatPattern(
                value,
                "#.0" + std::string(static_cast<std::size_t>(width - length), '0') + element);
        }
        return text;
    }
    return fillToWidth(
        platform::format::formatPattern(
            value, "#." + std::string(static_cast<std::size_t>(precision), '0') + element),
        width, zeroFill);
}

std::string ParseIdentifier(std::string& text) {
    std::size_t length = 0;
    while (length < text.size() && isKeyChar(text[length]))
        ++length;
    std::string identifier = text.substr(0, length);
    text.erase(0, length);
    return identifier;
}

std::string DDPrintF(std::string_view text, const DDPrintFValues& values) {
    std::string out;
    out.reserve(text.size());
    // The first "]" and "}" at or after a position, remembered: starts only grow, so a text of
    // many unclosed "%[" is still scanned once rather than once per "%".
    ClosingFinder closingBracket{text, ']'};
    ClosingFinder closingBrace{text, '}'};
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t percent = text.find('%', pos);
        if (percent == std::string_view::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, percent - pos);

        Reference ref;
        std::size_t next = percent + 1;
        if (next < text.size() && text[next] == '[') {
            const std::size_t close = closingBracket.from(next + 1);
            if (close == std::string_view::npos) {
                out += '%';
                pos = percent + 1;
                continue;
            }
            std::size_t field = next + 1;
            ref.zeroFill = field < close && text[field] == '0';
            if (field < close && text[field] != '.')
                ref.width = readField(text, field);
            if (field < close && text[field] == '.') {
                ++field;
                ref.precision = readField(text, field);
            }
            if (field < close)
                ref.letter = text[field];
            next = close + 1;
        }

        std::string key;
        if (next < text.size() && text[next] == '{') {
            const std::size_t close = closingBrace.from(next + 1);
            if (close == std::string_view::npos) {
                out += '%';
                pos = percent + 1;
                continue;
            }
            key = trimBlanks(text.substr(next + 1, close - next - 1));
            next = close + 1;
        } else {
            const std::size_t start = next;
            while (next < text.size() && isKeyChar(text[next]))
                ++next;
            key = text.substr(start, next - start);
        }
        if (ref.letter == 'L')
            key += "LABEL";

        std::optional<std::string> rendered;
        if (!key.empty() && values) {
            platform::com::ignoreErrors([&] {
                if (const auto item = values(key))
                    rendered = render(ref, *item);
            });
        }
        if (rendered) {
            out += *rendered;
        } else if (next < text.size() && text[next] == '%') {
            // A failed reference takes the next "%" as a literal: "%%" prints one "%".
            out += '%';
            ++next;
        }
        pos = next;
    }
    return out;
}

namespace {

// Cuts one segment off `rest` without copying: the walk over a text of many segments stays
// linear, whatever a DD text holds.
bool cutSegment(std::string_view& rest, std::string_view& code, std::string_view& segmentText) {
    if (rest.empty())
        return false;
    std::size_t textStart = 0;
    if (rest.front() == '|') {
        if (rest.size() < 4)
            return false;
        if (isDigit(rest[1])) {
            const std::string_view number = rest.substr(1, 3);
            if (number == "001")
                code = "en";
            else if (number == "033")
                code = "fr";
            else if (number == "049")
                code = "de";
            else if (number == "039")
                code = "it";
            else if (number == "034")
                code = "es";
            else
                code = number;
            textStart = 4;
        } else {
            const std::size_t bar = rest.find('|', 1);
            if (bar == std::string_view::npos) {
                code = {};
                textStart = 1;
            } else {
                code = rest.substr(1, bar - 1);
                textStart = bar + 1;
            }
        }
    } else {
        code = "en";
    }
    const std::size_t end = rest.find('|', textStart);
    segmentText = rest.substr(textStart, end == std::string_view::npos ? std::string_view::npos
                                                                       : end - textStart);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return !segmentText.empty();
}

// Joins the texts of the segments whose code passes `matches`, up to the first empty segment.
template <class Matches> std::string joinSegments(std::string_view rest, Matches&& matches) {
    std::string joined;
    std::string_view code, segment;
    while (cutSegment(rest, code, segment)) {
        if (matches(code))
            joined += segment;
    }
    return joined;
}

} // namespace

bool NextLanguageSegment(std::string& rest, std::string& code, std::string& segmentText) {
    std::string_view restView = rest, codeView, textView;
    if (rest.empty() || (rest.front() == '|' && rest.size() < 4))
        return false; // nothing is cut: the outputs stay as they were
    const bool found = cutSegment(restView, codeView, textView);
    code = codeView;
    segmentText = textView;
    rest.erase(0, rest.size() - restView.size());
    return found;
}

std::string SelectLanguageText(std::string_view text, const Variant& wanted) {
    if (!wanted.isNull()) {
        const std::string wantedCode = wanted.toString();
        std::string picked = joinSegments(text, [&](std::string_view code) {
            return !code.empty() && code.find(wantedCode) != std::string_view::npos;
        });
        if (!picked.empty())
            return picked;
    }
    std::string picked = joinSegments(
        text, [](std::string_view code) { return code.find("en") != std::string_view::npos; });
    if (!picked.empty())
        return picked;
    std::string_view rest = text, code, segment;
    cutSegment(rest, code, segment);
    return std::string(segment);
}

std::string DDPrintF(std::string_view text, const platform::com::Collection<Variant>* values) {
    if (!values)
        return DDPrintF(text, DDPrintFValues());
    return DDPrintF(text, [values](const std::string& key) -> std::optional<Variant> {
        if (const Variant* item = values->find(key))
            return *item;
        return std::nullopt;
    });
}

std::string StripMenuName(std::string_view menuEntry) {
    return std::string(trimBlanks(menuEntry.substr(0, menuEntry.find('['))));
}

std::string StripMenuGuiClass(std::string_view menuEntry, std::string_view defaultValue) {
    const std::size_t open = menuEntry.find('[');
    if (open == std::string_view::npos)
        return std::string(trimBlanks(defaultValue));
    const std::string_view inside = trimBlanks(menuEntry.substr(open + 1));
    const std::size_t close = inside.find(']');
    if (close == std::string_view::npos) {
        throw ComError(platform::com::kInvalidProcedureCall, "TSYHKV_H__301Lib",
                       platform::com::standardDescription(platform::com::kInvalidProcedureCall));
    }
    return std::string(trimBlanks(inside.substr(0, close)));
}

std::string StripControlChars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t codePoint = platform::win::nextCodePoint(text, pos);
        if (codePoint == 0)
            break;
        if (codePoint < 32) {
            if (out.empty() || out.back() != ' ')
                out += ' ';
        } else {
            // Every printable character stays as it is, whatever its script.
            out += text.substr(start, pos - start);
        }
    }
    return out;
}

std::string ConvertCFormat(std::string_view conversionText) {
    std::size_t pos = 0;
    const bool zeroFill = !conversionText.empty() && conversionText.front() == '0';
    std::int32_t width = std::max(readField(conversionText, pos), 0);
    std::int32_t precision = 0;
    if (pos < conversionText.size() && conversionText[pos] == '.') {
        ++pos;
        precision = std::max(readField(conversionText, pos), 0);
        if (width == 0 && precision == 0)
            width = 1;
    }
    // A DD must not make a picture of millions of digits: such a format shows the general text.
    if (width > kMaxDDPrintFField || precision > kMaxDDPrintFField)
        return {};
    if (width < precision)
        width = precision + 2;

    std::string picture;
    if (width > 0) {
        picture = zeroFill ? std::string(static_cast<std::size_t>(width), '0')
                           : std::string(static_cast<std::size_t>(width - 1), '#') + "0";
        if (precision > 0) {
            const std::string decimals =
                "0." + std::string(static_cast<std::size_t>(precision), '0');
            picture =
                width - 2 < precision
                    ? decimals
                    : picture.substr(0, static_cast<std::size_t>(width - precision - 2)) + decimals;
        }
    }
    if (pos < conversionText.size() &&
        (conversionText[pos] == 'l' || conversionText[pos] == 'h' || conversionText[pos] == 'L'))
        ++pos;
    const char letter = pos < conversionText.size() ? conversionText[pos] : '\0';
    switch (letter) {
    case 'f':
    case 'i':
    case 'd':
        return picture;
    case 'e':
    case 'E':
        if (precision == 0)
            return "#." + (picture.size() > 2 ? picture.substr(2) : std::string()) + "E+00";
        return picture + "E+00";
    default:
        return {};
    }
}

double UnsignedLongValue(const Variant& value) {
    const std::int32_t number = value.toInt32();
    return number < 0 ? number + 4294967296.0 : number;
}

} // namespace lib
