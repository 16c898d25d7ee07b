#pragma once

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

/// The text facade's interface, as the control library calls it: standard texts, the language
/// pick, control-character filtering, menu entries, display patterns and display texts.
/// Members in their interface order.
class _Tools : public virtual platform::com::IUnknown {
public:
    static constexpr std::string_view IID = "{9B19D21B-606A-499C-AE40-8F1DA28A3592}";

    /// The prompt with its DD printf references filled from `colData` (nullptr: no collection).
    virtual std::string FormatDDString(std::string_view Prompt,
                                       const platform::com::Collection<Variant>* colData) = 0;
    /// The raw multi-language text of a standard id; an empty text for an id without a row.
    virtual Variant AccessStandardString(enumDDResourceIDs ID) = 0;
    /// The object-error text of item index `ID` (string-table id 1200 + ID).
    virtual std::string GetDDErrorCode(std::int32_t ID) = 0;
    /// The text of the wanted language.
    virtual std::string LangText(std::string_view Text, const Variant& strLangID) = 0;
    /// The text with control characters turned into blanks.
    virtual std::string FilterCtrlChars(std::string_view str) = 0;
    /// The name of a menu entry "Name [Class]".
    virtual std::string StripMenuName(std::string_view MenuEntry) = 0;
    /// The class of a menu entry, or `DefaultVal`; run-time error 5 for "[" without "]".
    virtual std::string StripMenuGuiClass(std::string_view MenuEntry,
                                          std::string_view DefaultVal) = 0;
    /// The display pattern of a DD display format.
    virtual std::string CFormatToDisplayPattern(std::string_view Format) = 0;
    /// The display text of the variable's current value.
    virtual std::string GetVariableDisplayString(const platform::hart::DDVariable& Variable) = 0;
    /// The display text of `Value` by the type information `TypeInfo`.
    virtual std::string GetValueDisplayString(const Variant& Value,
                                              const platform::hart::DDVariableType& TypeInfo) = 0;
};

} // namespace lib
