#include "frame/ValueText.h"

#include "Lib/common/ValueRules.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/com/CaseFold.h"
#include "platform/com/ComError.h"
#include "platform/com/Locale.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/DDVariable.h"

#include <cmath>
#include <limits>
#include <optional>

namespace frame {

namespace {

using platform::com::ComError;
using platform::com::Variant;

[[noreturn]] void refuse(const std::string& why) {
    throw ComError(platform::com::E_INVALIDARG, "fdtframe", why);
}

std::optional<double> numberIn(std::string_view text) {
    return platform::com::parseNumber(trimmed(text), platform::com::Locale::invariant());
}

/// A whole number as the smallest Variant that holds it.
Variant wholeNumber(double number) {
    if (number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::int32_t>::max())
        return Variant(static_cast<std::int32_t>(number));
    return Variant(number);
}

Variant enumerationValue(const platform::hart::DDVariable& variable, std::string_view text,
                         const std::string& language) {
    const auto& entries = variable.TypeInfo().EnumList();
    if (!entries)
        refuse("the DD gives no entries for '" + variable.Definition().Name() + "'");
    const auto number = numberIn(text);
    std::string choices;
    for (std::int32_t i = 1; i <= entries->Count(); ++i) {
        const auto& entry = entries->Item(i);
        const std::string shown(trimmed(shownText(entry.Description(), language)));
        if (platform::com::equalsIgnoringCase(shown, trimmed(text)) ||
            (number && *number == entry.Value()))
            return Variant(entry.Value());
        choices += (choices.empty() ? "" : ", ") + shown;
    }
    refuse("'" + std::string(text) + "' is no entry of '" + variable.Definition().Name() + "' (" +
           choices + ")");
}

} // namespace

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string shownText(std::string_view text, const std::string& language) {
    return lib::SelectLanguageText(text,
                                   platform::com::Variant(language.empty() ? "en" : language));
}

std::string valueWithUnit(const platform::hart::DDVariable& variable, const std::string& language) {
    std::string value;
    try {
        value = lib::VariableDisplayText(variable);
    } catch (const platform::com::ComError&) {
        value = variable.Value().toString();
    }
    // Fixed-size texts come padded, some with NULs, which end the text.
    std::string text(trimmed(lib::StripControlChars(shownText(value, language))));
    const auto& unit = variable.UnitText().empty() ? variable.ConstantUnit() : variable.UnitText();
    if (!unit.empty())
        text += " " + std::string(trimmed(shownText(unit, language)));
    return text;
}

bool valueRead(const platform::hart::DDVariable& variable) {
    return variable.Available() && variable.ErrorCode() == 0;
}

std::string variableLine(const platform::hart::DDVariable& variable, const std::string& language) {
    const auto& name = variable.Definition().Name();
    if (valueRead(variable))
        return name + " = " + valueWithUnit(variable, language);
    std::string line = name + ": not read";
    if (!variable.ErrorText().empty())
        line += " (" + shownText(variable.ErrorText(), language) + ")";
    return line;
}

Variant valueFromText(const platform::hart::DDVariable& variable, std::string_view text,
                      const std::string& language) {
    using namespace platform::hart;
    const auto& name = variable.Definition().Name();
    Variant value;
    switch (variable.TypeInfo().TypeCode()) {
    case ddvTFloat:
    case ddvTDouble:
    case ddvTInteger:
    case ddvTUnsigned:
    case ddvTIndex:
    case ddvTBitEnumerated: {
        const auto number = numberIn(text);
        if (!number || !std::isfinite(*number))
            refuse("'" + std::string(text) + "' is no number for '" + name + "'");
        const bool whole = variable.TypeInfo().TypeCode() >= ddvTInteger;
        if (whole && *number != std::floor(*number))
            refuse("'" + std::string(text) + "' is no whole number for '" + name + "'");
        value = whole ? wholeNumber(*number) : Variant(*number);
        break;
    }
    case ddvTEnumerated:
        value = enumerationValue(variable, text, language);
        break;
    case ddvTAscii:
    case ddvTPassword:
        value = Variant(std::string(text));
        break;
    case ddvTPackedAscii: {
        // Packed ASCII has capitals only: the data set holds what the device will.
        std::string capitals(text);
        for (char& c : capitals)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        value = Variant(std::move(capitals));
        break;
    }
    default:
        refuse("values of '" + name + "' cannot be entered here");
    }
    if (!variable.CheckValue(value, /*checking=*/true)) {
        if (value.isText())
            refuse("'" + std::string(text) + "' is longer than the " +
                   std::to_string(variable.TypeInfo().Size()) + " characters of '" + name + "'");
        refuse("'" + std::string(text) + "' is out of the range of '" + name + "'");
    }
    // What the variable's own check lets pass but would not reach the device as it stands:
    // characters its text cannot carry, a float beyond 4 bytes.
    if (const auto broken = lib::brokenValueRule(variable, value))
        refuse("'" + std::string(text) + "' for '" + name + "' " + *broken);
    return value;
}

} // namespace frame
