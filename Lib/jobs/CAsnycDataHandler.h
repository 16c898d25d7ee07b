#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/QuietGuiControl.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IGuiContainer.h"
#include "Lib/fdtxml/clsXmlConverter.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "platform/async/Asynchronizer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fdt {
class IDtmEvents;
}

namespace platform::hart {
class IDDCommWrapper;
class IDDComponents;
class IDDKernel;
class IDDWorkerDB;
} // namespace platform::hart

namespace lib {

class CPlinthParams;

/// What the write commands of a write of the changes carry besides the changes.
struct WriteRequests {
    /// The variables the requests carry that are no change.
    std::vector<platform::hart::DDObjectRef> carried;
    /// The units of those variables.
    std::vector<platform::hart::DDObjectRef> units;
    /// The units of the changes and of the other values someone gave that the requests carry.
    std::vector<platform::hart::DDObjectRef> unitsOfGiven;
    /// The units nobody gave of what the requests carry.
    std::vector<platform::hart::DDObjectRef> nobodysUnits;
};

class IFDTCommWrapper;
class IFdtModelProvider;
class IKernelAuditTrail;
class JobEngineOwner;

/// The job engine of one DTM instance: runs the long operations (upload, download, connect,
/// reconnect, refresh, internal print, release, release of communication) as jobs, one at a time
/// in arrival order, each cut into a start step, trigger steps and an end step. A step runs at
/// every tick of the engine's 300 ms timer and at every signal it posts when the next step can
/// follow at once or when something a waiting step looks at has changed (Wake); a signalled step
/// starts the timer's interval anew. A step looks only at the first job of the queue.
///
/// Jobs are keyed by invoke id without regard to case: a second job under an id already queued is
/// dropped. A step that raises ends its job as failed (its end step still runs once, so the frame
/// hears of the failure where the kind reports to the frame) and the engine goes on with the next
/// job. Calls made while a step waits in a nested message loop (queue, cancel, abort) take effect
/// in the queue at once; the step sees them where it next reads the job.
///
/// Towards the user-interface side the engine is a control registered with the online component
/// set's GUI bridge: it hears the language, the UI-lock notices (LockControls) and the life
/// signals of finished transactions; its other control members do nothing.
///
/// Made with std::make_shared (it registers itself with the bridge) while a dispatcher is
/// installed on the thread, by the business object, which owns it and attaches it. The engine
/// refers to its owner and to the component sets weakly, and Detach stops its timer, so neither a
/// tick nor a signal ever reaches an owner that has ended.
class CAsnycDataHandler : public QuietGuiControl,
                          public IGuiContainer,
                          public std::enable_shared_from_this<CAsnycDataHandler> {
public:
    /// Interval of the step timer.
    static constexpr std::int32_t kStepIntervalMs = 300;

    /// Creates the engine with its timer running; no queue exists before the first Attach.
    /// Raises ComError E_UNEXPECTED when no dispatcher is installed on the thread.
    CAsnycDataHandler();
    ~CAsnycDataHandler() override;
    CAsnycDataHandler(const CAsnycDataHandler&) = delete;
    CAsnycDataHandler& operator=(const CAsnycDataHandler&) = delete;

    // Called by the business object.
    /// Something a waiting step looks at may have changed (the instance's state, the channel's
    /// connection or exchanges): the next step runs at once rather than at the timer's next
    /// tick. Nothing without a queue, nor while a step signal is still on its way.
    void Wake();

    /// Binds the engine to its owner: the first call keeps `ModelProvider` (which must also be
    /// the JobEngineOwner) and creates the queue; every call keeps the system tag and the frame's
    /// event sink; the first call that finds the online component set registers the engine with
    /// its GUI bridge.
    void Attach(const std::string& SystemTag,
                const std::shared_ptr<IFdtModelProvider>& ModelProvider,
                const std::shared_ptr<platform::fdt::IDtmEvents>& FrameEvents,
                std::shared_ptr<CPlinthParams> Params);
    /// Stops the timer, leaves the online GUI bridge and drops the owner. The queue and the
    /// frame's event sink stay. Never raises.
    void Detach() noexcept;
    /// Queues a job of `Kind` (AsyncJobKind) under `InvokeID` and posts a signal for the next
    /// step; answers `InvokeID`, also when a job under that id is queued already (the new one is
    /// then dropped). Raises E_UNEXPECTED before the first Attach and E_INVALIDARG for a kind
    /// that is no AsyncJobKind.
    std::string StartJob(const std::string& InvokeID, std::int32_t Kind);
    /// Marks the job `InvokeID` (the first job when empty) cancelled by the user; each kind
    /// decides what that means. An id that is not queued is ignored.
    void CancelJob(const std::string& InvokeID);
    /// Marks every queued job aborted: the frame aborted the communication.
    void AbortOnlineJobs();
    /// Ends and removes every upload and download job (a connect found no device, or the
    /// communication is being released); the other jobs stay.
    void CancelOnlineJobs();
    /// True when a job under that id is queued, in any status.
    bool HasJob(const std::string& InvokeID) const;
    /// True when a connect job (kind 3) is queued.
    bool HasConnectJob() const;
    /// The instance's audit-trail manager; without one the jobs write no audit trail.
    void SetAuditTrail(std::shared_ptr<IKernelAuditTrail> auditTrail) {
        m_AuditTrail = std::move(auditTrail);
    }
    /// `done` / `total` of the span `from` to `to`, rounded to the nearest whole number, a half
    /// to the even neighbour. `total` must not be 0.
    static std::int32_t ScaleProgress(std::int32_t done, std::int32_t total, std::int32_t from,
                                      std::int32_t to);
    /// The kind whose start step ran last; -1 after its end step and at creation.
    std::int32_t CurrentJobKind() const noexcept { return m_CurrentJobKind; }
    /// Completes a pending identity check of the set's device, then lets the DD validate the
    /// device (`__TSY__validate_device_method`, `__TSY__validate_device_result`); a rejected
    /// device is disconnected. True when the device passes, and always while the set's channel
    /// emulates.
    bool ValidateDevice(const std::shared_ptr<platform::hart::IDDComponents>& set);

    // IDDDTMGUI: the engine as a registered control of the online GUI bridge. It keeps the
    // language and acts on the life signal; the rest is a quiet control's.
    void SetLanguageID(const std::string& Language) override { m_LanguageID = Language; }
    std::string LanguageID() override { return m_LanguageID; }
    /// Code 3 with the transaction of the running upload or download: its reply is checked for
    /// errors (which fail the job unless the configuration says to go on), a download's written
    /// variables go to the audit trail, the transaction is done and the next step is signalled.
    /// Any other signal changes nothing. Never raises.
    void LifeSignal(std::int32_t LifeSignalCode, const Variant& SignalObject) override;

    // IGuiContainer: only LockControls is kept; the prepare-release-of-communication job waits
    // while the online GUI bridge holds it set.
    bool SyncProcessLock() override { return false; }
    void SetSyncProcessLock(bool) override {}
    std::shared_ptr<platform::hart::IDDComponents> GetComponentModel(bool) override {
        return nullptr;
    }
    bool LockControls() override { return m_LockControls; }
    /// Lifting the lock wakes a step waiting for it.
    void SetLockControls(bool value) override {
        m_LockControls = value;
        if (!value)
            Wake();
    }
    void RemoveAllMenus() override {}
    void SetExternalHelpFile(const std::string&) override {}
    enumBottomBarStyle BottomBarStyle() override { return bbsNone; }
    void SetBottomBarStyle(enumBottomBarStyle) override {}

private:
    using JobPtr = std::shared_ptr<CJobStatusClass>;

    /// The download-method flag that writes every variable, not only the changed ones.
    static constexpr std::int32_t kWriteAll = 32;
    /// The text of a job that finds no device: the object error "cannot communicate".
    static constexpr std::int32_t kNoDeviceText =
        std::int32_t{idDDErrorCodes} + kObjectErrorCannotCommunicate;

    // The queue (CAsnycDataHandler.cpp).
    void ProcessJobs();
    void DoStartJob(CJobStatusClass& job);
    bool DoTriggerJob(CJobStatusClass& job);
    void DoEndJob(CJobStatusClass& job);
    /// Runs the end step of `job` unless it ran already.
    void endOnce(CJobStatusClass& job);
    /// A step of `job` raised `error`: the job fails, its end step runs once, it leaves the queue.
    void failJob(const JobPtr& job, const ComError& error) noexcept;
    void RemoveJob(const std::string& InvokeID);
    /// Takes `job` itself out of the queue (not a later job under the same id).
    void removeFromQueue(const JobPtr& job) noexcept;
    JobPtr findJob(std::string_view InvokeID) const;
    bool IsOfflineSetReady() const;
    void signalNextStep();

    // Shared steps (CAsnycDataHandlerSteps.cpp).
    void TraceAsync(const std::shared_ptr<platform::hart::IDDComponents>& set,
                    const std::string& text) noexcept;
    /// A trace line of the engine's own at `level` through the online (else the offline) set.
    void traceEngine(std::int32_t level, const std::string& text) noexcept;
    void sendProgressBar(const std::string& title, std::int32_t percent, bool show) noexcept;
    void LockUserInterfaces(CJobStatusClass* job);
    void UnlockUserInterfaces(CJobStatusClass* job);
    bool IsJobUILocked() const noexcept { return m_UILocked; }
    bool RunHookMethod(const std::string& name);
    void ExecuteMethod(const std::string& name);
    void LoadSpecialCommands(CJobStatusClass& job, const std::string& name);
    bool IsOnlineStateStable();
    std::int32_t ReadOnlineState();
    /// The online set's `__TSY__DTMOnlineState`; none without the set or the variable.
    std::optional<std::int32_t> onlineStateValue();
    bool HasDownloadMethodFlag(std::int32_t mask) const;
    void RefreshAddressInformation();

    // Owner and sets; each raises E_POINTER naming `what` when it is missing.
    std::shared_ptr<IFdtModelProvider> modelProvider() const { return m_ModelProvider.lock(); }
    std::shared_ptr<JobEngineOwner> businessObject() const { return m_BusinessObject.lock(); }
    std::shared_ptr<platform::hart::IDDComponents> onlineSet() const;
    std::shared_ptr<platform::hart::IDDComponents> offlineSet() const;
    std::shared_ptr<platform::hart::IDDComponents> requireOnlineSet(std::string_view what) const;
    std::shared_ptr<platform::hart::IDDCommWrapper> onlineChannel(std::string_view what) const;
    std::shared_ptr<IFDTCommWrapper> onlineConnection(std::string_view what) const;
    std::shared_ptr<JobEngineOwner> requireBusinessObject(std::string_view what) const;
    /// The instance language's code, as SelectLanguageText() takes it.
    Variant languageCode() const;
    /// The text of a multi-language text in the instance language.
    std::string languageText(std::string_view text) const;

    // Connect, reconnect, refresh and internal print (CAsnycDataHandlerConnect.cpp).
    void DoStartConnect(CJobStatusClass& job);
    bool DoTriggerConnect(CJobStatusClass& job);
    void DoEndConnect(CJobStatusClass& job);
    /// The end of a connect; true when the device is connected and accepted.
    bool endConnect(CJobStatusClass& job);
    void DoStartReConnect(CJobStatusClass& job);
    bool DoTriggerReConnect(CJobStatusClass& job);
    void DoEndReConnect(CJobStatusClass& job);
    void DoStartRefresh(CJobStatusClass& job);
    bool DoTriggerRefresh(CJobStatusClass& job);
    void DoEndRefresh(CJobStatusClass& job);
    void DoStartInternalPrint(CJobStatusClass& job);
    bool DoTriggerInternalPrint(CJobStatusClass& job);
    void DoEndInternalPrint(CJobStatusClass& job);
    /// Tells whoever invoked a reconnect or refresh that it ended.
    void invocationFinished(const CJobStatusClass& job, bool success);

    // Transactions of the upload and download jobs (CAsnycDataHandlerTransactions.cpp).
    /// The reply check of a finished transaction of `job`.
    void checkReply(CJobStatusClass& job, const platform::hart::DDTransactionDef& finished);
    /// The audit-trail events of the variables a download's write transaction wrote.
    void auditWrittenVariables(const CJobStatusClass& job,
                               const platform::hart::DDTransactionDef& finished);
    /// Whether the device answered `finished` and carried it out: neither busy nor with an error
    /// of its response code or of a reply value.
    bool acknowledged(const platform::hart::DDTransactionDef& finished);
    /// Whether `finished` is a write the device took (acknowledged).
    bool acknowledgedWrite(const platform::hart::DDTransactionDef& finished);
    /// A download's write the device took with a warning of its response code: the frame is
    /// told the warning's text.
    void tellWarning(const CJobStatusClass& job, const platform::hart::DDTransactionDef& finished);
    /// A download's transaction the device acknowledged: what a write's request carried counts
    /// as sent, what a read's reply brought back as answered.
    void recordAnswer(CJobStatusClass& job, const platform::hart::DDTransactionDef& finished);
    /// Whether a write of `job` that the device took carried `reference`.
    static bool wasSent(const CJobStatusClass& job, const platform::hart::DDObjectRef& reference);
    /// Whether a read of `job` that the device answered brought `reference` back.
    static bool wasAnswered(const CJobStatusClass& job,
                            const platform::hart::DDObjectRef& reference);
    /// Starts the job's current transaction once more when it ended busy or without a device
    /// within the repeat window; true when it did.
    bool repeatTransaction(CJobStatusClass& job);
    /// Starts `job.CurrentTransaction` asynchronously through the online kernel guard.
    void startTransaction(CJobStatusClass& job);
    /// What a start that the kernel kept from the device leaves unsent, and why: "LABEL (NAME) =
    /// VALUE UNIT, ...: not written, the DD refuses it: REASON" when an action of the DD refused,
    /// "...: not written, its command also carries LABEL (NAME), and REASON" when a value of the
    /// request was missing; empty when neither.
    std::string refusalText(const CJobStatusClass& job);
    /// The first value of the job's menu that carries an error of the device: "LABEL (NAME) =
    /// VALUE UNIT: not written: REASON"; empty when none does.
    std::string refusedByDevice(const CJobStatusClass& job);
    /// Of the variables one refusal came with (the values of one command share it), the one its
    /// `reason` is about: the first whose label the reason begins with, as a device names the
    /// value it refuses ("Lower range value too low"); the first when it names none. `refused`
    /// is not empty.
    const platform::hart::DDVariable&
    refusedOne(const std::vector<const platform::hart::DDVariable*>& refused,
               const std::string& reason) const;
    /// "LABEL (NAME)" of a variable, as a user reads it.
    std::string nameText(const platform::hart::DDVariable& variable);
    /// "VALUE UNIT" of a variable, as a user reads it.
    std::string shownValue(const platform::hart::DDVariable& variable);
    /// `value` of `variable` with its unit, as a user tells it from a near one: a number with
    /// the digits of its type, anything else as shownValue() gives it.
    std::string exactValue(const platform::hart::DDVariable& variable, const Variant& value);
    /// "LABEL (NAME) = VALUE UNIT" of a variable, as a user reads it.
    std::string valueText(const platform::hart::DDVariable& variable);
    /// The critical message about a variable whose transaction ended with an error.
    void showVariableMessage(const platform::hart::DDVariable& variable);
    std::int32_t auditTrailMode() const;
    std::chrono::milliseconds now() const;

    // What the upload and download share (CAsnycDataHandlerTransfer.cpp).
    /// The parts of the online set a transfer works with; raises E_POINTER naming `what` when
    /// the set or one of them is missing.
    struct OnlineParts {
        std::shared_ptr<platform::hart::IDDComponents> set;
        std::shared_ptr<platform::hart::IDDWorkerDB> db;
        std::shared_ptr<platform::hart::IDDKernel> kernel;
        std::shared_ptr<platform::hart::IDDKernel> guard;
    };
    OnlineParts onlineParts(std::string_view what) const;
    /// The calls of one transfer step that walks the menu: until the first read command has
    /// been searched for, a failing call fails the step; from then on it only skips to the next
    /// action.
    class StepCalls {
    public:
        void operator()(const std::function<void()>& call) const;
        void searchStarted() noexcept { m_searched = true; }

    private:
        bool m_searched = false;
    };
    /// The local date and time as a date serial: the time base of a variable's availability.
    static double dateSerialNow();
    /// The first steps of an upload or download (`kind`) once it may start: the business
    /// object's online action begins. False, with the job failed, when the frame refuses it or
    /// the model or the online set is gone.
    bool beginTransfer(CJobStatusClass& job, std::int32_t kind, std::string_view what);
    /// Whether the frame aborted the communication of the online set.
    bool communicationAborted() const;
    /// The entry `db` holds of the variable of a menu item; none when the item is no variable or
    /// `db` holds no variable under its name.
    static std::optional<platform::hart::WorkerDBEntry>
    variableEntry(platform::hart::IDDWorkerDB& db, const platform::hart::DDMenuItem& item);
    /// A variable of the menu that is not known and that the device cannot give (a local one,
    /// one without read handling) counts as known as it is; true when it did.
    static bool knownWithoutDevice(platform::hart::IDDWorkerDB& db,
                                   platform::hart::DDVariable& variable,
                                   const platform::hart::DDObjectRef& reference,
                                   const StepCalls& calls);
    /// The read of a variable the transfer needs from the device: its first read command, to
    /// run as the next transaction; nullptr when it has none, and the kernel has read it then
    /// as it can. Starts the tolerance of `calls`.
    std::shared_ptr<platform::hart::DDTransactionDef>
    readCommand(CJobStatusClass& job, platform::hart::IDDKernel& guard,
                const platform::hart::DDVariable& variable,
                const platform::hart::DDObjectRef& reference, StepCalls& calls);
    /// The progress while the menu's values are carried back into the data set, item `done` of
    /// `count` (hidden once the job has errors).
    void sendCarryBackProgress(const CJobStatusClass& job, const std::string& title,
                               std::int32_t done, std::int32_t count);
    /// The last steps of a transfer that ran: the availability times back, the address
    /// information anew, the configuration-change flag reset after a success, the progress
    /// hidden. `aborted`: the communication was aborted (the job counts as failed).
    void closeTransfer(CJobStatusClass& job, bool aborted);
    /// The online kernel's relation switches (a kernel of another class keeps its own).
    void setRelationSwitches(bool refresh, bool unit) noexcept;
    /// Editing ends on both sets; the device image's values stop expiring and count as
    /// neither known nor to be written.
    void prepareDeviceImage(const OnlineParts& online);
    /// The device image takes the data set's availability times back.
    void restoreAvailabilityTimes();
    /// The worker databases of the device image and of the data set; nullptr for one whose set
    /// is gone.
    struct Databases {
        std::shared_ptr<platform::hart::IDDWorkerDB> online;
        std::shared_ptr<platform::hart::IDDWorkerDB> offline;
    };
    Databases databases() const;
    /// The rules that open every transfer step: the answer of the step when they decide it (a
    /// missing set, an aborted, cancelled or failed job, an outstanding transaction, a channel
    /// without a device), none when the step goes on; it is then traced as "`what`: Prepare
    /// Trigger".
    std::optional<bool> transferStepDecided(CJobStatusClass& job, std::string_view what);
    /// The first steps of the end of an upload or download: none for a job that ended already
    /// (false); else the online kernel's relations and the user interfaces are given back.
    bool reopenAfterTransfer(CJobStatusClass& job);
    /// The next transaction of the special command list, or nullptr once the list is done (the
    /// list is then dropped and the menu's items take the device image's entries). Progress
    /// counts the list with `countOffset` added to position and size.
    std::shared_ptr<platform::hart::DDTransactionDef>
    nextSpecialCommand(CJobStatusClass& job, platform::hart::IDDWorkerDB& db,
                       std::int32_t countOffset, std::int32_t& progress);
    /// The device image's entry of the variable whose transaction finished; none without one.
    static std::optional<platform::hart::WorkerDBEntry>
    finishedVariable(const CJobStatusClass& job, platform::hart::IDDWorkerDB& db);
    /// The device did not answer within the repeat window: the job's menu keeps the finished
    /// variable, the channel disconnects and the job counts as failed. False while it answers.
    bool deviceLost(CJobStatusClass& job,
                    const std::optional<platform::hart::WorkerDBEntry>& finished,
                    std::string_view what);
    /// Starts the next transaction of a transfer step: the next special command, once they are
    /// done the one `fromMenu` chooses in the menu (with its progress). False, and nothing
    /// started, when neither has one.
    bool startNextStep(
        CJobStatusClass& job, platform::hart::IDDWorkerDB& db, std::int32_t countOffset,
        const std::function<std::shared_ptr<platform::hart::DDTransactionDef>(std::int32_t&)>&
            fromMenu,
        const std::string& jobName, std::int32_t titleId);
    /// Starts `next` (false, and nothing started, when it is nullptr) and reports it.
    bool startNextTransaction(CJobStatusClass& job,
                              std::shared_ptr<platform::hart::DDTransactionDef> next,
                              std::int32_t progress, const std::string& jobName,
                              std::int32_t titleId);
    /// The audit-trail function event "<action> finished (...)" and the end of the job's
    /// audit-trail transaction.
    void auditJobFinished(const CJobStatusClass& job, const std::string& action);

    // Upload (CAsnycDataHandlerUpload.cpp).
    void DoStartUpload(CJobStatusClass& job);
    bool DoTriggerUpload(CJobStatusClass& job);
    void DoEndUpload(CJobStatusClass& job);
    void UploadFinished(CJobStatusClass& job, bool result);
    void AuditUploadFinished(CJobStatusClass& job);
    /// The copy of the uploaded menu into the offline set.
    void copyUploadedValues(CJobStatusClass& job, platform::hart::DDMenu& menu);
    /// The menu of an upload: the read of the next variable not known yet; nullptr when
    /// nothing is left to read.
    std::shared_ptr<platform::hart::DDTransactionDef> nextToRead(CJobStatusClass& job,
                                                                 std::int32_t& progress);

    // Download (CAsnycDataHandlerDownload.cpp).
    void DoStartDownload(CJobStatusClass& job);
    bool DoTriggerDownload(CJobStatusClass& job);
    void DoEndDownload(CJobStatusClass& job);
    /// The worker menu in the default order: the next marked variable whose dependencies are
    /// written, else a variable to read; nullptr when nothing is left.
    std::shared_ptr<platform::hart::DDTransactionDef> nextInDependencyOrder(CJobStatusClass& job,
                                                                            std::int32_t& progress);
    /// The worker menu strictly in menu order; nullptr when nothing is left.
    std::shared_ptr<platform::hart::DDTransactionDef> nextInMenuOrder(CJobStatusClass& job,
                                                                      std::int32_t& progress);
    /// A write that ended without the device telling it took the value (answered busy to the
    /// end, `code` kResponseBusy, or not answered at all): the job fails or is marked as a
    /// reply error would, and what the write sent stays to be written.
    void writeNotTaken(CJobStatusClass& job, const platform::hart::DDVariable& variable,
                       std::int32_t code, const std::string& text);
    /// Before a write of the changes: what their write commands carry besides them, and reads
    /// from the device each such value nobody gave (the data set `dataSet` holds the DD's
    /// default), its unit too, unless the device image holds it from a read within its
    /// availability time; so that it can go with the changes as the device holds it, in the unit
    /// the request carries.
    WriteRequests readValuesNobodyGave(const CJobStatusClass& job, const OnlineParts& online,
                                       platform::hart::IDDWorkerDB& dataSet);
    /// The download menu as the data set `offline` knows it; nullopt when it has none.
    std::optional<platform::hart::DDObjectRef>
    dataSetDownloadMenu(platform::hart::IDDComponents& offline);
    /// The first value of the data set's download menu `menu` that the job would send although
    /// its variable cannot take it (one edited into a stored instance by hand, say), named with
    /// the rule it breaks; nullopt when every value may go. Only what the job sends is looked
    /// at: the values marked to be written and, for a whole download, the known ones.
    std::optional<std::string> unsendableValue(platform::hart::IDDComponents& offline,
                                               const platform::hart::DDObjectRef& menu,
                                               bool changesOnly, bool writeAll, double now);
    /// The carrying back of the worker menu into the data set (path of a download that ran).
    void carryBackDownload(CJobStatusClass& job, platform::hart::DDMenu& menu);
    /// The variables of the data set `offline` marked to be written that are the device's to
    /// take (no local or host variable); empty when its database cannot tell.
    static std::vector<platform::hart::DDObjectRef>
    markedVariables(platform::hart::IDDComponents& offline);
    /// The changes of `job` that no write carried and that the data set still marks, each
    /// "LABEL (NAME) = VALUE UNIT: not written: REASON" on a line of its own; empty when every
    /// change went out.
    std::string unsentChanges(const CJobStatusClass& job);
    /// The device image forgets the data set's values it held only for the transfer of `job`
    /// (its context), except those the device took with a write or gave back with a read.
    void forgetContext(CJobStatusClass& job);
    /// Before the write `job` starts now, what its request carries besides the changes: each
    /// context value that the image no longer holds as the data set's (a relation of a value
    /// written before made it to be read again) is the data set's again, and each value that
    /// goes as the device gives it but whose read failed is to be read again.
    void keepContextCarried(const CJobStatusClass& job);
    /// Fills the job's follow-ups from the refresh relations that watch a variable of `worker`
    /// marked to be written, and appends those the menu lacks to it, read-only, so that the
    /// transfer reads them after the writes.
    void addRefreshFollowUps(CJobStatusClass& job, platform::hart::DDMenu& worker,
                             const OnlineParts& online);
    /// The device image's `image` as the data set keeps it: a value that never expires.
    static platform::hart::WorkerDBEntry dataSetCopy(const platform::hart::WorkerDBEntry& image);
    /// A write the device took: the data set's variable `reference` takes the value the device
    /// answered, `image`, when the device holds another one than the data set sent (the nearest
    /// it could set); its mark is the caller's.
    static void takeAnsweredValue(platform::hart::IDDWorkerDB& offlineDB,
                                  const platform::hart::DDObjectRef& reference,
                                  const platform::hart::WorkerDBEntry& image);
    /// The data set takes the device's value of each of the job's FromDevice variables that a
    /// request read, unless the data set marks a value of its own to be written.
    void keepValuesRead(const CJobStatusClass& job);
    /// Whether the device image's `image` holds a value the device gave or took without an
    /// error.
    static bool readIntact(const platform::hart::DDVariable& image);
    /// The variables of the job whose value in the device image is the device's: written and
    /// taken, or read (for a request, or by the transfer).
    std::vector<platform::hart::DDObjectRef> valuesTheDeviceHolds(const CJobStatusClass& job);
    /// Whether `reference` is one of the job's follow-ups.
    static bool isFollowUp(const CJobStatusClass& job,
                           const platform::hart::DDObjectRef& reference);

    // Download results and data-set helpers (CAsnycDataHandlerResults.cpp).
    void DownloadFinished(CJobStatusClass& job, bool success);
    std::string BuildNotWrittenReport(CJobStatusClass& job, std::int32_t reason);
    /// The trimmed label of the entry's variable in the bridge's language (computed first when
    /// the entry's attributes are not); its DD name when the label is empty.
    std::string VariableDisplayName(platform::hart::WorkerDBEntry& entry);
    void AuditDownloadFinished(CJobStatusClass& job);
    /// Tells the audit-trail manager that no download runs any more.
    void endDownloadRunning();
    /// Sends the command reset_configuration_change_flag when the configuration asks for it.
    void ResetConfigurationChangeFlag();
    /// Clears the data set's mark of each variable of the job's worker menu that a write of
    /// the job carried to the device without an error.
    void ClearWrittenMarksInDataSet(const CJobStatusClass& job);
    void SetOnlineVariablesAvailable(bool value);
    void SetVariablesToBeWritten(bool value);
    /// Calls `each` for every variable of the online worker database, then shows the variable
    /// on the online bridge; a database of another class gets `all` once instead.
    void forEachOnlineVariable(const std::function<void(platform::hart::IDDWorkerDB&,
                                                        const platform::hart::DDObjectRef&)>& each,
                               const std::function<void(platform::hart::IDDWorkerDB&)>& all);
    /// The device took the value: its mark in the device image is gone and no error came back.
    static bool wasWritten(const platform::hart::DDVariable& deviceImage) noexcept;
    /// The language code of the online set's GUI bridge ("en" when it has none).
    std::string bridgeLanguage() const;

    // Release jobs (CAsnycDataHandlerRelease.cpp).
    void DoStartRelease(CJobStatusClass& job);
    bool DoTriggerRelease(CJobStatusClass& job);
    void DoEndRelease(CJobStatusClass& job);
    void DoStartPrepareToReleaseCommunication(CJobStatusClass& job);
    bool DoTriggerPrepareToReleaseCommunication(CJobStatusClass& job);
    void DoEndPrepareToReleaseCommunication(CJobStatusClass& job);
    void toggleReleaseProgress(const std::string& title) noexcept;

    std::string m_LanguageID;
    /// The queue in arrival order; exists from the first Attach on.
    std::vector<JobPtr> m_Jobs;
    bool m_HasQueue = false;
    std::string m_SystemTag;
    bool m_InStep = false;
    /// A step signal is posted and not yet delivered.
    bool m_StepSignalPending = false;
    std::weak_ptr<IFdtModelProvider> m_ModelProvider;
    std::weak_ptr<platform::hart::IDDComponents> m_OnlineComponents;
    std::shared_ptr<platform::fdt::IDtmEvents> m_FrameEvents;
    bool m_LockControls = false;
    std::int32_t m_CurrentJobKind = -1;
    std::weak_ptr<JobEngineOwner> m_BusinessObject;
    std::int32_t m_ReleaseProgress = 0;
    bool m_UILocked = false;
    std::shared_ptr<CPlinthParams> m_Params;
    /// Converter bound to the online set, for the audit-trail documents of the jobs.
    clsXmlConverter m_XmlConverter;
    std::shared_ptr<IKernelAuditTrail> m_AuditTrail;
    platform::async::Asynchronizer m_JobAsynchronizer;
};

} // namespace lib
