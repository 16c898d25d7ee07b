#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/fdtxml/clsXmlConverter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::hart {
class DDCommand;
class DDDataItemList;
class DDEnumList;
class DDResponseCodeList;
class DDVariable;
class DDVariableType;
class IDDComponents;
} // namespace platform::hart

namespace lib {

/// Writes the pieces of HART process-channel documents: references to other channels and the
/// unit and range elements made of them, text lines, alarms, response codes, the request and
/// reply of a HART command with the read and write elements around them, and the two channel
/// documents of a primary variable and its unit, filled from the templates "FDTHARTPV.xml" and
/// "FDTHARTPV_UNIT.xml".
///
/// Attributes and enumerator entries come from an inner clsXmlConverter, which users may take
/// for the other FDT fragments. Every value from the DD, the frame or the caller is escaped;
/// the builders keep no state between calls and raise the errors of the DD objects and the
/// kernel guard they use. One per channel; it holds its component set weakly.
class clsXmlChannelConverter {
public:
    /// Binds the converter and the inner converter to `Model`; DD texts are given in the language
    /// of its GUI bridge ("en" without set or bridge).
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model);
    /// The inner converter.
    const clsXmlConverter& xmlConverter() const noexcept { return m_xmlConverter; }

    /// `<fdt:Alarm alarmType="..">` with the static value `value`.
    std::string xmlConvertAlarm(const std::string& alarmType, const Variant& value) const;
    /// `<fdt:Alarms>` with one alarm per item of `list` (its description as type, its value as
    /// static value), separated by carriage returns.
    std::string xmlConvertAlarmList(const platform::hart::DDEnumList& list) const;
    /// `<fdt:Unit>`, `<fdt:LowerRange>` and `<fdt:UpperRange>` around a reference to the
    /// channel (or DD object) named `reference`.
    std::string xmlConvertUnit(const std::string& reference) const;
    std::string xmlConvertLowerRange(const std::string& reference) const;
    std::string xmlConvertUpperRange(const std::string& reference) const;
    /// `<TextLine  fdt:string=".."/>` (two blanks, as peers expect) of the translated text, whose
    /// control characters become blanks and which ends at a NUL character.
    std::string xmlConvertTextLine(const std::string& text) const;
    /// `<fdt:ChannelReference idref=".."/>`.
    std::string xmlConvertChannelReference(const std::string& reference) const;

    /// `<ResponseCodes>` with one enumerator entry per response code; empty without codes.
    std::string
    xmlChannelConvertResponseCodes(const platform::hart::DDResponseCodeList& list) const;
    /// `<Reply>` with a channel reference per reply variable, device_status left out, and the
    /// response codes of response_code's enumeration; the variables are read through the kernel
    /// guard (E_FAIL when one cannot be read). Always both tags.
    std::string xmlChannelConvertReply(const platform::hart::DDDataItemList& items) const;
    /// `<Request>` with a channel reference per request variable; empty without variables.
    std::string xmlChannelConvertRequest(const platform::hart::DDDataItemList& items) const;
    /// `<ReadCommand commandNumber="n">` and `<WriteCommand commandNumber="n">` of the command:
    /// the request, the reply and the response codes of its first transaction.
    std::string xmlChannelConvertReadCommand(const platform::hart::DDCommand& command) const;
    std::string xmlChannelConvertWriteCommand(const platform::hart::DDCommand& command) const;

    /// The channel document of a process variable from "FDTHARTPV.xml"; `Protected` is written
    /// as the number given (a true flag is -1). Empty when the template is missing.
    std::string xmlChannelConvertFDTChannelVariable(const platform::hart::DDVariable& variable,
                                                    const std::string& tag, const std::string& id,
                                                    std::int16_t Protected) const;
    /// The channel document of the unit of the process variable `pvReference` from
    /// "FDTHARTPV_UNIT.xml", with the unit's enumeration. Empty when the template is missing.
    std::string xmlChannelConvertFDTChannelUnit(const platform::hart::DDVariable& unitVariable,
                                                const std::string& pvReference,
                                                const std::string& tag, const std::string& id,
                                                std::int16_t Protected) const;

    /// The bytes a value of the type takes in a HART command: the size the DD gives, for packed
    /// ASCII three quarters of its characters; 0 when the DD gives none.
    static std::int32_t ChannelByteLength(const platform::hart::DDVariableType& type);

private:
    std::string TranslateText(const std::string& text) const;
    std::string xmlEnumResponseCodes(const platform::hart::DDEnumList& list) const;
    std::string commandContent(const platform::hart::DDCommand& command) const;
    std::string fillChannelTemplate(std::string_view templateFile,
                                    const platform::hart::DDVariable& variable,
                                    const std::string& enumeratorEntries, const std::string& pv,
                                    const std::string& pvUnit, const std::string& tag,
                                    const std::string& id, std::int16_t Protected) const;

    std::weak_ptr<platform::hart::IDDComponents> m_ComponentModel;
    clsXmlConverter m_xmlConverter;
    std::string m_LanguageID = "en";
};

} // namespace lib
