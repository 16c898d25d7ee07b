// The commands of the bottom bar: requests handed to the business object, and help.

#include "Ctrl/container/API32Helpers.h"
#include "Ctrl/container/CtrlStrings.h"
#include "Ctrl/container/SmallBarControl.h"
#include "Ctrl/container/SmallBarControlEvents.h"
#include "Ctrl/container/TabStrip.h"
#include "Ctrl/container/ctrlGUIContainer.h"
#include "Lib/common/FileUtil.h"
#include "Lib/common/Tools.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/xmlTools.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmDocumentation.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/hart/WorkerDBEntry.h"
#include "platform/ui/Extender.h"
#include "platform/win/GeoId.h"
#include "platform/win/MessageBox.h"

#include <QWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ctrl {

namespace {

constexpr char kParameterPath[] = "FDT";
// Put before the invoke id of internal function calls and before the function call handed to
// GetDocumentation().
constexpr char kInternalPrefix[] = "INTERNAL";
// invokeInternalFunction() puts the decimal function id in place of $(FID). The last piece needs
// its own raw string delimiter, x, because its text contains a closing parenthesis followed by a
// quote, which would end a plain raw string early.
constexpr char kFunctionCallTemplate[] =
    R"(<?xml version="1.0"?><FDT xmlns="x-schema:DTMFunctionCallSchema.xml" )"
    R"(xmlns:func="x-schema:DTMFunctionsSchema.xml" )"
    R"(xmlns:appId="x-schema:FDTApplicationIdSchema.xml" )"
    R"(xmlns:ops="x-schema:FDTOperationPhaseSchema.xml">)"
    R"x(<FDTFunctionCall func:functionId="$(FID)"/></FDT>)x";
constexpr char kBoxTitle[] = "TSYHKV_H__301Ctrl";
/// The key code the bar reports for Tab.
constexpr std::int16_t kTabKey = 9;
/// The question before the default values replace the data set's: its title and its text.
constexpr std::int32_t kSetDefaultsTitle = 21601;
constexpr std::int32_t kSetDefaultsQuestion = 21602;

// The characters pass through unsigned char because toupper is undefined for negative values,
// which a plain char can hold for non-ASCII text.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

/// Passes the bar's events to the container; the container holds it, the bar holds it weakly.
class ctrlGUIContainer::BarSink final : public SmallBarControlEvents {
public:
    explicit BarSink(ctrlGUIContainer& owner) : m_owner(owner) {}
    // The event hands the button over by reference, but the container's handler takes a copy, so
    // nothing is changed for the bar. The same goes for the key below.
    void OnBarButtonClick(enumBarButtons& ButtonType) override {
        m_owner.m_SmallBarObject_OnBarButtonClick(ButtonType);
    }
    void OnBarButtonKeyPress(enumBarButtons& ButtonType, std::int16_t& KeyAscii) override {
        m_owner.m_SmallBarObject_OnBarButtonKeyPress(ButtonType, KeyAscii);
    }

private:
    ctrlGUIContainer& m_owner;
};

void ctrlGUIContainer::connectBar() {
    m_barSink = std::make_shared<BarSink>(*this);
    m_SmallBarObject->setSink(m_barSink);
}

// For the transfers and printing the button gets the focus before the work starts. Set default
// leaves it alone, since setDefaultValues() moves the focus to the SDK modules. Button types not
// listed are ignored.
void ctrlGUIContainer::m_SmallBarObject_OnBarButtonClick(enumBarButtons ButtonType) {
    switch (ButtonType) {
    case buttonDownload:
        m_SmallBarObject->SetFocusButton(buttonDownload);
        DoDownload();
        break;
    case buttonUpload:
        m_SmallBarObject->SetFocusButton(buttonUpload);
        DoUpload();
        break;
    case buttonWrite:
        m_SmallBarObject->SetFocusButton(buttonWrite);
        DoWrite();
        break;
    case buttonSetDefault:
        setDefaultValues();
        break;
    case buttonReconnect:
        invokeInternalFunction(lib::kFunctionReconnect);
        break;
    case buttonRefresh:
        invokeInternalFunction(lib::kFunctionRefresh);
        break;
    case buttonHelp:
        openHelp();
        break;
    case buttonPrint:
        m_SmallBarObject->SetFocusButton(buttonPrint);
        DoPrint();
        break;
    default:
        break;
    }
}

void ctrlGUIContainer::m_SmallBarObject_OnBarButtonKeyPress(enumBarButtons ButtonType,
                                                            std::int16_t KeyAscii) {
    // Tab on Help or Print leads out of the bar into the content; the same key on Download, or
    // another key on Help, does nothing here.
    if (KeyAscii == kTabKey && (ButtonType == buttonHelp || ButtonType == buttonPrint))
        FocusContent();
}

// A visible tab strip takes the focus alone. Otherwise each visible site is asked in turn,
// m_SdkViews after m_Views, so the last request counts: with one visible view and one visible SDK
// module, the module is asked last.
void ctrlGUIContainer::FocusContent() {
    if (tabSelection->isVisible()) {
        tabSelection->setFocus(Qt::TabFocusReason);
        return;
    }
    for (auto* site : m_Views)
        if (site->Visible())
            site->window()->setFocus(Qt::TabFocusReason);
    for (auto* site : m_SdkViews)
        if (site->Visible())
            site->window()->setFocus(Qt::TabFocusReason);
}

// Returns silently when there is no business object or it does not offer IDtmOnlineParameter.
// Download and upload get a fresh GUID per call, so two clicks make two distinct requests; write
// is the exception explained below.
void ctrlGUIContainer::requestTransfer(Transfer kind) {
    if (!m_BusinessObject)
        return;
    const auto parameter =
        std::dynamic_pointer_cast<platform::fdt::IDtmOnlineParameter>(m_BusinessObject);
    if (!parameter)
        return;
    switch (kind) {
    case Transfer::Download:
        parameter->DownloadRequest(API32Helpers::CreateGuidString(), kParameterPath);
        break;
    case Transfer::Upload:
        parameter->UploadRequest(API32Helpers::CreateGuidString(), kParameterPath);
        break;
    case Transfer::Write:
        // One fixed id: the business object queues no second write while one is pending.
        parameter->DownloadRequest(std::string(platform::fdt::kWriteChangesInvokeId),
                                   kParameterPath);
        break;
    }
}

void ctrlGUIContainer::DoDownload() {
    requestTransfer(Transfer::Download);
}
void ctrlGUIContainer::DoUpload() {
    requestTransfer(Transfer::Upload);
}
void ctrlGUIContainer::DoWrite() {
    requestTransfer(Transfer::Write);
}

void ctrlGUIContainer::invokeInternalFunction(std::int32_t functionId) {
    ignoreErrors([&] {
        if (!m_BusinessObject)
            return;
        std::string call = kFunctionCallTemplate;
        const std::string placeholder = "$(FID)";
        // With function id 7 the attribute becomes func:functionId="7". The find needs no check
        // because the template always contains the placeholder; keep the two spellings alike when
        // changing either.
        call.replace(call.find(placeholder), placeholder.size(), std::to_string(functionId));
        m_BusinessObject->InvokeFunctionRequest(kInternalPrefix + API32Helpers::CreateGuidString(),
                                                call);
    });
}

// Ends open edits, asks the business object for the documentation, then writes the trace and
// reports an error, in that order. Without a component set printing still takes place, but there
// is no bridge to trace or report through.
void ctrlGUIContainer::DoPrint() {
    if (!m_BusinessObject)
        return;
    std::shared_ptr<platform::hart::IDDDTMGUI> gui;
    if (m_ComponentModel) {
        gui = m_ComponentModel->DDGUI();
        if (gui)
            gui->StopCurrentEditing(); // a value still being edited is taken over first
    }
    const auto documentation =
        std::dynamic_pointer_cast<platform::fdt::IDtmDocumentation>(m_BusinessObject);
    if (!documentation)
        return;
    // Holds the error until the trace has been written; an empty text means the call succeeded.
    std::string errorText;
    trapErrors([&] { documentation->GetDocumentation(kInternalPrefix + m_FunctionCall); },
               [&](const ComError& error) {
                   errorText =
                       "Error On Printing: " + lib::Tools().FilterCtrlChars(error.description());
               });
    if (!gui)
        return;
    // Guarded separately so that a failing tracer cannot keep the printing error from being
    // reported.
    ignoreErrors([&] {
        if (const auto tracer = gui->TraceObject())
            tracer->TraceText(0, "FDT-Call To Container: IDtmEvents->OnPrint: " + m_InvokeId);
    });
    if (!errorText.empty())
        gui->EvaluationError(errorText);
}

// Called by setDefaultValues() for the one menu item whose value comes from the computer instead
// of its default. The write itself is not guarded here, so a refusal reaches the caller's error
// handler.
void ctrlGUIContainer::WriteHostLocale(platform::hart::IDDComponents& ComponentSet) {
    std::int16_t nation = 0;
    ignoreErrors([&] {
        // Only the low 16 bits are kept, read as a signed number: 94 stays 94, while 40000 would
        // become -25536. If the lookup fails, the 0 from above is written.
        nation = static_cast<std::int16_t>(static_cast<std::uint16_t>(
            platform::win::GetUserGeoID(platform::win::GEOCLASS_NATION)));
    });
    const platform::hart::DDObjectRef item("__TSY__HostLocale",
                                           platform::hart::DDObjectKind::Variable);
    ComponentSet.DDWorkerDB()->WriteValue(item, Variant(nation));
}

// The caller must have checked m_ComponentModel, which is used here without a test. Any answer
// other than OK counts as no, a missing bridge included.
bool ctrlGUIContainer::confirmDefaultValues() {
    const auto gui = m_ComponentModel->DDGUI();
    if (!gui)
        return false;
    // A variable rather than a constant because ShowUserMessage() takes the id by reference and
    // may change it; the same variable then goes to HideUserMessage().
    std::int32_t displayId = lib::kMethodDisplayId;
    const std::int32_t answer = gui->ShowUserMessage(
        displayId, lib::kMessageIconQuestion, TranslateText(LoadResString(kSetDefaultsTitle)),
        TranslateText(LoadResString(kSetDefaultsQuestion)), "", lib::kMessageWaitsForUser, nullptr);
    // An error while hiding is ignored so that it cannot discard the answer already given.
    ignoreErrors([&] { gui->HideUserMessage(displayId); });
    // Nobody to ask is no yes either.
    return answer == lib::kMessageAnswerOk;
}

// Asks first, then writes the default of each variable in the up/download menu to the database,
// and finally moves the focus to the SDK modules. Without a component set only the focus moves,
// and no question is asked.
void ctrlGUIContainer::setDefaultValues() {
    // The values of the data set are the user's work: they are replaced only when he says so.
    if (m_ComponentModel && !confirmDefaultValues())
        return;
    if (m_ComponentModel) {
        auto& set = *m_ComponentModel;
        const std::string name = lib::Tools().StripMenuName(
            set.KernelInformation()->MenuName(lib::kUpDownloadMenuNumber));
        const auto kernel = set.DDKernelExtension();
        // The menu is looked up by name, so the text from MenuName() is stripped first. If the
        // kernel knows no such menu, nothing is written and the method goes on to the focus.
        const auto menu =
            kernel->GetMenu(platform::hart::DDObjectRef(name, platform::hart::DDObjectKind::Menu));
        if (menu) {
            const auto database = set.DDWorkerDB();
            // Needed because the error handler is a lambda: a return in it would leave only the
            // lambda, not the command.
            bool failed = false;
            // A value the database refuses ends the command there; what was written stays, and the
            // user is told through the bridge rather than left guessing.
            trapErrors(
                [&] {
                    // Items are written one at a time in menu order. If the third of five is
                    // refused, the first two keep their defaults and the last two are not visited.
                    for (const auto& item : menu->Items()) {
                        const auto& reference = item.Reference();
                        if (reference.Kind() != platform::hart::DDObjectKind::Variable)
                            continue; // sub-menus and the rest are not entered
                        if (reference.Name() == "__TSY__HostLocale") {
                            WriteHostLocale(set);
                            continue;
                        }
                        const auto entry = database->ReadObject(reference);
                        if (!entry)
                            continue;
                        platform::hart::DDVariable variable = entry->MakeVariable();
                        // An entry not computed yet is replaced by the kernel's copy before its
                        // default is read. If the kernel has none either, the database's own
                        // variable is used.
                        if (variable.TypeInfo().TypeCode() == platform::hart::ddvTNotComputed)
                            if (const auto computed = kernel->ReadVariable(reference))
                                variable = *computed;
                        database->WriteValue(reference, variable.DefaultValue());
                    }
                },
                [&](const ComError& error) {
                    failed = true;
                    if (const auto gui = set.DDGUI())
                        gui->EvaluationError("Set default values failed: " +
                                             lib::Tools().FilterCtrlChars(error.description()));
                });
            // After a failure the focus is left where it is.
            if (failed)
                return;
        }
    }
    for (auto* site : m_SdkViews)
        if (site->Visible())
            site->window()->setFocus(Qt::OtherFocusReason);
}

// The order of the extensions is the order of preference: with both a .pdf and an .html present,
// the .html is taken. FoundPath is emptied first, so it is empty whenever the result is false.
bool ctrlGUIContainer::FindHelpFile(const std::string& BasePath, std::string& FoundPath) {
    FoundPath.clear();
    for (const char* extension : {".html", ".htm", ".pdf", ".chm"}) {
        if (lib::FileExists(BasePath + extension)) {
            FoundPath = BasePath + extension;
            return true;
        }
    }
    return false;
}

// Tries the current language, then English, then the name without a suffix. For "DE" that is
// HELP-DTM-DE, HELP-DTM-EN, HELP-DTM, each with the four extensions. An empty result means no file
// was found.
std::string ctrlGUIContainer::LocateHelpFile() const {
    const std::string base = (lib::TemplateFolder() / "TSYHKV_H__301LibHELP" / "HELP-DTM").string();
    std::string found;
    if (FindHelpFile(base + "-" + m_LanguageCode, found))
        return found;
    // With English as the current language, in either case of letters, the second search is
    // skipped, as the first has already covered it.
    if (upper(m_LanguageCode) != "EN" && FindHelpFile(base + "-EN", found))
        return found;
    // The result can be ignored because a miss leaves found empty, which is this method's own sign
    // for no file.
    FindHelpFile(base, found);
    return found;
}

// Does nothing unless the business object is an IFdtModelProvider that allows private dialogs.
void ctrlGUIContainer::openHelp() {
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_BusinessObject);
    if (!provider || !provider->PrivateDialogsEnabled())
        return;
    // The file is located anew on each click, so a language chosen after binding is taken into
    // account and a file removed since then gives an empty path. m_ExternalHelpFile serves only
    // when binding found no help.
    const std::string path = m_HelpAvailable ? LocateHelpFile() : m_ExternalHelpFile;
    if (path.empty())
        return;
    if (!API32Helpers::ShellOpen(path))
        platform::win::MessageBox::show(kBoxTitle, "Failed to open: " + path,
                                        platform::win::MB_ICONERROR);
}

} // namespace ctrl
