// The upload job: the device's upload menu is read into the online set one asynchronous
// transaction at a time and then copied into the offline set.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/common/API32Helpers.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/IKernelAuditTrail.h"
#include "Lib/common/interfaces/JobEngineOwner.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/common/modEventDispatcher.h"
#include "Lib/database/TransferSupport.h"
#include "Lib/kernel/CHARTKernel.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

using platform::hart::DDHandling;
using platform::hart::DDMenu;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::WorkerDBEntry;

namespace {

// Reads the device step by step and takes the result over into the offline set. DoStartUpload
// resolves the menu, clears old states and signals the first step. Each DoTriggerUpload call
// judges the command that has finished and starts one more, which nextToRead finds by walking the
// menu from the top, passing over what is already available or marked with an error. DoEndUpload
// sorts out cancelled and failed jobs before copyUploadedValues writes the menu's cached entries.
// Between the calls the state lives in the job: its status, menu, current transaction, current
// object and error flag.
constexpr std::int32_t kUploadTitle = 22000;
constexpr std::int32_t kPreparingUploadTitle = 22003;
constexpr const char* kUploadFailed = "Upload Failed!|de|Upload fehlgeschlagen!";

} // namespace

// ---------------------------------------------------------------------------------------------
// Start

void CAsnycDataHandler::DoStartUpload(CJobStatusClass& job) {
    // A synchronous command waits in a nested message loop: the upload starts after it.
    if (modEventDispatcher::GetDispatchLevel() >= 1)
        return;
    // beginTransfer has set jsFailed when it refuses, whereas the return above leaves the status
    // as it was.
    if (!beginTransfer(job, jkUpload, "Upload Job"))
        return;
    const auto online = onlineParts("Upload Job");
    const auto& db = online.db;
    const auto& guard = online.guard;

    TraceAsync(online.set, "Upload Job: Prepare Start");
    const auto preparing = languageText(LoadResourceText(kPreparingUploadTitle));
    sendProgressBar(preparing, 0, true);
    // Checked before prepareDeviceImage, so a missing connection leaves the online database's
    // marks and times untouched.
    if (!onlineConnection("Upload Job")->CheckConnection()) {
        sendProgressBar(std::string(), 0, false);
        job.JobStatus = jsFailed;
        return;
    }
    // Has to come before the menu is worked on: a variable still marked available from earlier
    // would be passed over by nextToRead and keep its old value.
    prepareDeviceImage(online);
    if (!RunHookMethod("__TSY__init_upload")) {
        job.JobStatus = jsFailed;
        return;
    }

    std::optional<DDMenu> menu;
    // A menu that cannot be computed does not stop the start. The special commands still run, but
    // DoEndUpload then finds no WorkerObject and reports the upload as unsuccessful.
    ignoreErrors([&] { menu = ComputedMenu(*db, *guard, UpDownloadMenu(*online.set)); });
    if (menu) {
        auto& items = menu->Items();
        std::int32_t k = 0;
        for (auto& item : items) {
            sendProgressBar(preparing, ScaleProgress(k++, items.Count(), 0, 15), true);
            auto entry = variableEntry(*db, item);
            if (!entry)
                continue;
            auto& variable = entry->MakeVariable();
            // nextToRead passes over variables with an error code, so an error left from an
            // earlier transfer would keep this one from being read. It is cleared in the database
            // and in the entry given to the menu.
            if (variable.ErrorCode() != 0) {
                variable.SetErrorCode(0);
                variable.SetErrorText(std::string());
                db->WriteObject(*entry);
            }
            item.SetEntry(std::move(entry));
        }
    }
    if (!RunHookMethod("__TSY__pre_upload")) {
        job.JobStatus = jsFailed;
        return;
    }
    LoadSpecialCommands(job, "__TSY__UploadCommands");
    // The menu moves into the job, which carries it through the triggers to the end; the local one
    // must not be used after this.
    job.WorkerObject = std::move(menu);
    // A status other than jsQueued, set while the preparation ran, is kept.
    if (job.JobStatus == jsQueued)
        job.JobStatus = jsStarted;
    LockUserInterfaces(&job);
    if (m_Params)
        setRelationSwitches(m_Params->PrmDisableUploadRefreshRelations(),
                            m_Params->PrmDisableUploadUnitRelations());
    // The transaction is opened under InvokeID, the same key with which auditJobFinished closes
    // it.
    if (m_AuditTrail && auditTrailMode() == 2 && m_AuditTrail->OnStartTransaction(job.InvokeID))
        m_AuditTrail->OnAuditTrailEvent(m_XmlConverter.xmlAUTFunctionEvents("Upload started"));
    TraceAsync(online.set, "Upload Job: Start");
    // Comes last, because a trigger relies on the menu, the special commands and the status set
    // above.
    signalNextStep();
}

// ---------------------------------------------------------------------------------------------
// Trigger

bool CAsnycDataHandler::DoTriggerUpload(CJobStatusClass& job) {
    if (const auto decided = transferStepDecided(job, "Upload Job"))
        return *decided;
    const auto channel = onlineChannel("Upload Job");
    const auto online = onlineParts("Upload Job");
    const auto& db = online.db;

    if (job.CurrentTransaction) {
        // If the same command is to be repeated, its result is not judged yet and CurrentObject
        // stays in place.
        if (repeatTransaction(job))
            return true;
        // A read that got no answer at all (the channel's time-out) leaves its variable as it
        // was; marked as failed, the walk goes on with the next variable instead of asking for
        // this one again and again.
        if (channel->LastResult() == kChannelNoResponse && job.CurrentObject) {
            ignoreErrors([&] {
                db->SetVariableError(job.CurrentObject->ObjectDefinition(), kChannelNoResponse,
                                     LoadResourceText(kNoDeviceText));
            });
            job.JobErrors = true;
        }
        // Read after the time-out mark was set, so the error code tested below includes it.
        const auto finished = finishedVariable(job, *db);
        // This shows the message and nothing more: the upload goes on, and copyUploadedValues
        // raises JobErrors for such a variable later.
        if (finished && m_Params && !m_Params->PrmContinueUploadAfterError() &&
            finished->MakeVariable().ErrorCode() != 0)
            showVariableMessage(finished->MakeVariable());
        if (deviceLost(job, finished, "Upload Job"))
            return false;
    }
    // Cleared before the next step, so a special command is not taken for a read of the previous
    // variable.
    job.CurrentObject.reset();

    return startNextStep(
        job, *db, 0, [&](std::int32_t& progress) { return nextToRead(job, progress); }, "Upload",
        kUploadTitle);
}

// Returns the command for the first menu variable that still needs a read; null means the menu is
// done. Each call starts at the top again, so a variable must end up available, invalid or marked
// with an error, or it would be chosen again. If the first four of ten items are passed over, k is
// 4 and the progress is scaled from 4 of 10.
std::shared_ptr<platform::hart::DDTransactionDef>
CAsnycDataHandler::nextToRead(CJobStatusClass& job, std::int32_t& progress) {
    const auto online = onlineParts("Upload Job");
    const auto& db = online.db;
    const auto& kernel = online.kernel;
    const auto& guard = online.guard;
    auto& items = job.WorkerObject->Items();
    // Taken once, so all items of this walk are measured against the same moment.
    const double nowSerial = dateSerialNow();
    StepCalls tolerant;
    std::int32_t k = 0;
    for (auto& item : items) {
        if (!isVariableItem(item)) {
            ++k;
            continue;
        }
        bool skip = false;
        tolerant([&] {
            if (!kernel->GetVariableValidity(item.Reference()))
                skip = true;
        });
        // The entry cached in the menu is tried first, which spares fetching a variable that is
        // still available.
        if (!skip && holdsVariable(item.Entry()) &&
            item.Entry()->MakeVariable().IsAvailableNow(nowSerial))
            skip = true;
        std::optional<DDVariable> variable;
        // The fetched state also goes into the menu item, since copyUploadedValues later reads the
        // items and not the online database.
        if (!skip)
            tolerant([&] {
                variable = guard->GetVariable(item.Reference());
                if (variable)
                    item.SetEntry(variable->Entry());
            });
        // The error code test is what moves the walk past a variable whose read failed or timed
        // out. Availability is tested again because the fetched state may be newer than the cached
        // one.
        if (skip || !variable || variable->ErrorCode() != 0 ||
            variable->IsAvailableNow(nowSerial) || !variable->Valid()) {
            ++k;
            continue;
        }
        if (knownWithoutDevice(*db, *variable, item.Reference(), tolerant)) {
            ++k;
            continue;
        }
        // CurrentObject tells the next trigger which variable this command was for. Without a
        // command the kernel has already been asked to read the variable, so the walk simply
        // continues.
        if (auto command = readCommand(job, *guard, *variable, item.Reference(), tolerant)) {
            job.CurrentObject = variable->Entry();
            progress = ScaleProgress(k, items.Count(), 15, 85);
            return command;
        }
        ++k;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// End

void CAsnycDataHandler::DoEndUpload(CJobStatusClass& job) {
    if (!reopenAfterTransfer(job))
        return;
    const auto online = onlineSet();
    const auto offline = offlineSet();
    const auto offlineDB = offline ? offline->DDWorkerDB() : nullptr;
    const auto owner = requireBusinessObject("Upload Job");

    // Without a menu or an offline database nothing can be copied, so the action ends as
    // unsuccessful whatever the special commands achieved.
    if (!job.WorkerObject || !offlineDB) {
        owner->EndOnlineAction(job.InvokeID, jkUpload, false);
        AuditUploadFinished(job);
        if (job.JobStatus == jsCancelledByUser)
            return;
        UploadFinished(job, false);
        return;
    }
    // A cancelled upload copies nothing, and because UploadFinished is not called, the user gets
    // no failure message for a cancel of their own.
    if (job.JobStatus == jsCancelledByUser) {
        sendProgressBar(std::string(), 0, false);
        owner->EndOnlineAction(job.InvokeID, jkUpload, false);
        AuditUploadFinished(job);
        job.JobStatus = jsFinished;
        return;
    }
    const bool aborted = communicationAborted();
    if (job.JobStatus == jsFailed || job.JobStatus == jsAborted || aborted) {
        sendProgressBar(std::string(), 0, false);
        owner->EndOnlineAction(job.InvokeID, jkUpload, false);
        // An abort counts as an error, a plain jsFailed does not: the audit trail logs the first
        // as "error" and the second as "canceled", unless an error was noted earlier.
        job.JobErrors = job.JobErrors || aborted || job.JobStatus == jsAborted;
        // Has to run before the status becomes jsFinished, because the logged outcome depends on
        // the status.
        AuditUploadFinished(job);
        job.JobStatus = jsFinished;
        UploadFinished(job, false);
        return;
    }

    TraceAsync(online, "Upload Job: Prepare Finish");
    // A failing hook marks the job as failed, yet the values already read are still copied.
    if (!RunHookMethod("__TSY__post_upload"))
        job.JobStatus = jsFailed;
    // Goes before closeTransfer because it can raise JobErrors, on which both the configuration
    // change flag and the result depend.
    copyUploadedValues(job, *job.WorkerObject);
    closeTransfer(job, /*aborted=*/false);
    const bool result = !job.JobErrors && job.JobStatus != jsFailed;
    owner->EndOnlineAction(job.InvokeID, jkUpload, result);
    AuditUploadFinished(job);
    UploadFinished(job, result);
    job.JobStatus = jsFinished;
    TraceAsync(online, "Upload Job: Finished");
}

// Takes the values from the entries cached in the menu items and writes them one by one. The
// offline set and its database must exist, which DoEndUpload has checked; the bridge may be
// missing.
void CAsnycDataHandler::copyUploadedValues(CJobStatusClass& job, DDMenu& menu) {
    const auto offline = offlineSet();
    const auto offlineDB = offline->DDWorkerDB();
    const auto offlineBridge = offline->DDGUI();
    const auto title = languageText(LoadResourceText(kUploadTitle));
    const auto menuLabel = languageText(menu.Label());
    const bool auditInstance = m_AuditTrail && auditTrailMode() == 2;
    auto& items = menu.Items();
    std::int32_t k = 0;
    for (auto& item : items) {
        sendCarryBackProgress(job, title, k++, items.Count());
        if (!isVariableItem(item) || !holdsVariable(item.Entry()))
            continue;
        const auto& cached = *item.Entry();
        const auto& variable = cached.MakeVariable();
        // Counts only variables the device should have delivered: valid, readable and not local.
        // The error makes the job unsuccessful but does not stop the copying, and this variable is
        // written below as well.
        if (variable.Valid() && variable.HasHandling(DDHandling::Read) && !isLocal(variable) &&
            variable.ErrorCode() != 0 && m_Params && !m_Params->PrmContinueUploadAfterError()) {
            showVariableMessage(variable);
            job.JobErrors = true;
        }
        // Stays empty when the offline set holds no variable for this item; the audit then
        // compares the device's value with an empty one.
        Variant oldValue;
        const auto stored = offlineDB->ReadObject(item.Reference());
        if (auditInstance && holdsVariable(stored))
            oldValue = stored->MakeVariable().Value();
        // An edit not written to the device yet is lost to the device's value: the user hears
        // of each one, whatever the frame answers to questions.
        if (holdsVariable(stored) && stored->MakeVariable().ToBeWritten() && m_FrameEvents)
            ignoreErrors([&] {
                const auto& edited = stored->MakeVariable();
                // An edit equal to the device's value loses nothing, so no message is sent. The
                // return leaves the lambda, not the loop, and the entry is still written.
                if (platform::com::variantsEqual(edited.Value(), variable.Value()))
                    return;
                m_FrameEvents->OnErrorMessage(
                    m_SystemTag,
                    replacedChangeText(edited, variable, "the device's value", languageCode()));
            });
        // Overwrites the offline entry, so the old value and the pending edit had to be looked at
        // before.
        offlineDB->WriteObject(dataSetCopy(cached));
        // Only a changed value is logged, in a transaction with its own new GUID, apart from the
        // one that runs under the job's InvokeID.
        if (auditInstance && !platform::com::variantsEqual(oldValue, variable.Value()))
            ignoreErrors([&] {
                const auto label = menuLabel + "\\" + languageText(variable.Label());
                const auto transaction = CreateGuidText(Variant(false));
                if (m_AuditTrail->OnStartTransaction(transaction)) {
                    m_AuditTrail->OnAuditTrailEvent(m_XmlConverter.xmlAUTInstanceVariableEvents(
                        variable, label, variable.Value(), oldValue));
                    m_AuditTrail->OnEndTransaction(transaction);
                }
            });
        if (offlineBridge)
            offlineBridge->ShowObject(cached);
    }
}

// A failure is first shown through the parent container, with JobErrorText on a second line if
// there is one. A missing provider or events interface drops that message, while OnUploadFinished
// is still sent for success and failure alike.
void CAsnycDataHandler::UploadFinished(CJobStatusClass& job, bool result) {
    const auto provider = modelProvider();
    if (!result && provider) {
        if (const auto events =
                queryInterface<platform::fdt::IDtmEvents>(provider->ParentContainer())) {
            auto text = languageText(kUploadFailed);
            if (!job.JobErrorText.empty())
                text += "\r\n" + job.JobErrorText;
            events->OnErrorMessage(provider->systemTag(), text);
        }
    }
    if (m_FrameEvents)
        m_FrameEvents->OnUploadFinished(job.InvokeID, result);
}

void CAsnycDataHandler::AuditUploadFinished(CJobStatusClass& job) {
    // The same condition as at the start of the upload, and it guarantees auditJobFinished a
    // non-null audit trail.
    if (m_AuditTrail && auditTrailMode() == 2)
        auditJobFinished(job, "Upload");
}

} // namespace lib
