/*
 * Turns a double, read as a number or as a date serial, into text laid out by a pattern such as
 * "#,##0.00". formatPattern resolves named formats, picks the section that fits the value's sign
 * and passes it to formatDatePattern or formatNumberSection. The number path parses the section
 * into tokens, rounds the value to digits, assigns the digits to positions and then writes the
 * tokens in pattern order. Rounding has to come before the layout, since it can add a digit or
 * leave only zeros. Several functions scan patterns on their own, and their rules for quotes and
 * backslashes must stay in step.
 */
#include "platform/format/DisplayPattern.h"

#include "platform/com/Variant.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::format {

namespace {

enum class TokenKind { Digit, Point, Literal, Exponent };

struct Token {
    TokenKind kind;
    char placeholder = 0; // '0' or '#' for a digit position
    std::string text;     // literal text, or the exponent letter
    // True for "E+", which shows a plus before exponents that are not negative; "E-" shows only a
    // minus.
    bool signAlways = false;
    // Least number of exponent digits, counted from the "0" placeholders alone; a longer exponent
    // is not cut.
    int exponentDigits = 0;
};

// The first integerPlaces Digit tokens belong to the integer part and the remaining fractionPlaces
// ones to the fraction. formatNumberSection tells them apart by this count alone, so each Digit
// token pushed must raise exactly one of the two.
struct NumberPicture {
    std::vector<Token> tokens;
    bool grouping = false;
    int percents = 0;
    int thousandScales = 0;
    int integerPlaces = 0;
    int fractionPlaces = 0;
    bool hasExponent = false;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters of b as a has. The
    // casts matter because std::tolower is undefined for negative char values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isPlaceholder(char c) {
    return c == '0' || c == '#';
}

// Splits at ";" outside quotes and escapes.
std::vector<std::string_view> sections(std::string_view pattern) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == '\\' && !quoted)
            ++i;
        else if (c == ';' && !quoted) {
            parts.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when empty, so there is at least one part and callers may read
    // parts[0]. "0;" gives two parts, the second empty.
    parts.push_back(pattern.substr(start));
    return parts;
}

// Skips quoted and escaped characters by the same rules as sections, so the "#" in "\#" does not
// make a section numeric.
bool hasDigitPlaceholder(std::string_view pattern) {
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == '\\' && !quoted)
            ++i;
        else if (!quoted && isPlaceholder(c))
            return true;
    }
    return false;
}

// One unquoted letter of the set is enough, in either case. A section made of words alone, such as
// none, therefore counts as a date unless it is quoted.
bool hasDateLetter(std::string_view pattern) {
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
        if (pattern[i] == '"')
            quoted = !quoted;
        else if (pattern[i] == '\\' && !quoted)
            ++i;
        else if (!quoted && std::string_view("ymdhns").find(c) != std::string_view::npos)
            return true;
    }
    return false;
}

// Joins neighbouring literals into one token, so plain text copied character by character does not
// produce a token for each.
void addLiteral(NumberPicture& picture, std::string_view text) {
    if (!picture.tokens.empty() && picture.tokens.back().kind == TokenKind::Literal)
        picture.tokens.back().text += text;
    else
        picture.tokens.push_back({TokenKind::Literal, 0, std::string(text)});
}

// Reads one section from left to right. "#,##0.0 kg" becomes four integer positions with grouping,
// a point, one fraction position and the literal " kg". Characters that do not fit where they
// stand, such as a second point or a placeholder after the exponent, are kept as literal text.
NumberPicture parseNumberPicture(std::string_view pattern) {
    NumberPicture picture;
    bool afterPoint = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (isPlaceholder(c) && !picture.hasExponent) {
            picture.tokens.push_back({TokenKind::Digit, c, {}});
            ++(afterPoint ? picture.fractionPlaces : picture.integerPlaces);
        } else if (c == '.' && !afterPoint && !picture.hasExponent) {
            picture.tokens.push_back({TokenKind::Point, 0, {}});
            afterPoint = true;
        } else if (c == ',' && !afterPoint && !picture.hasExponent && picture.integerPlaces > 0) {
            // A run of commas is judged by what follows it. Before another placeholder it asks for
            // grouping; otherwise each comma divides by 1000, so "0,," shows 12000000 as 12.
            std::size_t next = i;
            while (next < pattern.size() && pattern[next] == ',')
                ++next;
            if (next < pattern.size() && isPlaceholder(pattern[next])) {
                picture.grouping = true;
            } else {
                picture.thousandScales += static_cast<int>(next - i);
            }
            // Stops on the last comma, because the loop's own increment moves to the next
            // character.
            i = next - 1;
        } else if ((c == 'E' || c == 'e') && i + 1 < pattern.size() &&
                   (pattern[i + 1] == '+' || pattern[i + 1] == '-') && i + 2 < pattern.size() &&
                   isPlaceholder(pattern[i + 2]) && !picture.hasExponent) {
            // An E reaches this point only with a sign and a placeholder after it, and only once
            // per section; otherwise the letter is literal text.
            Token exponent{TokenKind::Exponent, 0, std::string(1, c)};
            exponent.signAlways = pattern[i + 1] == '+';
            std::size_t next = i + 2;
            for (; next < pattern.size() && isPlaceholder(pattern[next]); ++next) {
                if (pattern[next] == '0')
                    ++exponent.exponentDigits;
            }
            picture.tokens.push_back(std::move(exponent));
            picture.hasExponent = true;
            i = next - 1;
        } else if (c == '%') {
            ++picture.percents;
            addLiteral(picture, "%");
        } else if (c == '\\' && i + 1 < pattern.size()) {
            addLiteral(picture, pattern.substr(++i, 1));
        } else if (c == '"') {
            const auto close = pattern.find('"', i + 1);
            // An unclosed quote takes the rest of the pattern as text, and setting i to end then
            // finishes the loop.
            const auto end = close == std::string_view::npos ? pattern.size() : close;
            addLiteral(picture, pattern.substr(i + 1, end - i - 1));
            i = end;
        } else {
            addLiteral(picture, pattern.substr(i, 1));
        }
    }
    return picture;
}

// Integer and fraction digits of |value|, and the exponent in scientific form.
struct Digits {
    std::string integer;
    std::string fraction;
    int exponent = 0;
};

/// `value` printed by a "%.*f" or "%.*e" conversion. Sized by a first call: a precision may run
/// to the largest field the formats accept, and the digits of a double are exact to any length.
std::string printed(const char* conversion, int precision, double value) {
    const int size = std::snprintf(nullptr, 0, conversion, precision, value);
    if (size <= 0)
        return {};
    // One character more than the text, for the terminator snprintf writes; the resize below takes
    // it off again.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), conversion, precision, value);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// Rounds to the wanted decimals and splits at the point: 1234.5 with two decimals gives "1234" and
// "50". The split expects "." from the C library; the locale's own separator is put in only when
// the tokens are written.
Digits fixedDigits(double magnitude, int decimals) {
    const std::string text = printed("%.*f", decimals, magnitude);
    Digits digits;
    const auto point = text.find('.');
    digits.integer = text.substr(0, point);
    if (point != std::string::npos)
        digits.fraction = text.substr(point + 1);
    if (digits.integer == "0")
        digits.integer.clear(); // a lone zero shows only through "0" positions
    return digits;
}

Digits scientificDigits(double magnitude, int integerDigits, int decimals) {
    Digits digits;
    // Zero is handled apart so that its exponent stays 0 even when no integer position is asked
    // for; the shift below would make it 1.
    if (magnitude == 0) {
        digits.integer = std::string(static_cast<std::size_t>(integerDigits), '0');
        digits.fraction = std::string(static_cast<std::size_t>(decimals), '0');
        return digits;
    }
    // With no integer position the mantissa is 0.ddd: one more digit moves behind the point.
    const int precision = integerDigits > 0 ? decimals : std::max(decimals - 1, 0);
    // For 12345 with two decimals, one integer digit gives "1.23e+04", so 1, 23 and exponent 4.
    // With no integer digit the precision is one less: "1.2e+04" becomes fraction 12 and exponent
    // 5, which reads .12E+05.
    const std::string text = printed("%.*e", precision, magnitude);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    digits.exponent = std::atoi(text.c_str() + e + 1);
    if (integerDigits > 0) {
        digits.integer = mantissa.substr(0, 1);
        digits.fraction = mantissa.substr(1);
    } else {
        digits.fraction = mantissa.substr(0, static_cast<std::size_t>(std::max(decimals, 0)));
        digits.exponent += 1;
    }
    return digits;
}

/// The text of a value that has no digits to show.
std::string specialText(double value) {
    if (std::isnan(value))
        return std::string(kNotANumberText);
    return std::string(value > 0 ? kPlusInfiniteText : kMinusInfiniteText);
}

std::string formatNumberSection(double value, std::string_view pattern, bool showSign,
                                const com::Locale& locale) {
    const NumberPicture picture = parseNumberPicture(pattern);
    // Each "%" multiplies by 100 and each scaling comma divides by 1000 before any rounding, so
    // 0.256 under "0.0%" is rounded as 25.6.
    double scaled =
        value * std::pow(100.0, picture.percents) / std::pow(1000.0, picture.thousandScales);
    if (!std::isfinite(scaled))
        return specialText(scaled); // "%" signs enough to scale past the largest double
    bool negative = showSign && std::signbit(scaled) && scaled != 0;
    const double magnitude = std::fabs(scaled);

    // The mantissa has at most one integer digit however many positions the picture has; the
    // others are padded, so 12345 under "00.0E+0" reads 01.2E+4.
    const Digits digits = picture.hasExponent
                              ? scientificDigits(magnitude, std::min(picture.integerPlaces, 1),
                                                 picture.fractionPlaces)
                              : fixedDigits(magnitude, picture.fractionPlaces);
    const bool allZero = std::all_of(digits.integer.begin(), digits.integer.end(),
                                     [](char c) { return c == '0'; }) &&
                         std::all_of(digits.fraction.begin(), digits.fraction.end(),
                                     [](char c) { return c == '0'; });
    if (allZero)
        negative = false; // "-0.00" would claim a sign the shown number does not have

    // Digits per integer position, right-aligned; surplus digits go to the first position.
    const auto places = static_cast<std::size_t>(picture.integerPlaces);
    // Each position keeps its own string because literals may stand between the digits. 12345
    // under "00-00" is stored as "12", "3", "4", "5" and reads 123-45.
    std::vector<std::string> integerOut(places);
    std::size_t totalIntegerDigits = 0;
    {
        std::size_t position = 0;
        const std::size_t count = digits.integer.size();
        for (const Token& token : picture.tokens) {
            if (token.kind != TokenKind::Digit || position >= places)
                continue;
            const std::size_t fromRight = places - 1 - position;
            std::string& out = integerOut[position];
            if (position == 0 && count > places)
                out = digits.integer.substr(0, count - places);
            if (fromRight < count)
                out += digits.integer[count - 1 - fromRight];
            else if (token.placeholder == '0')
                out += '0';
            // Counts padding zeros as well, since the separators are placed by the digits shown: 7
            // under "0,000" reads 0,007, but under "#,##0" just 7.
            totalIntegerDigits += out.size();
            ++position;
        }
    }

    // Trailing "#" positions of the fraction drop their zeros.
    const auto fractionPlaces = static_cast<std::size_t>(picture.fractionPlaces);
    std::size_t shownFraction = fractionPlaces;
    {
        // Holds one placeholder for each fraction position, found by skipping the integer ones.
        // The trimming below stops at the first "0" placeholder or nonzero digit from the right,
        // so 1.5 under "0.0##" reads 1.5.
        std::vector<char> kinds;
        std::size_t seen = 0;
        for (const Token& token : picture.tokens) {
            if (token.kind != TokenKind::Digit)
                continue;
            if (seen++ >= places)
                kinds.push_back(token.placeholder);
        }
        while (
            shownFraction > 0 && kinds[shownFraction - 1] == '#' &&
            (shownFraction > digits.fraction.size() || digits.fraction[shownFraction - 1] == '0'))
            --shownFraction;
    }

    std::string out;
    // The sign goes before everything, literals included: -5 under "$0" reads -$5.
    if (negative)
        out += '-';
    std::size_t digitIndex = 0;
    std::size_t integerEmitted = 0;
    for (const Token& token : picture.tokens) {
        switch (token.kind) {
        case TokenKind::Digit:
            if (digitIndex < places) {
                for (const char d : integerOut[digitIndex]) {
                    // A separator is due when the digits still to come, this one included, are a
                    // multiple of three. For 1234 that is after the first digit; integerEmitted >
                    // 0 prevents one at the very start.
                    if (picture.grouping && locale.thousandsSeparator != '\0' &&
                        integerEmitted > 0 && (totalIntegerDigits - integerEmitted) % 3 == 0)
                        out += locale.thousandsSeparator;
                    out += d;
                    ++integerEmitted;
                }
            } else {
                const std::size_t f = digitIndex - places;
                if (f < shownFraction)
                    out += f < digits.fraction.size() ? digits.fraction[f] : '0';
            }
            ++digitIndex;
            break;
        case TokenKind::Point:
            // Written even when trimming has removed every fraction digit, so 2 under "0.##" reads
            // "2.".
            out += locale.decimalSeparator;
            break;
        case TokenKind::Literal:
            out += token.text;
            break;
        case TokenKind::Exponent: {
            out += token.text;
            if (digits.exponent < 0)
                out += '-';
            else if (token.signAlways)
                out += '+';
            // The sign is already written, so only the absolute value is padded: exponent 4 under
            // "E+00" gives +04.
            std::string number = std::to_string(std::abs(digits.exponent));
            if (number.size() < static_cast<std::size_t>(token.exponentDigits))
                number.insert(0, static_cast<std::size_t>(token.exponentDigits) - number.size(),
                              '0');
            out += number;
            break;
        }
        }
    }
    return out;
}

// Indexed by month - 1, so the month must lie in 1 to 12. The short names are the first three
// letters of these.
const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

std::string zeroPadded(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

} // namespace

// Walks the pattern in runs of the same letter, where the run's length selects the form: for 2007,
// "yy" gives 07 and "yyyy" gives 2007. Unlike formatPattern, it does not check that the serial is
// finite.
std::string formatDatePattern(double serial, std::string_view pattern, const com::Locale& locale) {
    // The name has to be replaced before the walk, which would otherwise read its letters as
    // seconds, hours and so on.
    if (equalsIgnoringCase(pattern, "Short Date"))
        pattern = locale.shortDateFormat;
    const com::DateParts parts = com::dateParts(serial);
    std::string out;
    // Tells whether "m" means minutes. It is set by an hour and survives separators and literals,
    // but any other date letter clears it, so in "hh:mm dd.mm" the first "mm" is minutes and the
    // second the month.
    bool afterHour = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t run = 1;
        while (i + run < pattern.size() &&
               std::tolower(static_cast<unsigned char>(pattern[i + run])) == lower)
            ++run;
        switch (lower) {
        case 'y':
            out += run >= 3 ? zeroPadded(parts.year, 4) : zeroPadded(parts.year % 100, 2);
            break;
        case 'm':
            if (afterHour && run <= 2)
                out += zeroPadded(parts.minute, static_cast<int>(run));
            else if (run >= 4)
                out += kMonthNames[parts.month - 1];
            else if (run == 3)
                out += std::string_view(kMonthNames[parts.month - 1]).substr(0, 3);
            else
                out += zeroPadded(parts.month, static_cast<int>(run));
            break;
        case 'd':
            // Runs longer than two are capped, so "dddd" still gives a two-digit day.
            out += zeroPadded(parts.day, static_cast<int>(std::min<std::size_t>(run, 2)));
            break;
        case 'h':
            out += zeroPadded(parts.hour, static_cast<int>(std::min<std::size_t>(run, 2)));
            break;
        case 'n':
            out += zeroPadded(parts.minute, static_cast<int>(std::min<std::size_t>(run, 2)));
            break;
        case 's':
            out += zeroPadded(parts.second, static_cast<int>(std::min<std::size_t>(run, 2)));
            break;
        case '\\':
            // The run may have counted several backslashes, but each escapes just the character
            // after it. One at the very end of the pattern writes nothing.
            run = 1;
            if (i + 1 < pattern.size()) {
                out += pattern[i + 1];
                run = 2;
            }
            break;
        case '"': {
            const auto close = pattern.find('"', i + 1);
            const auto end = close == std::string_view::npos ? pattern.size() : close;
            out += pattern.substr(i + 1, end - i - 1);
            // Covers both quotes. When the closing one is absent, i ends one past the pattern's
            // size, which finishes the loop.
            run = end + 1 - i;
            break;
        }
        default:
            // Copied from the pattern itself, because the run was matched without regard to case
            // and the text must keep its own.
            out += pattern.substr(i, run);
        }
        if (lower == 'h')
            afterHour = true;
        else if (std::string_view("ymdns").find(lower) != std::string_view::npos)
            afterHour = false;
        i += run;
    }
    return out;
}

std::string formatPattern(double value, std::string_view pattern, const com::Locale& locale) {
    // Comes before the choice of a section, so NaN and infinities get their fixed texts whatever
    // the pattern is, dates included.
    if (!std::isfinite(value))
        return specialText(value);
    if (pattern.empty() || equalsIgnoringCase(pattern, "General Number"))
        return com::formatGeneralNumber(value, 15, locale.decimalSeparator);
    if (equalsIgnoringCase(pattern, "Fixed"))
        pattern = "0.00";
    else if (equalsIgnoringCase(pattern, "Standard"))
        pattern = "#,##0.00";
    else if (equalsIgnoringCase(pattern, "Percent"))
        pattern = "0.00%";
    else if (equalsIgnoringCase(pattern, "Scientific"))
        pattern = "0.00E+00";
    else if (equalsIgnoringCase(pattern, "Short Date"))
        return formatDatePattern(value, pattern, locale);

    const auto parts = sections(pattern);
    std::string_view section = parts[0];
    bool showSign = true;
    // The negative section supplies its own sign, so the value goes on without one: -5 under
    // "0;(0)" reads (5). An empty second section falls back to the first with a minus.
    if (value < 0 && parts.size() > 1 && !parts[1].empty()) {
        section = parts[1];
        showSign = false;
    } else if (value == 0 && parts.size() > 2 && !parts[2].empty()) {
        section = parts[2];
    }
    // Digit placeholders take precedence over date letters, so "0.0 mm" is a number with a unit
    // and not a date.
    if (!hasDigitPlaceholder(section) && hasDateLetter(section))
        return formatDatePattern(value, section, locale);
    return formatNumberSection(showSign ? value : std::fabs(value), section, showSign, locale);
}

} // namespace platform::format
