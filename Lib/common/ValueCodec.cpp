#include "Lib/common/ValueCodec.h"

#include "platform/format/NumberFormatter.h"
#include "platform/hart/DDEnums.h"
#include "platform/hart/DDVariableType.h"
#include "platform/hart/HartDate.h"
#include "platform/hart/HartTimeValue.h"
#include "platform/win/Utf8.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace lib {

namespace {

using platform::hart::DDVariableType;
using platform::hart::HartTimeValue;

constexpr const char* kSource = "ValueCodec";

/// The types whose values a scaling applies to.
bool isNumberType(const DDVariableType& type) {
    switch (type.TypeCode()) {
    case platform::hart::ddvTFloat:
    case platform::hart::ddvTDouble:
    case platform::hart::ddvTInteger:
    case platform::hart::ddvTUnsigned:
        return true;
    default:
        return false;
    }
}

/// The factor that scales values of `type`; nullopt when nothing is scaled. The only reader of
/// the DD's scaling factor.
std::optional<double> factorOf(const DDVariableType& type) {
    if (!isNumberType(type))
        return std::nullopt;
    const Variant& factor = type.ScalingFactor();
    if (factor.isNull() || factor.isEmpty() || !factor.isNumeric())
        return std::nullopt;
    double number = 1;
    if (!trapErrors([&] { number = factor.toDouble(); }, [](const ComError&) {}) ||
        !std::isfinite(number) || number == 0 || number == 1)
        return std::nullopt;
    return number;
}

/// How far a quotient may lie beside the whole number it means, relative to its size: a few
/// hundred units in the last place of a double, far below any fraction a person types.
constexpr double kWholeTolerance = 1e-13;

/// What fills what a text leaves of its field.
constexpr std::string_view kFilling{" \0", 2};

} // namespace

bool IsScaled(const DDVariableType& type) {
    return factorOf(type).has_value();
}

double ScaledNumber(const DDVariableType& type, double number) {
    const auto factor = factorOf(type);
    return factor ? number * *factor : number;
}

Variant ScaleValue(const DDVariableType& type, const Variant& value) {
    const auto factor = factorOf(type);
    if (!factor || value.isEmpty() || value.isNull() || !value.isNumeric())
        return value;
    const double scaled = value.toDouble() * *factor;
    // A single keeps its own precision, not the noise of its widening.
    if (value.vt() == platform::com::VT_R4)
        return Variant(static_cast<float>(scaled));
    return Variant(scaled);
}

Variant UnscaleValue(const DDVariableType& type, const Variant& value) {
    const auto factor = factorOf(type);
    if (!factor || !value.isNumberType())
        return value;
    const double stored = value.toDouble() / *factor;
    if (type.TypeCode() == platform::hart::ddvTInteger ||
        type.TypeCode() == platform::hart::ddvTUnsigned) {
        const auto whole = WholeNumberOf(stored);
        if (!whole)
            return Variant(stored);
        return *whole >= INT32_MIN && *whole <= INT32_MAX
                   ? Variant(static_cast<std::int32_t>(*whole))
                   : Variant(*whole);
    }
    return Variant(stored);
}

std::optional<double> WholeNumberOf(double x) {
    if (!std::isfinite(x))
        return std::nullopt;
    const double whole = std::round(x);
    if (std::fabs(x - whole) > std::max(std::fabs(x), 1.0) * kWholeTolerance)
        return std::nullopt;
    return whole;
}

double DecimalValue(const Variant& value) {
    if (value.vt() != platform::com::VT_R4)
        return value.toDouble();
    char text[32];
    const float single = value.toFloat();
    const auto written = std::to_chars(text, text + sizeof text, single);
    double decimal = single;
    std::from_chars(text, written.ptr, decimal);
    return decimal;
}

float SingleToSend(const DDVariableType& type, const Variant& value) {
    float single = value.toFloat();
    // Within a limit as the range check takes it, the float nearest the limit included (a value
    // that is the same float as the limit is the limit), but beyond the limit's decimal.
    for (std::int32_t i = 0; i < type.RangeCount(); ++i) {
        if (const auto min = type.MinValue(i); min.isNumberType())
            if (const double limit = DecimalValue(min);
                single >= static_cast<float>(limit) && single < limit)
                single = std::nextafter(single, HUGE_VALF);
        if (const auto max = type.MaxValue(i); max.isNumberType())
            if (const double limit = DecimalValue(max);
                single <= static_cast<float>(limit) && single > limit)
                single = std::nextafter(single, -HUGE_VALF);
    }
    return single;
}

bool SameToDevice(const DDVariableType& type, const Variant& a, const Variant& b) {
    const auto single = [&](const Variant& value) -> std::optional<float> {
        if (type.TypeCode() != platform::hart::ddvTFloat || !value.isNumberType())
            return std::nullopt;
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::abs(number) > FLT_MAX)
            return std::nullopt;
        return SingleToSend(type, value);
    };
    const auto singleA = single(a);
    const auto singleB = single(b);
    if (singleA && singleB)
        return *singleA == *singleB;
    return platform::com::variantsEqual(a, b);
}

bool IsFieldText(const DDVariableType& type) {
    return type.TypeCode() == platform::hart::ddvTAscii ||
           type.TypeCode() == platform::hart::ddvTPackedAscii;
}

std::string UnfilledText(std::string_view text) {
    // Devices fill a field with blanks or, for a text of Latin-1 characters, with NULs.
    const auto last = text.find_last_not_of(kFilling);
    return std::string(last == std::string_view::npos ? std::string_view()
                                                      : text.substr(0, last + 1));
}

Variant FilledToField(const DDVariableType& type, const Variant& value) {
    if (!value.isText() || !IsFieldText(type))
        return value;
    const auto size = static_cast<std::size_t>(std::max(0, type.Size()));
    std::string text = value.toString();
    const auto characters = platform::win::codePointCount(text);
    if (characters < size)
        text.append(size - characters, ' ');
    return Variant(text);
}

bool SameFieldText(const DDVariableType& type, const Variant& a, const Variant& b) {
    return IsFieldText(type) && a.isText() && b.isText() &&
           UnfilledText(a.toString()) == UnfilledText(b.toString());
}

std::optional<std::int32_t> PackedDateOfSerial(double serial) {
    const auto date = platform::hart::HartDate::fromSerial(serial);
    if (!date)
        return std::nullopt;
    return date->packed();
}

std::optional<std::int32_t> PackedDateOfText(const std::string& text) {
    const auto day = platform::hart::calendarDayOfText(text);
    if (!day)
        return std::nullopt;
    const auto date = platform::hart::HartDate::of(static_cast<int>(day->year()),
                                                   static_cast<int>(unsigned(day->month())),
                                                   static_cast<int>(unsigned(day->day())));
    if (!date)
        return std::nullopt;
    return date->packed();
}

std::optional<double> SerialOfPackedDate(const Variant& value) {
    std::optional<platform::hart::HartDate> date;
    ignoreErrors([&] { date = platform::hart::HartDate::unpack(value.toInt64()); });
    if (!date)
        return std::nullopt;
    return date->serial();
}

std::uint32_t TimeValueCount(const Variant& value) {
    const double number = value.toDouble();
    std::optional<std::uint32_t> count;
    // Rounded as the field takes a number when the value goes to the device.
    if (std::isfinite(number) && std::fabs(number) < 1e12)
        count =
            HartTimeValue::countOf(static_cast<std::int64_t>(platform::com::roundHalfEven(number)));
    if (!count)
        throw ComError(platform::com::kOverflow, kSource,
                       value.toString(platform::com::Locale::invariant()) +
                           " is no count of a time value (0 to 4294967295)");
    return *count;
}

Variant StoredTimeValue(std::uint32_t count) {
    if (count <= static_cast<std::uint32_t>(INT32_MAX))
        return Variant(static_cast<std::int32_t>(count));
    return Variant(static_cast<long long>(count));
}

Variant CurrentTimeValueForm(const Variant& value) {
    if (!value.isNumberType())
        return value;
    Variant current = value;
    ignoreErrors([&] { current = StoredTimeValue(TimeValueCount(value)); });
    return current;
}

bool HasTimeUnit(std::int32_t scale) {
    return HartTimeValue::countsPerUnit(scale).has_value();
}

double TimeInUnit(std::uint32_t count, std::int32_t scale) {
    const auto perUnit = HartTimeValue::countsPerUnit(scale);
    return perUnit ? count / static_cast<double>(*perUnit) : 0.0;
}

double TimeCountOfNumber(double number, std::int32_t scale) {
    const auto perUnit = HartTimeValue::countsPerUnit(scale);
    return perUnit ? number * static_cast<double>(*perUnit) : number;
}

std::string TimeOfDayText(std::uint32_t count, std::string_view timeFormat) {
    return platform::format::NumberFormatter::forThread().FormatTime(count, timeFormat);
}

double TimeCountOfText(std::string_view timeFormat, std::string_view text) {
    return platform::format::NumberFormatter::forThread().ParseTime(timeFormat, text);
}

std::optional<Variant> TimeValueOfCount(double count) {
    const auto whole = WholeNumberOf(count);
    if (!whole || *whole < 0 || *whole > static_cast<double>(HartTimeValue::kLargestCount))
        return std::nullopt;
    return StoredTimeValue(static_cast<std::uint32_t>(*whole));
}

std::optional<Variant> TimeValueOfGiven(const DDVariableType& type, const Variant& given) {
    std::optional<double> count;
    ignoreErrors([&] {
        count = given.isText() && !HasTimeUnit(type.TimeScale())
                    ? TimeCountOfText(type.TimeFormat(), given.toString())
                    : TimeCountOfNumber(given.toDouble(), type.TimeScale());
    });
    return count ? TimeValueOfCount(*count) : std::nullopt;
}

} // namespace lib
