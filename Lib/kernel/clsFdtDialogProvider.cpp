#include "Lib/kernel/clsFdtDialogProvider.h"

#include "Lib/common/ValueCodec.h"
#include "Lib/common/clsXml.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/XmlValueConverter.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/common/xmlTools.h"
#include "platform/com/ClassRegistry.h"
#include "platform/fdt/IDtmDialog.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/IDDComponents.h"
#include "platform/xml/Node.h"
#include "platform/xml/NodeList.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace lib {

namespace {

using platform::xml::Node;

const platform::com::ClassRegistration
    kRegistration(std::string(clsFdtDialogProvider::ProgID),
                  platform::com::factoryOf<clsFdtDialogProvider>());

constexpr const char* kSource = "clsFdtDialogProvider";

using Replacements = std::vector<std::pair<std::string_view, std::string>>;

// Every placeholder replaced in one pass from left to right, so that a title or prompt that
// happens to contain a placeholder stays as it was written.
std::string fillTemplate(std::string_view text, const Replacements& replacements) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        bool replaced = false;
        for (const auto& [placeholder, value] : replacements) {
            if (text.substr(pos, placeholder.size()) == placeholder) {
                result += value;
                pos += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += text[pos++];
    }
    return result;
}

// The message type, buttons and default button of an icon. An icon that names none of the types
// shows as information: a document with its placeholders left in would be refused by the frame.
Replacements iconTexts(std::int32_t icon) {
    switch (icon) {
    case 32:
    case 80:
        return Replacements{{"$(TYPE)", "messageQuestion"},
                            {"$(BUTTONS)", "buttonsOkCancel"},
                            {"$(BUTTON_DEFAULT)", "buttonCancel"}};
    case 48:
        return Replacements{{"$(TYPE)", "messageExclamation"},
                            {"$(BUTTONS)", "buttonsOkCancel"},
                            {"$(BUTTON_DEFAULT)", "buttonCancel"}};
    default:
        return Replacements{{"$(TYPE)", "messageInformation"},
                            {"$(BUTTONS)", "buttonsOkCancel"},
                            {"$(BUTTON_DEFAULT)", "buttonOk"}};
    }
}

// The attribute's typed value, or its text when it has no valid typed value; Null without it.
Variant attributeValue(const Node& element, const char* name) {
    Variant value;
    if (trapErrors([&] { value = element.getAttributeNode(name).nodeTypedValue(); },
                   [](const ComError&) {}))
        return value;
    return element.getAttribute(name);
}

// An integer as the user entered it: a whole 32-bit number (unsigned: 0 to 4294967295), or the
// text as entered when it is no such number.
Variant enteredInteger(const Variant& entered, bool isUnsigned) {
    if (entered.isNull() || !entered.isNumeric(Locale::invariant()))
        return entered;
    const double number = platform::com::roundHalfEven(entered.toDouble(Locale::invariant()));
    const double lowest = isUnsigned ? 0.0 : std::numeric_limits<std::int32_t>::min();
    const double highest =
        isUnsigned ? 4294967295.0 : static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (!(number >= lowest && number <= highest))
        return Variant(entered.toString(Locale::invariant()));
    if (number > std::numeric_limits<std::int32_t>::max())
        return Variant(number);
    return Variant(static_cast<std::int32_t>(number));
}

// The first element among the node's children; Nothing when it has none.
Node firstChildElement(const Node& parent) {
    for (Node child = parent.firstChild(); child; child = child.nextSibling())
        if (child.nodeType() == platform::xml::NodeType::Element)
            return child;
    return {};
}

// The bits set in a bit enumeration: the 32-bit OR of the "index" masks of the entries.
std::int32_t enteredBits(const Node& entries) {
    std::uint32_t bits = 0;
    for (Node entry = entries.firstChild(); entry; entry = entry.nextSibling())
        if (entry.nodeType() == platform::xml::NodeType::Element)
            bits |= static_cast<std::uint32_t>(
                attributeValue(entry, "index")
                    .changeType(platform::com::VT_I8, Locale::invariant())
                    .toInt64());
    return static_cast<std::int32_t>(bits);
}

// The value the reply carries for the input variable; none when it carries no fdt:Variant.
std::optional<Variant> enteredValue(const XmlValueConverter& converter, const Node& root) {
    const auto variants = root.getElementsByTagName("fdt:Variant");
    if (variants.length() == 0)
        return std::nullopt;
    const Node variant = variants.item(0);
    const Variant dataType = variant.getAttribute("dataType");
    const std::string type = dataType.isNull() ? std::string() : dataType.toString();
    if (type == "int" || type == "unsigned" || type == "index")
        return enteredInteger(attributeValue(firstChildElement(variant), "number"),
                              type == "unsigned");
    // A frame may answer the bits of a bit enumeration as entries of an fdt:Variable; the
    // converter reads them from the fdt:BitVariable, where the dialog document carried them.
    if (type == "bitEnumerator")
        if (const auto entries = variant.getElementsByTagName("fdt:Variable"); entries.length() > 0)
            return Variant(enteredBits(entries.item(0)));
    return converter.xmlGetVariableValue(root);
}

/// The value the data set holds for `entered`, which the dialog showed as a frame shows a value:
/// a time value as its time of day or the seconds, minutes or hours it makes, a date as its
/// text, a scaled number in its scale. None when it stands for no value the variable holds.
std::optional<Variant> storedForm(const platform::hart::DDVariableType& type, Variant entered) {
    switch (type.TypeCode()) {
    case platform::hart::ddvTTimeValue:
        return TimeValueOfGiven(type, entered);
    case platform::hart::ddvTDate:
        if (!entered.isText())
            return entered;
        if (const auto packed = PackedDateOfText(entered.toString()))
            return Variant(*packed);
        return std::nullopt;
    default:
        if (IsScaled(type) && entered.isNumberType())
            return UnscaleValue(type, entered);
        return entered;
    }
}

} // namespace

void clsFdtDialogProvider::Initialize(const std::shared_ptr<IFdtModelProvider>& ModelProvider) {
    m_ModelProvider = ModelProvider;
}

bool clsFdtDialogProvider::PrivateDialogsEnabled() const {
    const auto provider = m_ModelProvider.lock();
    return provider ? provider->PrivateDialogsEnabled() : true;
}

void clsFdtDialogProvider::SetComponentModel(
    const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    m_ComponentModel = Model;
    if (!Model)
        m_ModelProvider.reset();
}

std::int32_t
clsFdtDialogProvider::ShowUserMessage(std::int32_t&, std::int32_t Icon, const std::string& Title,
                                      const std::string& Prompt, const std::string&, std::int32_t,
                                      const std::shared_ptr<platform::hart::DDVariable>& InputVar) {
    const auto set = m_ComponentModel.lock();
    if (!set)
        throw ComError(E_POINTER, kSource, "no component set to show the message for");
    const auto provider = m_ModelProvider.lock();
    if (!provider)
        throw ComError(E_POINTER, kSource, "no business object to show the message through");
    const auto gui = set->DDGUI();
    const std::string language = gui ? gui->LanguageID() : std::string();
    const std::string text = StripControlChars(SelectLanguageText(Prompt, Variant(language)));
    const std::string systemTag = provider->systemTag();

    if (Icon == kMessageIconCritical) {
        const auto events =
            std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(provider->ParentContainer());
        if (!events)
            throw ComError(platform::com::kTypeMismatch, kSource,
                           "the frame's container offers no IDtmEvents for the error message");
        events->OnErrorMessage(systemTag, text);
        return kMessageAnswerOk;
    }

    const auto converter = XmlValueConverter::make();
    converter->SetComponentModel(set);
    Replacements replacements = iconTexts(Icon);
    replacements.emplace_back("$(TITLE)", XmlEscape(Variant(Title)));
    std::string body = "<TextLine" + converter->xmlConvertAttribute("fdt:string", text) + "/>";
    if (InputVar)
        body += converter->xmlConvertDtmVariable(*InputVar, /*forceReadOnly=*/false);
    replacements.emplace_back("$(BODY)", std::move(body));
    const std::string document =
        fillTemplate(ReadTemplateFile("FdtDialogMessage.xml", ""), replacements);

    std::shared_ptr<platform::fdt::IDtmDialog> dialog;
    std::shared_ptr<platform::fdt::IDtmEvents> events;
    ignoreErrors([&] {
        const auto container = provider->ParentContainer();
        dialog = std::dynamic_pointer_cast<platform::fdt::IDtmDialog>(container);
        events = std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(container);
    });
    const auto noDialog = [&] {
        // The frame hears why nothing was shown; a frame that fails even that notice changes
        // nothing about the answer.
        if (events)
            ignoreErrors([&] { events->OnErrorMessage(systemTag, std::string(kNoDialogMessage)); });
        return kMessageAnswerCancelled;
    };
    if (!dialog)
        return noDialog();
    std::string reply;
    if (!ignoreErrors([&] { reply = dialog->UserDialog(systemTag, document); }))
        return noDialog();

    clsXml xml;
    xml.SetSchemaPath(provider->SchemaPath());
    xml.SetXmlStream(reply);
    const Node root = xml.DomObj().documentElement();
    if (InputVar)
        if (auto value = enteredValue(*converter, root))
            if (auto stored = storedForm(InputVar->TypeInfo(), std::move(*value)))
                InputVar->SetValue(std::move(*stored));

    std::string button;
    ignoreErrors([&] {
        const auto messages = xml.FindElements("FDTUserMessage");
        if (messages.length() > 0)
            button = messages.item(0).getAttribute("resultMessage").toString();
    });
    return button == "buttonOk" ? kMessageAnswerOk : kMessageAnswerCancelled;
}

} // namespace lib
