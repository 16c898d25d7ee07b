#include "frame/ValueText.h"

#include "Lib/common/modDDPrintF.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/hart/DDVariable.h"

namespace frame {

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

} // namespace frame
