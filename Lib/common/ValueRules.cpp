/*
 * Decides whether a DD variable can take a value, and words the answer, together with names,
 * values and units, for messages. brokenValueRule() turns away blanks, hands text types to
 * textRule() and number types to numberRule(), and passes on the phrase it gets back, or nullopt.
 * valueRefusal() then sets that phrase behind the quoted value. The checks work on the value as it
 * is stored, while quoted numbers and ranges go through ScaleValue() first, so the two must not be
 * mixed. Variables are only read here: atShownLimit() hands back the value to use and leaves
 * storing it to the caller.
 */
#include "Lib/common/ValueRules.h"

#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/modDDPrintF.h"

#include "platform/com/Locale.h"
#include "platform/format/NumberFormatter.h"
#include "platform/hart/DDBitEnumList.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/HartDate.h"
#include "platform/win/Utf8.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace lib {

namespace {

using namespace platform::hart;
using platform::com::Locale;

bool isWholeType(DDVariableTypeCode code) {
    return code == ddvTInteger || code == ddvTUnsigned || code == ddvTIndex ||
           code == ddvTEnumerated || code == ddvTBitEnumerated;
}

// Picks the types that brokenValueRule() sends to numberRule(). A date is among them because it is
// held as a packed number, but it is no whole type, so a fractional date is left to CheckValue()
// to judge.
bool isNumberType(DDVariableTypeCode code) {
    return isWholeType(code) || code == ddvTFloat || code == ddvTDouble || code == ddvTDate;
}

// A null bound is an open side and gives an empty text, which rangesText() reads as "no limit
// here".
std::string boundText(const Variant& bound) {
    return bound.isNull() ? std::string() : bound.toString(Locale::invariant());
}

/// The type's ranges as "0 to 63", "0 to 63 or 100 to 200"; open sides as "up to 5". In the
/// scale of the unit, as the value is quoted (quotedValueOf()).
std::string rangesText(const DDVariableType& type) {
    std::string text;
    for (std::int32_t i = 0; i < type.RangeCount(); ++i) {
        // ScaleValue() returns a null bound unchanged, so an open side stays open. With a factor
        // of 0.5, stored limits 0 and 126 read "0 to 63".
        const auto low = boundText(ScaleValue(type, type.MinValue(i)));
        const auto high = boundText(ScaleValue(type, type.MaxValue(i)));
        if (!text.empty())
            text += " or ";
        if (!low.empty() && !high.empty())
            text += low + " to " + high;
        else if (!low.empty())
            text += "from " + low;
        else if (!high.empty())
            text += "up to " + high;
    }
    return text;
}

/// What a whole number of `type`'s size holds, as "0 to 16777215"; empty for other types.
std::string sizeLimitsText(const DDVariableType& type) {
    const auto code = type.TypeCode();
    if (code != ddvTInteger && code != ddvTUnsigned)
        return {};
    // Sizes outside 1 to 7 count as 64 bits and take their limits from numeric_limits, because
    // shifting a 64-bit one by 64 is undefined.
    const int bits = type.Size() > 0 && type.Size() < 8 ? type.Size() * 8 : 64;
    if (code == ddvTUnsigned)
        return "0 to " + std::to_string(bits == 64 ? std::numeric_limits<std::uint64_t>::max()
                                                   : (std::uint64_t{1} << bits) - 1);
    // Two bytes give 16 bits and a high of 32767. The low end is built as -high - 1, here -32768,
    // which also reaches the smallest 64-bit number without overflowing.
    const auto high =
        bits == 64 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << (bits - 1)) - 1;
    return std::to_string(-high - 1) + " to " + std::to_string(high);
}

/// A character as a message shows it: itself when printable, else its code. The noncharacters
/// (U+FFFE, say) stand for nothing a reader could see.
std::string characterText(char32_t c) {
    // The mask finds the last two code points of every plane, such as U+FFFE and U+1FFFF; the
    // second test covers the separate block U+FDD0 to U+FDEF.
    const bool noncharacter = (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF);
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !noncharacter) {
        std::string text = "'";
        platform::win::appendCodePoint(text, c);
        return text + "'";
    }
    char code[16];
    const auto end = std::to_chars(code, code + sizeof code, static_cast<std::uint32_t>(c), 16);
    std::string digits(code, end.ptr);
    for (auto& digit : digits)
        digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
    // Pads to four digits: a line feed gives "A" and reads U+000A. The min keeps the unsigned
    // subtraction from wrapping when a code has five or six digits.
    return "the character U+" + std::string(4 - std::min<std::size_t>(4, digits.size()), '0') +
           digits;
}

// Checks validity, then characters, then length, so a text that breaks several rules is told the
// first. UTF-8 must be valid before nextCodePoint() walks it.
std::optional<std::string> textRule(const DDVariableType& type, const std::string& text) {
    if (!platform::win::isValidUtf8(text))
        return "is no valid UTF-8 text";
    const bool packed = type.TypeCode() == ddvTPackedAscii;
    std::size_t count = 0;
    // nextCodePoint() moves pos on, while count goes up once per character, so a two-byte "é"
    // counts as one against the type's size. The increment stands in the loop header so that the
    // continue for bit strings, whose characters are not restricted, still counts them.
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        const char32_t c = platform::win::nextCodePoint(text, pos);
        if (type.TypeCode() == ddvTBitString)
            continue;
        const bool carried = packed ? (c >= 0x20 && c <= 0x5F) || (c >= 'a' && c <= 'z')
                                    : (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF);
        if (!carried)
            return "holds " + characterText(c) + ", which " +
                   (packed ? "HART packed ASCII" : "a HART text (Latin-1)") + " cannot carry";
    }
    // A size of 0 or less sets no limit on the length.
    if (type.Size() > 0 && count > static_cast<std::size_t>(type.Size()))
        return "is longer than its " + std::to_string(type.Size()) + " characters";
    return std::nullopt;
}

// The order matters: later steps rely on a number that is finite and, for whole types, without a
// fraction. Texts are read with the invariant locale, so the user's decimal separator plays no
// part.
std::optional<std::string> numberRule(const DDVariable& variable, const Variant& value) {
    const auto& type = variable.TypeInfo();
    const auto code = type.TypeCode();
    if (!value.isNumberType() && !(value.isText() && value.isNumeric(Locale::invariant())))
        return std::string("is no number");
    const double number = value.toDouble(Locale::invariant());
    if (!std::isfinite(number))
        return std::string("is no finite number");
    if (isWholeType(code) && number != std::floor(number))
        return std::string("is no whole number");
    if (code == ddvTFloat && std::abs(number) > std::numeric_limits<float>::max())
        return std::string("does not fit a 4-byte float");
    if (code == ddvTBitEnumerated) {
        std::int64_t known = 0;
        // The list counts its entries from 1. Each mask goes through uint32_t because a mask with
        // the top bit set would otherwise be sign-extended and mark all the upper bits of known as
        // allowed.
        if (const auto& bits = type.BitEnumList())
            for (std::int32_t i = 1; i <= bits->Count(); ++i)
                known |= static_cast<std::uint32_t>(bits->Item(i).BitMask());
        // The range test comes first so that the cast only sees numbers it can hold. With masks 1,
        // 2 and 4, known is 7: a value of 5 passes, while 9 leaves bit 8 over and is refused.
        // Without a bit list, any whole number of four bytes passes.
        if (number < 0 || number > 4294967295.0 ||
            (type.BitEnumList() && (static_cast<std::int64_t>(number) & ~known) != 0))
            return std::string("sets bits its bit enumeration does not have");
        return std::nullopt;
    }
    // The variable's own check has the last word for the remaining types; the switch below only
    // chooses the phrase that fits the type.
    if (variable.CheckValue(value, /*checking=*/true))
        return std::nullopt;
    switch (code) {
    case ddvTEnumerated:
        return std::string("is no entry of its enumeration");
    case ddvTIndex:
        return std::string("is no index of its array");
    case ddvTDate:
        return std::string("is no calendar date");
    default:
        if (type.RangeCount() > 0) {
            // The range is given in the unit the variable's value is in.
            const auto unit = SelectLanguageText(variable.UnitText(), Variant(std::string("en")));
            return "is outside the range " + rangesText(type) + (unit.empty() ? "" : " " + unit);
        }
        if (const auto limits = sizeLimitsText(type); !limits.empty())
            return "does not fit its " + std::to_string(type.Size()) + " bytes (" + limits + ")";
        return "does not fit its " + std::to_string(type.Size()) + " bytes";
    }
}

} // namespace

std::string variableNameText(const DDVariable& variable, const Variant& language) {
    return SelectLanguageText(variable.Label(), language) + " (" + variable.Definition().Name() +
           ")";
}

std::string variableValueText(const DDVariable& variable, const Variant& language) {
    // Trimmed before the unit is added, so that blanks around the display text do not stand
    // between value and unit.
    auto shown =
        std::string(trimBlanks(SelectLanguageText(VariableDisplayText(variable), language)));
    if (!variable.UnitText().empty())
        shown += " " + SelectLanguageText(variable.UnitText(), language);
    return shown;
}

std::string replacedChangeText(const DDVariable& change, const DDVariable& replacement,
                               std::string_view source, const Variant& language) {
    return variableNameText(change, language) + " = " + variableValueText(change, language) +
           ", not yet written to the device, is replaced by " + std::string(source) + " " +
           variableValueText(replacement, language);
}

// Expects value and limits in the same stored scale, and returns the limit's own Variant, not a
// rounded copy of value.
Variant atShownLimit(const DDVariable& variable, const Variant& value) {
    const auto& type = variable.TypeInfo();
    const char* shownWith = type.TypeCode() == ddvTFloat    ? ".7g"
                            : type.TypeCode() == ddvTDouble ? ".15g"
                                                            : nullptr;
    if (!shownWith || !value.isNumberType())
        return value;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return value;
    const auto& formatter = platform::format::NumberFormatter::forThread();
    const auto shown = formatter.FormatNumber(number, shownWith, Locale::invariant());
    const auto shownAsLimit = [&](const Variant& limit) {
        return limit.isNumberType() &&
               formatter.FormatNumber(limit.toDouble(), shownWith, Locale::invariant()) == shown;
    };
    for (std::int32_t i = 0; i < type.RangeCount(); ++i) {
        const auto min = type.MinValue(i);
        const auto max = type.MaxValue(i);
        // Only a number outside the limit is moved. For a float with a maximum of 14.503768, shown
        // as 14.50377, a typed 14.50377 lies just above and becomes 14.503768; a number just below
        // that shows the same stays as it is.
        if (shownAsLimit(min) && number < min.toDouble())
            return min;
        if (shownAsLimit(max) && number > max.toDouble())
            return max;
    }
    return value;
}

std::optional<std::string> brokenValueRule(const DDVariable& variable, const Variant& value) {
    if (value.isEmpty() || value.isNull())
        return std::string("is no value");
    const auto& type = variable.TypeInfo();
    switch (type.TypeCode()) {
    case ddvTAscii:
    case ddvTPackedAscii:
    case ddvTPassword:
    case ddvTBitString:
        // A number is refused for a text type, not converted.
        if (!value.isText())
            return std::string("is no text");
        return textRule(type, value.toString());
    default:
        if (isNumberType(type.TypeCode()))
            return numberRule(variable, value);
        return std::nullopt;
    }
}

std::string quotedValue(const Variant& value) {
    std::string text;
    // toString() can raise for a value without a text form; the error is swallowed, so that
    // building a message does not fail on the value it reports.
    if (!trapErrors([&] { text = value.toString(Locale::invariant()); },
                    [](const platform::com::ComError&) {}))
        text = "?";
    return "'" + platform::win::excerpt(text) + "'";
}

std::string quotedValueOf(const DDVariable& variable, const Variant& value) {
    const auto& type = variable.TypeInfo();
    if (type.TypeCode() == ddvTDate && value.isNumberType()) {
        const double number = value.toDouble(Locale::invariant());
        // Only a whole number of three bytes can be split into date bytes; anything else, such as
        // -1 or 1.5, is quoted as a plain number.
        if (number >= 0 && number <= 0xFFFFFF && number == std::floor(number)) {
            const auto bytes = HartDate::bytesOf(static_cast<std::int64_t>(number));
            return "'" + std::to_string(bytes.day) + "." + std::to_string(bytes.month) + "." +
                   std::to_string(bytes.year) + "'";
        }
    }
    if (value.isNumberType())
        return quotedValue(ScaleValue(type, value));
    return quotedValue(value);
}

std::string valueRefusal(const DDVariable& variable, const Variant& value, std::string_view rule,
                         std::string_view unit) {
    // With a unit of "degC" the result reads like: VARIABLE name: the value '70' degC is outside
    // the range 0 to 63 degC. The second unit is part of the rule.
    std::string text = "VARIABLE " + variable.Definition().Name() + ": the value " +
                       quotedValueOf(variable, value);
    if (!unit.empty())
        text += " " + std::string(unit);
    return text + " " + std::string(rule);
}

bool holdsValue(const DDVariable& variable) {
    // The kernel's mark of a variable no command could read.
    constexpr std::int32_t kUnreadable = -1;
    const auto& value = variable.Value();
    return !value.isEmpty() && !value.isNull() && variable.ErrorCode() != kUnreadable;
}

// Unlike holdsValue(), this asks for availability and does not look at the error code.
bool offersValue(const DDVariable& variable) {
    const auto& value = variable.Value();
    return variable.Available() && !value.isEmpty() && !value.isNull();
}

} // namespace lib
