/*
 * Turns numbers into text by printf-style conversions, and time counts into clock text and back. A
 * conversion text is first taken apart into its fields and then rebuilt as a format string whose
 * length modifier matches the C++ argument, so the caller's text is not handed to snprintf as it
 * came. Integer conversions round and range-check the value beforehand, while floating-point
 * results get the locale's separator afterwards. Formatting and parsing of times understand the
 * same percent letters, so a change to one has to be mirrored in the other. Refused input leaves
 * as a ComError.
 */
#include "platform/format/NumberFormatter.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/hart/HartTimeValue.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace platform::format {

namespace {

constexpr const char* kSource = "NumberFormatter";

[[noreturn]] void refuse(std::string_view conversionText, const char* why) {
    throw com::ComError(com::E_INVALIDARG, kSource,
                        std::string(why) + ": \"" + std::string(conversionText) + "\"");
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits; the value saturates above the limit so that the caller can refuse it
// without the run overflowing first.
int readBoundedNumber(std::string_view text, std::size_t& pos) {
    int value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        // Growth stops once the value has passed the limit, so it can reach at most 10249, while
        // the remaining digits are still consumed: "99999" yields 9999 and is then refused as too
        // large rather than as unreadable.
        if (value <= NumberFormatter::kMaxFieldWidth)
            value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return value;
}

// A width or precision of -1 means that none was given, which differs from 0: ".0f" shows no
// decimals, while "f" leaves printf its default of six. A letter of 0 marks a conversion that
// names none.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    char letter = 0;
};

// Reads the parts strictly in printf order. "08.3lf" gives the flag "0", width 8, precision 3 and
// the letter f, since a zero in front is taken as a flag before a width is looked for. Whether the
// letter is supported is left to FormatNumber.
Conversion parseConversion(std::string_view conversionText) {
    std::string_view trimmed = conversionText;
    while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.remove_suffix(1);
    Conversion conv;
    std::size_t pos = 0;
    while (pos < trimmed.size() &&
           std::string_view("-+ #0").find(trimmed[pos]) != std::string_view::npos)
        conv.flags += trimmed[pos++];
    if (pos < trimmed.size() && isDigit(trimmed[pos]))
        conv.width = readBoundedNumber(trimmed, pos);
    // A point with no digits behind it gives precision 0, as in printf.
    if (pos < trimmed.size() && trimmed[pos] == '.') {
        ++pos;
        conv.precision = readBoundedNumber(trimmed, pos);
    }
    if (conv.width > NumberFormatter::kMaxFieldWidth ||
        conv.precision > NumberFormatter::kMaxFieldWidth)
        refuse(conversionText, "field width or precision too large");
    // The modifiers are skipped because printfText supplies the one that fits its argument;
    // passing on an "h" or "L" from the text could make snprintf misread the value.
    while (pos < trimmed.size() &&
           std::string_view("hlLqjzt").find(trimmed[pos]) != std::string_view::npos)
        ++pos;
    if (pos < trimmed.size())
        conv.letter = trimmed[pos++];
    if (pos != trimmed.size())
        refuse(conversionText, "unreadable conversion");
    return conv;
}

// The length modifier and letter must match the type of the value, as snprintf cannot check them:
// "ll" goes with a 64-bit integer, an empty modifier with a double.
std::string printfText(const Conversion& conv, const char* lengthModifier, char letter,
                       auto value) {
    std::string format = "%" + conv.flags;
    if (conv.width >= 0)
        format += std::to_string(conv.width);
    if (conv.precision >= 0)
        format += "." + std::to_string(conv.precision);
    format += lengthModifier;
    format += letter;
    // The first call only measures. The buffer needs one more character for the terminating zero
    // that the second call writes, and the final resize drops it again.
    const int size = std::snprintf(nullptr, 0, format.c_str(), value);
    if (size < 0)
        throw com::ComError(com::E_FAIL, kSource, "cannot format with \"" + format + "\"");
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), value);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

std::int64_t toInteger(double value, std::string_view conversionText) {
    // This test has to come first: comparisons with a NaN are false, so the range check below
    // would let it through to the cast.
    if (!std::isfinite(value))
        refuse(conversionText, "no integer for a NaN or infinite value");
    const double rounded = std::nearbyint(value); // the default rounding mode: halves to even
    // The upper bound is exclusive because 2^63 is one past the largest 64-bit integer, which
    // itself has no exact double to compare with. The lower bound, -2^63, still fits.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
        throw com::ComError(com::kOverflow, kSource, com::standardDescription(com::kOverflow));
    return static_cast<std::int64_t>(rounded);
}

// Unsigned digits of a negative value: 32-bit two's complement while it fits, as the device
// integers it mostly shows are 32 bits wide.
unsigned long long unsignedBits(std::int64_t value) {
    // With "X", -1 gives FFFFFFFF, while -2147483649 no longer fits 32 bits and gives
    // FFFFFFFF7FFFFFFF.
    if (value < 0 && value >= std::numeric_limits<std::int32_t>::min())
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    return static_cast<unsigned long long>(value);
}

std::string padded(std::string text, const Conversion& conv) {
    const auto length = static_cast<int>(text.size());
    // An absent width is -1 and so adds no fill; text longer than the width is not cut.
    if (conv.width > length) {
        const std::string fill(static_cast<std::size_t>(conv.width - length), ' ');
        text = conv.flags.find('-') != std::string::npos ? text + fill : fill + text;
    }
    return text;
}

std::string twoDigits(long long value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02lld", value);
    return buffer;
}

} // namespace

// The object ends with its thread, so the reference must not be kept beyond that.
NumberFormatter& NumberFormatter::forThread() {
    thread_local NumberFormatter formatter;
    return formatter;
}

std::string NumberFormatter::FormatNumber(double value, std::string_view conversionText,
                                          const com::Locale& locale) const {
    const Conversion conv = parseConversion(conversionText);
    switch (conv.letter) {
    case 0:
    case 's':
        // The width and the "-" flag apply here, but the precision does not: "8.2s" is the general
        // number in at least eight characters.
        return padded(com::formatGeneralNumber(value, 15, locale.decimalSeparator), conv);
    case 'd':
    case 'i':
        return printfText(conv, "ll", 'd',
                          static_cast<long long>(toInteger(value, conversionText)));
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        return printfText(conv, "ll", conv.letter, unsignedBits(toInteger(value, conversionText)));
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
        std::string text = printfText(conv, "", conv.letter, value);
        // The text holds at most one point, so replacing the first is enough; "inf" and "nan" have
        // none. One character replaces one, so the padding stays right.
        if (locale.decimalSeparator != '.') {
            const auto point = text.find('.');
            if (point != std::string::npos)
                text[point] = locale.decimalSeparator;
        }
        return text;
    }
    default:
        refuse(conversionText, "unknown conversion letter");
    }
}

std::string NumberFormatter::FormatTime(double value, std::string_view timeFormat) const {
    if (!std::isfinite(value) || value < 0 || value > 9.0e15)
        throw com::ComError(com::E_INVALIDARG, kSource, "no time of day for this time value");
    const auto t = hart::TimeOfDay::ofCount(value);

    const std::string_view format = timeFormat.empty() ? std::string_view("%H:%M:%S") : timeFormat;
    std::string out;
    for (std::size_t pos = 0; pos < format.size(); ++pos) {
        // A percent sign at the very end has no letter and is copied as plain text; the test also
        // keeps the ++pos below inside the format.
        if (format[pos] != '%' || pos + 1 == format.size()) {
            out += format[pos];
            continue;
        }
        const char letter = format[++pos];
        switch (letter) {
        case 'H':
            out += twoDigits(t.hours);
            break;
        case 'I':
            // Hours 0 and 12 both show as 12, and 13 shows as 01.
            out += twoDigits(t.hours % 12 == 0 ? 12 : t.hours % 12);
            break;
        case 'M':
            out += twoDigits(t.minutes);
            break;
        case 'S':
            out += twoDigits(t.seconds);
            break;
        case 'p':
            out += t.hours < 12 ? "AM" : "PM";
            break;
        case 'T':
            out += twoDigits(t.hours) + ":" + twoDigits(t.minutes) + ":" + twoDigits(t.seconds);
            break;
        case 'R':
            out += twoDigits(t.hours) + ":" + twoDigits(t.minutes);
            break;
        case 'f': {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "%03d", t.milliseconds);
            out += buffer;
            break;
        }
        case '%':
            out += '%';
            break;
        default:
            out += '%';
            out += letter;
        }
    }
    return out;
}

// Walks the format and the text side by side. Fields that the format does not name stay zero, and
// a field named twice keeps its last value.
double NumberFormatter::ParseTime(std::string_view timeFormat, std::string_view text) const {
    const auto mismatch = [&]() -> com::ComError {
        return com::ComError(com::kTypeMismatch, kSource,
                             "\"" + std::string(text) + "\" does not fit the time format \"" +
                                 std::string(timeFormat) + "\"");
    };
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);

    std::string format(timeFormat.empty() ? std::string_view("%H:%M:%S") : timeFormat);
    for (std::size_t at; (at = format.find("%T")) != std::string::npos;)
        format.replace(at, 2, "%H:%M:%S");
    for (std::size_t at; (at = format.find("%R")) != std::string::npos;)
        format.replace(at, 2, "%H:%M");

    long long hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    int meridiem = -1; // -1 none, 0 AM, 1 PM
    std::size_t pos = 0;
    // Takes digits greedily: with "%H%M", "0930" gives 9 and 30, but "930" reads 93 as the hour
    // and is refused.
    const auto readNumber = [&](std::size_t maxDigits, long long limit) {
        const std::size_t start = pos;
        long long value = 0;
        while (pos < text.size() && pos - start < maxDigits && isDigit(text[pos]))
            value = value * 10 + (text[pos++] - '0');
        if (pos == start || value > limit)
            throw mismatch();
        return value;
    };
    for (std::size_t f = 0; f < format.size(); ++f) {
        if (format[f] != '%' || f + 1 == format.size()) {
            if (pos >= text.size() || text[pos] != format[f])
                throw mismatch();
            ++pos;
            continue;
        }
        switch (format[++f]) {
        case 'H':
            hours = readNumber(2, 23);
            break;
        case 'I':
            hours = readNumber(2, 12);
            break;
        case 'M':
            minutes = readNumber(2, 59);
            break;
        case 'S':
            seconds = readNumber(2, 59);
            break;
        case 'f': {
            const std::size_t start = pos;
            milliseconds = readNumber(3, 999);
            // The digits are a decimal fraction of a second, so missing places are filled on the
            // right: "5" means 500 ms and "05" means 50 ms.
            for (std::size_t digits = pos - start; digits < 3; ++digits)
                milliseconds *= 10;
            break;
        }
        case 'p': {
            // Each advance of pos is checked against the text, so pos is at most its length and
            // substr cannot throw; at the end the mark is empty and is refused.
            const std::string_view mark = text.substr(pos, 2);
            if (mark == "AM" || mark == "am")
                meridiem = 0;
            else if (mark == "PM" || mark == "pm")
                meridiem = 1;
            else
                throw mismatch();
            pos += 2;
            break;
        }
        case '%':
            if (pos >= text.size() || text[pos] != '%')
                throw mismatch();
            ++pos;
            break;
        default:
            // FormatTime copies an unknown conversion with its percent sign, so the same two
            // characters are expected here.
            if (pos + 1 >= text.size() || text[pos] != '%' || text[pos + 1] != format[f])
                throw mismatch();
            pos += 2;
        }
    }
    if (pos != text.size())
        throw mismatch();
    // Applied after the loop because the mark may stand before or after the hour. The modulo turns
    // 12 AM into 0 and keeps 12 PM at 12; 1 PM becomes 13.
    if (meridiem >= 0)
        hours = hours % 12 + (meridiem == 1 ? 12 : 0);
    return static_cast<double>(hart::TimeOfDay{
        hours, static_cast<int>(minutes), static_cast<int>(seconds), static_cast<int>(milliseconds)}
                                   .count());
}

} // namespace platform::format
