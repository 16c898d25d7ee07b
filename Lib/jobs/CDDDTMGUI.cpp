/*
 * Stands between a DD component model and a list of registered GUI controls, passing calls from
 * the component side on to the controls, in many cases with a failing control's error turned into
 * trace text so that the rest are still reached. Attaching a model loads parameters and registry
 * switches, enters the bridge in a list shared with its siblings and starts the refresh timer. UI
 * locks are numbered: the first stops the timer and locks the containers, the last one released
 * undoes both, and siblings are locked along under a guard against echoes. DD errors are offered
 * to the error handler, traced, and then shown through ShowUserMessage where the case calls for
 * it.
 */
#include "Lib/jobs/CDDDTMGUI.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/CExtTraceConn.h"
#include "Lib/common/CLockObject.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/CTraceObj.h"
#include "Lib/common/CallStack.h"
#include "Lib/common/DDConstants.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IGuiContainer.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CGUIObj.h"
#include "Lib/jobs/GuiBridgeThreadState.h"
#include "platform/hart/DDObject.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDErrorHandler.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"

#include <algorithm>
#include <typeinfo>

namespace lib {

using platform::hart::DDObjectKind;
using platform::hart::WorkerDBEntry;

namespace {

// The component set below this folder makes its GUI bridge through this maker.
const struct OwnBridgeInstaller {
    // Runs while static objects are initialized, before any bridge is asked for by ordinary code
    // in main. The maker uses make_shared because attach() and TraceObject() call weak_from_this()
    // and shared_from_this(), which need a shared owner.
    OwnBridgeInstaller() {
        CDDComponents::InstallOwnGUIBridge([] { return std::make_shared<CDDDTMGUI>(); });
    }
} kOwnBridgeInstaller;

constexpr std::string_view kCrLf = "\r\n";

constexpr std::string_view kComponentModelFailure =
    "IDDDTMGUI_ComponentModel: Control forces an error";
constexpr std::string_view kShowObjectFailure = "IDDDTMGUI_ShowObject: Control forces an error";
constexpr std::string_view kHideObjectFailure = "IDDDTMGUI_HideObject: Control forces an error";
constexpr std::string_view kLifeSignalFailure = "IDDDTMGUI_LifeSignal: Control forces an error";
constexpr std::string_view kStopEditingFailure =
    "IDDDTMGUI_StopCurrentEditing: Control forces an error";
constexpr std::string_view kShowUserMessageFailure = "IDDDTMGUI_ShowUserMessage forced an error: ";
constexpr std::string_view kHideUserMessageFailure =
    "IDDDTMGUI_HideUserMessage: Control forces an error";
constexpr std::string_view kSetUILockFailure = "IDDDTMGUI_SetUILock: Control forces an error";
constexpr std::string_view kReleaseUILockFailure =
    "IDDDTMGUI_ReleaseUILock: Control forces an error";
constexpr std::string_view kTimerEventFailure = "CDDDTMGUI: refresh timer event failed";
constexpr std::string_view kSignalEventFailure = "CDDDTMGUI: signal event failed";

// String-table ids of the DD error reports.
constexpr std::uint8_t kDeviceBusyBit = 0x20;

// Item indexes that ObjectError() handles next to the kObjectError constants. Each is also an
// offset into the message texts, so index 5 loads the text idDDErrorCodes + 5.
constexpr std::int32_t kNotWritable = 5;
constexpr std::int32_t kWriteInvalid = 6;
constexpr std::int32_t kMethodInvalid = 12;

// Compares owners instead of addresses. Pointers to two interfaces of one object can differ in
// address but share a control block, so they count as the same object here. Two empty pointers
// also compare as equal.
bool sameObject(const ObjectPtr& a, const ObjectPtr& b) noexcept {
    return !a.owner_before(b) && !b.owner_before(a);
}

// While updates are locked with the host filter on, only the DTM's own host items reach the
// controls.
bool isHostObject(const WorkerDBEntry& entry) {
    return entry.ObjectDefinition().Name().starts_with(kHostPrefix);
}

// Empty and Null both mean "no answer" to GetObjectValue(). A variant holding the number 0 is an
// answer and ends the search.
bool hasValue(const Variant& value) noexcept {
    return !value.isEmpty() && !value.isNull();
}

} // namespace

CDDDTMGUI::CDDDTMGUI()
    : m_ExternalTracer(CExtTraceConn::create()), m_StackInformation(std::make_shared<CallStack>()) {
    // The handlers go with the asynchronizer, which this object owns, so capturing `this` is safe.
    // Timer and signal events have no caller to hand an error to: it would surface in
    // whatever wait of the thread happens to run.
    m_tmrAsynchronizer.setHandlers(
        [this] {
            trapErrors([&] { m_tmrAsynchronizer_TimerEvent(); },
                       [&](const ComError& error) { traceFailure(kTimerEventFailure, error); });
        },
        [this](const Variant& value) {
            trapErrors([&] { m_tmrAsynchronizer_SignalEvent(value); },
                       [&](const ComError& error) { traceFailure(kSignalEventFailure, error); });
        });
}

CDDDTMGUI::~CDDDTMGUI() {
    // The bridge leaves the list by its raw address because shared_from_this() no longer works
    // once the destructor runs. The timer is stopped before that, while the members its handlers
    // use still exist.
    if (m_ExternalTracer)
        m_ExternalTracer->PrepareTermination();
    stopRefreshTimer();
    GuiBridgeThreadState::current().removeBridge(this);
}

void CDDDTMGUI::SetStackInformation(std::shared_ptr<CallStack> stack) {
    // callStackText() reads the stack without a null check. The constructor supplies one and this
    // test keeps the member from becoming null afterwards.
    if (!stack)
        throw ComError(E_POINTER, "CDDDTMGUI", "StackInformation cannot be set to nothing");
    m_StackInformation = std::move(stack);
}

// ---------------------------------------------------------------------------------------------
// Registration

void CDDDTMGUI::RegisterCtrl(const ObjectPtr& nobj) noexcept {
    // Registering a control a second time must not leave two wrappers for it, or it would get each
    // call twice. The old entry goes even if the object then turns out to lack the interface, and
    // a null nobj empties the whole list.
    UnregisterCtrl(nobj);
    auto control = queryInterface<platform::hart::IDDDTMGUI>(nobj);
    if (!control)
        return;
    // The wrapper enters the list after SetGuiControl() has succeeded, so the fan-out loops do not
    // meet a half-connected one. Registration, language and lock state are guarded one by one: a
    // failure in one step does not stop the next.
    ignoreErrors([&] {
        auto wrapper = std::make_shared<CGUIObj>();
        wrapper->SetGuiControl(control);
        m_RegisteredControls.push_back(std::move(wrapper));
    });
    ignoreErrors([&] { control->SetLanguageID(m_LanguageID); });
    // setContainersLocked() runs just for the first and the last lock. A container that registers
    // in between would miss the call, so it is locked here on entry.
    ignoreErrors([&] {
        if (m_UILocks.empty())
            return;
        if (const auto container = queryInterface<IGuiContainer>(control))
            container->SetLockControls(true);
    });
}

void CDDDTMGUI::UnregisterCtrl(const ObjectPtr& nobj) noexcept {
    if (!nobj) {
        // Each wrapper is dropped on its own, so a control whose end fails cannot keep the
        // others registered.
        while (!m_RegisteredControls.empty()) {
            const auto wrapper = m_RegisteredControls.front();
            m_RegisteredControls.erase(m_RegisteredControls.begin());
            ignoreErrors([&] { wrapper->DisConnect(); });
        }
        return;
    }
    const auto found = std::find_if(m_RegisteredControls.begin(), m_RegisteredControls.end(),
                                    [&](const std::shared_ptr<CGUIObj>& wrapper) {
                                        return sameObject(wrapper->GuiControl(), nobj);
                                    });
    if (found != m_RegisteredControls.end()) {
        // The local pointer keeps the wrapper alive after the erase. Erasing before DisConnect()
        // means that a call coming back into this bridge no longer finds the entry, and that the
        // entry is gone even if DisConnect() raises.
        const auto wrapper = *found;
        m_RegisteredControls.erase(found);
        ignoreErrors([&] { wrapper->DisConnect(); });
    }
    // Tested apart from the list search, so the focus reference is dropped even when no wrapper
    // was found for the object. Holding on to it would keep the control alive and send it further
    // value queries and messages.
    if (m_ActiveControl && sameObject(m_ActiveControl, nobj))
        m_ActiveControl.reset();
}

// ---------------------------------------------------------------------------------------------
// The control trap

template <class Call> void CDDDTMGUI::trapped(std::string_view prefix, Call&& call) {
    // With the switch off, an error leaves through the caller's loop and the controls after the
    // failing one are not reached. With it on, the error becomes trace text under the given prefix
    // and the loop goes on.
    if (!m_UseErrorHandler) {
        std::forward<Call>(call)();
        return;
    }
    trapErrors(std::forward<Call>(call),
               [&](const ComError& error) { traceFailure(prefix, error); });
}

void CDDDTMGUI::traceFailure(std::string_view prefix, const ComError& error) noexcept {
    // Everything is inside ignoreErrors() because the function is noexcept and both the string
    // building and TraceObject() can raise. A source "X", number 5 and description "busy" give the
    // prefix, a line break and "X:5=busy".
    ignoreErrors([&] {
        std::string text(prefix);
        text += kCrLf;
        text += error.source() + ":" + std::to_string(error.number()) + "=" + error.description();
        TraceObject()->TraceText(platform::hart::kTraceError, text);
    });
}

// ---------------------------------------------------------------------------------------------
// Attach and detach

void CDDDTMGUI::SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>& Handler) {
    m_ErrorHandler = Handler;
}

std::shared_ptr<platform::hart::IDDErrorHandler> CDDDTMGUI::ErrorHandler() {
    return m_ErrorHandler;
}

std::shared_ptr<platform::hart::IDDComponents> CDDDTMGUI::ComponentModel() {
    return m_ComponentModel;
}

void CDDDTMGUI::SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    if (Model)
        attach(Model);
    else
        detach();
}

void CDDDTMGUI::attach(const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    // A handler set for the previous model does not carry over, so SetErrorHandler() has to be
    // called after SetComponentModel(), not before. Model must not be null here;
    // SetComponentModel() sends null to detach() instead.
    m_ErrorHandler.reset();
    m_InplaceAcknowledge = false;
    m_ComponentModel = Model;

    // The name is cut at its first dot: "abc.dll" and "abc.1.dll" both become "abc". The result
    // selects the parameter set as well as the registry sub-key, so both follow the same rule.
    std::string ddLibraryName = Model->KernelInformation()->DDFileName();
    if (const auto dot = ddLibraryName.find('.'); dot != std::string::npos)
        ddLibraryName.erase(dot);

    // Filled in a local first: if Initialize() raises, m_Params still holds what it held before.
    auto params = std::make_shared<CPlinthParams>();
    params->Initialize(ddLibraryName);
    m_Params = std::move(params);
    m_EnableHostVariableFilter = m_Params->PrmEnableHostVariableFilter();
    m_FilterDDObjectsForGUI = m_Params->PrmFilterDDObjectsForGUI();

    // Has to come before the controls get the model, since trapped() looks at m_UseErrorHandler to
    // decide whether their errors are traced or passed up.
    readRegistrySwitches(ddLibraryName);

    GuiBridgeThreadState::current().addBridge(this, weak_from_this());

    // The loop runs over a copy, as the other fan-out loops do. A control may register or
    // unregister controls while it is being called, which would invalidate iterators into the
    // member; the copied pointers also keep each wrapper alive until the loop ends.
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls)
        trapped(kComponentModelFailure, [&] { wrapper->GuiControl()->SetComponentModel(Model); });

    startRefreshTimer();

    if (m_MessageControl)
        m_MessageControl->SetComponentModel(Model);
}

void CDDDTMGUI::readRegistrySwitches(const std::string& ddLibraryName) {
    // Both switches start as on, and stay on if the key or value is missing or cannot be
    // converted. Without the main key the sub-key is not tried either. The two reads are guarded
    // separately, so a bad ShowDDInformation does not prevent UseErrorHandler from being read.
    m_UseErrorHandler = true;
    m_ShowDDInformation = true;
    const platform::registry::RegistryAccess registry;
    std::shared_ptr<const platform::registry::RegistryKey> dtmKey;
    ignoreErrors([&] { dtmKey = registry.KeyFromPath(RegUtil::kDtmKeyPath); });
    if (!dtmKey)
        return;
    ignoreErrors([&] {
        const Variant value = RegUtil::ReadRegValue(dtmKey, "ShowDDInformation", Variant());
        if (!value.isEmpty())
            m_ShowDDInformation = value.toInt32() != 0;
    });
    // The switch lives in the DD library's own sub-key, where every other setting of that DD
    // library is kept.
    ignoreErrors([&] {
        const auto subKey = registry.KeyFromPath(RegUtil::dataModelKeyPath(ddLibraryName));
        const Variant value = RegUtil::ReadRegValue(subKey, "UseErrorHandler", Variant());
        if (!value.isEmpty())
            m_UseErrorHandler = value.toInt32() != 0;
    });
}

void CDDDTMGUI::detach() {
    m_ErrorHandler.reset();
    m_InplaceAcknowledge = false;

    auto& thread = GuiBridgeThreadState::current();
    // During a propagation already under way, the list entry and the sibling locks are left alone.
    // Otherwise the guard marks a propagation for the time of the release, so SetUILock() or
    // StopCurrentEditing() called on a sibling meanwhile keeps to that sibling's own controls.
    if (!thread.LockPropagationActive()) {
        thread.removeBridge(this);
        const GuiBridgeThreadState::PropagationGuard guard(thread);
        // Ending the lock objects releases the locks this bridge holds on its siblings.
        auto ended = std::move(m_SiblingLocks);
        // A moved-from container has an unspecified content, so it is cleared explicitly. The
        // member is then empty before the locks end and their siblings can call back into this
        // bridge.
        m_SiblingLocks.clear();
        ended.clear();
    }

    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls) {
        // Menu removal and model removal are trapped separately: with the error switch on, a
        // container that fails to drop its menus still has its model taken away.
        const auto& control = wrapper->GuiControl();
        if (const auto container = queryInterface<IGuiContainer>(control))
            trapped(kComponentModelFailure, [&] { container->RemoveAllMenus(); });
        trapped(kComponentModelFailure, [&] { control->SetComponentModel(nullptr); });
    }

    // The model is released after the controls have let go of it, so ComponentModel() still
    // returns the old one while they detach. From the reset on, ReleaseUILock() sees a detached
    // bridge and leaves the timer stopped.
    stopRefreshTimer();
    m_ComponentModel.reset();

    if (m_MessageControl)
        m_MessageControl->SetComponentModel(nullptr);
}

void CDDDTMGUI::startRefreshTimer() {
    m_tmrAsynchronizer.Start(kRefreshIntervalMs);
}

void CDDDTMGUI::stopRefreshTimer() noexcept {
    m_tmrAsynchronizer.Stop();
}

// ---------------------------------------------------------------------------------------------
// Fan-out to the controls

void CDDDTMGUI::SetLanguageID(const std::string& Language) {
    // Stored before the fan-out, so a control that registers later receives the same language from
    // RegisterCtrl(). The calls are not trapped here: an error from one control ends the loop and
    // reaches the caller.
    m_LanguageID = Language;
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls)
        wrapper->GuiControl()->SetLanguageID(Language);
    if (m_MessageControl)
        m_MessageControl->SetLanguageID(Language);
}

std::shared_ptr<platform::hart::IDDDebugTracer> CDDDTMGUI::TraceObject() {
    // Needs a shared owner: shared_from_this() throws std::bad_weak_ptr in the constructor, in the
    // destructor and for a bridge not held by a shared_ptr.
    return CTraceObj::create(m_StackInformation, shared_from_this(), m_ExternalTracer);
}

// Returns null, with infoLevel untouched, as soon as the quiet case cannot be proved. The typeid
// tests demand the exact classes because a derived bridge or connection could override what is
// assumed here. With no connection the level is 1, the same default as in traceInfoLevel(); a
// connection must report through CheckConnection() that it is not connected.
std::shared_ptr<CallStack> CDDDTMGUI::QuietStack(std::int32_t& infoLevel) const {
    // What CTraceObj::create() makes of this bridge's stack and connection: a trace object that
    // passes nothing on and whose leveled texts nobody hears.
    if (typeid(*this) != typeid(CDDDTMGUI))
        return nullptr;
    const CExtTraceConn* connection = m_ExternalTracer.get();
    if (connection &&
        (typeid(*connection) != typeid(CExtTraceConn) || connection->CheckConnection()))
        return nullptr;
    infoLevel = connection ? connection->GetTraceInfoLevel() : 1;
    return m_StackInformation;
}

void CDDDTMGUI::ShowObject(const WorkerDBEntry& DDObject) {
    showOrHide(DDObject, true);
}

void CDDDTMGUI::HideObject(const WorkerDBEntry& DDObject) {
    showOrHide(DDObject, false);
}

void CDDDTMGUI::showOrHide(const WorkerDBEntry& DDObject, bool show) {
    // Entries held back here are dropped, not queued, and this goes for hiding as well as showing.
    // Both the parameter and the lock must be on for the filter to work.
    if (m_EnableHostVariableFilter && m_LockUpdate && !isHostObject(DDObject))
        return;
    const auto pass = [&](platform::hart::IDDDTMGUI& control) {
        if (show)
            control.ShowObject(DDObject);
        else
            control.HideObject(DDObject);
    };
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls) {
        const auto& control = wrapper->GuiControl();
        // Plain controls, and all controls when the filter is off, get every entry, and their
        // errors go to the caller. A filtered container gets the entry just when IsNewObject()
        // accepts it, and its errors are trapped.
        if (!wrapper->IsContainer() || !m_FilterDDObjectsForGUI) {
            pass(*control);
        } else if (wrapper->IsNewObject(DDObject)) {
            trapped(show ? kShowObjectFailure : kHideObjectFailure, [&] { pass(*control); });
        }
    }
}

void CDDDTMGUI::showSettled(const WorkerDBEntry& DDObject) {
    // try_emplace() reports whether the name was new. A first entry for a name is stored and
    // shown; the same entry again is dropped by the Equals() test; a changed one replaces the
    // stored copy and is shown. The host filter of showOrHide() plays no part on this path.
    const auto [last, first] =
        m_SettledShown.try_emplace(DDObject.ObjectDefinition().Name(), DDObject);
    if (!first) {
        if (last->second.Equals(DDObject))
            return;
        last->second = DDObject;
    }
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls) {
        if (wrapper->IsContainer() && m_FilterDDObjectsForGUI)
            wrapper->IsNewObject(DDObject); // it is the copy the filter compares with from now on
        trapped(kShowObjectFailure, [&] { wrapper->GuiControl()->ShowObject(DDObject); });
    }
}

Variant CDDDTMGUI::GetObjectValue(const WorkerDBEntry& DDObject) {
    Variant value;
    // The active control is asked first, then the registered ones in order until one gives a
    // value. An active control that is registered too is therefore asked again if it had nothing
    // to offer.
    if (m_ActiveControl)
        value = m_ActiveControl->GetObjectValue(DDObject);
    if (!hasValue(value)) {
        const Controls controls = m_RegisteredControls;
        for (const auto& wrapper : controls) {
            value = wrapper->GuiControl()->GetObjectValue(DDObject);
            if (hasValue(value))
                break;
        }
    }
    // Callers get Null for "nobody knows", not Empty, also when no control is registered at all.
    if (value.isEmpty())
        return Variant::null();
    return value;
}

void CDDDTMGUI::LifeSignal(std::int32_t LifeSignalCode, const Variant& SignalObject) {
    // The refresh read's end is taken before the controls hear of it: a control that raises
    // must not leave the refresh loop waiting for an end that has come. Its next read starts
    // through a posted signal, after the controls in any case.
    if (LifeSignalCode == kLifeSignalTransactionFinished)
        readFinished(SignalObject);
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls)
        trapped(kLifeSignalFailure, [&] { wrapper->LifeSignal(LifeSignalCode, SignalObject); });
}

void CDDDTMGUI::StopCurrentEditing() {
    auto& thread = GuiBridgeThreadState::current();
    // Siblings are told first, under the guard. Without it two bridges would call each other
    // endlessly: A tells B, and B would tell A again. With it, B finds the propagation active and
    // stops editing in its own controls alone.
    if (!thread.LockPropagationActive()) {
        const GuiBridgeThreadState::PropagationGuard guard(thread);
        for (const auto& sibling : thread.othersThan(this))
            sibling->StopCurrentEditing();
    }
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls)
        trapped(kStopEditingFailure, [&] { wrapper->GuiControl()->StopCurrentEditing(); });
}

void CDDDTMGUI::SetLockUpdate(bool Lock) {
    // The flag is set before the controls are told, so a ShowObject() call they trigger from
    // within SetLockUpdate() already meets the new state in showOrHide().
    m_LockUpdate = Lock;
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls) {
        if (const auto update =
                queryInterface<platform::hart::IDDDTMGUIUpdateControl>(wrapper->GuiControl()))
            update->SetLockUpdate(Lock);
    }
}

void CDDDTMGUI::RefreshView() {
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls) {
        const auto& control = wrapper->GuiControl();
        // The update interface has priority and the full data refresh is the fallback, so a
        // control offering both is refreshed once. A control with neither is passed over.
        if (const auto update = queryInterface<platform::hart::IDDDTMGUIUpdateControl>(control))
            update->RefreshView();
        else if (const auto view = queryInterface<IGuiCtrl>(control))
            view->RefreshAllData();
    }
}

bool CDDDTMGUI::DoPrint(const std::string& FunctionID, const std::string& PrintType,
                        Variant& PrintResult) {
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls) {
        const auto printer = queryInterface<platform::hart::IDDPrint>(wrapper->GuiControl());
        // Controls are tried in registration order and the first that reports success ends the
        // search, so a job is not printed twice. False means that no control took it.
        if (printer && printer->DoPrint(FunctionID, PrintType, PrintResult))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// User messages

std::string CDDDTMGUI::translated(const std::string& text) const {
    // Before the business object has set a language the English text is shown: an empty code
    // would pick every translation of the text at once.
    return SelectLanguageText(text, m_LanguageID.empty() ? Variant::null() : Variant(m_LanguageID));
}

// With a message control set, that control shows the text, except for the method display id: when
// there is an active control and private dialogs are enabled, the active control tries first. With
// no message control, the active control shows it, or, if there is none either, all registered
// controls do. The active control gets the texts as they came; the others get them in the bridge's
// language.
std::int32_t
CDDDTMGUI::ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title,
                           const std::string& Prompt, const std::string& HelpString,
                           std::int32_t DelayTime,
                           const std::shared_ptr<platform::hart::DDVariable>& InputVar) {
    std::int32_t answer = 0;
    bool answered = false;
    const auto showTranslated = [&](platform::hart::IDDDTMGUI& control) {
        return control.ShowUserMessage(DisplayId, Icon, translated(Title), translated(Prompt),
                                       translated(HelpString), DelayTime, InputVar);
    };
    const auto showUntranslated = [&](platform::hart::IDDDTMGUI& control) {
        return control.ShowUserMessage(DisplayId, Icon, Title, Prompt, HelpString, DelayTime,
                                       InputVar);
    };
    // Errors are trapped here whatever m_UseErrorHandler says, because the error reports
    // themselves end in this call and a raising control would otherwise hide the error being
    // reported.
    const bool shown = trapErrors(
        [&] {
            // Held for the call: a control may unregister or move the focus while it shows.
            const auto messageControl = m_MessageControl;
            const auto activeControl = m_ActiveControl;
            if (messageControl) {
                if (DisplayId == kMethodDisplayId && activeControl && m_PrivateDialogsEnabled) {
                    // A failure of the active control is swallowed without a trace entry, since
                    // the message control then shows the same message, this time translated.
                    const bool byActive = trapErrors(
                        [&] { answer = showUntranslated(*activeControl); }, [](const ComError&) {});
                    if (!byActive)
                        answer = showTranslated(*messageControl);
                } else {
                    answer = showTranslated(*messageControl);
                }
                answered = true;
            } else if (!activeControl) {
                // The controls' own answers are discarded: several could disagree, so the result
                // is Ok once all have shown the text. With no controls registered the loop is
                // empty and the answer is Ok as well.
                const Controls controls = m_RegisteredControls;
                for (const auto& wrapper : controls) {
                    showTranslated(*wrapper->GuiControl());
                    answered = true;
                }
                answer = kMessageAnswerOk;
                answered = true;
            } else {
                answer = showUntranslated(*activeControl);
                answered = true;
            }
        },
        [&](const ComError& error) { traceFailure(kShowUserMessageFailure, error); });
    // Cancelled stands for an error before anything was shown. If the first of two controls shows
    // the text and the second raises, answered is already true and the initial 0 is returned
    // instead.
    if (!shown && !answered)
        return kMessageAnswerCancelled;
    return answer;
}

void CDDDTMGUI::HideUserMessage(std::int32_t DisplayId) {
    // No record is kept of which control showed a message, so all registered ones are told and
    // must cope with an id they did not show. The message control's call is not trapped, so its
    // error reaches the caller.
    if (m_MessageControl && DisplayId != kMethodDisplayId)
        m_MessageControl->HideUserMessage(DisplayId);
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls)
        trapped(kHideUserMessageFailure,
                [&] { wrapper->GuiControl()->HideUserMessage(DisplayId); });
}

// ---------------------------------------------------------------------------------------------
// UI locks

std::string CDDDTMGUI::LockKey(std::int32_t n) {
    // The number with a letter in front: 3 becomes "I3".
    return "I" + std::to_string(n);
}

void CDDDTMGUI::setContainersLocked(bool locked, std::string_view tracePrefix) {
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls) {
        if (const auto container = queryInterface<IGuiContainer>(wrapper->GuiControl()))
            trapped(tracePrefix, [&] { container->SetLockControls(locked); });
    }
}

std::int32_t CDDDTMGUI::SetUILock() {
    if (m_UILocks.empty())
        stopRefreshTimer();

    // Takes the lowest free number, so released ones are used again: with 1 and 3 held the next
    // lock is 2. An id is therefore meaningful just until its release; used later, it may name
    // someone else's lock.
    std::int32_t n = 1;
    while (m_UILocks.contains(n))
        ++n;
    m_UILocks.insert(n);

    // The controls are called on the step from no lock to one. Further locks just add to the set,
    // so nested locking does not reach the containers again.
    if (m_UILocks.size() == 1)
        setContainersLocked(true, kSetUILockFailure);

    auto& thread = GuiBridgeThreadState::current();
    // Siblings locked from here find the propagation active and do not lock their own siblings in
    // turn, which would come back to this bridge. Their lock objects are stored under n, so
    // ReleaseUILock(n) ends exactly the ones taken along with it.
    if (!thread.LockPropagationActive()) {
        const GuiBridgeThreadState::PropagationGuard guard(thread);
        std::vector<std::unique_ptr<CLockObject>> siblingLocks;
        for (const auto& sibling : thread.othersThan(this)) {
            auto lock = std::make_unique<CLockObject>();
            lock->SetLock(sibling);
            siblingLocks.push_back(std::move(lock));
        }
        // Whatever was still stored under n ends after the new locks are in place, so the siblings
        // do not become unlocked for a moment between the two.
        auto replaced = std::move(m_SiblingLocks[n]);
        m_SiblingLocks[n] = std::move(siblingLocks);
        replaced.clear();
    }
    return n;
}

void CDDDTMGUI::ReleaseUILock(std::int32_t IdLock) {
    // An id that is not held, for example one released twice, skips this block. With locks 1 and 2
    // held, releasing 1 ends its sibling locks but leaves the containers locked and the timer
    // stopped; releasing 2 then unlocks the containers and restarts the timer.
    if (m_UILocks.contains(IdLock)) {
        {
            const GuiBridgeThreadState::PropagationGuard guard(GuiBridgeThreadState::current());
            // A lock taken while another bridge was propagating has no entry here, as SetUILock()
            // stored none for it.
            if (const auto found = m_SiblingLocks.find(IdLock); found != m_SiblingLocks.end()) {
                // Out of the map first: the released siblings may call back into this bridge.
                auto ended = std::move(found->second);
                m_SiblingLocks.erase(found);
                ended.clear();
            }
        }
        m_UILocks.erase(IdLock);
        if (m_UILocks.empty())
            setContainersLocked(false, kReleaseUILockFailure);
    }
    // Only an attached bridge refreshes: a lock released late on a detached bridge must not set
    // its timer going again.
    if (m_UILocks.empty() && m_ComponentModel)
        startRefreshTimer();
}

// ---------------------------------------------------------------------------------------------
// DD error reports

std::string CDDDTMGUI::callStackText() const {
    std::string text = m_StackInformation->Text();
    // The heading is added just to a stack that has text, so reports without one do not end in an
    // empty section.
    if (!text.empty())
        text.insert(0, "Call Stack Information:");
    return text;
}

std::shared_ptr<platform::hart::IDDWorkerDB> CDDDTMGUI::workerDB() const {
    // Null while detached. ObjectError() tests for that before writing; the trace calls hand the
    // pointer on as it is.
    return m_ComponentModel ? m_ComponentModel->DDWorkerDB() : nullptr;
}

std::int32_t CDDDTMGUI::traceInfoLevel() const {
    return m_ExternalTracer ? m_ExternalTracer->GetTraceInfoLevel() : 1;
}

std::string CDDDTMGUI::objectDescription(const WorkerDBEntry& entry) const {
    const auto& definition = entry.ObjectDefinition();
    // Kinds with a label show it translated, with the name in brackets if DD information is on:
    // "Pressure (press)". Commands and relations are shown by name. Other kinds give an empty
    // text, so the prompt in ObjectError() then starts with its colon.
    switch (definition.Kind()) {
    case DDObjectKind::Variable:
    case DDObjectKind::Menu:
    case DDObjectKind::EditDisplay:
    case DDObjectKind::Method:
    case DDObjectKind::Array:
    case DDObjectKind::Collection: {
        std::string text = translated(entry.UntypedObject().Label());
        if (DDConstants::GetShowDDInformation())
            text += " (" + definition.Name() + ")";
        return text;
    }
    case DDObjectKind::Command:
    case DDObjectKind::RefreshRelation:
    case DDObjectKind::UnitRelation:
    case DDObjectKind::WriteAsOne:
        return definition.Name();
    default:
        return {};
    }
}

std::int32_t CDDDTMGUI::showCriticalMessage(std::int32_t& displayId, const std::string& title,
                                            const std::string& prompt, const std::string& help) {
    return ShowUserMessage(displayId, kMessageIconCritical, title, prompt, help,
                           kMessageWaitsForUser, nullptr);
}

void CDDDTMGUI::setLastResult(std::int32_t answer) {
    // Does nothing while detached or without a communication object, so the error reports can call
    // it unconditionally.
    if (!m_ComponentModel)
        return;
    if (const auto comm = m_ComponentModel->HARTComm())
        comm->SetLastResult(answer);
}

void CDDDTMGUI::ObjectError(const WorkerDBEntry& DDObject, std::int32_t ItemIndex) {
    // Just the lowest bit of the handler's answer counts: 3 means handled, 2 does not. Handling
    // suppresses messages and the cyclic exception, but tracing and the changes to the variable
    // still take place.
    const bool handled = m_ErrorHandler && (m_ErrorHandler->ObjectError(DDObject, ItemIndex) & 1);
    const std::string callStack = callStackText();
    const auto db = workerDB();

    // The reports change the variable on a copy and in the worker database; the caller's entry
    // is read-only here.
    WorkerDBEntry entry = DDObject;
    const auto& definition = entry.ObjectDefinition();
    const bool isVariable = definition.Kind() == DDObjectKind::Variable;
    if (isVariable) {
        auto& variable = entry.MakeVariable();
        // The first error stays: with code 0 and index 5 the variable gets 5, but a variable
        // already at 3 keeps 3, and 3 is what the database receives. Local variables and the
        // read-invalid report do not set a code here.
        if (ItemIndex != kObjectErrorReadInvalid && variable.ErrorCode() == 0 &&
            !variable.IsClass(platform::hart::DDVariableClass::Local)) {
            variable.SetErrorCode(ItemIndex);
            variable.SetErrorText(LoadResourceText(idDDErrorCodes + ItemIndex));
        }
        if (db)
            db->SetVariableError(definition, variable.ErrorCode(), variable.ErrorText());
    }

    std::string prompt = objectDescription(entry) + ":" + std::string(kCrLf) +
                         translated(LoadResourceText(idDDErrorCodes + ItemIndex));
    // prompt is captured by reference, as the cyclic cases replace it before they trace. The entry
    // is also read at the time of the call, so its place relative to the changes below decides
    // which state the trace shows.
    const auto trace = [&] {
        if (m_ExternalTracer)
            m_ExternalTracer->TraceObjectError(
                db, "Object Error: " + prompt + std::string(kCrLf) + std::string(kCrLf) +
                        entry.TraceText(traceInfoLevel()) + std::string(kCrLf) + callStack);
    };
    std::int32_t displayId = 0;
    const auto critical = [&] {
        if (!handled)
            return showCriticalMessage(displayId, LoadResourceText(idDDErrorCodes), prompt,
                                       callStack);
        return 0;
    };

    switch (ItemIndex) {
    case kObjectErrorCyclicCommand:
    case kObjectErrorCyclicVariable:
        // A cycle is reported to the caller as an exception, not to the user as a message. Nothing
        // has been shown at that point, so leaving without the hide at the end loses nothing.
        prompt = LoadResourceText(idDDErrorCodes + ItemIndex);
        trace();
        if (!handled)
            throw ComError(E_UNEXPECTED, "CDDDTMGUI", prompt);
        break;
    case kObjectErrorCannotRead:
        trace();
        if (isVariable) {
            if (db)
                db->SetVariableAvailable(definition, true);
            entry.MakeVariable().SetAvailable(true);
        }
        break;
    case kObjectErrorCannotCommunicate:
        trace();
        // The user's answer is passed to the communication object as its last result. The other
        // message cases discard the answer.
        if (!handled)
            setLastResult(critical());
        break;
    case kObjectErrorReadInvalid:
        // Traced first, so the trace still holds the old error; after that the code and text are
        // cleared in the entry and in the database.
        trace();
        if (isVariable) {
            auto& variable = entry.MakeVariable();
            variable.SetErrorCode(0);
            variable.SetErrorText({});
            if (db)
                db->SetVariableError(definition, 0, {});
        }
        break;
    case kObjectErrorCannotWrite:
    case kNotWritable:
        // The write request is withdrawn before tracing, so the trace text is made from an entry
        // no longer marked for writing.
        if (isVariable)
            entry.MakeVariable().SetToBeWritten(false);
        trace();
        critical();
        break;
    case kWriteInvalid:
    case kMethodInvalid:
        trace();
        break;
    default:
        trace();
        critical();
        break;
    }
    // displayId stays 0 unless a control assigned an id while showing, and in that case there is
    // nothing to hide.
    if (displayId > 0)
        HideUserMessage(displayId);
}

void CDDDTMGUI::ResponseCodeError(const platform::hart::StatusByteArray& StatusBytes,
                                  const platform::hart::DDTransactionDef& trans) {
    bool handled = false;
    // A handler that raises counts as one that did not handle the error, so the user still gets
    // the report.
    if (m_ErrorHandler)
        ignoreErrors(
            [&] { handled = (m_ErrorHandler->ResponseCodeError(StatusBytes, trans) & 1); });
    const std::string callStack = callStackText();
    const std::string title = translated(LoadResourceText(idTResponsCode));
    const std::string command = std::to_string(trans.Command().Number());
    const std::string transaction = std::to_string(trans.TransactionNumber());
    const std::string crLf(kCrLf);
    const auto db = workerDB();

    std::int32_t displayId = 0;
    std::int32_t answer = 0;
    const auto trace = [&](const std::string& prompt) {
        if (m_ExternalTracer)
            m_ExternalTracer->TraceResponseCodeError(db, "Response Code Error: " + prompt + crLf +
                                                             trans.TraceText(traceInfoLevel()) +
                                                             crLf + callStack);
    };
    const auto show = [&](std::int32_t icon, const std::string& prompt, const std::string& help) {
        answer =
            ShowUserMessage(displayId, icon, title, prompt, help, kMessageWaitsForUser, nullptr);
    };

    // The first byte has priority: {5, 64} reports response code 5 and ignores the 64, while {0,
    // 64} reports communication status 64. With both at 0 nothing is traced or shown.
    if (const std::uint8_t code = StatusBytes[0]; code != 0) {
        const std::string codeText = std::to_string(code);
        // For command 3, transaction 0 and code 5 the long form is "Command 3, Transaction 0",
        // then a line with the translated label and ": 5". The short form is "Command 3(0): " and
        // leaves the code out.
        const std::string head = DDConstants::GetShowDDInformation()
                                     ? "Command " + command + ", Transaction " + transaction +
                                           crLf + translated(LoadResourceText(idResponsCode)) +
                                           ": " + codeText + crLf
                                     : "Command " + command + "(" + transaction + "): " + crLf;

        std::optional<platform::hart::DDResponseCode> definition;
        // The transaction's own codes are searched before those of the command, so the more
        // specific text wins. The hit is copied into the optional, and a search that raises leaves
        // it empty, which leads to the general texts below.
        ignoreErrors([&] {
            if (const auto* t = trans.Transaction())
                if (const auto* found = t->ResponseCodes().ItemByCode(code))
                    definition = *found;
            if (!definition)
                if (const auto* found = trans.Command().ResponseCodes().ItemByCode(code))
                    definition = *found;
        });

        if (!definition) {
            // Any code with this bit set shares one text: 33 is 0x21, so it loads
            // idResponseCodeEntry + 32, not + 33. Other codes are looked up by value, and an empty
            // result becomes the text for an unknown error.
            std::string text = (code & kDeviceBusyBit) ? LoadResourceText(idResponseCodeEntry + 32)
                                                       : ResponseCodeText(code);
            if (text.empty())
                text = LoadResourceText(idErrorUnknown);
            const std::string prompt = head + translated(text);
            trace(prompt);
            if (!handled) {
                show(kMessageIconCritical, prompt, callStack);
                HideUserMessage(displayId);
            }
        } else {
            const std::string prompt = head + translated(definition->Description());
            trace(prompt);
            if (!handled) {
                const std::string help = translated(definition->Help()) + crLf + crLf + callStack;
                // Types 1 and 2 are shown as information and the rest as critical, apart from type
                // 0, which is traced but not shown. In that case answer stays 0 and is passed on
                // as the last result.
                const std::int32_t type = definition->Type();
                if (type == 1 || type == 2)
                    show(kMessageIconInformation, prompt, help);
                else if (type != 0)
                    show(kMessageIconCritical, prompt, help);
                HideUserMessage(displayId);
            }
        }
    } else if (const std::uint8_t status = StatusBytes[1]; status != 0) {
        const std::string label =
            translated(LoadResourceText(idCommStatusEntry)) + ": " + std::to_string(status);
        const std::string prompt =
            m_ShowDDInformation
                ? "Command " + command + ", Transaction " + transaction + crLf + label
                : "Command " + command + "(" + transaction + ")" + crLf + label;
        trace(prompt);
        if (!handled) {
            show(kMessageIconCritical, prompt, callStack);
            HideUserMessage(displayId);
        }
    }

    // Without a message the result is the initial 0. If the handler took the error, the last
    // result is left as it stands.
    if (!handled)
        setLastResult(answer);
}

void CDDDTMGUI::EvaluationError(const std::string& ErrorMessage) {
    bool handled = false;
    // As with response codes, a raising handler counts as not handling. The trace below is written
    // in either case; what the handler can suppress is the message to the user, whose answer is
    // not used here.
    if (m_ErrorHandler)
        ignoreErrors([&] { handled = (m_ErrorHandler->EvaluationError(ErrorMessage) & 1); });
    const std::string callStack = callStackText();
    if (m_ExternalTracer)
        m_ExternalTracer->TraceEvaluationError(
            workerDB(), "DD - Evaluation Error: " + ErrorMessage + std::string(kCrLf) + callStack);
    if (handled)
        return;
    std::int32_t displayId = 0;
    ShowUserMessage(displayId, kMessageIconCritical, "DD - Evaluation Error", ErrorMessage,
                    callStack, kMessageWaitsForUser, nullptr);
    HideUserMessage(displayId);
}

} // namespace lib
