#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/QuietTraceStack.h"
#include "Lib/common/interfaces/IGuiManager.h"
#include "platform/async/Asynchronizer.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/hart/IDDPrint.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::hart {
class DDTransactionDef;
class IDDWorkerDB;
} // namespace platform::hart

namespace lib {

class CallStack;
class CExtTraceConn;
class CGUIObj;
class CLockObject;
class CPlinthParams;

/// The GUI bridge of one component set: whatever the kernel, the worker database, the command
/// channel and the builtins tell a user interface arrives here and is passed on to the controls
/// registered with the bridge (the containers opened on the set, the About page, the job engine,
/// the business object's watcher). It also reports DD errors to the external tracer and the user,
/// routes user messages, and holds the UI locks, which it spreads to every other attached bridge
/// of the thread.
///
/// While attached and unlocked it keeps the values the open views show up to date: once a
/// second (while nothing is left to read) it asks its containers which objects their views show,
/// and reads the variables among them whose values are not available, one asynchronous read at
/// a time, the one with the oldest time stamp first. The kernel's display calls bring each new
/// value to the views. No read starts while a UI lock is held or a synchronous wait dispatches.
///
/// Created by its component set (make it with std::make_shared: it hands itself to the thread's
/// list of live bridges and to its trace objects), attached with SetComponentModel(set) and
/// detached with SetComponentModel(nullptr). The set owns it; the bridge refers to the set
/// strongly only while attached. A control that raises inside a call marked "trapped" is traced
/// at level -1 and skipped while UseErrorHandler is on (the default); with it off the error
/// reaches the caller and the later controls miss the call.
class CDDDTMGUI : public platform::hart::IDDDTMGUI,
                  public platform::hart::IDDDTMGUIUpdateControl,
                  public platform::hart::IDDPrint,
                  public IGuiManager,
                  public QuietTraceStack,
                  public std::enable_shared_from_this<CDDDTMGUI> {
public:
    /// Refresh interval of the values the open views show.
    static constexpr std::int32_t kRefreshIntervalMs = 200;
    /// The containers are asked what their views show at most this often.
    static constexpr std::int32_t kCollectIntervalMs = 1000;
    /// The one call-stack entry of a new bridge.
    static constexpr std::string_view kNoTraceInfo = "No Trace Info Available!";

    CDDDTMGUI();
    /// The end of the bridge: the tracer connection is ended, the timer stopped, and the bridge
    /// leaves the thread's list of live bridges if a detach never took it out.
    ~CDDDTMGUI() override;
    CDDDTMGUI(const CDDDTMGUI&) = delete;
    CDDDTMGUI& operator=(const CDDDTMGUI&) = delete;

    // Class interface, used directly by the control library and the business object.

    /// The control that has the focus; a container sets and clears itself.
    std::shared_ptr<platform::hart::IDDDTMGUI> ActiveControl() const { return m_ActiveControl; }
    void SetActiveControl(std::shared_ptr<platform::hart::IDDDTMGUI> control) {
        m_ActiveControl = std::move(control);
    }
    /// The control library's message object: user messages go to it; it follows the bridge's
    /// language and component set.
    std::shared_ptr<platform::hart::IDDDTMGUI> MessageControl() const { return m_MessageControl; }
    void SetMessageControl(std::shared_ptr<platform::hart::IDDDTMGUI> control) {
        m_MessageControl = std::move(control);
    }
    /// The connection to the optional external tracer, made with the bridge.
    std::shared_ptr<CExtTraceConn> ExternalTracer() const { return m_ExternalTracer; }
    void SetExternalTracer(std::shared_ptr<CExtTraceConn> connection) {
        m_ExternalTracer = std::move(connection);
    }
    /// While true the message object acknowledges a message it would show in its own window at
    /// once. False at creation and after every attach and detach.
    bool InplaceAcknowledge() const noexcept { return m_InplaceAcknowledge; }
    void SetInplaceAcknowledge(bool value) noexcept { m_InplaceAcknowledge = value; }
    /// The bridge's call stack, shared with every trace object it hands out.
    const std::shared_ptr<CallStack>& StackInformation() const noexcept {
        return m_StackInformation;
    }
    void SetStackInformation(std::shared_ptr<CallStack> stack);
    /// The stack while a trace object of the bridge would only write it: no connection, or an
    /// unconnected one. A class derived from the bridge has none, since it may hand out trace
    /// objects of its own.
    std::shared_ptr<CallStack> QuietStack(std::int32_t& infoLevel) const override;

    /// Registers `nobj` (a control implementing IDDDTMGUI; any other object is not registered)
    /// at the end of the order, once: a control registered already moves to the end. It gets the
    /// bridge's language, and LockControls when it is a container and the bridge is locked.
    /// Never throws.
    void RegisterCtrl(const ObjectPtr& nobj) noexcept;
    /// Unregisters the control `nobj` (same object), clearing ActiveControl when it is that
    /// control; nullptr unregisters every control. Never throws.
    void UnregisterCtrl(const ObjectPtr& nobj) noexcept;
    /// Whether the DTM may open its own dialogs (the frame's private-dialogs flag).
    void SetPrivateDialogsEnabled(bool enabled) noexcept { m_PrivateDialogsEnabled = enabled; }
    /// Stores a device SDK manager; nothing reads it.
    void SetSdkManager(ObjectPtr manager) { m_SdkManager = std::move(manager); }

    /// Number of registered controls.
    std::size_t RegisteredControlCount() const noexcept { return m_RegisteredControls.size(); }

    // IDDDTMGUI
    void SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>& Handler) override;
    std::shared_ptr<platform::hart::IDDErrorHandler> ErrorHandler() override;
    /// Attaches `Model` (reads the DD library's settings and the registry switches, joins the
    /// thread's live bridges, passes the set to every control, starts the refresh timer) or, with
    /// nullptr, detaches (leaves the live bridges, ends the locks this bridge holds on them,
    /// closes the containers' menus, stops the timer).
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    /// The two-letter language code; passed on to every control and the message object.
    void SetLanguageID(const std::string& Language) override;
    std::string LanguageID() override { return m_LanguageID; }
    /// A new trace object on this bridge's call stack and tracer connection at every call.
    std::shared_ptr<platform::hart::IDDDebugTracer> TraceObject() override;
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void HideObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void ObjectError(const platform::hart::WorkerDBEntry& DDObject,
                     std::int32_t ItemIndex) override;
    void ResponseCodeError(const platform::hart::StatusByteArray& StatusBytes,
                           const platform::hart::DDTransactionDef& trans) override;
    void EvaluationError(const std::string& ErrorMessage) override;
    /// The value the active control, else the first registered control that has one, holds for
    /// the object; Null when none holds one.
    Variant GetObjectValue(const platform::hart::WorkerDBEntry& DDObject) override;
    /// Routes the message to the message object, the active control or every control, with the
    /// texts in the bridge's language where the route asks for it. A control's failure is traced
    /// and answered with what was answered so far, or -2 (cancelled) when nothing was: a message
    /// nobody could show must never read as confirmed.
    std::int32_t
    ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title,
                    const std::string& Prompt, const std::string& HelpString,
                    std::int32_t DelayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& InputVar) override;
    void HideUserMessage(std::int32_t DisplayId) override;
    /// Passes the life signal on to every control. Code 3 with the transaction of the refresh
    /// read in progress ends that read, and the next one follows at once.
    void LifeSignal(std::int32_t LifeSignalCode, const Variant& SignalObject) override;
    /// Ends editing in every control of this bridge and of every other live bridge of the thread.
    void StopCurrentEditing() override;
    /// Takes the lowest free lock number from 1; the first lock stops the refresh timer and locks
    /// the containers; every lock taken here also locks every other live bridge of the thread.
    std::int32_t SetUILock() override;
    bool IsUILocked() override { return !m_UILocks.empty(); }
    /// Releases a lock number and the sibling locks taken for it; once no lock is left the
    /// containers are unlocked and the refresh timer runs again. An unknown number changes no
    /// lock.
    void ReleaseUILock(std::int32_t IdLock) override;

    // IDDDTMGUIUpdateControl
    bool LockUpdate() override { return m_LockUpdate; }
    void SetLockUpdate(bool Lock) override;
    void RefreshView() override;

    // IDDPrint: the first registered printing control that prints answers true.
    bool DoPrint(const std::string& FunctionID, const std::string& PrintType,
                 Variant& PrintResult) override;

    // IGuiManager
    /// The objects a view observes changed: the refresh set starts afresh and every container is
    /// asked for its observed objects again; the next collection comes at its usual time.
    void ObservedDataChangeEvent() override;

    /// "I" followed by `n` in decimal: the key of lock number `n`.
    static std::string LockKey(std::int32_t n);

protected:
    /// One tick of the refresh timer (every kRefreshIntervalMs while attached and unlocked):
    /// reports the progress of the read in progress to the containers that show its object, or
    /// collects what the containers show when nothing is left to read, and then, outside any
    /// synchronous wait, posts the signal that starts the next read. Never throws: a failure is
    /// traced and the next tick tries again.
    virtual void m_tmrAsynchronizer_TimerEvent();
    /// Signal 1 starts the next read: entries that need no read leave the refresh set, and the
    /// variable with the oldest time stamp (before now) is read asynchronously, or synchronously
    /// when the kernel starts no transaction for it. Nothing starts while detached, locked,
    /// inside a synchronous wait or while a read is in progress. Never throws: a failure is
    /// traced and the next tick tries again.
    virtual void m_tmrAsynchronizer_SignalEvent(const Variant& value);

private:
    using Controls = std::vector<std::shared_ptr<CGUIObj>>;

    void attach(const std::shared_ptr<platform::hart::IDDComponents>& Model);
    void detach();
    void readRegistrySwitches(const std::string& ddLibraryName);
    void showOrHide(const platform::hart::WorkerDBEntry& DDObject, bool show);
    /// Shows every control `DDObject` as it is now, also a container that the new-object filter
    /// would spare an entry it has seen: an entry that reached it while it could not take it.
    void showSettled(const platform::hart::WorkerDBEntry& DDObject);
    void startRefreshTimer();
    void stopRefreshTimer() noexcept;
    void setContainersLocked(bool locked, std::string_view tracePrefix);

    // The refresh loop.
    void refreshTick();
    void collectRefreshData();
    void startNextRead();
    /// Starts the asynchronous read of `definition` on the kernel of `set`: answers the
    /// transaction started (nullptr when the kernel started none) and whether it ended before
    /// its start returned.
    std::pair<std::shared_ptr<platform::hart::DDTransactionDef>, bool>
    startRead(platform::hart::IDDComponents& set, const platform::hart::DDObjectRef& definition);
    /// A life signal 3 with `SignalObject`: the end of the read in progress when it is that read.
    void readFinished(const Variant& SignalObject);
    void postRefreshSignal() noexcept;
    /// Removes `ref` from the refresh set; false when it could not be removed.
    bool RemoveFromRefreshSet(const platform::hart::DDObjectRef& ref) noexcept;

    /// Runs `call` under the control trap: with UseErrorHandler on a failure is traced at level
    /// -1 as `prefix`, CR LF, source, ":", number, "=" and description, and swallowed.
    template <class Call> void trapped(std::string_view prefix, Call&& call);
    /// Traces a control's failure at level -1; a failing trace is dropped.
    void traceFailure(std::string_view prefix, const ComError& error) noexcept;

    std::string translated(const std::string& text) const;
    std::string callStackText() const;
    std::shared_ptr<platform::hart::IDDWorkerDB> workerDB() const;
    std::int32_t traceInfoLevel() const;
    /// What a DD object is called in an object-error message.
    std::string objectDescription(const platform::hart::WorkerDBEntry& entry) const;
    /// A critical DD error message; answers the user's answer.
    std::int32_t showCriticalMessage(std::int32_t& displayId, const std::string& title,
                                     const std::string& prompt, const std::string& help);
    void setLastResult(std::int32_t answer);

    std::shared_ptr<platform::hart::IDDDTMGUI> m_ActiveControl;
    std::shared_ptr<platform::hart::IDDDTMGUI> m_MessageControl;
    std::shared_ptr<CExtTraceConn> m_ExternalTracer;
    bool m_InplaceAcknowledge = false;
    std::shared_ptr<CallStack> m_StackInformation;
    std::shared_ptr<platform::hart::IDDComponents> m_ComponentModel;
    std::shared_ptr<platform::hart::IDDErrorHandler> m_ErrorHandler;
    std::string m_LanguageID;
    /// Lock numbers held; the key of number n is LockKey(n).
    std::set<std::int32_t> m_UILocks;
    bool m_LockUpdate = false;
    Controls m_RegisteredControls;
    bool m_UseErrorHandler = false;
    bool m_ShowDDInformation = true;
    bool m_FilterDDObjectsForGUI = true;
    // What showSettled() showed last of each variable: the same state is not shown again.
    std::map<std::string, platform::hart::WorkerDBEntry> m_SettledShown;
    bool m_EnableHostVariableFilter = false;
    bool m_PrivateDialogsEnabled = false;
    std::shared_ptr<CPlinthParams> m_Params;
    /// For each lock number taken here, the locks it holds on the other live bridges.
    std::map<std::int32_t, std::vector<std::unique_ptr<CLockObject>>> m_SiblingLocks;
    ObjectPtr m_SdkManager;

    /// The objects the refresh loop keeps up to date; shrinks as they are settled.
    platform::hart::DDObjectList m_RefreshSet;
    /// Tick count of the last collection of refresh data.
    std::int32_t m_LastCollect = 0;
    /// The asynchronous read the loop waits for, and the variable it reads.
    std::shared_ptr<platform::hart::DDTransactionDef> m_PendingRead;
    std::optional<platform::hart::DDObjectRef> m_PendingObject;
    /// True while a signal event runs: a nested message loop inside it (a synchronous read, a
    /// message box) must not start a second read.
    bool m_InSignalEvent = false;
    /// True while the kernel starts a read: a transaction may end before its start returns
    /// (a channel without a device answers from the data set at once); those ended then are
    /// kept, so that the loop does not wait for an end that has already come.
    bool m_StartingRead = false;
    std::vector<std::shared_ptr<platform::hart::DDTransactionDef>> m_EndedWhileStarting;

    platform::async::Asynchronizer m_tmrAsynchronizer;
};

} // namespace lib
