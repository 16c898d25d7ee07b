// The connect, reconnect, refresh and internal print jobs.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/common/interfaces/DtmStates.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/JobEngineOwner.h"
#include "Lib/common/interfaces/OnlineStates.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDWorkerDB.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::IDDComponents;

namespace {

constexpr const char* kSource = "CAsnycDataHandler";
/// JobSubStatus of a reconnect whose connect has to wait for the end of its disconnect.
constexpr std::int32_t kConnectAfterDisconnect = 1;

void refreshView(const std::shared_ptr<IDDComponents>& set) {
    ignoreErrors([&] {
        if (const auto control =
                queryInterface<platform::hart::IDDDTMGUIUpdateControl>(set->DDGUI()))
            control->RefreshView();
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Connect

void CAsnycDataHandler::DoStartConnect(CJobStatusClass& job) {
    const auto owner = requireBusinessObject("Connect Job");
    const auto connection = onlineConnection("Connect Job");
    job.JobStatus = jsStarted;
    const auto previous = owner->DtmState();
    owner->SetDtmState(kDtmStateConnecting);
    bool started = false;
    trapErrors([&] { started = connection->Connect(); },
               [&](const ComError& error) { job.JobErrorText = error.description(); });
    if (!started) {
        job.JobStatus = jsFailed;
        owner->SetDtmState(previous);
        job.JobErrors = true;
        if (job.JobErrorText.empty())
            job.JobErrorText = "the connect could not start";
    }
    TraceAsync(onlineSet(), "Connect Job: Started");
}

bool CAsnycDataHandler::DoTriggerConnect(CJobStatusClass& job) {
    bool connecting = false;
    if (job.JobStatus != jsAborted && job.JobStatus != jsFailed) {
        job.JobStatus = jsRunning;
        connecting = onlineConnection("Connect Job")->IsConnecting();
    }
    TraceAsync(onlineSet(), "Connect Job: Check Connection Status");
    return connecting;
}

void CAsnycDataHandler::DoEndConnect(CJobStatusClass& job) {
    endConnect(job);
}

bool CAsnycDataHandler::endConnect(CJobStatusClass& job) {
    bool connected = false;
    if (job.JobStatus != jsFailed && job.JobStatus != jsAborted) {
        const auto set = onlineSet();
        if (set && ValidateDevice(set)) {
            refreshView(set);
            const auto channel = set->HARTComm();
            connected = channel && !channel->Emulate();
        }
    }
    if (!connected && !job.JobErrors) {
        job.JobErrors = true;
        job.JobErrorText = "no device connected and accepted";
    }
    TraceAsync(onlineSet(), "Connect Job: Finished");
    job.JobStatus = jsFinished;
    return connected;
}

bool CAsnycDataHandler::ValidateDevice(const std::shared_ptr<IDDComponents>& set) {
    const auto channel = set->HARTComm();
    if (!channel)
        throw ComError(E_POINTER, kSource, "ValidateDevice: no command channel");
    const auto connection = queryInterface<IFDTCommWrapper>(channel);
    // The connect leaves the identity check of the device to the next command; it is done here,
    // so that the device the DD validates is the one that passed it and the connect ends with
    // the device accepted (or rejected) rather than still being checked.
    if (connection)
        connection->CheckConnection();
    if (channel->Emulate())
        return true;

    const auto db = set->DDWorkerDB();
    const auto guard = set->DDKernelExtension();
    if (!db || !guard)
        throw ComError(E_POINTER, kSource, "ValidateDevice: the component set has ended");
    const DDObjectRef method("__TSY__validate_device_method", DDObjectKind::Method);
    if (auto context = db->ReadObject(method)) {
        const auto computed = guard->GetMethod(method);
        if (computed && computed->Valid()) {
            bool inAbort = false;
            guard->ExecuteMethod(method, *context, inAbort);
        }
    }
    const DDObjectRef result("__TSY__validate_device_result", DDObjectKind::Variable);
    if (db->ReadObject(result)) {
        // The value the validation method has just written, not a value kept from before.
        const auto variable = guard->GetVariable(result);
        if (variable && !variable->Value().isNull() && variable->Value().toInt32() == 0) {
            if (connection)
                connection->DisConnect();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reconnect

void CAsnycDataHandler::DoStartReConnect(CJobStatusClass& job) {
    job.JobStatus = jsStarted;
    TraceAsync(onlineSet(), "ReConnect Job: Disconnecting");
    if (!onlineChannel("ReConnect Job")->Emulate()) {
        onlineConnection("ReConnect Job")->DisConnect();
        // The frame answers a disconnect later; a connect asked for before that answer finds
        // the channel disconnecting and starts nothing, so it is asked for again once the
        // disconnect has ended.
        if (!IsOnlineStateStable())
            job.JobSubStatus = kConnectAfterDisconnect;
    }
    DoStartConnect(job);
}

bool CAsnycDataHandler::DoTriggerReConnect(CJobStatusClass& job) {
    if (job.JobSubStatus == kConnectAfterDisconnect && job.JobStatus != jsFailed &&
        job.JobStatus != jsAborted) {
        if (!IsOnlineStateStable()) {
            job.JobStatus = jsRunning;
            TraceAsync(onlineSet(), "Connect Job: Check Connection Status");
            return true;
        }
        job.JobSubStatus = 0;
        if (ReadOnlineState() == DTMOnlineStateNotConnected)
            DoStartConnect(job);
    }
    return DoTriggerConnect(job);
}

void CAsnycDataHandler::DoEndReConnect(CJobStatusClass& job) {
    const bool connected = endConnect(job);
    invocationFinished(job, connected);
}

// ---------------------------------------------------------------------------------------------
// Refresh

void CAsnycDataHandler::DoStartRefresh(CJobStatusClass& job) {
    const auto set = requireOnlineSet("Refresh Job");
    job.JobStatus = jsStarted;
    const auto bridge = set->DDGUI();
    if (bridge)
        bridge->StopCurrentEditing();
    const auto db = set->DDWorkerDB();
    if (!db)
        throw ComError(E_POINTER, kSource, "Refresh Job: the online set has no worker database");
    if (const auto workerDB = std::dynamic_pointer_cast<CDDWorkerDB>(db)) {
        for (const auto& definition : workerDB->GetItemsOfKind(0)) {
            const auto entry = db->ReadObject(definition);
            if (entry && entry->HasObject() &&
                entry->MakeVariable().IsClass(platform::hart::DDVariableClass::Local))
                continue;
            db->SetVariableAvailable(definition, false);
            db->SetVariableToBeWritten(definition, false);
        }
    } else {
        db->SetVariableAvailable(std::nullopt, false);
        db->SetVariableToBeWritten(std::nullopt, false);
    }
    refreshView(set);
    job.JobStatus = jsRunning;
    TraceAsync(set, "Refresh Job: Started");
}

bool CAsnycDataHandler::DoTriggerRefresh(CJobStatusClass& job) {
    // A refresh cancelled or aborted before its start step ran has refreshed nothing; whoever
    // asked for it must not read that as done.
    if (job.JobStatus != jsRunning && !job.JobErrors) {
        job.JobErrors = true;
        job.JobErrorText = "the refresh was cancelled before it started";
    }
    job.JobStatus = jsFinished;
    TraceAsync(onlineSet(), "Refresh Job: Trigger Status");
    return false;
}

void CAsnycDataHandler::DoEndRefresh(CJobStatusClass& job) {
    invocationFinished(job, !job.JobErrors && job.JobStatus != jsFailed);
    TraceAsync(onlineSet(), "Refresh Job: Finished");
}

void CAsnycDataHandler::invocationFinished(const CJobStatusClass& job, bool success) {
    ignoreErrors([&] {
        // Letter case as written: ids the system makes for its own invocations say "INTERNAL".
        if (job.InvokeID.find("INTERNAL") != std::string::npos) {
            if (const auto set = onlineSet())
                if (const auto kernel = set->DDKernel())
                    kernel->WriteVariable(
                        DDObjectRef("__TSY__INVOKEFUNCTIONID", DDObjectKind::Variable),
                        Variant(std::int32_t{0}));
            return;
        }
        if (const auto provider = modelProvider())
            if (const auto events =
                    queryInterface<platform::fdt::IDtmEvents>(provider->ParentContainer()))
                events->OnInvokedFunctionFinished(job.InvokeID, success);
    });
}

// ---------------------------------------------------------------------------------------------
// Internal print

void CAsnycDataHandler::DoStartInternalPrint(CJobStatusClass& job) {
    TraceAsync(offlineSet(), "Internal Print: Started");
    job.JobStatus = jsStarted;
    trapErrors(
        [&] {
            const auto provider = modelProvider();
            if (!provider)
                throw ComError(E_POINTER, kSource, "no business object attached");
            const auto events =
                queryInterface<platform::fdt::IDtmEvents>(provider->ParentContainer());
            if (!events)
                throw ComError(E_NOINTERFACE, kSource,
                               "the frame's container offers no IDtmEvents");
            events->OnPrint(provider->systemTag(), job.InvokeID);
            job.JobStatus = jsRunning;
        },
        [&](const ComError& error) {
            job.JobStatus = jsFailed;
            job.JobErrors = true;
            job.JobErrorText = error.description();
            ignoreErrors([&] {
                if (const auto set = offlineSet())
                    if (const auto bridge = set->DDGUI())
                        bridge->EvaluationError("Error On Printing: " +
                                                StripControlChars(error.description()));
            });
        });
}

bool CAsnycDataHandler::DoTriggerInternalPrint(CJobStatusClass& job) {
    job.JobStatus = jsFinished;
    TraceAsync(offlineSet(), "Internal Print: Trigger");
    return false;
}

void CAsnycDataHandler::DoEndInternalPrint(CJobStatusClass&) {
    TraceAsync(offlineSet(), "Internal Print: Finished");
}

} // namespace lib
