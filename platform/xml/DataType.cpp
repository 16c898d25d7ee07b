/*
 * Translates between type names and DataType, checks texts against a type and converts them to
 * variants. typedValue() converts, using small parsers that report a bad text by an empty result
 * or false, and raises a mismatch when they do. isValidValue() decides some types by their form
 * alone and for the others tries typedValue(), turning its error into false.
 * isValidAttributeValue() adds stricter rules on blanks and braces before it asks isValidValue().
 */
#include "platform/xml/DataType.h"

#include "platform/com/HexDigits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace platform::xml {

using com::ComError;
using com::Variant;

namespace {

struct NamedType {
    std::string_view name;
    DataType type;
};

// Both lookups take the first hit from the top, so the order matters: "string" reads as String,
// while the last entry only serves to give None a name.
constexpr std::array<NamedType, 36> kTypeNames{{
    {"string", DataType::String},
    {"number", DataType::Number},
    {"int", DataType::Int},
    {"i1", DataType::I1},
    {"i2", DataType::I2},
    {"i4", DataType::I4},
    {"i8", DataType::I8},
    {"ui1", DataType::Ui1},
    {"ui2", DataType::Ui2},
    {"ui4", DataType::Ui4},
    {"ui8", DataType::Ui8},
    {"r4", DataType::R4},
    {"r8", DataType::R8},
    {"float", DataType::Float},
    {"fixed.14.4", DataType::Fixed14_4},
    {"boolean", DataType::Boolean},
    {"char", DataType::Char},
    {"date", DataType::Date},
    {"dateTime", DataType::DateTime},
    {"dateTime.tz", DataType::DateTimeTz},
    {"time", DataType::Time},
    {"time.tz", DataType::TimeTz},
    {"uuid", DataType::Uuid},
    {"uri", DataType::Uri},
    {"bin.hex", DataType::BinHex},
    {"bin.base64", DataType::BinBase64},
    {"enumeration", DataType::Enumeration},
    {"id", DataType::Id},
    {"idref", DataType::IdRef},
    {"idrefs", DataType::IdRefs},
    {"entity", DataType::Entity},
    {"entities", DataType::Entities},
    {"nmtoken", DataType::NmToken},
    {"nmtokens", DataType::NmTokens},
    {"notation", DataType::Notation},
    {"string", DataType::None},
}};

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The bytes of multi-byte UTF-8 characters are all 0x80 or above and pass without being decoded,
// so non-English letters are allowed in names.
bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

bool isNameChar(char c) {
    return isNameStart(c) || isDigit(c) || c == '.' || c == '-';
}

// The first character has the narrower set: "a1" is a name, "1a" and "-a" are not. Without
// `allowColon` a colon is refused at any place.
bool isName(std::string_view text, bool allowColon) {
    if (text.empty() || !isNameStart(text.front()) || (!allowColon && text.front() == ':'))
        return false;
    for (const char c : text)
        if (!isNameChar(c) || (!allowColon && c == ':'))
            return false;
    return true;
}

// Unlike a name, a token may begin with a digit, a dot or a dash, so "1a" passes.
bool isNmToken(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (!isNameChar(c))
            return false;
    return true;
}

// A text that is empty or all blanks has no tokens and is no valid list, which std::all_of alone
// would let through.
template <class Check> bool isList(std::string_view text, Check check) {
    const auto tokens = xmlTokens(text);
    return !tokens.empty() && std::all_of(tokens.begin(), tokens.end(), check);
}

/// Digits with an optional sign, fraction and exponent; "INF", "-INF" and "NaN" when `special`.
bool isDecimalNumber(std::string_view text, bool special) {
    if (special && (text == "INF" || text == "-INF" || text == "NaN"))
        return true;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Counted over both sides of the point, so "5." and ".5" pass and "." does not.
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        // An exponent needs digits of its own: "1e" and "1e+" are refused.
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over, as the "x" in "12x", makes the text no number.
    return i == text.size();
}

// The special words are compared exactly and first, because the form check below refuses them.
std::optional<double> toDouble(std::string_view text) {
    if (text == "INF")
        return std::numeric_limits<double>::infinity();
    if (text == "-INF")
        return -std::numeric_limits<double>::infinity();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    // Needed before std::from_chars, which would also take spellings such as "inf" and "nan".
    if (!isDecimalNumber(text, false))
        return std::nullopt;
    // std::from_chars takes no leading plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A well-formed number outside the range of a double, such as "1e999", has no value rather
    // than becoming infinity.
    if (ec == std::errc::result_out_of_range)
        return std::nullopt;
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> toSigned(std::string_view text, std::int64_t low, std::int64_t high) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The text must be used up to its end and lie within the bounds: with INT8_MIN and INT8_MAX,
    // "127" passes while "128" and "12a" do not.
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> toUnsigned(std::string_view text, std::uint64_t high) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // A digit has to come next, so "-1", "-0" and a lone "+" are refused.
    if (text.empty() || !isDigit(text.front()))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars reports values beyond 64 bits itself; `high` narrows the range for the
    // smaller types.
    if (ec != std::errc() || end != text.data() + text.size() || value > high)
        return std::nullopt;
    return value;
}

/// fixed.14.4: at most 14 integer and 4 fraction digits, as value * 10000.
std::optional<std::int64_t> toFixed14_4(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        // The sign is kept apart and applied at the end, so that it is not lost for a value such
        // as "-0.5", whose integer part is zero.
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t scaled = 0;
    std::size_t i = 0, integerDigits = 0, fractionDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        scaled = scaled * 10 + (text[i++] - '0');
        ++integerDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            scaled = scaled * 10 + (text[i++] - '0');
            ++fractionDigits;
        }
    }
    // One digit on either side is enough: "12." and ".5" are both accepted, a sign or a point
    // alone is not.
    if (i != text.size() || integerDigits + fractionDigits == 0 || integerDigits > 14 ||
        fractionDigits > 4)
        return std::nullopt;
    // Missing fraction digits are filled with zeros: "-12.5" gives 125 with one fraction digit,
    // three more steps make 125000, and the result is -125000.
    for (; fractionDigits < 4; ++fractionDigits)
        scaled *= 10;
    return negative ? -scaled : scaled;
}

// The default date is day zero of the serial dates, and the default time is midnight; both stay in
// place for the parts a text leaves out.
struct Clock {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    double fraction = 0; ///< of a second
};

// A cursor over a text. A read that fails leaves the position where it was, so the caller may try
// another form. It holds only a view, so the text must outlive it.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}
    bool done() const { return m_pos == m_text.size(); }
    bool accept(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool peek(char c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }
    std::optional<int> digits(std::size_t count) {
        // The position never passes the end, so the subtraction cannot wrap.
        if (m_text.size() - m_pos < count)
            return std::nullopt;
        // Exactly `count` digits are read, with no sign or blank: digits(4) takes "2024" from
        // "2024-05" and refuses "24-05".
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = m_text[m_pos + i];
            if (!isDigit(c))
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        m_pos += count;
        return value;
    }
    /// Digits after a decimal point, as a fraction.
    std::optional<double> fraction() {
        const auto start = m_pos;
        // Each digit weighs a tenth of the one before: "25" gives 2 * 0.1 + 5 * 0.01 = 0.25.
        double value = 0, scale = 0.1;
        while (m_pos < m_text.size() && isDigit(m_text[m_pos])) {
            value += (m_text[m_pos++] - '0') * scale;
            scale /= 10;
        }
        // A point without digits after it is an error, not a zero.
        if (m_pos == start)
            return std::nullopt;
        return value;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; readDate() checks it before asking.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool readDate(Reader& in, Clock& clock) {
    const auto year = in.digits(4);
    if (!year || !in.accept('-'))
        return false;
    const auto month = in.digits(2);
    if (!month || *month < 1 || *month > 12 || !in.accept('-'))
        return false;
    const auto day = in.digits(2);
    // The length of the month depends on the year: 2024-02-29 passes and 2023-02-29 does not.
    if (!day || *day < 1 || *day > daysInMonth(*year, *month))
        return false;
    // Stored only when the whole date has been read, so a failure leaves the clock unchanged.
    clock.year = *year;
    clock.month = *month;
    clock.day = *day;
    return true;
}

/// hh:mm, hh:mm:ss or hh:mm:ss.fff
bool readTime(Reader& in, Clock& clock) {
    const auto hour = in.digits(2);
    // The last hour is 23; "24:00" is not taken for midnight.
    if (!hour || *hour > 23 || !in.accept(':'))
        return false;
    const auto minute = in.digits(2);
    if (!minute || *minute > 59)
        return false;
    clock.hour = *hour;
    clock.minute = *minute;
    // Seconds may be missing, but after a second colon they must follow: "12:30" passes, "12:30:"
    // fails. On failure the hour and minute may already be stored, so the clock must be dropped,
    // as toClock() does.
    if (in.accept(':')) {
        const auto second = in.digits(2);
        if (!second || *second > 59)
            return false;
        clock.second = *second;
        if (in.accept('.')) {
            const auto fraction = in.fraction();
            if (!fraction)
                return false;
            clock.fraction = *fraction;
        }
    }
    return true;
}

/// "Z" or +hh:mm / -hh:mm. The zone is checked but not applied: the DOM hands out the clock
/// time as written.
bool readZone(Reader& in) {
    if (in.accept('Z'))
        return true;
    // The zone may be missing. Nothing is consumed then, and the caller's check for the end of the
    // text refuses any other character.
    if (!in.accept('+') && !in.accept('-'))
        return true;
    const auto hour = in.digits(2);
    if (!hour || *hour > 14 || !in.accept(':'))
        return false;
    const auto minute = in.digits(2);
    // The offset needs its minutes: "+01:00" passes, "+01" and "+0100" do not.
    return minute && *minute <= 59;
}

std::optional<Clock> toClock(DataType type, std::string_view text) {
    Reader in(text);
    Clock clock;
    // For the other types a zone stays unread and makes the text fail at the final check.
    const bool zoned = type == DataType::DateTimeTz || type == DataType::TimeTz;
    if (type == DataType::Time || type == DataType::TimeTz) {
        if (!readTime(in, clock))
            return std::nullopt;
    } else {
        if (!readDate(in, clock))
            return std::nullopt;
        // The time is optional for a date with time: "2024-05-01" alone means midnight. Once the
        // "T" is taken, a valid time has to follow.
        if (type != DataType::Date && in.accept('T') && !readTime(in, clock))
            return std::nullopt;
    }
    if (zoned && !readZone(in))
        return std::nullopt;
    // Catches whatever the steps above did not consume, such as a time after a plain date.
    if (!in.done())
        return std::nullopt;
    return clock;
}

/// A GUID's 36 characters; `braced` also takes them between "{" and "}".
bool isUuid(std::string_view text, bool braced) {
    // The braces are dropped as a pair only; a text with one of them keeps a length other than 36
    // and fails below.
    if (braced && text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The dashes end the groups of 8, 4, 4 and 4 digits, at offsets 8, 13, 18 and 23; a dash
        // elsewhere or a digit in these places is refused.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : platform::com::hexDigitValue(text[i]) < 0)
            return false;
    }
    return true;
}

// The padding sign has no value here and gives -1; fromBase64() handles it before asking.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

/// Base64 with "=" padding; blanks anywhere are ignored.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    // Four characters carry three bytes; blanks and padding make this an upper estimate.
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0, padding = 0;
    for (const char c : text) {
        if (isXmlSpace(c))
            continue;
        if (c == '=') {
            // Padding counts towards the length of the group, so that the total can be checked as
            // a multiple of four.
            ++padding;
            ++count;
            continue;
        }
        const int digit = base64Digit(c);
        // Once padding has begun, no further digit may follow.
        if (digit < 0 || padding > 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        // Four digits make 24 bits, written out as three bytes from the top. Clearing the bits
        // starts the next group afresh.
        if (++count % 4 == 0) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
            bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
            bytes.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
        }
    }
    // Refuses an unfinished group. With at most two padding signs the last group holds at least
    // two digits, enough for one byte. An empty text passes and gives no bytes.
    if (count % 4 != 0 || padding > 2)
        return std::nullopt;
    if (padding > 0) {
        // The last group held 4 - padding digits; its bits were shifted in with the zeros.
        const int kept = 4 - padding;
        // Moves the digits to where a full group would have them: "TQ==" holds 19 and 16, so 1232,
        // which shifted by 12 has 77 in its top byte.
        bits <<= 6 * padding;
        bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
        // Three digits carry two whole bytes, two digits only one; the bits left over are dropped.
        if (kept == 3)
            bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
    return bytes;
}

// Counts the bytes that are not continuation bytes, which is the number of characters as long as
// the text is well-formed UTF-8; it does not check that.
std::size_t codePoints(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// For these types a text is its own value: any content is valid, also an empty one, and blanks are
// kept.
bool isTextType(DataType type) {
    switch (type) {
    case DataType::None:
    case DataType::String:
    case DataType::Uri:
        return true;
    default:
        return false;
    }
}

/// The types whose values have one written form, without blanks around it.
bool hasStrictForm(DataType type) {
    switch (type) {
    case DataType::Number:
    case DataType::Int:
    case DataType::I1:
    case DataType::I2:
    case DataType::I4:
    case DataType::I8:
    case DataType::Ui1:
    case DataType::Ui2:
    case DataType::Ui4:
    case DataType::Ui8:
    case DataType::R4:
    case DataType::R8:
    case DataType::Float:
    case DataType::Fixed14_4:
    case DataType::Uuid:
        return true;
    // Booleans, dates and names, among others, may have blanks around them even in an attribute.
    default:
        return false;
    }
}

// Never returns, which lets typedValue() end with this call. For "abc" as I4 the message reads
// "'abc' is no valid i4".
[[noreturn]] void raiseMismatch(DataType type, std::string_view value) {
    throw ComError(com::kTypeMismatch, "platform.xml",
                   "'" + std::string(value) + "' is no valid " + std::string(dataTypeName(type)));
}

} // namespace

// The comparison is exact, also in upper and lower case: "datetime" is not found.
std::optional<DataType> dataTypeFromName(std::string_view name) {
    for (const auto& entry : kTypeNames)
        if (entry.name == name)
            return entry.type;
    return std::nullopt;
}

std::string_view dataTypeName(DataType type) {
    for (const auto& entry : kTypeNames)
        if (entry.type == type)
            return entry.name;
    return "string";
}

// The result is a view into the caller's text and is valid no longer than that text. A text of
// blanks becomes empty.
std::string_view trimXmlSpace(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Tokens are views into `text`, so they must not outlive it.
std::vector<std::string_view> xmlTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isXmlSpace(text[i]))
            ++i;
        const auto start = i;
        while (i < text.size() && !isXmlSpace(text[i]))
            ++i;
        // Blanks at the end leave an empty stretch here, which is no token; runs of blanks between
        // tokens add none either.
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

bool isValidValue(DataType type, std::string_view value,
                  const std::vector<std::string>& enumValues) {
    if (isTextType(type))
        return true;
    const auto text = trimXmlSpace(value);
    switch (type) {
    case DataType::Number:
        return isDecimalNumber(text, false);
    case DataType::R4: {
        const auto number = toDouble(text);
        // Infinities and NaN pass; a finite number must fit a float, so "1e39" is refused though
        // it is a valid double.
        return number &&
               (!std::isfinite(*number) || std::fabs(*number) <= std::numeric_limits<float>::max());
    }
    case DataType::R8:
    case DataType::Float:
        return toDouble(text).has_value();
    case DataType::Char:
        // Looks at the untrimmed value, since a single blank is a valid character.
        return codePoints(value) == 1;
    case DataType::Enumeration:
        // Compared exactly after trimming; with no allowed values listed, nothing is valid.
        for (const auto& allowed : enumValues)
            if (allowed == text)
                return true;
        return false;
    case DataType::Id:
    case DataType::IdRef:
    case DataType::Entity:
    case DataType::Notation:
        return isName(text, /*allowColon=*/false);
    case DataType::IdRefs:
    case DataType::Entities:
        return isList(text, [](std::string_view item) { return isName(item, false); });
    case DataType::NmToken:
        return isNmToken(text);
    case DataType::NmTokens:
        return isList(text, isNmToken);
    default:
        break;
    }
    // The remaining types are valid when they convert, so the check and the conversion follow the
    // same rules. The converted value is thrown away. Only a ComError counts as an invalid text;
    // other exceptions pass through.
    try {
        typedValue(type, text);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

bool isValidAttributeValue(DataType type, std::string_view value,
                           const std::vector<std::string>& enumValues) {
    // A number or a GUID in an attribute is written as its type reads it: a peer that takes the
    // type at its word reads " 35" or "{...}" as no number and no GUID. The DOM still reads such
    // texts (typedValue) for what they mean; only the validator holds the writer to the form.
    if (hasStrictForm(type) && trimXmlSpace(value).size() != value.size())
        return false;
    // isValidValue() would also take the braced form, so this type is settled here.
    if (type == DataType::Uuid)
        return isUuid(value, /*braced=*/false);
    return isValidValue(type, value, enumValues);
}

// Raises a type mismatch when the text does not fit. The parsers see the trimmed text, while
// results that stay text, and the error message, carry the value as given.
Variant typedValue(DataType type, std::string_view value) {
    if (isTextType(type))
        return Variant(std::string(value));
    const auto text = trimXmlSpace(value);
    switch (type) {
    case DataType::Boolean:
        // These four spellings are the only ones; "TRUE" or "yes" is a mismatch.
        if (text == "1" || text == "true")
            return Variant(true);
        if (text == "0" || text == "false")
            return Variant(false);
        break;
    case DataType::Int:
    case DataType::I4:
        // Both names stand for the same 32-bit range. Here and below the range is checked first,
        // so the cast cannot change the number.
        if (const auto n = toSigned(text, INT32_MIN, INT32_MAX))
            return Variant(static_cast<std::int32_t>(*n));
        break;
    case DataType::I1:
        if (const auto n = toSigned(text, INT8_MIN, INT8_MAX))
            return Variant(static_cast<signed char>(*n));
        break;
    case DataType::I2:
        if (const auto n = toSigned(text, INT16_MIN, INT16_MAX))
            return Variant(static_cast<short>(*n));
        break;
    case DataType::I8:
        if (const auto n = toSigned(text, INT64_MIN, INT64_MAX))
            return Variant(static_cast<long long>(*n));
        break;
    case DataType::Ui1:
        if (const auto n = toUnsigned(text, UINT8_MAX))
            return Variant(static_cast<unsigned char>(*n));
        break;
    case DataType::Ui2:
        if (const auto n = toUnsigned(text, UINT16_MAX))
            return Variant(static_cast<unsigned short>(*n));
        break;
    case DataType::Ui4:
        if (const auto n = toUnsigned(text, UINT32_MAX))
            return Variant(static_cast<unsigned int>(*n));
        break;
    case DataType::Ui8:
        if (const auto n = toUnsigned(text, UINT64_MAX))
            return Variant(static_cast<unsigned long long>(*n));
        break;
    case DataType::Number:
        if (isDecimalNumber(text, false))
            if (const auto n = toDouble(text))
                return Variant(*n);
        break;
    case DataType::R8:
    case DataType::Float:
        if (const auto n = toDouble(text))
            return Variant(*n);
        break;
    case DataType::R4:
        // The range is checked as a double before narrowing, because a finite value too large for
        // a float must not be cast. Infinities and NaN go through.
        if (const auto n = toDouble(text);
            n && (!std::isfinite(*n) || std::fabs(*n) <= std::numeric_limits<float>::max()))
            return Variant(static_cast<float>(*n));
        break;
    case DataType::Fixed14_4:
        // Handed over as a whole number of ten-thousandths, so no rounding through a double takes
        // place: "12.5" arrives as 125000.
        if (const auto scaled = toFixed14_4(text))
            return Variant::currencyScaled(*scaled);
        break;
    case DataType::Date:
    case DataType::DateTime:
    case DataType::DateTimeTz:
    case DataType::Time:
    case DataType::TimeTz:
        if (const auto clock = toClock(type, text)) {
            const bool timeOnly = type == DataType::Time || type == DataType::TimeTz;
            // A time alone has day 0, so its value is just the fraction of a day.
            const double day =
                timeOnly ? 0.0 : com::dateSerial(clock->year, clock->month, clock->day);
            // A fraction of a second is divided by the 86400 seconds of a day. With the time as a
            // part of the day, 18:00 is 0.75: on day 2 that gives 2.75, on day -1 it gives -1.75
            // and not -0.25.
            const double time = com::timeSerial(clock->hour, clock->minute, clock->second) +
                                clock->fraction / 86400.0;
            // Serials before 1899-12-30 count the day backwards but the time forwards.
            return Variant::date(day < 0 ? day - time : day + time);
        }
        break;
    case DataType::Uuid:
        // The text is checked but returned as written, with its braces and blanks if it has them.
        if (isUuid(text, /*braced=*/true))
            return Variant(std::string(value));
        break;
    case DataType::BinHex:
        if (const auto bytes = platform::com::bytesFromHex(text))
            return Variant::bytes(*bytes);
        break;
    // An empty text is valid here and gives an empty run of bytes.
    case DataType::BinBase64:
        if (const auto bytes = fromBase64(text))
            return Variant::bytes(*bytes);
        break;
    // Char comes this way too and is not checked for its length; isValidValue() does that.
    default:
        // Names, tokens and enumerations are texts; their form is the validator's business.
        return Variant(std::string(value));
    }
    // Reached from each case that broke off because its text did not fit.
    raiseMismatch(type, value);
}

} // namespace platform::xml
