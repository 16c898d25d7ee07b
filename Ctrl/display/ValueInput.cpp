#include "Ctrl/display/ValueInput.h"

#include "platform/com/Locale.h"
#include "platform/format/DisplayPattern.h"
#include "platform/format/NumberFormatter.h"

#include <QList>
#include <QString>

#include <cmath>
#include <limits>

namespace ctrl::ValueInput {

namespace {

using platform::com::Locale;

std::u32string codePoints(std::string_view text) {
    const QList<uint> ucs4 =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// What the user typed, without the white space around it.
std::string trimmed(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .trimmed()
        .toStdString();
}

// Whether every character of `text` may stand in a number of the user's locale, so that a
// text that fails to read as one is malformed rather than of the wrong type.
bool onlyNumberCharacters(std::string_view text) {
    const Locale& locale = Locale::user();
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && c != '+' && c != '-' && c != 'e' && c != 'E' && c != ' ' &&
            c != locale.decimalSeparator &&
            (locale.thousandsSeparator == '\0' || c != locale.thousandsSeparator))
            return false;
    }
    return true;
}

bool inRanges(double value, const std::vector<Range>& ranges) {
    if (ranges.empty())
        return true;
    for (const Range& range : ranges)
        if ((!range.minimum || value >= *range.minimum) &&
            (!range.maximum || value <= *range.maximum))
            return true;
    return false;
}

std::string nonFiniteText(double value) {
    if (std::isnan(value))
        return "IEEE#: NOT A NUMBER";
    return value < 0 ? "IEEE#: -INFINITE" : "IEEE#: +INFINITE";
}

std::string dateText(double serial) {
    return platform::format::formatDatePattern(serial, "Short Date");
}

Entry readNumber(std::string_view text, const Rules& rules) {
    const std::optional<double> number = platform::com::parseNumber(text);
    if (!number)
        return {Variant(std::string(text)), onlyNumberCharacters(text) ? kSyntaxError : kTypeError};
    if (rules.kind == kInteger && *number != std::floor(*number))
        return {Variant(std::string(text)), kTypeError};
    Variant value(*number);
    if (rules.kind == kInteger && *number >= std::numeric_limits<std::int32_t>::min() &&
        *number <= std::numeric_limits<std::int32_t>::max())
        value = Variant(static_cast<std::int32_t>(*number));
    return {value, inRanges(*number, parseRangeHint(rules.rangeHint)) ? kNoError : kRangeError};
}

Entry readDate(std::string_view text) {
    const Variant typed{std::string(text)};
    if (!typed.isDate())
        return {typed, kSyntaxError};
    return {Variant::date(std::floor(typed.toDate())), kNoError};
}

} // namespace

bool isValueKind(std::int32_t kind) {
    switch (kind) {
    case kText:
    case kInteger:
    case kNumber:
    case kDate:
    case kList:
    case kBitList:
    case kTimeText:
        return true;
    default:
        return false;
    }
}

std::string displayText(const Variant& value, const Rules& rules) {
    if (value.isEmpty() || value.isNull())
        return {};
    if (value.isText() || rules.kind == kText || rules.kind == kTimeText)
        return value.toString();
    std::string text;
    const bool shown = ignoreErrors([&] {
        if (rules.kind == kDate) {
            text = dateText(value.toDate());
            return;
        }
        const double number = value.toDouble();
        if (!std::isfinite(number))
            text = nonFiniteText(number);
        else if (rules.displayFormat.empty() && value.vt() == platform::com::VT_R4)
            // A single shows the digits it has, not the noise of its widening to a double.
            text = platform::com::formatGeneralNumber(number, 7, Locale::user().decimalSeparator);
        else
            text = platform::format::formatPattern(number, rules.displayFormat);
    });
    return shown ? text : std::string();
}

Entry readEntry(std::string_view text, const Rules& rules) {
    switch (rules.kind) {
    case kInteger:
    case kNumber:
        return readNumber(trimmed(text), rules);
    case kDate: {
        Entry entry = readDate(trimmed(text));
        if (entry.error == kNoError &&
            !inRanges(entry.value.toDate(), parseRangeHint(rules.rangeHint)))
            entry.error = kRangeError;
        return entry;
    }
    case kTimeText: {
        const Variant value{std::string(text)};
        const bool read = ignoreErrors([&] {
            platform::format::NumberFormatter::forThread().ParseTime(rules.displayFormat, text);
        });
        return {value, read ? kNoError : kSyntaxError};
    }
    case kText: {
        const std::u32string characters = codePoints(text);
        std::int32_t error = kNoError;
        for (const char32_t c : characters)
            if (!isAllowed(c, rules.allowedCharacters)) {
                error = kCharacterError;
                break;
            }
        if (error == kNoError && rules.maxLength > 0 &&
            characters.size() > static_cast<std::size_t>(rules.maxLength))
            error = kLengthError;
        return {Variant(std::string(text)), error};
    }
    default:
        return {Variant(std::string(text)), kNoError};
    }
}

bool isAllowed(char32_t c, std::string_view allowed) {
    if (allowed.empty())
        return true;
    const std::u32string set = codePoints(allowed);
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (i + 2 < set.size() && set[i + 1] == U'-') {
            if (c >= set[i] && c <= set[i + 2])
                return true;
            i += 2;
        } else if (c == set[i]) {
            return true;
        }
    }
    return false;
}

std::vector<Range> parseRangeHint(std::string_view hint) {
    std::vector<Range> ranges;
    while (!hint.empty()) {
        const std::size_t end = hint.find(';');
        const std::string_view part = hint.substr(0, end);
        hint = end == std::string_view::npos ? std::string_view() : hint.substr(end + 1);
        const std::size_t dots = part.find("..");
        if (dots == std::string_view::npos)
            continue;
        Range range;
        range.minimum = platform::com::parseNumber(trimmed(part.substr(0, dots)));
        range.maximum = platform::com::parseNumber(trimmed(part.substr(dots + 2)));
        if (range.minimum || range.maximum)
            ranges.push_back(range);
    }
    return ranges;
}

std::string valueRule(const Rules& rules) {
    const auto bound = [&](const std::optional<double>& value) -> std::string {
        if (!value)
            return {};
        if (rules.kind == kDate) {
            std::string text;
            return ignoreErrors([&] { text = dateText(*value); }) ? text : std::string();
        }
        return displayText(Variant(*value), Rules{rules.kind, {}, 0, {}, {}});
    };
    std::string rule;
    for (const Range& range : parseRangeHint(rules.rangeHint)) {
        if (!rule.empty())
            rule += "; ";
        rule += bound(range.minimum) + ".." + bound(range.maximum);
    }
    return rule;
}

} // namespace ctrl::ValueInput
