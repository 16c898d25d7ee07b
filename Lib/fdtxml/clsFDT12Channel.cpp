/*
 * Answers a frame's requests about one DD variable by filling XML templates with its type,
 * enumeration, commands and identity. InitNew must run first: it stores the inputs and creates the
 * converter that channelDocument and ranges rely on. A request for the HART protocol goes through
 * channelDocument, which puts the command templates into the variable template and then fills in
 * the values. Nothing built is cached, so each request reads the templates and the registry key
 * again. The three answering calls hand their result to trace, which may fail without affecting
 * the answer.
 */
#include "Lib/fdtxml/clsFDT12Channel.h"

#include "Lib/common/FramewrightError.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ClassRegistry.h"
#include "platform/fdt/ProtocolIds.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/RegistryAccess.h"

#include <cmath>

namespace lib {

namespace {

using namespace platform::hart;

// Constructed during static initialization, so the class is registered under its ProgID without
// any explicit call.
const platform::com::ClassRegistration kRegistration(std::string(clsFDT12Channel::ProgID),
                                                     platform::com::factoryOf<clsFDT12Channel>());

constexpr const char* kSource = "clsFDT12Channel";
constexpr const char* kNoCommand = " ";

std::string escaped(const std::string& text) {
    return XmlEscape(Variant(text));
}

} // namespace

// The component set and the provider are held weakly, so the channel does not keep either alive.
// Attached range and unit channels and the protected flag are left as they are.
void clsFDT12Channel::InitNew(const std::string& ChannelName,
                              const std::shared_ptr<CDDComponents>& Model,
                              const std::shared_ptr<IFdtModelProvider>& ModelProvider,
                              const DDVariable& Variable, std::int16_t ReadCommand,
                              std::int16_t WriteCommand) {
    m_ComponentModel = Model;
    m_Variable = Variable;
    m_ModelProvider = ModelProvider;
    m_ChannelName = ChannelName;
    m_ReadCommand = ReadCommand;
    m_WriteCommand = WriteCommand;
    m_XmlChannelConverter = std::make_unique<clsXmlChannelConverter>();
    m_XmlChannelConverter->SetComponentModel(Model);
}

void clsFDT12Channel::trace(const std::string& text) const {
    // A tracer that fails must not fail the frame's call.
    ignoreErrors([&] {
        if (const auto set = m_ComponentModel.lock())
            if (const auto gui = set->DDDTMGUI())
                if (const auto tracer = gui->TraceObject())
                    tracer->TraceText(platform::hart::kTraceFdtCall, text);
    });
}

// The number goes into the file name without padding: 3 reads "fdthart_command3.xml".
std::string clsFDT12Channel::ReadCommandTemplate(std::int16_t number) {
    if (number == -1)
        return kNoCommand;
    return ReadTemplateFile("fdthart_command" + std::to_string(number) + ".xml", "");
}

std::string clsFDT12Channel::GetChannelPath() {
    const std::string result = "FDT\\" + m_ChannelName;
    trace("IFdtChannel_GetChannelPath\r\nresult: " + result);
    return result;
}

// The unit-range channel alone decides whether ranges are written; lower and upper channels
// attached without it still give one blank. Only the names of the related channels are used, so
// their own documents are not built here.
std::string clsFDT12Channel::ranges() const {
    if (!m_UnitRange)
        return " ";
    if (!m_LowerRange || !m_UpperRange)
        throw ComError(E_POINTER, kSource,
                       "the channel '" + m_ChannelName +
                           "' has a unit-range channel but not both range channels");
    const auto& converter = *m_XmlChannelConverter;
    return "<fdt:Ranges><fdt:Range>" + converter.xmlConvertLowerRange(m_LowerRange->ChannelName()) +
           converter.xmlConvertUpperRange(m_UpperRange->ChannelName()) +
           converter.xmlConvertUnit(m_UnitRange->ChannelName()) + "</fdt:Range></fdt:Ranges>";
}

std::string clsFDT12Channel::channelDocument() {
    const auto set = m_ComponentModel.lock();
    // Besides a missing InitNew, this catches a component set that has been released since,
    // because the lock then gives null.
    if (!set || !m_Variable || !m_XmlChannelConverter)
        throw ComError(E_POINTER, kSource, "the channel '" + m_ChannelName + "' has no variable");
    const auto information = set->KernelInformation();
    if (!information)
        throw ComError(E_POINTER, kSource, "the component set has no DD information");
    const auto key = platform::registry::RegistryAccess().KeyFromPath(
        std::string(RegUtil::kDtmKeyPath) + "\\" + set->DataModelClass());
    if (!key)
        RaiseFrameError(E_FAIL, "");

    const DDVariable& variable = *m_Variable;
    const auto& type = variable.TypeInfo();
    const auto& converter = m_XmlChannelConverter->xmlConverter();
    // Stays empty for other types and for an enumerated type without a list; the placeholder is
    // then filled with nothing.
    std::string entries;
    if (type.TypeCode() == ddvTEnumerated && type.EnumList())
        entries = converter.xmlConvertEnumeratorEntries(*type.EnumList());
    else if (type.TypeCode() == ddvTBitEnumerated && type.BitEnumList())
        entries = converter.xmlConvertBitEnumeratorEntries(*type.BitEnumList());
    const bool enumerated =
        type.TypeCode() == ddvTEnumerated || type.TypeCode() == ddvTBitEnumerated;
    // Unlike the component set, a provider that is gone is no error: the system tag is then empty.
    const auto provider = m_ModelProvider.lock();
    // Dates count in days, so rounding down drops the time of day: 45000.75 becomes 45000.
    const double today = std::floor(platform::async::Dispatcher::current().clock().localNow());

    // The command templates are ours and may use the channel's placeholders; they go in first,
    // then every placeholder is filled in one pass, so that no value from the DD, the registry
    // or the frame is ever read as a placeholder.
    const std::string document =
        FillTemplate(ReadTemplateFile("fdthart_variable.xml", ""),
                     {{"$(READ_COMMAND)", ReadCommandTemplate(m_ReadCommand)},
                      {"$(WRITE_COMMAND)", ReadCommandTemplate(m_WriteCommand)}});
    // The entries and ranges are already markup and go in unescaped, while free text is escaped.
    // CHANNEL_NAME takes the variable's name from the DD, but ID takes the name given to InitNew,
    // which is also the one another channel's ranges refer to.
    return FillTemplate(
        document,
        {{"$(ENUMERATOR_ENTRIES)", entries},
         {"$(ALARM)", " "},
         {"$(RANGES)", ranges()},
         {"$(CHANNEL_NAME)", escaped(variable.Definition().Name())},
         {"$(TAG)", escaped(provider ? provider->systemTag() : std::string())},
         {"$(VENDOR)",
          XmlEscape(RegUtil::ReadRegValue(key, "Vendor", Variant(information->Vendor())))},
         {"$(VERSION)", escaped(information->Version())},
         {"$(DATE)", XmlEscape(Variant::date(today))},
         {"$(ID)", escaped(m_ChannelName)},
         {"$(DATA_TYPE)",
          enumerated ? "byte" : clsXmlConverter::ConvertTypeToString(type.TypeCode())},
         {"$(BYTE_LENGTH)", std::to_string(clsXmlChannelConverter::ChannelByteLength(type))},
         {"$(PROTECTED)", m_Protected ? "1" : "0"}});
}

std::string clsFDT12Channel::GetChannelParameters(const std::string& parameterPath,
                                                  const std::string& protocolId) {
    // Built before tracing, so a document that raises leaves no trace entry. The parameter path
    // does not influence the result.
    const std::string result =
        protocolId == platform::fdt::kProtocolIdHart ? channelDocument() : "<FDT/>";
    trace("IFdtChannel_GetChannelParameters\r\nparameterPath: " + parameterPath +
          "\r\nprotocolId: " + protocolId + "\r\nresult: " + result);
    return result;
}

bool clsFDT12Channel::SetChannelParameters(const std::string& parameterPath,
                                           const std::string& protocolId,
                                           const std::string& xmlDocument) {
    // The traced result is fixed text and must be kept in step with the value returned below.
    trace("IFdtChannel_SetChannelParameters\r\nparameterPath: " + parameterPath +
          "\r\nprotocolId: " + protocolId + "\r\nxmlDocument: " + xmlDocument +
          "\r\nresult: False");
    return false;
}

} // namespace lib
