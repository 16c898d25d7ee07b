/*
 * Answers a frame's calls for one channel by keeping the channel as XML text and parsing that text
 * afresh for each read or write of its parameters. InitChannel supplies the first text and the
 * path, a successful SetChannelParameters replaces the text, and the protection flag is kept
 * beside it. Each frame call first asks the owner for its state, so the business object must be
 * set before the channel gives any answer.
 */
#include "Lib/common/clsFDT12SimpleChannel.h"

#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/SetTrace.h"
#include "Lib/common/clsXml.h"
#include "Lib/common/interfaces/BusinessObjectLink.h"
#include "Lib/common/interfaces/DtmStates.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/xmlTools.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/xml/Node.h"

namespace lib {

namespace {

constexpr std::string_view kTemplate = "channel_template_01.xml";
constexpr std::string_view kChannelElement = "//FDTChannel";
constexpr std::string_view kProtected = "protectedByChannelAssignment";

// Whether an attribute value says "protected": the boolean true of a typed attribute, or the
// number 1 of an untyped one.
bool isProtectedValue(const Variant& value) {
    if (value.vt() == platform::com::VT_BOOL)
        return value.toBool();
    // The numeric test comes before the conversion so that other text gives false instead of a
    // conversion error. The invariant locale makes "1.0" count as 1 whatever the user's decimal
    // separator; an untyped "true" is not numeric and so means unprotected.
    return value.isText() && value.isNumeric(Locale::invariant()) &&
           value.toDouble(Locale::invariant()) == 1.0;
}

} // namespace

bool clsFDT12SimpleChannel::isActiveState(std::int32_t dtmState) noexcept {
    switch (dtmState) {
    case kDtmStateInitialised:
    case kDtmStateConfigured:
    case kDtmStateConnected:
    case kDtmStateConnecting:
    case kDtmStateCommunicationSet:
        return true;
    // A state not listed above, including a code unknown here, counts as inactive.
    default:
        return false;
    }
}

void clsFDT12SimpleChannel::SetComponentModel(
    const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    m_ComponentModel = Model;
}

void clsFDT12SimpleChannel::SetBusinessObject(const std::shared_ptr<BusinessObjectLink>& owner) {
    m_BusinessObject = owner;
}

void clsFDT12SimpleChannel::InitChannel(const std::string& parentPath, const std::string& name,
                                        const std::string& tag, const std::string& id,
                                        std::uint8_t length, const std::string& type) {
    m_Name = name;
    m_Tag = tag;
    m_Id = id;
    m_Length = length;
    m_Type = type;
    m_Protected = false;
    std::string document = ReadTemplateFile(kTemplate, "");
    document = ReplaceAll(document, "$(NAME)", m_Name);
    document = ReplaceAll(document, "$(TAG)", m_Tag);
    document = ReplaceAll(document, "$(ID)", m_Id);
    // The byte is promoted to int, so a length of 4 becomes the text "4" and not a control
    // character.
    document = ReplaceAll(document, "$(LENGTH)", std::to_string(m_Length));
    document = ReplaceAll(document, "$(TYPE)", m_Type);
    m_ChannelDocument = std::move(document);
    m_ChannelPath = parentPath + "/" + m_Id;
}

std::string clsFDT12SimpleChannel::GetChannelPath() {
    return isActive() ? m_ChannelPath : std::string();
}

std::string clsFDT12SimpleChannel::GetChannelParameters(const std::string&, const std::string&) {
    if (!isActive())
        return {};
    std::string answer;
    trapErrors(
        [&] {
            clsXml xml;
            // The schema folder must be set first, because parsing loads the schemas it lacks from
            // there. A parse error shows the wrapper's message box before it arrives here as an
            // exception.
            xml.SetSchemaPath(schemaPath());
            xml.SetXmlStream(m_ChannelDocument);
            auto channel = xml.DomObj().selectSingleNode(kChannelElement);
            if (channel.isNothing())
                throw ComError(E_FAIL, "clsFDT12SimpleChannel",
                               "the channel document has no FDTChannel element");
            // Setting the attribute would silently add it where it is missing, so its presence is
            // checked first.
            if (channel.getAttributeNode(kProtected).isNothing())
                throw ComError(E_FAIL, "clsFDT12SimpleChannel",
                               "the FDTChannel element has no attribute " +
                                   std::string(kProtected));
            // This changes the parsed copy only. The kept text may still hold an older value, and
            // m_Protected overrides it in every answer.
            channel.setAttribute(kProtected, m_Protected ? "1" : "0");
            answer = xml.DomObj().xml();
        },
        [&](const ComError& error) { trace("GetChannelParameters", error); });
    return answer;
}

bool clsFDT12SimpleChannel::SetChannelParameters(const std::string&, const std::string&,
                                                 const std::string& xmlDocument) {
    if (!isActive())
        return false;
    // The document is read before it is kept: one the channel cannot read must not replace the
    // one it can still answer with.
    return trapErrors(
        [&] {
            clsXml xml;
            xml.SetSchemaPath(schemaPath());
            xml.SetXmlStream(xmlDocument);
            // Starts from the current flag, so a document without an FDTChannel element keeps the
            // protection, while an element that lacks the attribute clears it.
            bool isProtected = m_Protected;
            const auto channel = xml.DomObj().selectSingleNode(kChannelElement);
            if (!channel.isNothing()) {
                const auto attribute = channel.getAttributeNode(kProtected);
                isProtected =
                    !attribute.isNothing() && isProtectedValue(attribute.nodeTypedValue());
            }
            // Nothing is stored until parsing and the attribute's conversion have succeeded, so
            // text and flag change together.
            m_ChannelDocument = xmlDocument;
            m_Protected = isProtected;
        },
        [&](const ComError& error) { trace("SetChannelParameters", error); });
}

bool clsFDT12SimpleChannel::isActive() {
    bool active = false;
    // An error while asking for the state leaves the answer false, so the channel counts as
    // inactive. The locked pointer keeps the owner alive during the question.
    ignoreErrors([&] {
        if (const auto owner = m_BusinessObject.lock())
            active = isActiveState(owner->DtmState());
    });
    return active;
}

std::string clsFDT12SimpleChannel::schemaPath() {
    // A vanished owner and one that is no model provider both give a null pointer here, and so an
    // empty schema folder.
    const auto provider = std::dynamic_pointer_cast<IFdtModelProvider>(m_BusinessObject.lock());
    return provider ? provider->SchemaPath() : std::string();
}

void clsFDT12SimpleChannel::trace(const std::string& member, const ComError& error) {
    // The id tells channels apart in the trace: for id "PV" the text begins
    // "clsFDT12SimpleChannel::GetChannelParameters (PV): ".
    traceOnSet(m_ComponentModel.lock(), platform::hart::kTraceError,
               "clsFDT12SimpleChannel::" + member + " (" + m_Id + "): " + error.description());
}

} // namespace lib
