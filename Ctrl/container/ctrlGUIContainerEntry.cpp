// The container as the frame drives it (IDtmActiveXControl): opening a function, the device SDK's
// takeover and the views each standard function starts, and the release with the notices that
// tell the frame the user interface has closed.
#include "Ctrl/container/ctrlGUIContainer.h"

#include "Ctrl/container/ContainerFunctions.h"
#include "Ctrl/container/ContainerSettings.h"
#include "Ctrl/container/CtrlStrings.h"
#include "Ctrl/container/FunctionCallId.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/SmallBarControl.h"
#include "Ctrl/container/TabStrip.h"
#include "Lib/common/FDTObjectsConst.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/Tools.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IActiveXCallBack.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/dtm/FunctionSources.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ScopeExit.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/KernelInformation.h"
#include "platform/sdk/SDKUIManager.h"
#include "platform/sdk/SDKUIModule.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace ctrl {

namespace {

/// The printable flag the DTM's function list gives `functionId` now; nullopt when the DTM
/// answers no list or does not list the function.
std::optional<bool> listedPrintable(platform::fdt::IDtm& dtm, std::int32_t functionId) {
    std::string list;
    ignoreErrors([&] {
        list = dtm.GetFunctions("<?xml version=\"1.0\"?><FDT "
                                "xmlns=\"x-schema:FDTOperationPhaseSchema.xml\" "
                                "operationPhase=\"engineering\"/>");
    });
    pugi::xml_document document;
    if (list.empty() || !document.load_string(list.c_str()))
        return std::nullopt;
    const std::string id = std::to_string(functionId);
    for (const auto& found : document.select_nodes("//*[@functionId and @printable]"))
        if (id == found.node().attribute("functionId").value())
            return std::string_view(found.node().attribute("printable").value()) == "1";
    return std::nullopt;
}

/// Init cannot read the function id or the print list.
constexpr lib::HRESULT kInitFailed = static_cast<lib::HRESULT>(0x80041004);
constexpr char kReleaseTrace[] = "FDT-Call: IDtmActiveXControl_PrepareToRelease";
constexpr char kEmptyParameters[] = "<?xml version=\"1.0\"?><FDT/>";
constexpr std::int32_t kModalWarning = 21600;
/// Where the modal warning names the open function.
constexpr std::string_view kTitlePlaceholder = "%TITLE%";
/// How often, and how long each time, a finishing SDK module is waited for.
constexpr int kFinishingPolls = 5;
constexpr std::chrono::milliseconds kFinishingPause{10};

/// A whole number written in full ("64", " 64 "); nullopt for anything else.
std::optional<std::int32_t> wholeNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool registrySwitch(const std::string& subKey, std::string_view name) {
    return ContainerSettings::ReadDtmSubKeyValue(lib::RegUtil::kDtmKeyPath, subKey, name,
                                                 Variant(std::int32_t{0}))
               .toDouble() != 0;
}

std::shared_ptr<platform::hart::IDDDebugTracer>
tracerOf(const std::shared_ptr<platform::hart::IDDComponents>& set) {
    const auto gui = set ? set->DDGUI() : nullptr;
    return gui ? gui->TraceObject() : nullptr;
}

} // namespace

// ---- Init -----------------------------------------------------------------------------------

bool ctrlGUIContainer::Init(const std::string& invokeId, const std::string& functionCall,
                            const std::shared_ptr<platform::fdt::IDtm>& dtm) {
    try {
        return initSteps(invokeId, functionCall, dtm);
    } catch (const std::exception&) {
        // The frame does not release a control whose Init failed: give the function back to the
        // business object here, or it would stay open and keep the frame's data-set lock.
        if (m_FunctionAnnounced) {
            m_FunctionAnnounced = false;
            ignoreErrors([&] { RemoveAllMenus(); });
            if (const auto callBack =
                    std::dynamic_pointer_cast<lib::IActiveXCallBack>(m_BusinessObject))
                ignoreErrors([&] { callBack->AXRelease(m_FunctionId, m_InvokeId); });
            ignoreErrors([&] { SetComponentModel(nullptr); });
        }
        throw;
    }
}

bool ctrlGUIContainer::initSteps(const std::string& invokeId, const std::string& functionCall,
                                 const std::shared_ptr<platform::fdt::IDtm>& dtm) {
    if (!dtm)
        return false;
    m_BusinessObject = dtm;
    m_InvokeId = invokeId;
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(dtm);
    if (!provider)
        return false;
    m_FrameEvents =
        std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(provider->ParentContainer());
    m_SystemTag = provider->systemTag();
    const auto information = provider->InformationObject();
    if (!information)
        return false;
    m_DDSubKey = ContainerSettings::ddSubKeyName(information->DDFileName());

    // Nothing to patch: Qt's focus chain enters the views by itself. The switch is read all the
    // same, so that a registry written for other hosts reads alike.
    static_cast<void>(registrySwitch(m_DDSubKey, "CBF71PatchEnable"));
    m_HideDefaultButton = registrySwitch(m_DDSubKey, "HideDefaultButton");
    m_DisablePrintButton = registrySwitch(m_DDSubKey, "DisablePrintButton");
    m_ExternalHelpFile = information->HelpFile();

    m_FunctionCall = functionCall;
    std::optional<std::int32_t> functionId;
    try {
        functionId = functionIdOf(functionCall);
    } catch (const ComError&) {
        throw ComError(kInitFailed, "", "");
    }
    if (!functionId)
        return false;
    m_FunctionId = *functionId;
    traceInit();

    // A list with a stray ";" or a typo in it must not keep the function from opening: entries
    // that are no number are passed over.
    const std::string list = ContainerSettings::ReadDtmSubKeyValue(
                                 lib::RegUtil::kDtmKeyPath, m_DDSubKey,
                                 "DisablePrintButton4Functions", Variant(std::string()))
                                 .toString();
    std::string_view rest = list;
    while (!rest.empty() || !list.empty()) {
        const auto end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        if (const auto id = wholeNumber(entry); id && *id == m_FunctionId) {
            m_FunctionPrintDisabled = true;
            break;
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }

    if (const auto callBack = std::dynamic_pointer_cast<lib::IActiveXCallBack>(dtm)) {
        if (!callBack->AXInitialize(m_FunctionId, m_InvokeId))
            return false;
    }
    m_FunctionAnnounced = true;
    // The Print button follows what the DTM's function list says of the function, as a frame's
    // print menu does. The trend is listed as not printable for every frame, yet prints its own
    // picture; a DTM that lists nothing leaves the container's own rule.
    const auto listed =
        m_FunctionId == lib::kFunctionTrend ? std::nullopt : listedPrintable(*dtm, m_FunctionId);
    m_PrintAvailable =
        listed ? *listed && !m_DisablePrintButton : IsPrintableFunction(m_FunctionId);

    m_SdkManager = provider->SdkManager();
    if (!m_SdkManager || !trySdkTakeover(*information))
        dispatchFunction();

    if (tabSelection->count() > 0)
        tabSelection->Select(tabSelection->Key(0));
    UpdateTabsAndBarButtons();
    tmrAsynchronizer.Signal(Variant(std::int16_t{0}));
    return true;
}

void ctrlGUIContainer::traceInit() {
    m_InitTrace = "FDT-Call: IDtmActiveXControl_Init\r\nInvokeID: " + m_InvokeId +
                  "\r\nfunctionCall: " + m_FunctionCall;
}

void ctrlGUIContainer::setOnlineFunction(bool value) {
    m_OnlineFunction = value;
    m_SmallBarObject->SetOnlineRequired(value);
}

void ctrlGUIContainer::startStandardMenu(lib::StandardMenuNumbers number,
                                         lib::enumDDResourceIDs titleId, lib::enumGuiActions action,
                                         std::string_view progId, bool strip) {
    const auto tools = PlinthCtlCompat::ThreadTools();
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_BusinessObject);
    const std::string name = provider->InformationObject()->MenuName(number);
    const std::string menu = strip ? tools->StripMenuName(name) : name;
    std::string viewProgId =
        strip ? tools->StripMenuGuiClass(name, std::string(progId)) : std::string(progId);
    std::string title = tools->AccessStandardString(titleId).toString();
    StartMenu(menu, title, action, viewProgId);
}

void ctrlGUIContainer::dispatchFunction() {
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_BusinessObject);
    if (const ContainerFunction* function = standardFunction(m_FunctionId)) {
        if (function->setsOnlineFlag)
            setOnlineFunction(function->online);
        const std::shared_ptr<platform::hart::IDDComponents> set =
            function->online
                ? std::shared_ptr<platform::hart::IDDComponents>(provider->OnlineComponentsObject())
                : provider->OfflineComponentsObject();
        if (const auto tracer = tracerOf(set))
            tracer->TraceText(0, m_InitTrace);
        SetComponentModel(set);
        if (function->connectionMenuFirst) {
            if (m_UseConnectionMenu) {
                std::string title = PlinthCtlCompat::ThreadTools()
                                        ->AccessStandardString(lib::idMenuCommunication)
                                        .toString();
                lib::enumGuiActions action = lib::gatUDW;
                std::string progId;
                StartMenu(std::string(lib::modFDTDataModel::kConnectionMenu), title, action,
                          progId);
            }
            if (provider->InformationObject()->MenuName(function->menu).empty())
                return;
        }
        startStandardMenu(function->menu, function->title, function->actions, function->viewProgId,
                          function->stripMenuName);
        return;
    }

    std::string label;
    std::string startEntry;
    bool onlineUse = false;
    if (!lib::FDTObjectsConst::GetRegisteredFunction(m_FunctionId, m_DDSubKey, label, startEntry,
                                                     onlineUse))
        return;
    m_OnlineFunction = onlineUse;
    if (onlineUse)
        SetComponentModel(provider->OnlineComponentsObject());
    else
        SetComponentModel(provider->OfflineComponentsObject());
    if (const auto tracer = tracerOf(m_ComponentModel))
        tracer->TraceText(0, m_InitTrace);
    const auto tools = PlinthCtlCompat::ThreadTools();
    std::string title = TranslateText(label);
    lib::enumGuiActions action = lib::gatNone;
    std::string progId = tools->StripMenuGuiClass(startEntry, "");
    StartMenu(tools->StripMenuName(startEntry), title, action, progId);
}

// ---- the device SDK -------------------------------------------------------------------------

std::string ctrlGUIContainer::sdkConfiguration() {
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_BusinessObject);
    const auto information = provider ? provider->InformationObject() : nullptr;
    if (!information)
        return {};
    const std::string file = information->DDFileName();
    const std::string folder =
        information->DDFolder() + "\\" + file.substr(0, file.size() >= 4 ? file.size() - 4 : 0);
    return lib::ReadTemplateFile("SDKConf.xml", folder);
}

bool ctrlGUIContainer::trySdkTakeover(platform::hart::KernelInformation& /*information*/) {
    const std::string text = sdkConfiguration();
    if (text.empty())
        return false;
    const std::string sdkId =
        lib::FunctionSources::MapToSdkFunctionCode(std::to_string(m_FunctionId));
    pugi::xml_document document;
    if (!document.load_string(text.c_str()))
        return false;
    pugi::xml_node element;
    for (const pugi::xml_node gui : document.document_element().children("GUI"))
        if (std::string_view(gui.attribute("functionID").as_string()) == sdkId) {
            element = gui;
            break;
        }
    if (!element)
        return false;

    lib::enumBottomBarStyle style = m_BottomBarStyle;
    bool online = true;
    bool requiresOnline = true;
    std::string progId;
    // Comments and children without a value say nothing: they are passed over.
    for (const pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element || !child.attribute("value"))
            continue;
        const std::string_view name = child.name();
        const std::string value = child.attribute("value").as_string();
        if (name == "ProgID")
            progId = value;
        else if (name == "IsOnline")
            online = lib::FunctionSources::sdkFlag(value);
        else if (name == "RequiresOnline")
            requiresOnline = lib::FunctionSources::sdkFlag(value);
        else if (name == "BottomBarStyle")
            style = static_cast<lib::enumBottomBarStyle>(Variant(value).toInt32());
    }
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_BusinessObject);
    if (online)
        SetComponentModel(provider->OnlineComponentsObject());
    else
        SetComponentModel(provider->OfflineComponentsObject());

    if (progId.empty()) {
        // The configuration keeps the function: the standard dispatch runs, each failing step
        // passed over.
        ignoreErrors([&] { dispatchFunction(); });
        return true;
    }
    ignoreErrors([&] { SetBottomBarStyle(style); });
    ignoreErrors([&] { setOnlineFunction(requiresOnline); });
    ignoreErrors([&] {
        if (const auto manager =
                std::dynamic_pointer_cast<platform::sdk::SDKUIManager>(m_SdkManager))
            manager->StartUI(progId, Variant(sdkId).toInt32(), m_InvokeId, shared_from_this());
    });
    return true;
}

std::string ctrlGUIContainer::GetModalSdkLabel(std::int32_t functionId) {
    std::string text;
    ignoreErrors([&] { text = sdkConfiguration(); });
    if (text.empty())
        return {};
    const std::int32_t sdkId =
        Variant(lib::FunctionSources::MapToSdkFunctionCode(std::to_string(functionId))).toInt32();
    pugi::xml_document document;
    if (!document.load_string(text.c_str()))
        return {};
    std::string label;
    bool modal = false;
    for (const auto& found : document.select_nodes("//GUI")) {
        const pugi::xml_node gui = found.node();
        if (!gui.attribute("functionID"))
            throw ComError(kTypeMismatch, "ctrlGUIContainer", "a GUI element without functionID");
        if (Variant(std::string(gui.attribute("functionID").as_string())).toDouble() != sdkId)
            continue;
        for (const pugi::xml_node child : gui.children()) {
            if (child.type() != pugi::node_element)
                continue;
            const std::string_view name = child.name();
            if (name == "Label")
                label = child.attribute("value").as_string();
            else if (name == "Modal")
                modal = Variant(std::string(child.attribute("value").as_string())).toInt32() == 1;
        }
        if (modal)
            return label;
    }
    return {};
}

// ---- release --------------------------------------------------------------------------------

bool ctrlGUIContainer::PrepareToRelease() {
    if (!m_ComponentModel) {
        if (m_FrameEvents)
            m_FrameEvents->OnApplicationClosed(m_InvokeId);
        m_FrameEvents.reset();
        // A function accepted without a set to show (an unregistered id) is given back too.
        ReleaseContainer();
        return true;
    }

    std::optional<platform::hart::DDVariable> modal;
    ignoreErrors([&] {
        modal = m_ComponentModel->DDKernel()->GetVariable(platform::hart::DDObjectRef(
            "__TSY__ACTIVEMODALFUNCTIONID", platform::hart::DDObjectKind::Variable));
    });
    if (modal) {
        std::int32_t active = 0;
        ignoreErrors([&] { active = modal->Value().toInt32(); });
        if (active != 0 && active != m_FunctionId) {
            const std::string label = TranslateText(GetModalSdkLabel(active));
            std::string prompt = TranslateText(LoadResString(kModalWarning));
            for (auto at = prompt.find(kTitlePlaceholder); at != std::string::npos;
                 at = prompt.find(kTitlePlaceholder, at + label.size()))
                prompt.replace(at, kTitlePlaceholder.size(), label);
            std::int32_t displayId = lib::kMethodDisplayId;
            m_ComponentModel->DDGUI()->ShowUserMessage(displayId, lib::kMessageIconExclamation,
                                                       "Warning", prompt, "",
                                                       lib::kMessageWaitsForUser, nullptr);
            return false;
        }
    }

    bool ready = true;
    for (platform::ui::Extender* site : m_SdkViews) {
        std::shared_ptr<platform::sdk::SDKUIModule> module;
        ignoreErrors([&] {
            module = std::dynamic_pointer_cast<platform::sdk::SDKUIModule>(site->Object());
        });
        if (!module)
            continue;
        std::int32_t state = module->State();
        if (state == platform::sdk::SDKUIModule::kStateNotReady) {
            ready = false;
            continue;
        }
        for (int poll = 0;
             state == platform::sdk::SDKUIModule::kStateFinishing && poll < kFinishingPolls;
             ++poll) {
            state = module->State();
            platform::async::Dispatcher::current().clock().sleep(kFinishingPause);
        }
    }
    if (!ready)
        return false;

    const bool usable = IsComponentModelUsable();
    if (IsContainerBusy() || !usable) {
        if (m_ReleaseRetryCounter >= kFirstReleaseRetry) {
            if (m_ReleaseRetryCounter < kLastReleaseRetry)
                ++m_ReleaseRetryCounter;
            else if (NotifyFunctionClosed())
                m_ReleaseRetryCounter = kClosingNoticesSent;
        }
        if (m_ReleaseRetryCounter == kNoReleasePending)
            m_ReleaseRetryCounter = kFirstReleaseRetry;
        if (usable)
            if (const auto tracer = tracerOf(m_ComponentModel))
                tracer->TraceText(0, kReleaseTrace);
        return true;
    }

    if (const auto tracer = tracerOf(m_ComponentModel))
        tracer->TraceText(0, kReleaseTrace);
    if (m_SdkManager) {
        if (const auto manager =
                std::dynamic_pointer_cast<platform::sdk::SDKUIManager>(m_SdkManager))
            manager->ReleaseUI(m_FunctionId, m_InvokeId);
        m_SdkManager.reset();
    }
    ReleaseContainer(/*notifyFrame=*/true);
    m_FrameEvents.reset();
    SetComponentModel(nullptr);
    return true;
}

bool ctrlGUIContainer::NotifyFunctionClosed() {
    if (m_ReleaseRetryCounter == kClosingNoticesSent || !m_FrameEvents)
        return false;
    bool sent = false;
    ignoreErrors([&] {
        m_FrameEvents->OnParameterChanged(m_SystemTag, kEmptyParameters);
        m_FrameEvents->OnApplicationClosed(m_InvokeId);
        sent = true;
    });
    return sent;
}

void ctrlGUIContainer::tmrAsynchronizer_TimerEvent() {
    if (m_ReleaseRetryCounter != kNoReleasePending)
        PrepareToRelease();
}

} // namespace ctrl
