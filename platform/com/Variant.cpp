#include "platform/com/Variant.h"

#include "platform/com/HexDigits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace platform::com {

namespace {

// Indexes of Variant::Storage, in declaration order.
enum Kind : std::size_t {
    // Each position must equal that of the alternative in the storage variant: the switches on
    // index() go on to call std::get by type, which throws std::bad_variant_access when the two
    // disagree.
    kEmpty,
    kNull,
    kI2,
    kI4,
    kR4,
    kR8,
    kCurrency,
    kDate,
    kText,
    kObject,
    kError,
    kBool,
    kDecimal,
    kI1,
    kUI1,
    kUI2,
    kUI4,
    kI8,
    kUI8,
    kArray,
};

// Oldest and latest day the runtime's dates can hold: 100-01-01 and 9999-12-31 (end of day).
constexpr double kMinDateSerial = -657434.0;
constexpr double kMaxDateSerial = 2958465.99999999;

[[noreturn]] void raise(HRESULT number) {
    throw ComError(number);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Overflow is kept apart from no number so that numberFromText can raise kOverflow for "1e400" and
// kTypeMismatch for "abc".
enum class ParseStatus { kOk, kNoNumber, kOverflow };

// The default status is kNoNumber, so a bare return {} in the parsers means that the text is no
// number.
struct ParsedNumber {
    ParseStatus status = ParseStatus::kNoNumber;
    double value = 0;
};

// "&H..." and "&O..." texts. Like the runtime's literals, values that fit 16 bits are read as a
// 16-bit integer and values that fit 32 bits as a 32-bit one, so "&HFFFF" is -1; a trailing "&"
// asks for the 32-bit reading ("&HFFFF&" is 65535).
ParsedNumber parseRadixNumber(std::string_view text) {
    if (text.size() < 3)
        return {};
    const char marker = lowerAscii(text[1]);
    const unsigned radix = marker == 'h' ? 16 : marker == 'o' ? 8 : 0;
    if (radix == 0)
        return {};
    std::string_view digits = text.substr(2);
    bool forceLong = false;
    // The trailing ampersand goes before the digit loop, which would reject it; "&H&" then has no
    // digits left and is no number.
    if (!digits.empty() && digits.back() == '&') {
        forceLong = true;
        digits.remove_suffix(1);
    }
    if (digits.empty())
        return {};
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= radix)
            return {};
        value = value * radix + static_cast<unsigned>(digit);
        // Tested after each digit, so value is below 2^32 before the next step and the
        // multiplication cannot wrap 64 bits, however long the text is.
        if (value > 0xFFFFFFFFull)
            return {ParseStatus::kOverflow, 0};
    }
    // "&H8000" read as a 16-bit integer is -32768; "&H10000" needs more than 16 bits and gives
    // 65536, and "&HFFFFFFFF" gives -1 through the 32-bit cast.
    if (!forceLong && value <= 0xFFFF)
        return {ParseStatus::kOk, static_cast<double>(static_cast<std::int16_t>(value))};
    return {ParseStatus::kOk, static_cast<double>(static_cast<std::int32_t>(value))};
}

// The whole text as a decimal number in `locale`. Group separators are accepted only in proper
// groups of three integer digits, so that "1.5" under a "," locale is no number rather than 15.
ParsedNumber parseDecimalNumber(std::string_view text, const Locale& locale) {
    const char decimalSeparator = locale.decimalSeparator;
    // When both separators are the same character, its group role is switched off, so that it ends
    // the integer part as the decimal separator.
    const char groupSeparator =
        locale.thousandsSeparator != decimalSeparator ? locale.thousandsSeparator : '\0';

    // The digits are copied into a plain "[-]digits[.digits][e[-]digits]" form for from_chars.
    char local[128];
    std::string heap;
    char* out = local;
    // Each input character adds at most one output character, so size + 2 is enough; texts of more
    // than 126 characters go to the heap.
    if (text.size() + 2 > sizeof local) {
        heap.resize(text.size() + 2);
        out = heap.data();
    }
    char* const start = out;

    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // from_chars accepts a leading minus but no plus, so a plus is dropped.
        if (text[i] == '-')
            *out++ = '-';
        ++i;
    }
    int integerDigits = 0;
    int groupRun = -1; // digits since the last group separator; -1 when there was none
    int leadingZeroDigits = 0;
    bool significantSeen = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            *out++ = c;
            ++integerDigits;
            if (groupRun >= 0)
                ++groupRun;
            if (c != '0')
                significantSeen = true;
            else if (!significantSeen)
                ++leadingZeroDigits;
        } else if (groupSeparator != '\0' && c == groupSeparator) {
            // A separator needs one to three digits before the first group and exactly three
            // between two separators: "1,234,567" passes, while "1234,567" and ",123" fail here.
            if (integerDigits == 0 || (groupRun >= 0 && groupRun != 3) ||
                (groupRun < 0 && integerDigits > 3))
                return {};
            groupRun = 0;
        } else {
            break;
        }
    }
    // The last group ends with the integer part, so its length is checked here: "1,23" leaves
    // groupRun at 2 and is refused.
    if (groupRun >= 0 && groupRun != 3)
        return {};
    int fractionDigits = 0;
    if (i < text.size() && text[i] == decimalSeparator) {
        *out++ = '.';
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            *out++ = text[i];
            ++fractionDigits;
        }
    }
    // One digit on either side is enough: "5." and ".5" are numbers, "." and "-" are not.
    if (integerDigits + fractionDigits == 0)
        return {};
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        *out++ = 'e';
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            if (negativeExponent)
                *out++ = '-';
            ++i;
        }
        const std::size_t exponentStart = i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            *out++ = text[i];
            // The exponent stops growing once it reaches 100000, so a long run of digits cannot
            // overflow it; the copy for from_chars still gets each digit.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (i == exponentStart)
            return {};
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return {};

    double value = 0;
    const auto [end, ec] = std::from_chars(start, out, value);
    if (end != out)
        return {};
    if (ec == std::errc::result_out_of_range) {
        // Too small underflows to zero as the runtime does; too large is an overflow.
        const long magnitude = exponent + integerDigits - leadingZeroDigits;
        // magnitude estimates the size in decimal places: "1e-400" gives -400 + 1 - 0 = -399 and
        // becomes zero, while "1e400" gives 401 and overflows. A minus sign survives as -0.0.
        if (!significantSeen || magnitude <= 0)
            return {ParseStatus::kOk, start[0] == '-' ? -0.0 : 0.0};
        return {ParseStatus::kOverflow, 0};
    }
    if (ec != std::errc())
        return {};
    return {ParseStatus::kOk, value};
}

ParsedNumber parseNumberText(std::string_view text, const Locale& locale) {
    text = trimBlanks(text);
    if (text.empty())
        return {};
    if (text.front() == '&')
        return parseRadixNumber(text);
    return parseDecimalNumber(text, locale);
}

double numberFromText(const std::string& text, const Locale& locale) {
    const ParsedNumber parsed = parseNumberText(text, locale);
    if (parsed.status == ParseStatus::kOverflow)
        raise(kOverflow);
    if (parsed.status != ParseStatus::kOk)
        raise(kTypeMismatch);
    return parsed.value;
}

// ---- calendar ----

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the last two months of the year before, so a year starts in
    // March and the leap day comes at its very end: 2024-02-29 becomes day 365, counted from 0, of
    // year 2023.
    y -= m <= 2;
    // Rounds down for negative years too, which plain division would not do, and so keeps yoe
    // within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 Gregorian years; 719468 is the count of days from
    // 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil: takes out whole 400-year eras, then the year of the era, then the
// month counted from March, and moves January and February back into the following calendar year.
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of doe before dividing by 365. The last term keeps day 146096, the
    // leap day that ends an era, in year 399; without it the division would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Comes to -25569, so 1970-01-01 has the serial 25569; dateSerial subtracts it and dateParts adds
// it.
const std::int64_t kSerialEpoch = daysFromCivil(1899, 12, 30);

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// A day serial and a time of day combine with the time counted away from day 0, so that the
// fraction of a date before 1899-12-30 still reads as the time of that day.
double combineDayAndTime(double day, double time) {
    // Day -1 at 06:00 is -1.25, not -0.75; dateParts takes it apart again with trunc and fabs.
    return day < 0 ? day - time : day + time;
}

// The sign does not count toward the width: -5 with width 2 gives "-05".
void appendPadded(std::string& out, int value, int width) {
    char buffer[16];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
    (void)ec;
    if (value < 0)
        out += '-';
    for (auto n = static_cast<int>(end - buffer); n < width; ++n)
        out += '0';
    out.append(buffer, end);
}

// The date in a picture of "d", "dd", "m", "mm", "yy", "yyyy" (any case); other characters are
// copied as they are.
void appendPictureDate(std::string& out, const DateParts& parts, std::string_view picture) {
    for (std::size_t i = 0; i < picture.size();) {
        const char letter = lowerAscii(picture[i]);
        std::size_t run = 1;
        // A run ends where the letter changes, regardless of case, so "dd.mm.yyyy" splits into
        // five runs and 5 March 2024 reads "05.03.2024".
        while (i + run < picture.size() && lowerAscii(picture[i + run]) == letter)
            ++run;
        if (letter == 'd')
            appendPadded(out, parts.day, run >= 2 ? 2 : 1);
        else if (letter == 'm')
            appendPadded(out, parts.month, run >= 2 ? 2 : 1);
        else if (letter == 'y')
            run <= 2 ? appendPadded(out, parts.year % 100, 2) : appendPadded(out, parts.year, 4);
        else
            out.append(picture.substr(i, run));
        i += run;
    }
}

void appendTime(std::string& out, const DateParts& parts) {
    appendPadded(out, parts.hour, 2);
    out += ':';
    appendPadded(out, parts.minute, 2);
    out += ':';
    appendPadded(out, parts.second, 2);
}

// Day 0 shows only its time, and midnight only the date, as the runtime's date texts do.
std::string dateText(double serial, const Locale& locale) {
    const DateParts parts = dateParts(serial);
    std::string text;
    const bool dayZero = parts.year == 1899 && parts.month == 12 && parts.day == 30;
    const bool midnight = parts.hour == 0 && parts.minute == 0 && parts.second == 0;
    // Serial 0 itself gives "00:00:00", because the midnight test applies only after a date was
    // written.
    if (!dayZero) {
        appendPictureDate(text, parts, locale.shortDateFormat);
        if (midnight)
            return text;
        text += ' ';
    }
    appendTime(text, parts);
    return text;
}

// Reads an unsigned number at text[pos]; answers its digit count (0 when there is none).
int readUnsigned(std::string_view text, std::size_t& pos, int& value) {
    int digits = 0;
    value = 0;
    // Nine digits always fit an int. A longer run is answered with 0 digits, which the callers
    // treat as no number.
    while (pos < text.size() && isDigit(text[pos]) && digits < 9) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (pos < text.size() && isDigit(text[pos]))
        return 0;
    return digits;
}

// Accepts h:m or h:m:s with an optional AM or PM; hours and minutes are required. "7:30 PM" gives
// hour 19 and 70200 / 86400 = 0.8125.
std::optional<double> parseTimeText(std::string_view text) {
    std::size_t pos = 0;
    int hour, minute, second = 0;
    if (readUnsigned(text, pos, hour) == 0 || pos >= text.size() || text[pos] != ':')
        return std::nullopt;
    ++pos;
    if (readUnsigned(text, pos, minute) == 0)
        return std::nullopt;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (readUnsigned(text, pos, second) == 0)
            return std::nullopt;
    }
    std::string_view rest = trimBlanks(text.substr(pos));
    if (!rest.empty()) {
        const bool am = equalsNoCase(rest, "AM");
        if (!am && !equalsNoCase(rest, "PM"))
            return std::nullopt;
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // hour % 12 turns 12 into 0 first, so 12 AM is hour 0 and 12 PM is hour 12.
        hour = hour % 12 + (am ? 0 : 12);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return timeSerial(hour, minute, second);
}

// The order of day, month and year in a short-date picture ("dd.mm.yyyy" -> d, m, y).
std::array<char, 3> dateOrder(std::string_view picture) {
    std::array<char, 3> order{};
    std::size_t count = 0;
    for (const char c : picture) {
        const char letter = lowerAscii(c);
        // find looks only at the letters already taken, so the repeats in "dd" or "yyyy" are
        // skipped and order stays within its three places.
        if ((letter == 'd' || letter == 'm' || letter == 'y') && count < 3 &&
            std::find(order.begin(), order.begin() + static_cast<long>(count), letter) ==
                order.begin() + static_cast<long>(count))
            order[count++] = letter;
    }
    if (count != 3)
        return {'y', 'm', 'd'};
    return order;
}

// Reads a date, a time alone, or a date followed by a blank or "T" and a time. A time alone gets
// no day part and so lies on day 0; a bare number is refused.
std::optional<double> parseDateText(std::string_view text, const Locale& locale) {
    text = trimBlanks(text);
    if (text.empty())
        return std::nullopt;
    std::size_t pos = 0;
    int first;
    const int firstDigits = readUnsigned(text, pos, first);
    if (firstDigits == 0)
        return std::nullopt;
    if (pos < text.size() && text[pos] == ':')
        return parseTimeText(text);
    if (pos >= text.size())
        return std::nullopt;
    const char separator = text[pos];
    if (separator != '-' && separator != '/' && separator != '.')
        return std::nullopt;
    int values[3] = {first, 0, 0};
    int digits[3] = {firstDigits, 0, 0};
    for (int k = 1; k < 3; ++k) {
        // The second separator must equal the first: "1-2/2024" is no date.
        if (pos >= text.size() || text[pos] != separator)
            return std::nullopt;
        ++pos;
        digits[k] = readUnsigned(text, pos, values[k]);
        if (digits[k] == 0)
            return std::nullopt;
    }
    // A first number of three or more digits is taken as the year, so "2024-01-05" reads the same
    // under every locale. Otherwise the locale's picture decides, and "3.4.2024" is 3 April under
    // "dd.mm.yyyy".
    const std::array<char, 3> order =
        firstDigits >= 3 ? std::array<char, 3>{'y', 'm', 'd'} : dateOrder(locale.shortDateFormat);
    int year = 0, month = 0, day = 0, yearDigits = 0;
    for (int k = 0; k < 3; ++k) {
        if (order[k] == 'y') {
            year = values[k];
            yearDigits = digits[k];
        } else if (order[k] == 'm') {
            month = values[k];
        } else {
            day = values[k];
        }
    }
    // Years written with one or two digits go to 2000 when below 30 and to 1900 otherwise: 29 is
    // 2029, 30 is 1930.
    if (yearDigits <= 2)
        year += year < 30 ? 2000 : 1900;
    // The order matters: daysInMonth indexes a table by month, so the month range must be tested
    // first.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return std::nullopt;
    const double daySerial = dateSerial(year, month, day);
    if (pos == text.size())
        return daySerial;
    if (text[pos] != ' ' && text[pos] != 'T')
        return std::nullopt;
    const std::optional<double> time = parseTimeText(trimBlanks(text.substr(pos + 1)));
    if (!time)
        return std::nullopt;
    return combineDayAndTime(daySerial, *time);
}

// ---- number conversions ----

double checkedDate(double serial) {
    // Written as a negated range test so that NaN, which fails both comparisons, raises as well.
    if (!(serial >= kMinDateSerial && serial <= kMaxDateSerial))
        raise(kOverflow);
    return serial;
}

// Currency rounds like the integers: halves to the even neighbour.
std::int64_t currencyUnits(std::int64_t scaled) {
    // Division truncates toward zero, so rest carries the sign of the amount. 25000 (2.5) gives 2
    // with rest 5000 and stays 2; 35000 becomes 4; -15000 gives -1 with rest -5000 and becomes -2.
    std::int64_t units = scaled / 10000;
    const std::int64_t rest = scaled % 10000;
    if (rest > 5000 || (rest == 5000 && (units & 1)))
        ++units;
    else if (rest < -5000 || (rest == -5000 && (units & 1)))
        --units;
    return units;
}

template <class T> T integralFromDouble(double value) {
    // max() + 1 is a power of two, exact as a double even where max() is not, so the range test
    // never rounds the wrong way.
    constexpr double upperExclusive =
        static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2;
    // For std::int32_t the accepted range runs from -2147483648 up to, but not including,
    // 2147483648; for unsigned types it starts at 0.
    constexpr double lowerInclusive = std::is_signed_v<T> ? -upperExclusive : 0.0;
    // Rounding comes before the range test: for std::uint8_t, 255.4 is accepted as 255, while
    // 255.5 rounds to 256 and raises.
    const double rounded = roundHalfEven(value);
    // The negated test also catches NaN, whose cast to an integer would be undefined behaviour.
    if (!(rounded >= lowerInclusive && rounded < upperExclusive))
        raise(kOverflow);
    return static_cast<T>(rounded);
}

template <class T> T integralFromSigned(std::int64_t value) {
    if (!std::in_range<T>(value))
        raise(kOverflow);
    return static_cast<T>(value);
}

template <class T> T integralFromUnsigned(std::uint64_t value) {
    if (!std::in_range<T>(value))
        raise(kOverflow);
    return static_cast<T>(value);
}

// Integers go straight to a range check and keep all 64 bits; Currency is rounded in integer
// arithmetic; floating kinds, dates and texts go through integralFromDouble. Empty gives 0, while
// Null, errors, objects and arrays raise.
template <class T> T toIntegral(const Variant::Storage& value, const Locale& locale) {
    switch (value.index()) {
    case kEmpty:
        return 0;
    case kNull:
        raise(kInvalidUseOfNull);
    case kBool:
        return integralFromSigned<T>(std::get<bool>(value) ? -1 : 0);
    case kI1:
        return integralFromSigned<T>(std::get<std::int8_t>(value));
    case kI2:
        return integralFromSigned<T>(std::get<std::int16_t>(value));
    case kI4:
        return integralFromSigned<T>(std::get<std::int32_t>(value));
    case kI8:
        return integralFromSigned<T>(std::get<std::int64_t>(value));
    case kUI1:
        return integralFromUnsigned<T>(std::get<std::uint8_t>(value));
    case kUI2:
        return integralFromUnsigned<T>(std::get<std::uint16_t>(value));
    case kUI4:
        return integralFromUnsigned<T>(std::get<std::uint32_t>(value));
    case kUI8:
        return integralFromUnsigned<T>(std::get<std::uint64_t>(value));
    case kCurrency:
        return integralFromSigned<T>(currencyUnits(std::get<Variant::CurrencyValue>(value).scaled));
    case kR4:
        return integralFromDouble<T>(std::get<float>(value));
    case kR8:
        return integralFromDouble<T>(std::get<double>(value));
    case kDate:
        return integralFromDouble<T>(std::get<Variant::DateValue>(value).serial);
    case kDecimal:
        return integralFromDouble<T>(std::get<Variant::DecimalValue>(value).value);
    case kText:
        return integralFromDouble<T>(numberFromText(std::get<std::string>(value), locale));
    default:
        raise(kTypeMismatch);
    }
}

// A 64-bit integer above 2^53 may be rounded here, so compareVariants handles pairs of integer
// kinds before it comes to this function. Empty counts as 0, while Null, errors, objects and
// arrays raise.
double toDoubleValue(const Variant::Storage& value, const Locale& locale) {
    switch (value.index()) {
    case kEmpty:
        return 0;
    case kNull:
        raise(kInvalidUseOfNull);
    case kBool:
        return std::get<bool>(value) ? -1.0 : 0.0;
    case kI1:
        return std::get<std::int8_t>(value);
    case kI2:
        return std::get<std::int16_t>(value);
    case kI4:
        return std::get<std::int32_t>(value);
    case kI8:
        return static_cast<double>(std::get<std::int64_t>(value));
    case kUI1:
        return std::get<std::uint8_t>(value);
    case kUI2:
        return std::get<std::uint16_t>(value);
    case kUI4:
        return std::get<std::uint32_t>(value);
    case kUI8:
        return static_cast<double>(std::get<std::uint64_t>(value));
    case kCurrency:
        return static_cast<double>(std::get<Variant::CurrencyValue>(value).scaled) / 10000.0;
    case kR4:
        return std::get<float>(value);
    case kR8:
        return std::get<double>(value);
    case kDate:
        return std::get<Variant::DateValue>(value).serial;
    case kDecimal:
        return std::get<Variant::DecimalValue>(value).value;
    case kText:
        return numberFromText(std::get<std::string>(value), locale);
    default:
        raise(kTypeMismatch);
    }
}

bool toBoolValue(const Variant::Storage& value, const Locale& locale) {
    switch (value.index()) {
    case kBool:
        return std::get<bool>(value);
    case kText: {
        const std::string_view text = trimBlanks(std::get<std::string>(value));
        if (equalsNoCase(text, "True"))
            return true;
        if (equalsNoCase(text, "False"))
            return false;
        return numberFromText(std::get<std::string>(value), locale) != 0;
    }
    case kCurrency:
        return std::get<Variant::CurrencyValue>(value).scaled != 0;
    default:
        return toDoubleValue(value, locale) != 0;
    }
}

std::string integerText(auto value) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

// 12500 splits into 1 and the fraction 2500, which fills digits as "2500", loses its trailing
// zeros and gives "1.25"; 10000 has no fraction and gives "1" without a separator.
std::string currencyText(std::int64_t scaled, char decimalSeparator) {
    const bool negative = scaled < 0;
    // The magnitude as unsigned, so that the most negative amount does not overflow.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string text = negative ? "-" : "";
    text += integerText(magnitude / 10000);
    auto fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction != 0) {
        text += decimalSeparator;
        char digits[4];
        for (int k = 3; k >= 0; --k, fraction /= 10)
            digits[k] = static_cast<char>('0' + fraction % 10);
        int length = 4;
        while (digits[length - 1] == '0')
            --length;
        text.append(digits, static_cast<std::size_t>(length));
    }
    return text;
}

// Kinds that compare by number: every number type, booleans and dates.
bool comparesAsNumber(std::size_t kind) {
    switch (kind) {
    case kI1:
    case kI2:
    case kI4:
    case kI8:
    case kUI1:
    case kUI2:
    case kUI4:
    case kUI8:
    case kR4:
    case kR8:
    case kCurrency:
    case kDate:
    case kDecimal:
    case kBool:
        return true;
    default:
        return false;
    }
}

bool isIntegerKind(std::size_t kind) {
    switch (kind) {
    case kI1:
    case kI2:
    case kI4:
    case kI8:
    case kUI1:
    case kUI2:
    case kUI4:
    case kUI8:
    case kBool:
        return true;
    default:
        return false;
    }
}

// Exact value of an integer kind as a sign and magnitude, so that 64-bit values compare exactly.
struct WideInteger {
    bool negative;
    std::uint64_t magnitude;
};

WideInteger wideInteger(const Variant::Storage& value) {
    const auto fromSigned = [](std::int64_t v) {
        // 0 minus the unsigned value gives the magnitude even for the lowest std::int64_t, whose
        // plain negation would overflow.
        return WideInteger{v < 0, v < 0 ? 0 - static_cast<std::uint64_t>(v)
                                        : static_cast<std::uint64_t>(v)};
    };
    switch (value.index()) {
    case kBool:
        return fromSigned(std::get<bool>(value) ? -1 : 0);
    case kI1:
        return fromSigned(std::get<std::int8_t>(value));
    case kI2:
        return fromSigned(std::get<std::int16_t>(value));
    case kI4:
        return fromSigned(std::get<std::int32_t>(value));
    case kI8:
        return fromSigned(std::get<std::int64_t>(value));
    case kUI1:
        return {false, std::get<std::uint8_t>(value)};
    case kUI2:
        return {false, std::get<std::uint16_t>(value)};
    case kUI4:
        return {false, std::get<std::uint32_t>(value)};
    default:
        return {false, std::get<std::uint64_t>(value)};
    }
}

int compareWide(WideInteger a, WideInteger b) {
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    if (a.magnitude == b.magnitude)
        return 0;
    const bool less = a.magnitude < b.magnitude;
    // Among negatives the larger magnitude is the smaller number: for -5 and -3, less is false,
    // differs from a.negative, and so the result is -1.
    return (less != a.negative) ? -1 : 1;
}

// NaN counts as equal to NaN and above every other number, so that the order stays total.
int compareDoubles(double a, double b) {
    const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareTexts(std::string_view a, std::string_view b) {
    // string_view orders by unsigned byte values and promises only a sign, which is narrowed to
    // -1, 0 or 1; "B" sorts before "a".
    const int result = a.compare(b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

} // namespace

// ---- VariantArray ----

const Variant& VariantArray::at(std::int32_t index) const {
    // Subtracts in 64 bits, since an index and a lower bound at opposite ends of the 32-bit range
    // would overflow. With lower bound 1 and three items, 1..3 are valid and 0 gives offset -1.
    const std::int64_t offset = static_cast<std::int64_t>(index) - lowerBound;
    if (offset < 0 || offset >= static_cast<std::int64_t>(items.size()))
        throw ComError(kSubscriptOutOfRange);
    return items[static_cast<std::size_t>(offset)];
}

// ---- Variant ----

Variant Variant::currency(double value) {
    const double scaled = roundHalfEven(value * 10000.0);
    // The bounds are -2^63 and 2^63, both exact as doubles. The upper one is excluded because it
    // no longer fits std::int64_t, and NaN fails the test.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        raise(kOverflow);
    return currencyScaled(static_cast<std::int64_t>(scaled));
}

Variant Variant::array(VarType elementType, std::vector<Variant> items, std::int32_t lowerBound) {
    // A typed array holds its element type only, as the runtime's typed arrays do.
    if (elementType != VT_VARIANT) {
        // items is the function's own parameter, so converting in place does not touch the
        // caller's values, and an item that cannot be converted raises before an array exists.
        for (Variant& item : items)
            if (item.vt() != elementType)
                item = item.changeType(elementType);
    }
    auto array = std::make_shared<VariantArray>();
    array->elementType = elementType;
    array->lowerBound = lowerBound;
    array->items = std::move(items);
    return Variant(Storage(ArrayPtr(std::move(array))));
}

Variant Variant::bytes(const std::vector<std::uint8_t>& bytes, std::int32_t lowerBound) {
    auto array = std::make_shared<VariantArray>();
    array->elementType = VT_UI1;
    array->lowerBound = lowerBound;
    array->items.reserve(bytes.size());
    for (const std::uint8_t byte : bytes)
        array->items.emplace_back(byte);
    return Variant(Storage(ArrayPtr(std::move(array))));
}

VarType Variant::vt() const noexcept {
    switch (m_value.index()) {
    case kEmpty:
        return VT_EMPTY;
    case kNull:
        return VT_NULL;
    case kI2:
        return VT_I2;
    case kI4:
        return VT_I4;
    case kR4:
        return VT_R4;
    case kR8:
        return VT_R8;
    case kCurrency:
        return VT_CY;
    case kDate:
        return VT_DATE;
    case kText:
        return VT_BSTR;
    case kObject:
        return VT_DISPATCH;
    case kError:
        return VT_ERROR;
    case kBool:
        return VT_BOOL;
    case kDecimal:
        return VT_DECIMAL;
    case kI1:
        return VT_I1;
    case kUI1:
        return VT_UI1;
    case kUI2:
        return VT_UI2;
    case kUI4:
        return VT_UI4;
    case kI8:
        return VT_I8;
    case kUI8:
        return VT_UI8;
    // An array reports VT_ARRAY combined with its element type; a byte array is therefore VT_ARRAY
    // | VT_UI1, the value that StreamAdapter::SaveToStream asks for.
    default:
        return static_cast<VarType>(VT_ARRAY | std::get<ArrayPtr>(m_value)->elementType);
    }
}

bool Variant::isMissing() const noexcept {
    // A missing argument travels as an error value with this one code, so other error values do
    // not count as missing.
    const auto* error = std::get_if<ErrorValue>(&m_value);
    return error && error->code == DISP_E_PARAMNOTFOUND;
}

bool Variant::isNumberType() const noexcept {
    // Dates compare as numbers but are no number type; booleans are both.
    return m_value.index() != kDate && comparesAsNumber(m_value.index());
}

bool Variant::isNumeric(const Locale& locale) const {
    if (isEmpty() || isNumberType())
        return true;
    // A text that overflows, such as "1e400", is not numeric, because only kOk counts.
    if (const auto* text = std::get_if<std::string>(&m_value))
        return parseNumberText(*text, locale).status == ParseStatus::kOk;
    return false;
}

bool Variant::isDate() const {
    if (m_value.index() == kDate)
        return true;
    if (const auto* text = std::get_if<std::string>(&m_value))
        return parseDateText(*text, Locale::user()).has_value();
    return false;
}

bool Variant::toBool() const {
    return toBoolValue(m_value, Locale::user());
}

std::uint8_t Variant::toByte() const {
    return toIntegral<std::uint8_t>(m_value, Locale::user());
}
std::int16_t Variant::toInt16() const {
    return toIntegral<std::int16_t>(m_value, Locale::user());
}
std::int32_t Variant::toInt32() const {
    return toIntegral<std::int32_t>(m_value, Locale::user());
}
std::int64_t Variant::toInt64() const {
    return toIntegral<std::int64_t>(m_value, Locale::user());
}

float Variant::toFloat() const {
    if (const auto* value = std::get_if<float>(&m_value))
        return *value;
    const double value = toDouble();
    // Infinities and NaN pass through to float; only finite values beyond the float range raise.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        raise(kOverflow);
    return static_cast<float>(value);
}

double Variant::toDouble() const {
    return toDoubleValue(m_value, Locale::user());
}

double Variant::toDouble(const Locale& locale) const {
    return toDoubleValue(m_value, locale);
}

// Numbers are taken as serials and checked against the date range. A text must look like a date:
// "45000" raises kTypeMismatch although the number 45000 is accepted.
double Variant::toDate() const {
    switch (m_value.index()) {
    case kDate:
        return std::get<DateValue>(m_value).serial;
    case kText: {
        const auto serial = parseDateText(std::get<std::string>(m_value), Locale::user());
        if (!serial)
            raise(kTypeMismatch);
        return *serial;
    }
    default:
        return checkedDate(toDoubleValue(m_value, Locale::user()));
    }
}

std::string Variant::toString() const {
    return toString(Locale::user());
}

// Floats show 7 significant digits and doubles 15, so 0.1 + 0.2 reads "0.3" and a text need not
// read back to the same bits. Null raises kInvalidUseOfNull; objects and arrays raise
// kTypeMismatch.
std::string Variant::toString(const Locale& locale) const {
    switch (m_value.index()) {
    case kEmpty:
        return std::string();
    case kNull:
        raise(kInvalidUseOfNull);
    case kBool:
        return std::get<bool>(m_value) ? "True" : "False";
    case kI1:
        return integerText(static_cast<int>(std::get<std::int8_t>(m_value)));
    case kI2:
        return integerText(std::get<std::int16_t>(m_value));
    case kI4:
        return integerText(std::get<std::int32_t>(m_value));
    case kI8:
        return integerText(std::get<std::int64_t>(m_value));
    case kUI1:
        return integerText(static_cast<unsigned>(std::get<std::uint8_t>(m_value)));
    case kUI2:
        return integerText(std::get<std::uint16_t>(m_value));
    case kUI4:
        return integerText(std::get<std::uint32_t>(m_value));
    case kUI8:
        return integerText(std::get<std::uint64_t>(m_value));
    case kR4:
        return formatGeneralNumber(std::get<float>(m_value), 7, locale.decimalSeparator);
    case kR8:
        return formatGeneralNumber(std::get<double>(m_value), 15, locale.decimalSeparator);
    case kDecimal:
        return formatGeneralNumber(std::get<DecimalValue>(m_value).value, 15,
                                   locale.decimalSeparator);
    case kCurrency:
        return currencyText(std::get<CurrencyValue>(m_value).scaled, locale.decimalSeparator);
    case kDate:
        return dateText(std::get<DateValue>(m_value).serial, locale);
    case kText:
        return std::get<std::string>(m_value);
    case kError:
        return "Error " + integerText(std::get<ErrorValue>(m_value).code);
    default:
        raise(kTypeMismatch);
    }
}

ObjectPtr Variant::toObject() const {
    if (const auto* object = std::get_if<ObjectPtr>(&m_value))
        return *object;
    raise(kTypeMismatch);
}

const VariantArray& Variant::toArray() const {
    if (const auto* array = std::get_if<ArrayPtr>(&m_value))
        return **array;
    raise(kTypeMismatch);
}

// Items of other types convert through toByte, which raises for values that round to less than 0
// or more than 255. The lower bound is not part of the result.
std::vector<std::uint8_t> Variant::toBytes() const {
    const VariantArray& array = toArray();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(array.items.size());
    for (const Variant& item : array.items) {
        // Most arrays read as bytes hold bytes: those need no conversion.
        const auto* byte = std::get_if<std::uint8_t>(&item.m_value);
        bytes.push_back(byte ? *byte : item.toByte());
    }
    return bytes;
}

Variant Variant::changeType(VarType type, const Locale& locale) const {
    // Comes first so that a value already of the wanted type is copied unchanged; Currency asked
    // for as VT_CY, for example, would otherwise pass through double. VT_VARIANT accepts a value
    // of any type as it is.
    if (type == vt() || type == VT_VARIANT)
        return *this;
    // Array types are handled before the switch, which knows single types only. A value that is no
    // array raises in toArray; the elements are converted with the same locale, and the lower
    // bound stays.
    if (type & VT_ARRAY) {
        const VariantArray& source = toArray();
        const auto elementType = static_cast<VarType>(type & ~VT_ARRAY);
        std::vector<Variant> items;
        items.reserve(source.items.size());
        for (const Variant& item : source.items)
            items.push_back(elementType == VT_VARIANT ? item
                                                      : item.changeType(elementType, locale));
        return array(elementType, std::move(items), source.lowerBound);
    }
    switch (type) {
    case VT_EMPTY:
        return Variant();
    case VT_NULL:
        return null();
    case VT_I1:
        return Variant(static_cast<signed char>(toIntegral<std::int8_t>(m_value, locale)));
    case VT_UI1:
        return Variant(static_cast<unsigned char>(toIntegral<std::uint8_t>(m_value, locale)));
    case VT_I2:
        return Variant(static_cast<short>(toIntegral<std::int16_t>(m_value, locale)));
    case VT_UI2:
        return Variant(static_cast<unsigned short>(toIntegral<std::uint16_t>(m_value, locale)));
    case VT_I4:
        return Variant(static_cast<int>(toIntegral<std::int32_t>(m_value, locale)));
    case VT_UI4:
        return Variant(static_cast<unsigned int>(toIntegral<std::uint32_t>(m_value, locale)));
    case VT_I8:
        return Variant(static_cast<long long>(toIntegral<std::int64_t>(m_value, locale)));
    case VT_UI8:
        return Variant(static_cast<unsigned long long>(toIntegral<std::uint64_t>(m_value, locale)));
    case VT_R4: {
        const double value = toDoubleValue(m_value, locale);
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
            raise(kOverflow);
        return Variant(static_cast<float>(value));
    }
    case VT_R8:
        return Variant(toDoubleValue(m_value, locale));
    case VT_CY:
        return currency(toDoubleValue(m_value, locale));
    case VT_DECIMAL:
        return decimal(toDoubleValue(m_value, locale));
    case VT_DATE: {
        // toDate reads texts in the user's locale, so a text is parsed here with the locale that
        // was passed.
        if (const auto* text = std::get_if<std::string>(&m_value)) {
            const auto serial = parseDateText(*text, locale);
            if (!serial)
                raise(kTypeMismatch);
            return date(*serial);
        }
        return date(toDate());
    }
    case VT_BSTR:
        return Variant(toString(locale));
    case VT_BOOL:
        return Variant(toBoolValue(m_value, locale));
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return Variant(toObject());
    default:
        raise(kTypeMismatch);
    }
}

bool Variant::operator==(const Variant& other) const {
    // Arrays compare by content; comparing the stored pointers would only tell whether both share
    // one array. The items are compared through this same operator, so nested arrays work too.
    if (isArray() && other.isArray()) {
        const VariantArray& a = *std::get<ArrayPtr>(m_value);
        const VariantArray& b = *std::get<ArrayPtr>(other.m_value);
        return a.elementType == b.elementType && a.lowerBound == b.lowerBound && a.items == b.items;
    }
    // Values of different types are unequal here: an I2 3 differs from an I4 3, while
    // compareVariants answers 0 for them.
    return m_value == other.m_value;
}

// ---- free functions ----

std::optional<int> compareVariants(const Variant& a, const Variant& b) {
    // Null has no order against anything, itself included, so there is no result to give.
    if (a.isNull() || b.isNull())
        return std::nullopt;
    const Variant::Storage& x = a.storage();
    const Variant::Storage& y = b.storage();
    const std::size_t xk = x.index(), yk = y.index();
    const Locale& locale = Locale::user();

    if (xk == kText && yk == kText)
        return compareTexts(std::get<std::string>(x), std::get<std::string>(y));
    if (xk == kEmpty && yk == kEmpty)
        return 0;
    if (xk == kEmpty && yk == kText)
        return compareTexts("", std::get<std::string>(y));
    if (xk == kText && yk == kEmpty)
        return compareTexts(std::get<std::string>(x), "");

    // A text against a date reads as a date when it is one ("2024-01-01" = that day).
    if ((xk == kText && yk == kDate) || (xk == kDate && yk == kText)) {
        const std::string& text = std::get<std::string>(xk == kText ? x : y);
        // A text that is no date falls through to the numeric comparison below, which raises
        // kTypeMismatch if it is no number either.
        if (const auto serial = parseDateText(text, locale)) {
            const double other = std::get<Variant::DateValue>(xk == kDate ? x : y).serial;
            return xk == kText ? compareDoubles(*serial, other) : compareDoubles(other, *serial);
        }
    }
    const bool xNumber = comparesAsNumber(xk) || xk == kEmpty || xk == kText;
    const bool yNumber = comparesAsNumber(yk) || yk == kEmpty || yk == kText;
    if (!xNumber || !yNumber)
        raise(kTypeMismatch);
    // As doubles, 9007199254740992 and 9007199254740993 would be equal; compareWide tells them
    // apart.
    if (isIntegerKind(xk) && isIntegerKind(yk))
        return compareWide(wideInteger(x), wideInteger(y));
    if (xk == kCurrency && yk == kCurrency) {
        const auto p = std::get<Variant::CurrencyValue>(x).scaled;
        const auto q = std::get<Variant::CurrencyValue>(y).scaled;
        return p < q ? -1 : (p > q ? 1 : 0);
    }
    return compareDoubles(toDoubleValue(x, locale), toDoubleValue(y, locale));
}

bool variantsEqual(const Variant& a, const Variant& b) {
    const std::optional<int> result = compareVariants(a, b);
    return !result || *result == 0;
}

double roundHalfEven(double value) noexcept {
    if (!std::isfinite(value))
        return value;
    const double floor = std::floor(value);
    const double fraction = value - floor; // exact for every double
    if (fraction > 0.5)
        return floor + 1;
    if (fraction < 0.5)
        return floor;
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has the odd
    // floor -3 and gives -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::string formatGeneralNumber(double value, int significantDigits, char decimalSeparator) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0)
        return "0";
    // 17 digits are enough to tell any two doubles apart, and the limit keeps the digits within
    // the 20-character array below.
    significantDigits = std::clamp(significantDigits, 1, 17);
    // Whole numbers that fit the digits are the common case and need no rounding.
    if (significantDigits >= 15 && std::fabs(value) < 1e15 && value == std::trunc(value)) {
        char buffer[24];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value));
        return std::string(buffer, result.ptr);
    }

    // Scientific text with the wanted digits gives correctly rounded digits and the exponent.
    char scientific[40];
    const auto [end, ec] = std::to_chars(scientific, scientific + sizeof scientific, value,
                                         std::chars_format::scientific, significantDigits - 1);
    (void)ec;
    const char* p = scientific;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[20];
    int digitCount = 0;
    for (; p < end && *p != 'e'; ++p)
        if (isDigit(*p))
            digits[digitCount++] = *p;
    int exponent = 0;
    // p stands on the "e". from_chars refuses a plus sign, so that is stepped over, while a minus
    // is left for it to read.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    while (digitCount > 1 && digits[digitCount - 1] == '0')
        --digitCount;

    std::string text;
    text.reserve(static_cast<std::size_t>(digitCount) + 8);
    if (negative)
        text += '-';
    // With 15 digits, 1.5e20 becomes "1.5E+20" and 0.00001 becomes "1E-05"; 0.0001 has exponent -4
    // and is still written out.
    if (exponent >= significantDigits || exponent < -4) {
        text += digits[0];
        if (digitCount > 1) {
            text += decimalSeparator;
            text.append(digits + 1, static_cast<std::size_t>(digitCount - 1));
        }
        text += 'E';
        text += exponent < 0 ? '-' : '+';
        appendPadded(text, exponent < 0 ? -exponent : exponent, 2);
    } else if (exponent >= 0) {
        const int integerDigits = exponent + 1;
        // For 1234.5 the digits are "12345" and the exponent is 3, so four digits go before the
        // separator and one after it. With fewer digits than places, zeros fill up: 100 at 7
        // significant digits has the digit "1" and gains two zeros.
        text.append(digits, static_cast<std::size_t>(std::min(integerDigits, digitCount)));
        for (int k = digitCount; k < integerDigits; ++k)
            text += '0';
        if (digitCount > integerDigits) {
            text += decimalSeparator;
            text.append(digits + integerDigits,
                        static_cast<std::size_t>(digitCount - integerDigits));
        }
    } else {
        text += '0';
        text += decimalSeparator;
        // Writes -exponent - 1 zeros: 0.00025 has exponent -4 and the digits "25", so three zeros
        // precede them.
        for (int k = -1; k > exponent; --k)
            text += '0';
        text.append(digits, static_cast<std::size_t>(digitCount));
    }
    return text;
}

std::optional<double> parseNumber(std::string_view text, const Locale& locale) {
    const ParsedNumber parsed = parseNumberText(text, locale);
    if (parsed.status != ParseStatus::kOk)
        return std::nullopt;
    return parsed.value;
}

// Reads the number a text starts with and ignores the rest: "12abc" gives 12 and "abc" gives 0.
// The decimal point is "." whatever the locale, and group separators are not known, so "1,5" gives
// 1.
double leadingNumber(std::string_view text) noexcept {
    // Blanks are skipped everywhere ("1 2" is 12), as the runtime's Val does.
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    if (i < text.size() && text[i] == '&') {
        // The longest prefix that reads as a radix number (no 32-bit one needs 24 characters).
        char compact[24];
        std::size_t length = 0;
        for (; i < text.size() && length < sizeof compact; ++i)
            if (!isBlank(text[i]))
                compact[length++] = text[i];
        // "&H1Fxyz" loses one character at a time until "&H1F" reads as 31; fewer than three
        // characters leave no room for a digit.
        for (; length > 2; --length) {
            const ParsedNumber parsed = parseRadixNumber(std::string_view(compact, length));
            if (parsed.status == ParseStatus::kOk)
                return parsed.value;
        }
        return 0;
    }
    char buffer[400];
    std::size_t length = 0;
    const auto put = [&](char c) {
        if (length < sizeof buffer)
            buffer[length++] = c;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            put('-');
        ++i;
    }
    std::size_t mantissaDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c))
            continue;
        if (isDigit(c)) {
            put(c);
            ++mantissaDigits;
        } else if (c == '.' && !point) {
            point = true;
            put('.');
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return 0;
    const std::size_t mantissaEnd = length;
    // "d" marks an exponent as well and is written as "e", the form from_chars reads: "1D3" is
    // 1000.
    if (i < text.size() && (lowerAscii(text[i]) == 'e' || lowerAscii(text[i]) == 'd')) {
        ++i;
        skipBlanks();
        put('e');
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            if (text[i] == '-')
                put('-');
            ++i;
        }
        std::size_t exponentDigits = 0;
        for (; i < text.size(); ++i) {
            if (isBlank(text[i]))
                continue;
            if (!isDigit(text[i]))
                break;
            put(text[i]);
            ++exponentDigits;
        }
        // Without digits the letter was no exponent: the buffer is cut back to the mantissa, so "2
        // east" gives 2.
        if (exponentDigits == 0)
            length = mantissaEnd;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + length, value);
    (void)end;
    if (ec == std::errc::result_out_of_range)
        return 0;
    return value;
}

double dateSerial(int year, int month, int day) {
    // Months and days outside their range carry into the neighbouring months and years.
    const std::int64_t monthIndex = static_cast<std::int64_t>(year) * 12 + (month - 1);
    // Rounds down for negative month counts as well, so that m stays within 1..12. Month 13 of
    // 2024 has monthIndex 24300 and becomes January 2025.
    const std::int64_t y = monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12;
    const auto m = static_cast<unsigned>(monthIndex - y * 12 + 1);
    // The day is an offset from the first of the month, so day 0 of March 2024 is 29 February.
    const std::int64_t days = daysFromCivil(y, m, 1) + (day - 1);
    return static_cast<double>(days - kSerialEpoch);
}

// The parts are added up without a range check, so 25 hours give more than 1. 18:00:00 gives 64800
// / 86400 = 0.75.
double timeSerial(int hour, int minute, int second) {
    const double seconds = hour * 3600.0 + minute * 60.0 + second;
    return seconds / 86400.0;
}

// Reverses combineDayAndTime: -1.25 has the day part -1 and the fraction 0.25, which is 06:00:00
// on 1899-12-29.
DateParts dateParts(double serial) {
    DateParts parts;
    // Only the days the runtime's dates can hold have calendar parts.
    if (!(serial > kMinDateSerial - 1 && serial < kMaxDateSerial + 1))
        raise(kOverflow);
    double dayPart = std::trunc(serial);
    const double fraction = std::fabs(serial - dayPart);
    // Rounds to whole seconds, since many times of day have no exact binary fraction and cutting
    // off could show a second too few.
    auto seconds = static_cast<std::int64_t>(std::llround(fraction * 86400.0));
    // 1.999999 gives about 86399.9 seconds, which rounds to 86400 and becomes 00:00:00 of day 2.
    if (seconds >= 86400) {
        // The time rounded up to midnight: that is the start of the following calendar day.
        seconds -= 86400;
        dayPart += 1;
    }
    civilFromDays(kSerialEpoch + static_cast<std::int64_t>(dayPart), parts.year, parts.month,
                  parts.day);
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    return parts;
}

// The time is dropped, though one that rounds up to midnight gives the next day; a serial outside
// the calendar range raises in dateParts.
std::string formatIsoDate(double serial) {
    const DateParts parts = dateParts(serial);
    std::string text;
    text.reserve(10);
    appendPadded(text, parts.year, 4);
    text += '-';
    appendPadded(text, parts.month, 2);
    text += '-';
    appendPadded(text, parts.day, 2);
    return text;
}

} // namespace platform::com
