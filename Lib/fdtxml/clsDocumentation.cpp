/*
 * Builds the XML documents of a device, either from a list of menus and variables or around one
 * trend bitmap. The header comes from the registry key of the data model class, with the DD
 * information as fallback for some fields; the body is put together as XML text, and both are
 * merged into a template file at the end. Menus are walked recursively, once to count their
 * variables and once to write them, sharing the menu path that stops cycles and the counters
 * behind the progress reports. The component model must be set before a document is requested; a
 * model provider is needed only for progress.
 */
#include "Lib/fdtxml/clsDocumentation.h"

#include "Lib/common/FramewrightError.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/fdtxml/DeviceClassification.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ScopeExit.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDList.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"

#include <algorithm>
#include <cmath>

namespace lib {

namespace {

using namespace platform::hart;

constexpr const char* kSource = "clsDocumentation";
constexpr const char* kCR = "\r";
constexpr const char* kCRLF = "\r\n";

/// Today's date as the documents write it.
Variant today() {
    // The whole part of the date number is the day and the fraction the time, so 45000.75 becomes
    // 45000.
    return Variant::date(std::floor(platform::async::Dispatcher::current().clock().localNow()));
}

} // namespace

void clsDocumentation::SetComponentModel(const std::shared_ptr<CDDComponents>& Model) {
    m_ComponentModel = Model;
    m_XmlConverter.SetComponentModel(Model);
    // Set before the GUI is asked, so a model without one does not keep the language of the
    // previous model.
    m_LanguageID = "en";
    if (Model)
        if (const auto gui = Model->DDDTMGUI())
            m_LanguageID = gui->LanguageID();
}

void clsDocumentation::SetModelProvider(const std::shared_ptr<IFdtModelProvider>& Provider) {
    m_ModelProvider = Provider;
    // Cleared first, so that a provider whose container cannot be had does not leave the reports
    // going to the old frame.
    m_ProgressSink.reset();
    // A frame without notices, or one that fails to give its container, leaves the reports out.
    if (Provider)
        ignoreErrors([&] {
            // The cast gives null for a container that does not take events, and reportProgress
            // then does nothing.
            m_ProgressSink =
                std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(Provider->ParentContainer());
        });
}

// Turns a missing model into an error the caller can report, so the methods below use the
// reference without a check.
CDDComponents& clsDocumentation::components() const {
    if (!m_ComponentModel)
        throw ComError(E_POINTER, kSource, "no component set to document");
    return *m_ComponentModel;
}

KernelInformation& clsDocumentation::kernelInformation() const {
    const auto information = components().KernelInformation();
    if (!information)
        throw ComError(E_POINTER, kSource, "the component set has no DD information");
    return *information;
}

std::string clsDocumentation::TranslateText(const std::string& text) const {
    // The GUI may have given an empty language, which counts as English here too.
    return SelectLanguageText(text, Variant(m_LanguageID.empty() ? "en" : m_LanguageID));
}

// ---- header ----------------------------------------------------------------------------------

clsDocumentation::Header clsDocumentation::FillHeader() const {
    // Fetched before the registry is touched: its description and name are the fallbacks for the
    // values below.
    auto& information = kernelInformation();
    std::string keyPath(RegUtil::kDtmKeyPath);
    keyPath += '\\';
    keyPath += components().DataModelClass();
    const auto key = platform::registry::RegistryAccess().KeyFromPath(keyPath);
    if (!key)
        RaiseFrameError(E_FAIL, "");
    const auto text = [&](std::string_view name, const Variant& defaultValue) {
        return RegUtil::ReadRegValue(key, name, defaultValue).toString();
    };

    // The title has no sensible stand-in: a DD library registered without a description is
    // reported, not documented under an invented name.
    const auto* title = key->Values().find("Description");
    if (!title)
        throw ComError(E_FAIL, kSource, key->Path() + " has no value 'Description'");

    // Serves twice: its first word selects the classification, and the whole text ends the
    // description. "Pressure Transmitter" gives the classification "pressure" and a description
    // ending in ":Pressure Transmitter".
    const std::string deviceDescription =
        text("DeviceDescription", Variant(information.Description()));
    Header header;
    // Header values are escaped here because FillTemplate inserts them as they stand; a "&" in a
    // registry text would otherwise break the document.
    header.title = XmlEscape(Variant(title->Value().toString()));
    header.manufacturerId = XmlEscape(Variant(text("ManufacturerID", Variant("255"))));
    header.classification = XmlEscape(Variant(DeviceClassification(deviceDescription)));
    header.deviceTypeId = XmlEscape(Variant(text("DeviceID", Variant("255"))));
    header.description = XmlEscape(
        Variant(text("Description", Variant(information.Name())) + ":" + deviceDescription));
    header.date = XmlEscape(RegUtil::ReadRegValue(key, "Date", today()));
    return header;
}

// The body goes in unescaped since it is already XML, so whoever builds it must escape the texts
// inside; the header values were escaped by FillHeader.
std::string clsDocumentation::fillTemplate(const Header& header, const std::string& body) const {
    // One pass: neither a registry value nor a DD text of the body is searched for placeholders.
    return FillTemplate(ReadTemplateFile(kTemplateFile, ""),
                        {{"$(TITLE)", header.title},
                         {"$(MANUFACTURER_ID)", header.manufacturerId},
                         {"$(CLASSIFICATION)", header.classification},
                         {"$(DEVICE_TYPEID)", header.deviceTypeId},
                         {"$(DESCRIPTION)", header.description},
                         {"$(DATE)", header.date},
                         {"$(FDT)", body}});
}

std::string clsDocumentation::xmlVersionInformation() const {
    auto& information = kernelInformation();
    std::string text = "<fdt:VersionInformation" +
                       m_XmlConverter.xmlConvertAttribute("name", Variant(information.Name()));
    // Vendor, version and description are left out when empty, whereas name and date are written
    // in any case.
    if (const auto vendor = information.Vendor(); !vendor.empty())
        text += m_XmlConverter.xmlConvertAttribute("vendor", Variant(vendor));
    if (const auto version = information.Version(); !version.empty())
        text += m_XmlConverter.xmlConvertAttribute("version", Variant(version));
    if (const auto description = information.Description(); !description.empty())
        text +=
            m_XmlConverter.xmlConvertAttribute("descriptor", Variant(TranslateText(description)));
    return text + m_XmlConverter.xmlConvertAttribute("date", today()) + "/>";
}

// Leaves the start tag open: the caller ends it with "/>" for an empty group, or with ">" and a
// closing tag after the content.
std::string clsDocumentation::groupHead(const std::string& title) const {
    return "<DocumentVariables" +
           m_XmlConverter.xmlConvertAttribute("fdt:name", Variant(TranslateText(title)));
}

// The style decides over both elements: without it the specific data is not written either. Both
// strings are inserted unescaped and so must already be well-formed XML content.
std::string clsDocumentation::dtmElements() const {
    if (m_DTMStyle.empty())
        return {};
    return "<DTMStyleForCompleteDocument>" + m_DTMStyle + "</DTMStyleForCompleteDocument>" +
           "<DTMSpecificXMLData>" + m_DTMSpecificData + "</DTMSpecificXMLData>";
}

// ---- one variable ----------------------------------------------------------------------------

std::string clsDocumentation::DocumentDisplayText(const DDVariable& variable) const {
    const auto& type = variable.TypeInfo();
    if (type.TypeCode() != ddvTBitEnumerated)
        return TranslateText(VariableDisplayText(variable));
    // Handled as unsigned so that the top bit is an ordinary flag in the mask test.
    const auto bits = static_cast<std::uint32_t>(variable.Value().toInt32());
    std::string text;
    if (const auto& list = type.BitEnumList())
        for (const DDBitEnumItem& item : *list) {
            const auto mask = static_cast<std::uint32_t>(item.BitMask());
            // An item shows only when all bits of its mask are set. For the value 5, masks 1 and 4
            // give their two texts joined by '|', while masks 2 and 6 give nothing. A mask of 0
            // passes for any value.
            if ((bits & mask) != mask)
                continue;
            if (!text.empty())
                text += '|';
            text += TranslateText(item.Description());
        }
    return text;
}

std::string clsDocumentation::xmlDocumentVariable(const DDVariable& variable) const {
    // Each part stands on its own: one that cannot be written is left out, the rest still shows.
    std::string text = "<DocumentVariable";
    const auto add = [&](auto&& part) {
        // The piece is complete before it is appended, so a part that fails halfway leaves no
        // broken fragment in the text.
        ignoreErrors([&] {
            const std::string piece = part();
            text += piece;
        });
    };
    const auto& converter = m_XmlConverter;
    add([&] {
        return converter.xmlConvertAttribute("fdt:name", Variant(TranslateText(variable.Label())));
    });
    add([&] {
        return converter.xmlConvertAttribute("fdt:descriptor",
                                             Variant(TranslateText(variable.Help())));
    });
    add([&] {
        // The text a user reads, without the blanks a display format or a device fills in.
        return converter.xmlConvertAttribute(
            "fdt:display", Variant(std::string(trimBlanks(DocumentDisplayText(variable)))));
    });
    // Any nonzero code counts as an error here, also a positive one, which xmlDocumentVariables
    // lets through.
    add([&] {
        return converter.xmlConvertAttribute("fdt:statusFlag",
                                             Variant(variable.ErrorCode() != 0 ? "error" : "ok"));
    });
    // Ends the start tag: parts added above this line must be attributes, parts added below must
    // be child elements.
    text += ">";
    add([&] {
        // The unit may be a fixed text or come from another variable; with neither, the empty
        // piece adds nothing.
        const bool hasUnit =
            !variable.ConstantUnit().empty() || variable.UnitVariable().has_value();
        return hasUnit ? converter.xmlConvertUnit(variable) : std::string();
    });
    add([&] {
        // The bound counts as the 16-bit number the DD gives.
        const auto upperBound = Variant(variable.TypeInfo().RangeUpperBound()).toInt16();
        // An upper bound of 0 still writes the ranges; only a negative one leaves them out.
        return upperBound >= 0 ? converter.xmlConvertRanges(variable) : std::string();
    });
    add([&] { return converter.xmlConvertStatusInformation(variable); });
    return text + "</DocumentVariable>";
}

// ---- the kernel's objects --------------------------------------------------------------------

DDVariable clsDocumentation::getVariable(const DDObjectRef& reference) const {
    // A missing kernel extension is treated like an unknown variable, so both end in the same
    // error. Callers use this method to check validity before they ask for a value with
    // readVariable.
    const auto kernel = components().DDKernelExtension();
    auto variable = kernel ? kernel->GetVariable(reference) : std::nullopt;
    if (!variable)
        throw ComError(E_FAIL, kSource, "the DD gives no variable '" + reference.Name() + "'");
    return std::move(*variable);
}

DDVariable clsDocumentation::readVariable(const DDObjectRef& reference) const {
    const auto kernel = components().DDKernelExtension();
    auto variable = kernel ? kernel->ReadVariable(reference) : std::nullopt;
    // Raised only when the kernel returns no variable at all; a read that returns one with an
    // error code passes, and the caller judges the code.
    if (!variable)
        throw ComError(E_FAIL, kSource, "the variable '" + reference.Name() + "' cannot be read");
    return std::move(*variable);
}

DDMenu clsDocumentation::getMenu(const DDObjectRef& reference) const {
    const auto kernel = components().DDKernelExtension();
    auto menu = kernel ? kernel->GetMenu(reference) : std::nullopt;
    if (!menu)
        throw ComError(E_FAIL, kSource, "the DD gives no menu '" + reference.Name() + "'");
    return std::move(*menu);
}

// The path holds the menus being walked at the moment, not all those seen. A menu may therefore
// appear twice side by side, but A containing B containing A raises an error instead of recursing
// without end.
void clsDocumentation::enterMenu(const DDMenu& menu) {
    const auto& name = menu.Definition().Name();
    if (std::find(m_MenuPath.begin(), m_MenuPath.end(), name) != m_MenuPath.end())
        throw ComError(E_FAIL, kSource, "the menu '" + name + "' contains itself");
    m_MenuPath.push_back(name);
}

// ---- menus and lists -------------------------------------------------------------------------

std::int32_t clsDocumentation::CountMenuVariables(const DDMenu& menu) {
    enterMenu(menu);
    // Created after enterMenu has succeeded, so a refused menu, which was never pushed, does not
    // remove its parent's name from the path.
    ScopeExit leave([this] { m_MenuPath.pop_back(); });
    std::int32_t count = 0;
    // Has to count what xmlDocumentVariables reports: each variable item, valid or not, including
    // those in nested menus.
    for (const DDMenuItem& item : menu.Items()) {
        const auto& reference = item.Reference();
        if (reference.Kind() == DDObjectKind::Variable)
            ++count;
        else if (reference.Kind() == DDObjectKind::Menu)
            count += CountMenuVariables(getMenu(reference));
    }
    return count;
}

std::int32_t clsDocumentation::CountDocumentVariables(const DDList& list) {
    // One more than the entries, so that the per-variable reports stay below the end report.
    std::int32_t count = 1;
    // A list with one variable and a menu of three gives 1 + 1 + 3 = 5, so the last variable
    // reports 4 of 5, or 80 percent. Starting at 1 also keeps the divisor in countVariable from
    // being zero.
    for (const WorkerDBEntry& entry : list) {
        const auto kind = entry.ObjectDefinition().Kind();
        if (kind == DDObjectKind::Variable)
            ++count;
        else if (kind == DDObjectKind::Menu)
            count += CountMenuVariables(entry.MakeMenu());
    }
    return count;
}

std::string clsDocumentation::xmlDocumentVariables(const DDMenu& menu, const std::string& name) {
    enterMenu(menu);
    ScopeExit leave([this] { m_MenuPath.pop_back(); });
    // The group is named by the given name, else by the menu's label, and if the translation is
    // empty by the menu's DD name, which is not translated.
    std::string groupName = TranslateText(name.empty() ? menu.Label() : name);
    if (groupName.empty())
        groupName = menu.Definition().Name();
    std::string pieces;
    for (const DDMenuItem& item : menu.Items()) {
        const auto& reference = item.Reference();
        if (reference.Kind() == DDObjectKind::Variable) {
            // Comes before the validity check because the total includes invalid variables;
            // otherwise the bar would fall behind.
            countVariable();
            // Validity is asked first, so an invalid variable is skipped without being read.
            if (!getVariable(reference).Valid())
                continue;
            const DDVariable variable = readVariable(reference);
            // A value the device did not give must not be printed as if it were current.
            if (variable.ErrorCode() < 0)
                throw ComError(E_FAIL, kSource,
                               "the value of '" + reference.Name() +
                                   "' cannot be read: " + variable.ErrorText());
            pieces += xmlDocumentVariable(variable);
        } else if (reference.Kind() == DDObjectKind::Menu) {
            // The empty name makes a nested menu use its own label; the title applies to the
            // outermost group only.
            pieces += xmlDocumentVariables(getMenu(reference), std::string());
        }
    }
    return "<DocumentVariables" +
           m_XmlConverter.xmlConvertAttribute("fdt:name", Variant(groupName)) + ">" + kCR + pieces +
           kCR + "</DocumentVariables>";
}

// Serves variables listed directly in the document. Unlike a variable inside a menu, one with a
// negative error code does not abort the document.
std::string clsDocumentation::xmlSingleVariable(const DDObjectRef& reference) {
    countVariable();
    if (!getVariable(reference).Valid())
        return {};
    // A failed read shows in the variable's status information.
    return xmlDocumentVariable(readVariable(reference));
}

// ---- progress --------------------------------------------------------------------------------

void clsDocumentation::countVariable() {
    ++m_DoneCount;
    // The total must have been set by GetDocumentation before this runs. The second of five gives
    // 2 / 5 * 100 = 40.
    const double percent = static_cast<double>(m_DoneCount) / m_TotalCount * 100.0;
    reportProgress(Variant(percent).toInt16(), true);
}

void clsDocumentation::reportProgress(std::int16_t percent, bool show) const {
    if (!m_ProgressSink)
        return;
    // The bar is the frame's business: a frame that fails a report still gets its document.
    ignoreErrors([&] {
        // The provider is held weakly; if it is gone, the report still goes out with an empty
        // system tag.
        const auto provider = m_ModelProvider.lock();
        m_ProgressSink->OnProgress(provider ? provider->systemTag() : std::string(),
                                   std::string(kProgressTitle), percent, show);
    });
}

// ---- documents -------------------------------------------------------------------------------

std::string clsDocumentation::GetDocumentation(const DDList* DocumentMenus,
                                               const std::string& Title) {
    // Built before the first progress report, so a missing registry key or title fails before any
    // bar appears.
    const Header header = FillHeader();
    reportProgress(0, true);
    // The frame's bar is hidden again however the call ends.
    ScopeExit end([this] { reportProgress(100, false); });
    m_MenuPath.clear();

    std::string body = xmlVersionInformation();
    // No list at all still gives a valid document, with one empty group under the title.
    if (!DocumentMenus) {
        body += kCR + groupHead(Title) + "/>";
    } else {
        // This first walk also visits every nested menu, so a menu that contains itself is found
        // before any variable is read for the document.
        m_TotalCount = CountDocumentVariables(*DocumentMenus);
        m_DoneCount = 0;
        // A single menu becomes the titled group itself instead of being nested in another one. An
        // empty list takes the other branch and gives a group without entries.
        if (DocumentMenus->Count() == 1) {
            // Item counts from 1.
            const WorkerDBEntry& entry = DocumentMenus->Item(1);
            const auto& definition = entry.ObjectDefinition();
            if (definition.Kind() == DDObjectKind::Menu)
                body += kCR + xmlDocumentVariables(entry.MakeMenu(), Title);
            else if (definition.Kind() == DDObjectKind::Variable)
                body += kCR + groupHead(Title) + ">" + kCR + xmlSingleVariable(definition) + kCR +
                        "</DocumentVariables>";
        } else {
            body += kCR + groupHead(Title) + ">";
            for (const WorkerDBEntry& entry : *DocumentMenus) {
                const auto& definition = entry.ObjectDefinition();
                body += kCRLF;
                if (definition.Kind() == DDObjectKind::Menu) {
                    const DDMenu& menu = entry.MakeMenu();
                    body += xmlDocumentVariables(menu, menu.Label());
                } else if (definition.Kind() == DDObjectKind::Variable) {
                    // Returns an empty text for an invalid variable, which leaves just the line
                    // break in the group.
                    body += xmlSingleVariable(definition);
                }
            }
            body += std::string(kCR) + "</DocumentVariables>";
        }
    }
    body += dtmElements();
    // Dismissed because the bar is hidden by the next line; without this the end report would be
    // sent twice. If filling the template then fails, the bar is already gone.
    end.dismiss();
    reportProgress(100, false);
    return fillTemplate(header, body);
}

// Needs neither menus nor progress reports, as no variable is read. The title serves both as group
// name and as title of the graphic, translated in each place.
std::string clsDocumentation::GetTrend(const std::string& Title, const std::string& BitmapPath) {
    const Header header = FillHeader();
    const std::string body = xmlVersionInformation() + kCR + groupHead(Title) + ">" + kCR +
                             xmlGraphicReference(TranslateText(Title), BitmapPath, std::string()) +
                             kCR + "</DocumentVariables>" + dtmElements();
    return fillTemplate(header, body);
}

std::string clsDocumentation::xmlGraphicReference(const std::string& title, const std::string& path,
                                                  const std::string& descriptor) const {
    std::string text = "<GraphicReference" +
                       m_XmlConverter.xmlConvertAttribute("title", Variant(title)) +
                       m_XmlConverter.xmlConvertAttribute("path", Variant(path));
    // GetTrend passes an empty descriptor, so its graphic carries only title and path.
    if (!descriptor.empty())
        text += m_XmlConverter.xmlConvertAttribute("fdt:descriptor", Variant(descriptor));
    return text + "/>";
}

} // namespace lib
