/*
 * Decides whether a value fits a variable's type, whether it is still fresh, what can stand in for
 * it, and how the variable reads in a trace. CheckValue deals with empty values and texts itself
 * and hands numbers to checkNumber, which picks the test by type code. SubstituteValue puts the
 * default value through that same check before it falls back on the type's own data. Conversions
 * use the invariant locale, so results do not depend on regional settings.
 */
#include "platform/hart/DDVariable.h"

#include "platform/hart/HartDate.h"

#include <cmath>
#include <exception>
#include <limits>

namespace platform::hart {

namespace {

constexpr double kSecondsPerDay = 86400.0;

bool isTextType(DDVariableTypeCode code) noexcept {
    return code == ddvTAscii || code == ddvTPackedAscii || code == ddvTPassword ||
           code == ddvTBitString;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). The letter é is C3 A9: C3
// counts, A9 masked with C0 gives 80 and does not, so the length is 1.
std::size_t codePoints(const std::string& text) noexcept {
    std::size_t count = 0;
    for (const unsigned char c : text)
        count += (c & 0xC0u) != 0x80u;
    return count;
}

// The inclusive value limits of an integer of `size` bytes; false when the size gives none.
bool integerLimits(DDVariableTypeCode code, std::int32_t size, double& low, double& high) noexcept {
    if (size < 1 || size > 8)
        return false;
    // For size 1 the span is 256, which gives 0..255 unsigned and -128..127 signed.
    const double span = std::ldexp(1.0, 8 * size);
    if (code == ddvTUnsigned) {
        low = 0;
        high = span - 1;
    } else {
        low = -span / 2;
        high = span / 2 - 1;
    }
    return true;
}

/// `number` as a variable of `type` holds it: a 4-byte float type holds the float nearest it.
double asHeld(const DDVariableType& type, double number) noexcept {
    // The magnitude test keeps the cast defined: a double beyond the largest float stays as it is
    // and can still compare as above a limit.
    if (type.TypeCode() == ddvTFloat && std::abs(number) <= std::numeric_limits<float>::max())
        return static_cast<float>(number);
    return number;
}

// Value and limits are compared as the type holds them: a value and a limit that are the same
// 4-byte float are the same to the device, however either was given (a limit read from the
// device in one unit, a value typed or converted into it).
bool withinRanges(const DDVariableType& type, double number) {
    if (type.RangeCount() == 0)
        return true;
    number = asHeld(type, number);
    const auto bound = [&](const com::Variant& limit) {
        return asHeld(type, limit.toDouble(com::Locale::invariant()));
    };
    // Ranges are alternatives: with 0..10 and 20..30, 25 fails the first and passes the second. A
    // Null bound leaves its side open and is never converted to a number.
    for (std::int32_t i = 0; i < type.RangeCount(); ++i) {
        const auto min = type.MinValue(i);
        const auto max = type.MaxValue(i);
        const bool aboveMin = min.isNull() || number >= bound(min);
        const bool belowMax = max.isNull() || number <= bound(max);
        if (aboveMin && belowMax)
            return true;
    }
    return false;
}

bool isCalendarDate(double number) noexcept {
    // The range and whole-number tests come first, so the cast is exact by the time isHartDate
    // sees the number.
    return number >= 0 && number <= 0xFFFFFF && number == std::floor(number) &&
           isHartDate(static_cast<std::int64_t>(number));
}

bool checkNumber(const DDVariableType& type, double number, bool checking) {
    // NaN and the infinities are settled here, before any limit is compared: floating types take
    // them even when checking, all others refuse them even when not.
    if (!std::isfinite(number))
        return type.TypeCode() == ddvTFloat || type.TypeCode() == ddvTDouble;
    if (!checking)
        return true;
    switch (type.TypeCode()) {
    case ddvTFloat:
    case ddvTDouble:
        return withinRanges(type, number);
    case ddvTInteger:
    case ddvTUnsigned: {
        double low = 0, high = 0;
        if (number != std::floor(number))
            return false;
        // A size outside 1..8 gives no limits, and then only the type's ranges bind the number.
        if (integerLimits(type.TypeCode(), type.Size(), low, high) &&
            (number < low || number > high))
            return false;
        return withinRanges(type, number);
    }
    case ddvTEnumerated: {
        const auto& list = type.EnumList();
        if (!list || list->IsEmpty())
            return true;
        // A fraction is refused rather than cut off: 3.5 must not match entry 3. The magnitude
        // test keeps the cast within 32 bits.
        return number == std::floor(number) && std::abs(number) <= 2147483647.0 &&
               list->ItemByValue(static_cast<std::int32_t>(number)) != nullptr;
    }
    case ddvTIndex: {
        const auto& array = type.IndexArray();
        if (!array || array->Elements().IsEmpty())
            return true;
        return number == std::floor(number) && std::abs(number) <= 32767.0 &&
               array->Elements().ItemByIndex(static_cast<std::int32_t>(number)) != nullptr;
    }
    case ddvTDate:
        return isCalendarDate(number);
    default:
        return true;
    }
}

std::string traceValue(const com::Variant& value) {
    try {
        if (value.isEmpty())
            return "<Empty>";
        if (value.isNull())
            return "<Null>";
        return value.toString(com::Locale::invariant());
    } catch (const std::exception&) {
        return "<?>";
    }
}

} // namespace

// When the value cannot expire, the plain flag is the answer. Otherwise the age in days becomes
// seconds: with a time of 10, an age of 10.4 s rounds to 10 and still counts, 10.6 s rounds to 11
// and does not. A stamp later than `now` gives a negative age, which counts as available.
bool DDVariable::IsAvailableNow(double now) const noexcept {
    if (!CanExpire())
        return m_available;
    // Both dates are whole seconds; rounding keeps a value exactly its time old available.
    return std::llround((now - m_timeStamp) * kSecondsPerDay) <= availTime();
}

bool DDVariable::IsClass(DDVariableClass cls) const noexcept {
    const auto n = static_cast<std::int32_t>(cls);
    // The bounds are tested before the shift, since shifting a 64-bit number by 64 or more is
    // undefined.
    return n >= 0 && n < 64 && ((m_classes >> n) & 1u) != 0;
}

void DDVariable::SetClass(DDVariableClass cls, bool on) noexcept {
    const auto n = static_cast<std::int32_t>(cls);
    if (n < 0 || n >= 64)
        return;
    const auto bit = std::uint64_t{1} << n;
    m_classes = on ? (m_classes | bit) : (m_classes & ~bit);
}

bool DDVariable::CheckValue(const com::Variant& value, bool checking) const noexcept {
    if (value.isEmpty() || value.isNull())
        return false;
    const auto code = m_typeInfo.TypeCode();
    if (code == ddvTNotComputed)
        return true;
    // The conversions below may throw, and an exception leaving a noexcept method would end the
    // program; a failed conversion therefore counts as a value that does not fit.
    try {
        if (isTextType(code)) {
            if (value.isObject() || value.isArray())
                return false;
            // A size of 0 or less sets no limit on the text length.
            if (!checking || m_typeInfo.Size() <= 0)
                return true;
            return codePoints(value.toString(com::Locale::invariant())) <=
                   static_cast<std::size_t>(m_typeInfo.Size());
        }
        if (!value.isNumeric(com::Locale::invariant()))
            return false;
        return checkNumber(m_typeInfo, value.toDouble(com::Locale::invariant()), checking);
    } catch (const std::exception&) {
        return false;
    }
}

com::Variant DDVariable::SubstituteValue() const {
    if (CheckValue(m_defaultValue, true))
        return m_defaultValue;
    switch (m_typeInfo.TypeCode()) {
    case ddvTFloat:
    case ddvTDouble:
    case ddvTInteger:
    case ddvTUnsigned:
        if (m_typeInfo.RangeCount() > 0) {
            // Only the first range is looked at, lower bound first: a range open below with upper
            // bound 50 gives 50. When both sides are open, the result is 1.
            auto bound = m_typeInfo.MinValue(0);
            if (bound.isNull())
                bound = m_typeInfo.MaxValue(0);
            if (!bound.isNull())
                return bound;
        }
        return com::Variant(std::int16_t{1});
    case ddvTEnumerated:
        if (const auto& list = m_typeInfo.EnumList(); list && !list->IsEmpty())
            return com::Variant(list->Item(1).Value());
        return com::Variant(std::int16_t{0});
    case ddvTIndex:
        if (const auto& array = m_typeInfo.IndexArray(); array && !array->Elements().IsEmpty())
            return com::Variant(array->Elements().Item(1).Index());
        return com::Variant(std::int16_t{0});
    case ddvTAscii:
    case ddvTPackedAscii:
    case ddvTPassword:
    case ddvTBitString:
        return com::Variant(std::string());
    default:
        return com::Variant(std::int16_t{0});
    }
}

void DDVariable::AppendTraceText(std::string& text, std::int32_t level) const {
    Definition().AppendTraceText(text, level);
    if (level >= 1) {
        // Traces end up in files and outside tools: a secret is never written in the clear, nor
        // is its length given away.
        const bool secret =
            m_typeInfo.TypeCode() == ddvTPassword && !m_value.isEmpty() && !m_value.isNull();
        text += " Value: ";
        // An Empty or Null password is not masked, so the trace still shows that no value is set.
        if (secret)
            text += "********";
        else
            text += traceValue(m_value);
    }
    if (level >= 2) {
        text += " Available: ";
        text += m_available ? "True" : "False";
        text += " ToBeWritten: ";
        text += m_toBeWritten ? "True" : "False";
        text += " Valid: ";
        text += m_valid ? "True" : "False";
        text += " Error: " + std::to_string(m_errorCode);
        if (!m_errorText.empty())
            text.append(" ").append(m_errorText);
    }
}

} // namespace platform::hart
