// The release job and the prepare-release-of-communication job.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/common/interfaces/DtmStates.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/JobEngineOwner.h"
#include "Lib/common/modEventDispatcher.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtActiveX.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

namespace {

/// JobSubStatus of a release job once the frame has accepted the save request.
constexpr std::int32_t kWaitingForSave = 1;

} // namespace

void CAsnycDataHandler::toggleReleaseProgress(const std::string& title) noexcept {
    m_ReleaseProgress = m_ReleaseProgress == 100 ? 0 : 100;
    sendProgressBar(title, m_ReleaseProgress, false);
}

// ---------------------------------------------------------------------------------------------
// Release

void CAsnycDataHandler::DoStartRelease(CJobStatusClass& job) {
    job.JobStatus = jsStarted;
    job.JobSubStatus = 0;
    TraceAsync(offlineSet(), "Release Job: Started");
    m_ReleaseProgress = 0;
}

bool CAsnycDataHandler::DoTriggerRelease(CJobStatusClass& job) {
    toggleReleaseProgress("Release");
    job.JobStatus = jsRunning;

    // Closing: the first open user interface is asked for again at every step until the frame
    // has released it. A frame that cannot close user interfaces leaves them open.
    if (const auto owner = businessObject()) {
        const auto open = owner->OpenFunctionIds();
        if (!open.empty()) {
            if (const auto activeX = queryInterface<platform::fdt::IFdtActiveX>(m_FrameEvents)) {
                ignoreErrors([&] { activeX->CloseActiveXControlRequest(open.front()); });
                return true;
            }
        }
    }

    // Saving: only unsaved changes are worth a request, and the components end only once the
    // frame has them.
    if (!m_FrameEvents || !modelProvider())
        return false;
    const auto container = queryInterface<platform::fdt::IFdtContainer>(m_FrameEvents);
    const auto offline = offlineSet();
    const auto dataSet =
        offline ? queryInterface<IDataBaseExtension>(offline->DDWorkerDB()) : nullptr;
    if (!container || !dataSet)
        return false;
    if (job.JobSubStatus == 0 && dataSet->IsDirty()) {
        if (container->SaveRequest(m_SystemTag)) {
            job.JobSubStatus = kWaitingForSave;
            return dataSet->IsDirty();
        }
        return false;
    }
    if (job.JobSubStatus == kWaitingForSave && dataSet->IsDirty()) {
        TraceAsync(offline, "Release Job: Trigger Waiting for Persistent Status");
        return true;
    }
    return false;
}

void CAsnycDataHandler::DoEndRelease(CJobStatusClass& job) {
    const auto owner = requireBusinessObject("Release Job");
    owner->SetDtmState(kDtmStateReleased);
    TraceAsync(offlineSet(), "Release Job: Finished");
    // Taken before the termination, which detaches this engine.
    const auto events = m_FrameEvents;
    const auto systemTag = m_SystemTag;
    owner->PrepareTermination();
    if (events)
        events->OnPreparedToRelease(systemTag);
    job.JobStatus = jsFinished;
}

// ---------------------------------------------------------------------------------------------
// Prepare release of communication

void CAsnycDataHandler::DoStartPrepareToReleaseCommunication(CJobStatusClass& job) {
    job.JobStatus = jsStarted;
    job.JobSubStatus = 0;
    const auto owner = requireBusinessObject("PrepareToReleaseCommunication Job");
    if (owner->DtmState() != kDtmStateCommunicationSet)
        owner->SetDtmState(kDtmStateReleasingCommunication);
    TraceAsync(offlineSet(), "PrepareToReleaseCommunication Job: Started");
    m_ReleaseProgress = 0;
}

bool CAsnycDataHandler::DoTriggerPrepareToReleaseCommunication(CJobStatusClass& job) {
    if (!modelProvider())
        return false;
    toggleReleaseProgress("PrepareToReleaseCommunication");
    job.JobStatus = jsRunning;
    const auto owner = businessObject();
    const auto online = onlineSet();
    if ((owner && owner->DtmState() == kDtmStateCommunicationSet) || !online)
        return false;
    const auto offline = offlineSet();
    if (modEventDispatcher::GetDispatchDepth() >= 1) {
        TraceAsync(offline, "PrepareToReleaseCommunication Job: Trigger Waiting for synchronous "
                            "communications");
        return true;
    }
    if (m_LockControls) {
        TraceAsync(offline, "Release Job: Trigger Waiting for Pending Transactions");
        return true;
    }
    if (!IsOnlineStateStable()) {
        TraceAsync(offline,
                   "PrepareToReleaseCommunication Job: Trigger Waiting for Changing Status");
        return true;
    }
    const auto channel = online->HARTComm();
    if (!channel || channel->Emulate())
        return false;
    if (const auto connection = queryInterface<IFDTCommWrapper>(channel)) {
        CancelOnlineJobs();
        connection->DisConnect();
    }
    TraceAsync(offline, "Release Job: Trigger Waiting for Disconnect Finished");
    return true;
}

void CAsnycDataHandler::DoEndPrepareToReleaseCommunication(CJobStatusClass& job) {
    TraceAsync(offlineSet(), "PrepareToReleaseCommunication Job: Finished");
    job.JobStatus = jsFinished;
    ignoreErrors([&] {
        if (m_FrameEvents)
            m_FrameEvents->OnPreparedToReleaseCommunication(m_SystemTag);
    });
}

} // namespace lib
