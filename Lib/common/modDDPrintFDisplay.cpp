#include "Lib/common/modDDPrintF.h"

#include "Lib/common/ValueCodec.h"

#include "platform/format/DisplayPattern.h"
#include "platform/format/NumberFormatter.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/DDVariableType.h"
#include "platform/win/Utf8.h"

#include <cmath>
#include <cstdint>

namespace lib {

namespace {

using namespace platform::hart;
using platform::format::NumberFormatter;

// The value as a whole number for a comparison with an enumeration value or array index;
// nullopt when it is no number or not whole (it then matches no entry).
std::optional<double> numberForLookup(const Variant& value) {
    if (!value.isNumeric())
        return std::nullopt;
    const double number = value.toDouble();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

std::string numericText(const Variant& value, const DDVariableType& type) {
    double number = value.toDouble();
    if (type.TypeCode() == ddvTUnsigned && number < 0)
        number = UnsignedLongValue(value);
    if (const auto special = SpecialFloatText(number))
        return std::string(*special);

    // A single stays one when it is scaled, and shows the digits it has, not the noise of its
    // widening.
    const bool single = value.vt() == platform::com::VT_R4;
    const Variant shown = ScaleValue(type, single ? value : Variant(number));
    const double scaled = shown.toDouble();
    const std::string& format = type.DisplayFormat();
    if (!format.empty()) {
        if (type.TypeCode() == ddvTFloat || type.TypeCode() == ddvTDouble)
            return NumberFormatter::forThread().FormatNumber(scaled, format);
        return platform::format::formatPattern(scaled, ConvertCFormat(format));
    }
    return platform::com::formatGeneralNumber(scaled, single ? 7 : 15,
                                              Locale::user().decimalSeparator);
}

std::string timeValueText(const Variant& value, const DDVariableType& type) {
    const std::uint32_t count = TimeValueCount(value);
    const std::int32_t scale = type.TimeScale();
    if (scale == 0)
        return TimeOfDayText(count, type.TimeFormat());
    // An unknown scale shows 0 rather than a number in a wrong unit.
    const double scaled = TimeInUnit(count, scale);
    if (type.DisplayFormat().empty())
        return GeneralNumberText(scaled);
    return NumberFormatter::forThread().FormatNumber(scaled, type.DisplayFormat());
}

/// The short date of a HART date; empty when the value holds no date, rather than a day the
/// device does not hold.
std::string hartDateText(const Variant& value) {
    const auto serial = SerialOfPackedDate(Variant(value.toInt64()));
    if (!serial)
        return {};
    return platform::format::formatDatePattern(*serial, "Short Date");
}

} // namespace

std::string ValueDisplayText(const Variant& value, const DDVariableType& typeInfo) {
    switch (typeInfo.TypeCode()) {
    case ddvTFloat:
    case ddvTDouble:
    case ddvTInteger:
    case ddvTUnsigned:
        return numericText(value, typeInfo);
    case ddvTEnumerated: {
        if (const auto number = numberForLookup(value); number && typeInfo.EnumList()) {
            for (const DDEnumItem& item : *typeInfo.EnumList()) {
                if (item.Value() == *number)
                    return item.Description();
            }
        }
        return value.toString();
    }
    case ddvTBitEnumerated: {
        std::string digits;
        if (typeInfo.BitEnumList() && !typeInfo.BitEnumList()->IsEmpty()) {
            const auto bits = static_cast<std::uint32_t>(value.toInt32());
            for (const DDBitEnumItem& item : *typeInfo.BitEnumList()) {
                const auto mask = static_cast<std::uint32_t>(item.BitMask());
                digits.insert(digits.begin(), (bits & mask) == mask ? '1' : '0');
            }
        }
        return digits;
    }
    case ddvTIndex: {
        if (const auto number = numberForLookup(value); number && typeInfo.IndexArray()) {
            for (const DDArrayElement& element : typeInfo.IndexArray()->Elements()) {
                if (element.Index() == *number)
                    return element.Description();
            }
        }
        return value.toString();
    }
    case ddvTAscii:
    case ddvTPackedAscii:
        // The text as it reads, not the field the device keeps it in.
        return UnfilledText(value.toString());
    case ddvTBitString:
        return value.toString();
    case ddvTPassword:
        return std::string(platform::win::codePointCount(value.toString()), '*');
    case ddvTDate:
    case ddvTTime:
    case ddvTDateAndTime:
    case ddvTDuration:
        return hartDateText(value);
    case ddvTTimeValue:
        return timeValueText(value, typeInfo);
    default:
        return {};
    }
}

std::string VariableDisplayText(const DDVariable& variable) {
    return ValueDisplayText(variable.Value(), variable.TypeInfo());
}

std::string unlistedEntryText(std::int64_t value) {
    return std::to_string(value) + " (not in its list)";
}

} // namespace lib
