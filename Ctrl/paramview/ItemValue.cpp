#include "Ctrl/paramview/ItemValue.h"

#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/_Tools.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/hart/ByteBuffer.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/HartDate.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ctrl::ItemValue {

namespace {

using namespace platform::hart;
using namespace ValueInput;

// Allowed characters of packed ASCII: '@' to '_' and ' ' to '?', the 64 characters it codes.
constexpr std::string_view kPackedAsciiCharacters = "@-_ !-?";

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// A variable whose value was never read holds nothing; showing 0, a first list entry or a date
// of 1899 instead would look like a value the device has.
bool hasNoValue(const Variant& value) {
    return value.isEmpty() || value.isNull() ||
           (value.isText() && isBlank(std::get<std::string>(value.storage())));
}

// The value in the scale of its unit; nothing stays nothing.
Variant scaled(const DDVariableType& type, const Variant& value) {
    if (hasNoValue(value))
        return value;
    return lib::ScaleValue(type, value);
}

// The unsigned 32-bit count a value encodes. The database may hold the count in its signed
// 32-bit form (-1) or as it is (4294967295); both give 4294967295. Raises overflow for a value
// that is neither.
double unsigned32(const Variant& value) {
    ByteBuffer buffer;
    buffer.Signed(0, 4, value.toInt64());
    return static_cast<double>(buffer.Unsigned(0, 4));
}

std::string dateRangeHint() {
    const auto first = static_cast<long long>(HartDate{HartDate::kFirstYear, 1, 1}.serial());
    const auto last = static_cast<long long>(HartDate{HartDate::kLastYear, 12, 31}.serial());
    return std::to_string(first) + ".." + std::to_string(last);
}

void setTextRules(DisplayValueItem& control, std::string_view allowed, std::int32_t maxLength,
                  bool upperCase, bool password) {
    control.SetValueKind(kText);
    control.SetAllowedCharacters(allowed);
    control.SetMaxLength(maxLength);
    control.SetUpperCase(upperCase);
    control.SetPassword(password);
}

std::string filtered(const Variant& value) {
    return ToolsModule::ThreadTools()->FilterCtrlChars(value.toString());
}

// Fills the list with the enumeration (unless the previous type had the same one and the list
// holds the value) and answers the position of the value, -1 when it has none there.
std::int32_t showEnumeration(DisplayValueItem& control, const DDVariableType& type,
                             const Variant& value, const DDVariable* previous) {
    std::optional<std::int32_t> wanted;
    if (!hasNoValue(value))
        wanted = value.toInt32();
    std::int32_t selected = -1;
    if (previous && previous->TypeInfo().EnumEquals(type)) {
        for (std::int32_t i = 0; i < control.ListCount(); ++i) {
            const Variant entry = control.ListValue(i);
            if (wanted && entry.isNumberType() && entry.toInt32() == *wanted)
                selected = i;
        }
        if (selected >= 0)
            return selected;
    }
    const auto& list = type.EnumList();
    control.SetListCount(list ? list->Count() : 0);
    if (!list)
        return -1;
    std::int32_t i = 0;
    for (const DDEnumItem& item : *list) {
        control.SetListText(i, ddText(item.Description()));
        control.SetListValue(i, Variant(item.Value()));
        if (wanted && item.Value() == *wanted)
            selected = i;
        ++i;
    }
    return selected;
}

// The digits of the bits that are on, the first entry's digit last; Empty without entries.
Variant showBits(DisplayValueItem& control, const DDVariableType& type, const Variant& value) {
    std::uint32_t bits = 0;
    ignoreErrors([&] { bits = static_cast<std::uint32_t>(value.toInt64()); });
    const auto& list = type.BitEnumList();
    control.SetListCount(list ? list->Count() : 0);
    if (!list || list->IsEmpty())
        return {};
    std::string digits;
    std::int32_t i = 0;
    for (const DDBitEnumItem& item : *list) {
        control.SetListText(i++, ddText(item.Description()));
        const auto mask = static_cast<std::uint32_t>(item.BitMask());
        digits.insert(digits.begin(), (bits & mask) == mask ? '1' : '0');
    }
    return Variant(digits);
}

std::int32_t showIndex(DisplayValueItem& control, const DDVariableType& type,
                       const Variant& value) {
    std::optional<double> wanted;
    if (!hasNoValue(value))
        wanted = value.toDouble();
    const DDArrayElementList* elements =
        type.IndexArray() ? &type.IndexArray()->Elements() : nullptr;
    control.SetListCount(elements ? elements->Count() : 0);
    if (!elements)
        return -1;
    std::int32_t selected = -1;
    std::int32_t i = 0;
    for (const DDArrayElement& element : *elements) {
        control.SetListText(i, ddText(element.Description()));
        control.SetListValue(i, Variant(element.Index()));
        if (wanted && element.Index() == *wanted)
            selected = i;
        ++i;
    }
    return selected;
}

// Times and durations are shown in the date form of a date. Their 0 is no day but what the
// DD gives them by default: no point in time set, no length of time. It shows as an empty
// field, as a value never read does, and is no fault; a date of 0 is bytes no device holds.
bool isNoTimeSet(DDVariableTypeCode code, const Variant& value) {
    return code != ddvTDate && value.isNumberType() && value.toDouble() == 0;
}

void showDate(DisplayItemPart& item, DDVariableTypeCode code, const Variant& value) {
    item.ValueItem().SetValueKind(kDate);
    item.ValueItem().SetRangeHint(dateRangeHint());
    if (hasNoValue(value) || isNoTimeSet(code, value)) {
        item.SetParamValue(Variant());
        return;
    }
    if (const auto serial = lib::SerialOfPackedDate(value)) {
        item.SetParamValue(Variant::date(*serial));
        return;
    }
    // No date rather than a day the device does not hold: the item tells that its value is not
    // right.
    item.SetParamValue(Variant());
    item.SetParamState(item.ParamState() | DisplayItemPart::kRangeFailed);
}

void showTimeValue(DisplayItemPart& item, const DDVariable& variable) {
    DisplayValueItem& control = item.ValueItem();
    const DDVariableType& type = variable.TypeInfo();
    const Variant& value = variable.Value();
    const std::int32_t qualifier = type.TimeScale();
    if (qualifier == 0) {
        control.SetValueKind(kTimeText);
        ToolsModule::SetDisplayFormat(control, variable);
        item.SetParamValue(hasNoValue(value) ? Variant()
                                             : Variant(lib::TimeOfDayText(
                                                   lib::TimeValueCount(value), type.TimeFormat())));
        return;
    }
    control.SetValueKind(kNumber);
    ToolsModule::SetDisplayFormat(control, variable);
    item.SetParamValue(hasNoValue(value)
                           ? Variant()
                           : Variant(lib::TimeInUnit(lib::TimeValueCount(value), qualifier)));
}

// Results of take().

Taken refused(std::int32_t error) {
    return {Variant::null(), error};
}

// A whole number given as a double, as the database holds integers: 32-bit while it fits.
Variant integerVariant(double whole) {
    if (whole >= -2147483648.0 && whole <= 2147483647.0)
        return Variant(static_cast<std::int32_t>(whole));
    return Variant(static_cast<long long>(whole));
}

// The integer of `size` bytes (signed or not; sizes outside 1 to 4 count as 4) that `x` stands
// for, by the one rule of whole numbers: a real fraction is a type error, a number outside the
// integer's span a range error.
Taken integerOf(double x, bool isSigned, std::int32_t size) {
    const auto whole = lib::WholeNumberOf(x);
    if (!whole)
        return refused(std::isfinite(x) ? kTypeError : kRangeError);
    const int bits = 8 * (size >= 1 && size <= 4 ? size : 4);
    const double span = std::ldexp(1.0, bits);
    const double low = isSigned ? -span / 2 : 0;
    const double high = isSigned ? span / 2 - 1 : span - 1;
    if (*whole < low || *whole > high)
        return refused(kRangeError);
    return {integerVariant(*whole)};
}

// Only the bits of the entries the user switched change: bits no entry shows, and those of an
// entry left as it was, keep the variable's value.
Taken takeBits(const Variant& edited, const DDVariable& variable) {
    const std::string digits = edited.toString();
    std::uint32_t bits = 0;
    ignoreErrors([&] { bits = static_cast<std::uint32_t>(variable.Value().toInt64()); });
    if (const auto& list = variable.TypeInfo().BitEnumList()) {
        std::size_t k = 0;
        for (const DDBitEnumItem& item : *list) {
            const bool on = k < digits.size() && digits[digits.size() - 1 - k] == '1';
            const auto mask = static_cast<std::uint32_t>(item.BitMask());
            if (on != ((bits & mask) == mask))
                bits = on ? (bits | mask) : (bits & ~mask);
            ++k;
        }
    }
    return {Variant(static_cast<std::int32_t>(bits))};
}

Taken takeDate(const Variant& edited) {
    const auto date = lib::PackedDateOfSerial(edited.toDate());
    if (!date)
        return refused(kRangeError);
    return {Variant(*date)};
}

Taken takeTimeValue(const Variant& edited, const DDVariableType& type) {
    const std::int32_t qualifier = type.TimeScale();
    if (qualifier == 0)
        return integerOf(lib::TimeCountOfText(type.TimeFormat(), edited.toString()),
                         /*isSigned=*/false, 4);
    return integerOf(lib::TimeCountOfNumber(edited.toDouble(), qualifier), /*isSigned=*/false, 4);
}

} // namespace

std::string ddText(std::string_view text) {
    return ToolsModule::ThreadTools()->FilterCtrlChars(ToolsModule::GetLangText(text, ""));
}

void show(DisplayItemPart& item, const DDVariable& variable, const DDVariable* previous) {
    DisplayValueItem& control = item.ValueItem();
    const DDVariableType& type = variable.TypeInfo();
    const Variant& value = variable.Value();
    switch (type.TypeCode()) {
    case ddvTFloat:
    case ddvTDouble:
        control.SetValueKind(kNumber);
        ToolsModule::SetRangeHint(control, variable);
        ToolsModule::SetDisplayFormat(control, variable);
        if (!ignoreErrors([&] { item.SetParamValue(scaled(type, value)); }))
            item.SetParamValue(value);
        return;
    case ddvTInteger:
        control.SetValueKind(lib::IsScaled(type) ? kNumber : kInteger);
        ToolsModule::SetRangeHint(control, variable);
        ToolsModule::SetDisplayFormat(control, variable);
        item.SetParamValue(scaled(type, value));
        return;
    case ddvTUnsigned: {
        const bool wide = type.Size() > 3;
        control.SetValueKind(!lib::IsScaled(type) && !wide ? kInteger : kNumber);
        ToolsModule::SetRangeHint(control, variable);
        if (control.ValueKind() == kInteger || hasNoValue(value))
            item.SetParamValue(value);
        else
            item.SetParamValue(scaled(type, Variant(wide ? unsigned32(value) : value.toDouble())));
        ToolsModule::SetDisplayFormat(control, variable);
        return;
    }
    case ddvTEnumerated: {
        control.SetValueKind(kList);
        const std::int32_t selected = showEnumeration(control, type, value, previous);
        // A number the list lacks (a device's newer firmware, a hand edit) shows as held, apart
        // from the entries, rather than as an empty list.
        std::string unlisted;
        if (selected < 0 && !hasNoValue(value))
            ignoreErrors([&] { unlisted = lib::unlistedEntryText(value.toInt32()); });
        control.SetUnlistedText(unlisted);
        item.SetParamValue(Variant(selected));
        return;
    }
    case ddvTBitEnumerated:
        control.SetValueKind(kBitList);
        item.SetParamValue(showBits(control, type, value));
        return;
    case ddvTIndex:
        control.SetValueKind(kList);
        control.SetUnlistedText({});
        item.SetParamValue(Variant(showIndex(control, type, value)));
        return;
    // A text shows as it reads, without the blanks that fill the device's field.
    case ddvTAscii:
        setTextRules(control, "", type.Size(), false, false);
        item.SetParamValue(Variant(lib::UnfilledText(filtered(value))));
        return;
    case ddvTPackedAscii:
        setTextRules(control, kPackedAsciiCharacters, type.Size(), /*upperCase=*/true, false);
        item.SetParamValue(value.isText() ? Variant(lib::UnfilledText(value.toString())) : value);
        return;
    case ddvTPassword:
        setTextRules(control, "", type.Size(), false, /*password=*/true);
        item.SetParamValue(Variant(filtered(value)));
        return;
    case ddvTBitString:
        setTextRules(control, "01", 0, false, false);
        item.SetParamValue(Variant(filtered(value)));
        return;
    case ddvTDate:
    case ddvTTime:
    case ddvTDateAndTime:
    case ddvTDuration:
        showDate(item, type.TypeCode(), value);
        return;
    case ddvTTimeValue:
        showTimeValue(item, variable);
        return;
    default:
        return;
    }
}

Taken take(const DisplayItemPart& item, const DDVariable& variable) {
    const Variant edited = item.ParamValue();
    const DDVariableType& type = variable.TypeInfo();
    switch (type.TypeCode()) {
    case ddvTFloat:
    case ddvTDouble: {
        if (!lib::IsScaled(type))
            return {edited};
        Variant stored;
        if (!ignoreErrors([&] { stored = lib::UnscaleValue(type, Variant(edited.toDouble())); }) ||
            !std::isfinite(stored.toDouble()))
            return {edited}; // a number the factor cannot take back is left as it was typed
        return {stored};
    }
    case ddvTInteger:
    case ddvTUnsigned: {
        const bool isSigned = type.TypeCode() == ddvTInteger;
        const bool wide = !isSigned && type.Size() > 3;
        if (!lib::IsScaled(type) && !wide)
            return {edited};
        double number = 0;
        if (!ignoreErrors([&] { number = edited.toDouble(); }))
            return refused(kTypeError);
        return integerOf(lib::UnscaleValue(type, Variant(number)).toDouble(), isSigned,
                         type.Size());
    }
    case ddvTEnumerated:
    case ddvTIndex:
        return {item.ValueItem().ListValue(edited.toInt16())};
    case ddvTBitEnumerated:
        return takeBits(edited, variable);
    case ddvTAscii:
    case ddvTPackedAscii:
        // Kept as the device will hold it, filled to its field.
        return {lib::FilledToField(type, edited)};
    case ddvTPassword:
        return {edited};
    case ddvTBitString: {
        const std::string digits = edited.toString();
        if (digits.find_first_not_of("01") != std::string::npos)
            return refused(kCharacterError);
        return {Variant(digits)};
    }
    case ddvTDate:
    case ddvTTime:
    case ddvTDateAndTime:
    case ddvTDuration:
        return takeDate(edited);
    case ddvTTimeValue:
        return takeTimeValue(edited, type);
    default:
        return refused(kTypeError);
    }
}

} // namespace ctrl::ItemValue
