// The parts the upload and the download job share: preparing the device image, the special
// commands, the finished transaction, the loss of the device, the start of the next transaction
// and the restoring at the end.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/common/API32Helpers.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IKernelAuditTrail.h"
#include "Lib/common/interfaces/JobEngineOwner.h"
#include "Lib/database/TransferSupport.h"
#include "Lib/kernel/CHARTKernel.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDTransactionDef;
using platform::hart::DDVariable;
using platform::hart::WorkerDBEntry;

namespace {

// Carries an asynchronous device transfer from its first checks to its restoring. A start passes
// beginTransfer and prepareDeviceImage. After that, each trigger asks transferStepDecided whether
// a step is due, looks at the finished command through finishedVariable and deviceLost, and lets
// startNextStep choose another one. The special commands in WorkerData are used up before the menu
// in WorkerObject is walked, and CurrentTransaction holds the command in progress. At the end,
// reopenAfterTransfer releases the relation switches and user interfaces, and closeTransfer puts
// the availability times back and settles JobErrors.
constexpr const char* kSource = "CAsnycDataHandler";
const DDObjectRef kDynAvailTime("__TSY__DynAvailTime", DDObjectKind::Variable);
const DDObjectRef kStaticAvailTime("__TSY__StaticAvailTime", DDObjectKind::Variable);

} // namespace

// Throws when one of the three components is missing, so callers use db, kernel and guard without
// testing them again.
CAsnycDataHandler::OnlineParts CAsnycDataHandler::onlineParts(std::string_view what) const {
    OnlineParts parts;
    parts.set = requireOnlineSet(what);
    parts.db = parts.set->DDWorkerDB();
    parts.kernel = parts.set->DDKernel();
    parts.guard = parts.set->DDKernelExtension();
    if (!parts.db || !parts.kernel || !parts.guard)
        throw ComError(E_POINTER, kSource, std::string(what) + ": the online set has ended");
    return parts;
}

// Whether a failure reaches the caller depends on m_searched: while it is unset, the exception
// passes through and ends the menu walk; once it is set, ignoreErrors takes it and the walk goes
// on with the next variable. One object therefore has to serve a whole walk.
void CAsnycDataHandler::StepCalls::operator()(const std::function<void()>& call) const {
    if (m_searched)
        ignoreErrors(call);
    else
        call();
}

double CAsnycDataHandler::dateSerialNow() {
    return platform::async::Dispatcher::current().clock().localNow();
}

bool CAsnycDataHandler::beginTransfer(CJobStatusClass& job, std::int32_t kind,
                                      std::string_view what) {
    // The owner is asked first, and its refusal makes the other two checks unnecessary. jsFailed
    // is already set when this returns false, so the caller just leaves.
    const auto owner = requireBusinessObject(what);
    if (!owner->BeginOnlineAction(job.InvokeID, kind) || !modelProvider() || !onlineSet()) {
        job.JobStatus = jsFailed;
        return false;
    }
    return true;
}

bool CAsnycDataHandler::communicationAborted() const {
    // Only a channel of type CDDCommWrapper can report an abort. A missing online set or another
    // kind of channel counts as not aborted.
    const auto online = onlineSet();
    const auto channel =
        online ? std::dynamic_pointer_cast<CDDCommWrapper>(online->HARTComm()) : nullptr;
    return channel && channel->IsCommunicationAborted();
}

// Empty for an item that is no variable and for one whose stored object holds none. The entry is
// handed out by value, so a caller that changes it has to write it back itself, as DoStartUpload
// does.
std::optional<WorkerDBEntry>
CAsnycDataHandler::variableEntry(platform::hart::IDDWorkerDB& db,
                                 const platform::hart::DDMenuItem& item) {
    if (!isVariableItem(item))
        return std::nullopt;
    auto entry = db.ReadObject(item.Reference());
    if (!holdsVariable(entry))
        return std::nullopt;
    return entry;
}

bool CAsnycDataHandler::knownWithoutDevice(platform::hart::IDDWorkerDB& db, DDVariable& variable,
                                           const DDObjectRef& reference, const StepCalls& calls) {
    // A readable variable that is not local needs a command, so the answer is false. A local one,
    // or one without read handling, is marked available both in the database and in the caller's
    // copy, because the copy does not follow the database by itself.
    if (!isLocal(variable) && variable.HasHandling(platform::hart::DDHandling::Read))
        return false;
    calls([&] { db.SetVariableAvailable(reference, true); });
    variable.SetAvailable(true);
    return true;
}

// Finds the command that reads the variable. Null does not mean failure: either there is no
// command or the search threw, and in both cases the kernel has been asked to read the variable
// directly and the caller moves on to the next item.
std::shared_ptr<DDTransactionDef> CAsnycDataHandler::readCommand(CJobStatusClass& job,
                                                                 platform::hart::IDDKernel& guard,
                                                                 const DDVariable& variable,
                                                                 const DDObjectRef& reference,
                                                                 StepCalls& calls) {
    job.CurrentTransaction.reset();
    // From here on the caller's StepCalls tolerates errors. It is passed by reference so that this
    // also holds for the items after this one.
    calls.searchStarted();
    std::shared_ptr<DDTransactionDef> command;
    ignoreErrors([&] { command = guard.FindReadCommand(variable.Definition(), nullptr); });
    // No read command: the kernel deals with the variable itself.
    if (!command)
        ignoreErrors([&] { guard.ReadVariable(reference); });
    return command;
}

void CAsnycDataHandler::sendCarryBackProgress(const CJobStatusClass& job, const std::string& title,
                                              std::int32_t done, std::int32_t count) {
    // After an error the bar is switched off instead of advanced. Otherwise the copying fills 85
    // to 100, the stretch left after the preparation (0 to 15) and the commands (15 to 85).
    if (job.JobErrors)
        sendProgressBar(title, 0, false);
    else
        sendProgressBar(title, ScaleProgress(done, count, 85, 100), true);
}

void CAsnycDataHandler::closeTransfer(CJobStatusClass& job, bool aborted) {
    restoreAvailabilityTimes();
    // Folds a failed status and an abort into JobErrors before it is used: the next condition
    // keeps the configuration change flag for a job with errors, and DoEndUpload derives its
    // result from it after this call.
    job.JobErrors = job.JobErrors || job.JobStatus == jsFailed || aborted;
    RefreshAddressInformation();
    if (!job.JobErrors && job.JobStatus != jsFailed)
        ResetConfigurationChangeFlag();
    sendProgressBar(std::string(), 0, false);
}

// True switches the relations off, false lets them work again. Without an online set, or with a
// kernel that is no CHARTKernel, nothing happens, and errors are swallowed because the method must
// not throw.
void CAsnycDataHandler::setRelationSwitches(bool refresh, bool unit) noexcept {
    ignoreErrors([&] {
        if (const auto set = onlineSet())
            if (const auto kernel = std::dynamic_pointer_cast<CHARTKernel>(set->DDKernel())) {
                kernel->SetDisableRefreshRelations(refresh);
                kernel->SetDisableUnitRelations(unit);
            }
    });
}

void CAsnycDataHandler::prepareDeviceImage(const OnlineParts& online) {
    // Editing is stopped in both sets before the database marks change; the offline set or a
    // bridge may be missing.
    for (const auto& set : {online.set, offlineSet()})
        if (set)
            if (const auto bridge = set->DDGUI())
                bridge->StopCurrentEditing();
    // Nothing read or written during the transfer expires, and nothing counts as known or
    // still to be written until the transfer says so.
    online.db->WriteValue(kDynAvailTime, Variant(-1.0));
    online.db->WriteValue(kStaticAvailTime, Variant(-1.0));
    // Without a reference the two calls apply to the whole database, not to one variable.
    online.db->SetVariableToBeWritten(std::nullopt, false);
    online.db->SetVariableAvailable(std::nullopt, false);
}

// A missing set gives a null database instead of an exception, so the caller has to test both.
CAsnycDataHandler::Databases CAsnycDataHandler::databases() const {
    const auto online = onlineSet();
    const auto offline = offlineSet();
    return {online ? online->DDWorkerDB() : nullptr, offline ? offline->DDWorkerDB() : nullptr};
}

// prepareDeviceImage overwrote the two times in the online database only, so the offline database
// supplies the values to put back. If either database is missing the online times stay as they
// are, and a time not stored as a variable is passed over.
void CAsnycDataHandler::restoreAvailabilityTimes() {
    const auto [onlineDB, offlineDB] = databases();
    if (!onlineDB || !offlineDB)
        return;
    for (const auto& time : {kDynAvailTime, kStaticAvailTime})
        if (const auto stored = offlineDB->ReadObject(time); holdsVariable(stored))
            onlineDB->WriteValue(time, stored->MakeVariable().Value());
}

// An empty result tells the trigger to go on and start a step. True means that a command is still
// outstanding and the job keeps waiting; false means that no further step is started.
std::optional<bool> CAsnycDataHandler::transferStepDecided(CJobStatusClass& job,
                                                           std::string_view what) {
    if (!modelProvider() || !onlineSet()) {
        job.JobStatus = jsFailed;
        return false;
    }
    // A communication the frame aborted drops the commands in progress: no life signal comes
    // for an outstanding transaction, so the job does not wait for one.
    if (job.JobStatus == jsAborted)
        return false;
    // This wait stands before the check for the user's cancel, so a cancelled job still lets its
    // outstanding command finish. An abort is checked earlier and does not wait.
    if (job.CurrentTransaction && !job.TransactionDone)
        return true;
    if (job.JobStatus == jsCancelledByUser)
        return false;
    if (job.JobStatus == jsStarted)
        job.JobStatus = jsRunning;
    // An emulating channel fails the job before a command is sent.
    if (onlineChannel(what)->Emulate())
        job.JobStatus = jsFailed;
    if (job.JobStatus == jsFailed)
        return false;
    TraceAsync(onlineSet(), std::string(what) + ": Prepare Trigger");
    return std::nullopt;
}

bool CAsnycDataHandler::reopenAfterTransfer(CJobStatusClass& job) {
    // A job already at jsFinished is turned away, so its ending does not run again. For the others
    // the switches and locks are released before the outcome is looked at, which frees them after
    // a failure or cancel too.
    if (job.JobStatus == jsFinished)
        return false;
    setRelationSwitches(false, false);
    UnlockUserInterfaces(&job);
    return true;
}

// JobSubStatus counts the commands handed out. With two commands and countOffset 0, the first call
// scales 0 of 2 and returns element 0, the second scales 1 of 2 and returns element 1. The third
// raises the counter to 3, refreshes the menu, drops WorkerData, sets the counter back to 0 and
// returns null. WorkerData must be set on entry.
std::shared_ptr<DDTransactionDef>
CAsnycDataHandler::nextSpecialCommand(CJobStatusClass& job, platform::hart::IDDWorkerDB& db,
                                      std::int32_t countOffset, std::int32_t& progress) {
    const auto count = static_cast<std::int32_t>(job.WorkerData->size());
    progress = ScaleProgress(job.JobSubStatus + countOffset, count + countOffset, 15, 85);
    ++job.JobSubStatus;
    if (job.JobSubStatus <= count)
        return (*job.WorkerData)[static_cast<std::size_t>(job.JobSubStatus - 1)];
    // The list is done: the menu sees what the special commands read or changed.
    if (job.WorkerObject)
        for (auto& item : job.WorkerObject->Items())
            if (item.Reference().Kind() == DDObjectKind::Variable)
                item.SetEntry(db.ReadObject(item.Reference()));
    job.WorkerData.reset();
    job.JobSubStatus = 0;
    return nullptr;
}

// Reads the current variable again from the database, so the caller sees the value and error code
// the command left there. Empty without a current object, when the read throws, or when no
// variable is stored.
std::optional<WorkerDBEntry> CAsnycDataHandler::finishedVariable(const CJobStatusClass& job,
                                                                 platform::hart::IDDWorkerDB& db) {
    std::optional<WorkerDBEntry> finished;
    if (job.CurrentObject)
        ignoreErrors([&] {
            auto entry = db.ReadObject(job.CurrentObject->ObjectDefinition());
            if (holdsVariable(entry))
                finished = std::move(entry);
        });
    return finished;
}

bool CAsnycDataHandler::deviceLost(CJobStatusClass& job,
                                   const std::optional<WorkerDBEntry>& finished,
                                   std::string_view what) {
    if (onlineChannel(what)->LastResult() != kChannelNoDevice)
        return false;
    // No menu walk follows the loss, so the last variable's state is put into its menu item here;
    // copyUploadedValues works from these items.
    if (finished && job.WorkerObject)
        for (auto& item : job.WorkerObject->Items())
            if (item.Reference() == finished->ObjectDefinition())
                item.SetEntry(*finished);
    onlineConnection(what)->DisConnect();
    // The device is gone: what was not transferred must not count as done.
    job.JobErrors = true;
    // A text set earlier is kept, so the first cause is the one reported.
    if (job.JobErrorText.empty())
        job.JobErrorText = languageText(LoadResourceText(kNoDeviceText));
    return true;
}

bool CAsnycDataHandler::startNextStep(
    CJobStatusClass& job, platform::hart::IDDWorkerDB& db, std::int32_t countOffset,
    const std::function<std::shared_ptr<DDTransactionDef>(std::int32_t& progress)>& fromMenu,
    const std::string& jobName, std::int32_t titleId) {
    std::int32_t progress = 0;
    std::shared_ptr<DDTransactionDef> next;
    if (job.WorkerData) {
        // When the list runs out, nextSpecialCommand clears WorkerData and returns null. The menu
        // branch below then runs in the same call, and its progress replaces the one computed
        // here.
        next = nextSpecialCommand(job, db, countOffset, progress);
        if (!next && !job.WorkerObject)
            return false;
    }
    if (!next && !job.WorkerData && job.WorkerObject) {
        next = fromMenu(progress);
        if (!next)
            return false;
    }
    return startNextTransaction(job, std::move(next), progress, jobName, titleId);
}

bool CAsnycDataHandler::startNextTransaction(CJobStatusClass& job,
                                             std::shared_ptr<DDTransactionDef> next,
                                             std::int32_t progress, const std::string& jobName,
                                             std::int32_t titleId) {
    // Stamped even when there is nothing left to start.
    job.LastJobAction = now();
    if (!next)
        return false;
    // The transaction and its start time are stored first because startTransaction receives
    // nothing but the job.
    job.CurrentTransaction = std::move(next);
    job.JobActionStart = now();
    startTransaction(job);
    TraceAsync(onlineSet(), jobName + " Job: Trigger " + std::to_string(progress) + "%");
    auto title = languageText(LoadResourceText(titleId));
    // The variable's name is added only while CurrentObject is set. The upload clears it before
    // each step and sets it in nextToRead, so its special commands show the plain title.
    if (m_Params && m_Params->PrmShowOnlineActionVariables() && job.CurrentObject)
        title += " : " + job.CurrentObject->ObjectDefinition().Name();
    sendProgressBar(title, progress, true);
    return true;
}

// JobErrors outranks the status: a failed job with errors is logged as "error", one without as
// "canceled", for instance "Upload finished (canceled)". The status must still be the real outcome
// here, and m_AuditTrail must not be null.
void CAsnycDataHandler::auditJobFinished(const CJobStatusClass& job, const std::string& action) {
    const std::string outcome = job.JobErrors ? "error"
                                : (job.JobStatus == jsFailed || job.JobStatus == jsCancelledByUser)
                                    ? "canceled"
                                    : "success";
    m_AuditTrail->OnAuditTrailEvent(
        m_XmlConverter.xmlAUTFunctionEvents(action + " finished (" + outcome + ")"));
    m_AuditTrail->OnEndTransaction(job.InvokeID);
}

} // namespace lib
