#include "Lib/common/Tools.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDVariable.h"

namespace lib {

namespace {

// The control library creates its text facade by this ProgID.
const platform::com::ClassRegistration kToolsClass(std::string(Tools::ProgID),
                                                   platform::com::factoryOf<Tools>());

} // namespace

std::string Tools::FormatDDString(std::string_view Prompt,
                                  const platform::com::Collection<Variant>* colData) {
    return DDPrintF(Prompt, colData);
}

Variant Tools::AccessStandardString(enumDDResourceIDs ID) {
    return Variant(LoadResourceText(ID));
}

std::string Tools::GetDDErrorCode(std::int32_t ID) {
    // Item indexes are small numbers; a hostile one must not overflow the id.
    if (ID > INT32_MAX - 1200)
        return {};
    return LoadResourceText(idDDErrorCodes + ID);
}

std::string Tools::LangText(std::string_view Text, const Variant& strLangID) {
    return SelectLanguageText(Text, strLangID);
}

std::string Tools::FilterCtrlChars(std::string_view str) {
    return StripControlChars(str);
}

std::string Tools::StripMenuName(std::string_view MenuEntry) {
    return lib::StripMenuName(MenuEntry);
}

std::string Tools::StripMenuGuiClass(std::string_view MenuEntry, std::string_view DefaultVal) {
    return lib::StripMenuGuiClass(MenuEntry, DefaultVal);
}

std::string Tools::CFormatToDisplayPattern(std::string_view Format) {
    return ConvertCFormat(Format);
}

std::string Tools::GetVariableDisplayString(const platform::hart::DDVariable& Variable) {
    return VariableDisplayText(Variable);
}

std::string Tools::GetValueDisplayString(const Variant& Value,
                                         const platform::hart::DDVariableType& TypeInfo) {
    return ValueDisplayText(Value, TypeInfo);
}

} // namespace lib
