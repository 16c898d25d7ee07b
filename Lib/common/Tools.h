#pragma once

#include "Lib/common/_Tools.h"

#include <memory>
#include <string_view>

namespace lib {

/// The public text class of the library, created by its ProgID. It keeps no state: every member
/// forwards to the DD text services.
class Tools : public _Tools {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.Tools";
    static constexpr std::string_view CLSID = "{A8C9FEAA-D602-4EDA-966D-15B96878A9D1}";

    std::string FormatDDString(std::string_view Prompt,
                               const platform::com::Collection<Variant>* colData) override;
    Variant AccessStandardString(enumDDResourceIDs ID) override;
    std::string GetDDErrorCode(std::int32_t ID) override;
    std::string LangText(std::string_view Text, const Variant& strLangID) override;
    std::string FilterCtrlChars(std::string_view str) override;
    std::string StripMenuName(std::string_view MenuEntry) override;
    std::string StripMenuGuiClass(std::string_view MenuEntry, std::string_view DefaultVal) override;
    std::string CFormatToDisplayPattern(std::string_view Format) override;
    std::string GetVariableDisplayString(const platform::hart::DDVariable& Variable) override;
    std::string GetValueDisplayString(const Variant& Value,
                                      const platform::hart::DDVariableType& TypeInfo) override;
    /// The same as CFormatToDisplayPattern, under the name the controls use.
    std::string CFormatToVBFormat(std::string_view Format) {
        return CFormatToDisplayPattern(Format);
    }
};

} // namespace lib
