#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/XmlValueConverter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::hart {
class DDBitEnumList;
class DDEnumList;
class DDVariable;
class IDDComponents;
} // namespace platform::hart

namespace platform::xml {
class Node;
}

namespace lib {

/// Writes DD variables as the XML fragments of the FDT data types (prefix "fdt"): typed values,
/// enumerations, the variable element with its unit, ranges and status, the audit-trail event
/// documents; and reads a typed value back from a document.
///
/// Fragments are plain texts joined without white space; every text that comes from the DD or
/// the device stands in an attribute and is escaped, and DD texts are reduced to the language of
/// the component set's GUI bridge. One value that cannot be written never fails the element or
/// document around it: a value without typed form (none, NaN) is written as its display text; a
/// value whose conversion fails is written as its display text too (empty when even that fails)
/// and its variable is flagged with a status entry naming the failure.
///
/// Each user (audit-trail manager, document builders, command channel, job engine) owns its own
/// converter and binds it to the component set whose variables it converts. The converter holds
/// the set weakly and keeps no other state.
class clsXmlConverter : public XmlValueConverter {
public:
    /// Binds the converter to `Model` and takes the language of the set's GUI bridge once (a
    /// later change of the bridge's language needs another call). nullptr unbinds it; texts are
    /// then given in English.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    void SetComponentSet(const std::shared_ptr<CDDComponents>& set) override;

    /// A blank, the name, "=" and the escaped value in double quotes.
    std::string xmlConvertAttribute(const std::string& name, const Variant& value) const override;

    /// `<fdt:NumberData number="..."/>` with "." as decimal point whatever the user's locale and
    /// no blanks around the number (a padded display text is trimmed); the empty text when the
    /// number has no text that reads as a number (Null, NaN, the infinities, their display
    /// texts).
    std::string xmlConvertNumberData(const Variant& number) const;
    /// `<fdt:TimeData time="yyyy-mm-dd"/>` of a date; the time of day is dropped. Raises the
    /// conversion error of a value that is no date.
    std::string xmlConvertTimeData(const Variant& date) const;
    /// `<fdt:BinaryVariable binData="..."/>`: each character of `bytes` (one per byte) as two
    /// upper-case hexadecimal digits.
    std::string xmlConvertBinaryVariable(const std::string& bytes) const;
    /// `<fdt:StringData string="..."/>` of the translated text.
    std::string xmlConvertStringData(const std::string& text) const;
    /// `<fdt:Display string="..."/>` of the translated text.
    std::string xmlConvertDisplay(const std::string& text) const;

    /// `<fdt:EnumeratorEntries>` with one entry per item of the list, in list order.
    std::string xmlConvertEnumeratorEntries(const platform::hart::DDEnumList& list) const;
    /// `<fdt:EnumeratorEntry index=".." name=".." descriptor=".."/>`; texts translated, the
    /// descriptor left out when it is empty.
    std::string xmlConvertEnumeratorEntry(const Variant& index, const std::string& name,
                                          const std::string& descriptor) const;
    /// The same as `<fdt:BitEnumeratorEntry .../>`.
    std::string xmlConvertBitEnumeratorEntry(std::int32_t index, const std::string& name,
                                             const std::string& descriptor) const;
    /// `<fdt:BitEnumeratorEntries>` with one `fdt:EnumeratorEntry` per bit (index = mask).
    std::string xmlConvertBitEnumeratorEntries(const platform::hart::DDBitEnumList& list) const;
    /// `<fdt:Variable>` holding one enumerator entry.
    std::string xmlConvertVariable(std::int32_t index, const std::string& name,
                                   const std::string& descriptor) const;
    /// `<fdt:BitVariable>` with the entries whose bits are all set in the value (the default
    /// value when the value is no number; no entries when neither is).
    std::string xmlConvertBitVariable(const platform::hart::DDVariable& variable) const;
    /// `<fdt:BitEnumeratorVariable>`: the set bits, then all bits of the type.
    std::string xmlConvertBitEnumeratorVariable(const platform::hart::DDVariable& variable) const;
    /// `<fdt:EnumeratorVariable>`: the current entry, then all entries of the type. A value
    /// without entry is named after the entry of the default value, else after the first entry;
    /// an empty list gives the entry 0 "unknown". Raises the conversion error of a value that is
    /// no number when the list has entries but none matches.
    std::string xmlConvertEnumeratorVariable(const platform::hart::DDVariable& variable) const;

    /// `<fdt:SubstituteType  substituteType=".."/>` (two blanks, as peers expect).
    std::string xmlConvertSubstituteType(const std::string& substituteType) const;
    /// `<fdt:SubstituteValue>` holding the variable's typed value.
    std::string xmlConvertSubstituteValue(const platform::hart::DDVariable& variable) const;
    /// `<StaticValue staticValue=".."/>`, without namespace prefix.
    std::string xmlConvertStaticValue(const Variant& value) const;
    /// Alarms are not supported: both raise the frame error E_NOTIMPL.
    [[noreturn]] std::string xmlConvertAlarm() const;
    [[noreturn]] std::string xmlConvertAlarms() const;

    /// `<fdt:Unit>` of the variable: its constant unit as entry 251, or the enumeration of its
    /// unit variable read through the set's guarded kernel (a device read when the unit is not
    /// available), or an empty `fdt:Variable` when it has neither or the unit cannot be read.
    std::string xmlConvertUnit(const platform::hart::DDVariable& variable) const;
    /// `<fdt:LowerRange>` with the limit's number; the tags alone for a Null limit.
    std::string xmlConvertLowerRange(const Variant& limit) const;
    /// `<fdt:UpperRange>` likewise.
    std::string xmlConvertUpperRange(const Variant& limit) const;
    /// `<fdt:Range>` of two limits written as their display texts, with the variable's unit.
    /// Raises the display conversion's error (a Null limit is one).
    std::string xmlConvertRange(const platform::hart::DDVariable& variable, const Variant& lower,
                                const Variant& upper) const;
    /// `<fdt:Ranges>` of every range of the type that has a limit; the empty text when there is
    /// none or any range cannot be written. Never raises.
    std::string xmlConvertRanges(const platform::hart::DDVariable& variable) const;

    /// `<fdt:Variant dataType="..">` with the typed value; the empty text when the value cannot
    /// be written as its type (no value, NaN, no enumeration, type not computed). Raises the
    /// conversion error of a value that does not fit its type.
    std::string xmlConvertVariant(const platform::hart::DDVariable& variable) const;
    /// `<fdt:Value readAccess=".." writeAccess="..">` with the typed value, or its display text
    /// when it has none or its conversion fails. Never raises for the value.
    std::string xmlConvertValue(const platform::hart::DDVariable& variable,
                                bool forceReadOnly) const;
    /// `<fdt:DtmVariable name=".." descriptor=".." statusFlag="..">`: value, unit, ranges and
    /// status information: the variable's error, else a failed conversion of its value. Never
    /// raises for the value, unit or ranges.
    std::string xmlConvertDtmVariable(const platform::hart::DDVariable& variable,
                                      bool forceReadOnly,
                                      const std::string& descriptor = std::string()) const override;

    /// `<fdt:StatusInformation>` with the entry "Error" + code of the variable's error (a
    /// negative code reads as its unsigned 32-bit value), its error text as descriptor; the
    /// empty text when the variable has no error.
    std::string xmlConvertStatusInformation(const platform::hart::DDVariable& variable) const;

    /// The value of the first `fdt:Variant` below `element`, by its data type. Empty for a
    /// Nothing element or an unknown data type; an empty object reference when there is no
    /// `fdt:Variant`. Raises for a Variant without data type, or an enumeration without entry.
    Variant xmlGetVariableValue(const platform::xml::Node& element) const override;

    /// The FDT data-type name of a DD type code; the empty text for codes outside 0 to 15.
    static std::string ConvertTypeToString(std::int32_t typeCode);

    /// `<AuditTrailVariable  fdt:display=".." fdt:statusFlag="..">` of one value of the variable
    /// with the variable's unit (only when a value is given), ranges and status. A missing value
    /// gives an empty display; a password's value is never shown.
    std::string xmlAUTAuditTrailVariable(const platform::hart::DDVariable& variable,
                                         const Variant& value = Variant::missing()) const;
    /// The audit-trail document of a changed device variable. The label names the variable (its
    /// DD name when empty); an Empty or missing old value means none is known.
    std::string
    xmlAUTDeviceVariableEvents(const platform::hart::DDVariable& variable, const std::string& label,
                               const Variant& newValue,
                               const Variant& oldValue = Variant::missing()) const override;
    /// The same for a changed instance (data set) variable.
    std::string
    xmlAUTInstanceVariableEvents(const platform::hart::DDVariable& variable,
                                 const std::string& label, const Variant& newValue,
                                 const Variant& oldValue = Variant::missing()) const override;
    /// The audit-trail document of an executed function showing `text`.
    std::string xmlAUTFunctionEvents(const std::string& text) const override;

private:
    /// A value element's content, and the conversion failure that kept it from its typed form.
    struct ValueContent {
        std::string text;
        std::optional<ComError> failure;
    };

    /// The value as a 32-bit field of bits; Empty is 0. Raises for a value that is no number.
    static std::uint32_t bitsOf(const Variant& value);
    /// A constant unit text or a unit variable.
    static bool hasUnit(const platform::hart::DDVariable& variable);

    std::string TranslateText(const std::string& text) const;
    std::string xmlConvertHartDate(std::int32_t value) const;
    ValueContent valueContent(const platform::hart::DDVariable& variable) const;
    std::string valueElement(const platform::hart::DDVariable& variable, bool forceReadOnly,
                             const std::string& content) const;
    /// Appends `<element index=".." name=".." descriptor=".."/>`; texts translated, the
    /// descriptor left out when it is empty.
    void appendEntry(std::string& out, const char* element, const Variant& index,
                     const std::string& name, const std::string& descriptor) const;
    /// Appends what xmlConvertAttribute() answers, of a value or of a text.
    static void appendAttribute(std::string& out, std::string_view name, const Variant& value);
    static void appendTextAttribute(std::string& out, std::string_view name, std::string_view text);
    /// Appends what valueElement() answers.
    static void appendValueElement(std::string& out, const platform::hart::DDVariable& variable,
                                   bool forceReadOnly, const std::string& content);
    std::string numberVariant(const char* dataType, const Variant& number) const;
    std::string statusEntry(std::int32_t code, const std::string& text) const;
    std::string statusPart(const platform::hart::DDVariable& variable,
                           const std::optional<ComError>& failure) const;
    std::string xmlAUTVariableEventDocument(const platform::hart::DDVariable& variable,
                                            const std::string& label, const char* origin,
                                            const Variant& newValue, const Variant& oldValue) const;
    std::string BitEnumDisplayText(const platform::hart::DDVariable& variable,
                                   const Variant& value) const;

    std::weak_ptr<platform::hart::IDDComponents> m_ComponentModel;
    std::string m_LanguageID;
    /// The language texts are translated into, as SelectLanguageText() takes it.
    Variant m_Language = Variant("en");
};

} // namespace lib
