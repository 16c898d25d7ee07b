#include "Lib/fdtxml/clsXmlChannelConverter.h"

#include "Lib/common/modDDPrintF.h"
#include "Lib/common/xmlTools.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDDataItemList.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/DDResponseCodeList.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/KernelInformation.h"

namespace lib {

namespace {

using namespace platform::hart;

constexpr const char* kSource = "clsXmlChannelConverter";

/// The FDT data type of a channel value of this type; empty for bit enumerations and indexes,
/// which a channel cannot carry.
std::string channelDataType(std::int32_t typeCode) {
    switch (typeCode) {
    case ddvTEnumerated:
        return "byte";
    case ddvTBitEnumerated:
    case ddvTIndex:
        return {};
    default:
        return clsXmlConverter::ConvertTypeToString(typeCode);
    }
}

/// `<ResponseCodes>` with an enumerator entry per item of `list` (a DD's response codes or the
/// enumeration of its response-code variable); empty without items.
template <class List>
std::string responseCodes(const clsXmlConverter& converter, const List& list) {
    std::string entries;
    for (const auto& item : list)
        entries += converter.xmlConvertEnumeratorEntry(Variant(item.Value()), item.Description(),
                                                       item.Help());
    return entries.empty() ? std::string() : "<ResponseCodes>" + entries + "</ResponseCodes>";
}

const DDTransaction& firstTransaction(const DDCommand& command) {
    return command.Transactions().Item(1);
}

} // namespace

void clsXmlChannelConverter::SetComponentModel(const std::shared_ptr<IDDComponents>& Model) {
    m_ComponentModel = Model;
    m_xmlConverter.SetComponentModel(Model);
    m_LanguageID = "en";
    if (Model)
        if (const auto gui = Model->DDGUI())
            m_LanguageID = gui->LanguageID();
}

std::string clsXmlChannelConverter::TranslateText(const std::string& text) const {
    return StripControlChars(
        SelectLanguageText(text, Variant(m_LanguageID.empty() ? "en" : m_LanguageID)));
}

std::int32_t clsXmlChannelConverter::ChannelByteLength(const DDVariableType& type) {
    if (type.TypeCode() == ddvTPackedAscii)
        return type.Size() * 3 / 4;
    return type.Size();
}

// ---- references, text lines, alarms ----------------------------------------------------------

std::string clsXmlChannelConverter::xmlConvertChannelReference(const std::string& reference) const {
    return "<fdt:ChannelReference" +
           m_xmlConverter.xmlConvertAttribute("idref", Variant(reference)) + "/>";
}

std::string clsXmlChannelConverter::xmlConvertUnit(const std::string& reference) const {
    return "<fdt:Unit>" + xmlConvertChannelReference(reference) + "</fdt:Unit>";
}

std::string clsXmlChannelConverter::xmlConvertLowerRange(const std::string& reference) const {
    return "<fdt:LowerRange>" + xmlConvertChannelReference(reference) + "</fdt:LowerRange>";
}

std::string clsXmlChannelConverter::xmlConvertUpperRange(const std::string& reference) const {
    return "<fdt:UpperRange>" + xmlConvertChannelReference(reference) + "</fdt:UpperRange>";
}

std::string clsXmlChannelConverter::xmlConvertTextLine(const std::string& text) const {
    return "<TextLine " +
           m_xmlConverter.xmlConvertAttribute("fdt:string", Variant(TranslateText(text))) + "/>";
}

std::string clsXmlChannelConverter::xmlConvertAlarm(const std::string& alarmType,
                                                    const Variant& value) const {
    return "<fdt:Alarm" +
           m_xmlConverter.xmlConvertAttribute("alarmType", Variant(TranslateText(alarmType))) +
           ">" + m_xmlConverter.xmlConvertStaticValue(value) + "</fdt:Alarm>";
}

std::string clsXmlChannelConverter::xmlConvertAlarmList(const DDEnumList& list) const {
    std::string text = "<fdt:Alarms>\r";
    for (const DDEnumItem& item : list)
        text += xmlConvertAlarm(item.Description(), Variant(item.Value()));
    return text + "\r</fdt:Alarms>";
}

// ---- commands --------------------------------------------------------------------------------

std::string
clsXmlChannelConverter::xmlChannelConvertResponseCodes(const DDResponseCodeList& list) const {
    return responseCodes(m_xmlConverter, list);
}

std::string clsXmlChannelConverter::xmlEnumResponseCodes(const DDEnumList& list) const {
    return responseCodes(m_xmlConverter, list);
}

std::string clsXmlChannelConverter::xmlChannelConvertRequest(const DDDataItemList& items) const {
    std::string references;
    // Constants of the request carry no channel.
    for (const DDDataItem& item : items)
        if (item.Reference())
            references += xmlConvertChannelReference(item.Reference()->Name());
    return references.empty() ? std::string() : "<Request>" + references + "</Request>";
}

std::string clsXmlChannelConverter::xmlChannelConvertReply(const DDDataItemList& items) const {
    std::string references;
    std::string responseCodes;
    for (const DDDataItem& item : items) {
        if (!item.Reference() || item.Reference()->Kind() != DDObjectKind::Variable)
            continue;
        const auto set = m_ComponentModel.lock();
        const auto kernel = set ? set->DDKernelExtension() : nullptr;
        const auto variable = kernel ? kernel->ReadVariable(*item.Reference()) : std::nullopt;
        if (!variable)
            throw ComError(E_FAIL, kSource,
                           "the reply variable '" + item.Reference()->Name() + "' cannot be read");
        const auto& name = variable->Definition().Name();
        if (name == "response_code") {
            const auto& list = variable->TypeInfo().EnumList();
            responseCodes = list ? xmlEnumResponseCodes(*list) : std::string();
        } else if (name != "device_status") {
            references += xmlConvertChannelReference(name);
        }
    }
    return "<Reply>" + references + responseCodes + "</Reply>";
}

std::string clsXmlChannelConverter::commandContent(const DDCommand& command) const {
    const DDTransaction& transaction = firstTransaction(command);
    return xmlChannelConvertRequest(transaction.RequestItems()) +
           xmlChannelConvertReply(transaction.ReplyItems()) +
           xmlChannelConvertResponseCodes(transaction.ResponseCodes());
}

std::string clsXmlChannelConverter::xmlChannelConvertReadCommand(const DDCommand& command) const {
    return "<ReadCommand" +
           m_xmlConverter.xmlConvertAttribute("commandNumber", Variant(command.Number())) + ">" +
           commandContent(command) + "</ReadCommand>";
}

std::string clsXmlChannelConverter::xmlChannelConvertWriteCommand(const DDCommand& command) const {
    return "<WriteCommand" +
           m_xmlConverter.xmlConvertAttribute("commandNumber", Variant(command.Number())) + ">" +
           commandContent(command) + "</WriteCommand>";
}

// ---- channel documents -----------------------------------------------------------------------

std::string clsXmlChannelConverter::fillChannelTemplate(
    std::string_view templateFile, const DDVariable& variable, const std::string& enumeratorEntries,
    const std::string& pv, const std::string& pvUnit, const std::string& tag, const std::string& id,
    std::int16_t Protected) const {
    const auto set = m_ComponentModel.lock();
    const auto information = set ? set->KernelInformation() : nullptr;
    if (!information)
        throw ComError(E_POINTER, kSource, "no component set with DD information");
    const auto& type = variable.TypeInfo();
    const auto escaped = [](const std::string& text) { return XmlEscape(Variant(text)); };
    return FillTemplate(ReadTemplateFile(templateFile, ""),
                        {{"$(ENUMERATOR_ENTRIES)", enumeratorEntries},
                         {"$(PV)", escaped(pv)},
                         {"$(PV_UNIT)", escaped(pvUnit)},
                         {"$(CHANNEL_NAME)", escaped(variable.Definition().Name())},
                         {"$(VENDOR)", escaped(information->Vendor())},
                         {"$(VERSION)", escaped(information->Version())},
                         {"$(TAG)", escaped(tag)},
                         {"$(ID)", escaped(id)},
                         // A boolean of the schema: callers pass True as -1, which is none.
                         {"$(PROTECTED)", Protected != 0 ? "1" : "0"},
                         {"$(DATA_TYPE)", channelDataType(type.TypeCode())},
                         {"$(BYTE_LENGTH)", std::to_string(ChannelByteLength(type))}});
}

std::string clsXmlChannelConverter::xmlChannelConvertFDTChannelVariable(
    const DDVariable& variable, const std::string& tag, const std::string& id,
    std::int16_t Protected) const {
    std::string unit = variable.ConstantUnit();
    if (const auto& unitVariable = variable.UnitVariable()) {
        const auto set = m_ComponentModel.lock();
        const auto kernel = set ? set->DDKernelExtension() : nullptr;
        const auto read = kernel ? kernel->ReadVariable(*unitVariable) : std::nullopt;
        if (!read)
            throw ComError(E_FAIL, kSource,
                           "the unit variable '" + unitVariable->Name() + "' cannot be read");
        unit = read->Definition().Name();
    }
    return fillChannelTemplate("FDTHARTPV.xml", variable, std::string(),
                               variable.Definition().Name(), unit, tag, id, Protected);
}

std::string clsXmlChannelConverter::xmlChannelConvertFDTChannelUnit(const DDVariable& unitVariable,
                                                                    const std::string& pvReference,
                                                                    const std::string& tag,
                                                                    const std::string& id,
                                                                    std::int16_t Protected) const {
    const auto& type = unitVariable.TypeInfo();
    std::string entries;
    if (type.TypeCode() == ddvTEnumerated && type.EnumList())
        entries = m_xmlConverter.xmlConvertEnumeratorEntries(*type.EnumList());
    return fillChannelTemplate("FDTHARTPV_UNIT.xml", unitVariable, entries, pvReference,
                               unitVariable.Definition().Name(), tag, id, Protected);
}

} // namespace lib
