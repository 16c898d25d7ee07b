#include "Lib/jobs/CAsnycDataHandler.h"

#include "Lib/common/CPlinthParams.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/JobEngineOwner.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/com/CaseFold.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/hart/IDDComponents.h"

#include <algorithm>
#include <utility>

namespace lib {

namespace {

constexpr const char* kSource = "CAsnycDataHandler";

/// Sets a flag for the lifetime of the guard, also when the guarded step raises.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) noexcept : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

bool isOnlineJob(const CJobStatusClass& job) {
    return job.Kind == jkUpload || job.Kind == jkDownload;
}

} // namespace

CAsnycDataHandler::CAsnycDataHandler() {
    // The handlers capture `this`: the asynchronizer is a member, so they end with the engine.
    m_JobAsynchronizer.setHandlers(
        [this] {
            if (IsOfflineSetReady())
                ProcessJobs();
        },
        [this](const Variant&) {
            m_StepSignalPending = false;
            // The timer polls for what nobody signals: counted from the last step, its tick
            // never falls right behind a step that a signal brought forward.
            // A detached engine keeps its timer stopped.
            if (modelProvider())
                m_JobAsynchronizer.Start(kStepIntervalMs);
            if (IsOfflineSetReady())
                ProcessJobs();
        });
    m_JobAsynchronizer.Start(kStepIntervalMs);
}

CAsnycDataHandler::~CAsnycDataHandler() {
    Detach();
    m_FrameEvents.reset();
}

// ---------------------------------------------------------------------------------------------
// Owner

void CAsnycDataHandler::Attach(const std::string& SystemTag,
                               const std::shared_ptr<IFdtModelProvider>& ModelProvider,
                               const std::shared_ptr<platform::fdt::IDtmEvents>& FrameEvents,
                               std::shared_ptr<CPlinthParams> Params) {
    if (!modelProvider() && ModelProvider) {
        m_ModelProvider = ModelProvider;
        m_BusinessObject = std::dynamic_pointer_cast<JobEngineOwner>(ModelProvider);
        m_HasQueue = true;
    }
    m_SystemTag = SystemTag;
    m_FrameEvents = FrameEvents;
    if (m_OnlineComponents.expired()) {
        if (const auto provider = modelProvider()) {
            if (const auto set = provider->OnlineComponentsObject()) {
                if (const auto bridge = std::dynamic_pointer_cast<CDDDTMGUI>(set->DDGUI()))
                    bridge->RegisterCtrl(shared_from_this());
                m_OnlineComponents = set;
            }
        }
    }
    m_XmlConverter.SetComponentModel(m_OnlineComponents.lock());
    m_Params = std::move(Params);
}

void CAsnycDataHandler::Detach() noexcept {
    ignoreErrors([&] { m_JobAsynchronizer.Stop(); });
    if (const auto set = m_OnlineComponents.lock()) {
        ignoreErrors([&] {
            if (const auto bridge = std::dynamic_pointer_cast<CDDDTMGUI>(set->DDGUI()))
                bridge->UnregisterCtrl(weak_from_this().lock());
        });
    }
    m_OnlineComponents.reset();
    ignoreErrors([&] { m_XmlConverter.SetComponentModel(nullptr); });
    m_ModelProvider.reset();
    m_BusinessObject.reset();
    m_Params.reset();
}

// ---------------------------------------------------------------------------------------------
// The queue

std::string CAsnycDataHandler::StartJob(const std::string& InvokeID, std::int32_t Kind) {
    if (!m_HasQueue)
        throw ComError(E_UNEXPECTED, kSource,
                       "StartJob(" + InvokeID + "): the engine has not been attached");
    if (Kind < jkUpload || Kind > jkPrepareToReleaseCommunication)
        throw ComError(E_INVALIDARG, kSource,
                       "StartJob(" + InvokeID + "): no job kind " + std::to_string(Kind));
    if (!findJob(InvokeID)) {
        auto job = std::make_shared<CJobStatusClass>();
        job->Kind = Kind;
        job->InvokeID = InvokeID;
        job->ChangesOnly = Kind == jkDownload && InvokeID == platform::fdt::kWriteChangesInvokeId;
        m_Jobs.push_back(std::move(job));
    }
    signalNextStep();
    return InvokeID;
}

void CAsnycDataHandler::CancelJob(const std::string& InvokeID) {
    const auto job =
        InvokeID.empty() ? (m_Jobs.empty() ? nullptr : m_Jobs.front()) : findJob(InvokeID);
    if (job)
        job->JobStatus = jsCancelledByUser;
}

void CAsnycDataHandler::AbortOnlineJobs() {
    for (const auto& job : m_Jobs)
        job->JobStatus = jsAborted;
}

void CAsnycDataHandler::CancelOnlineJobs() {
    // A snapshot: ending a job may call back into the engine (a frame notice, a hook method),
    // and whatever that changes in the queue must not disturb the walk.
    const auto jobs = m_Jobs;
    for (const auto& job : jobs) {
        if (!isOnlineJob(*job))
            continue;
        RemoveJob(job->InvokeID);
        UnlockUserInterfaces(job.get());
    }
}

bool CAsnycDataHandler::HasJob(const std::string& InvokeID) const {
    return findJob(InvokeID) != nullptr;
}

bool CAsnycDataHandler::HasConnectJob() const {
    return std::any_of(m_Jobs.begin(), m_Jobs.end(),
                       [](const JobPtr& job) { return job->Kind == jkConnect; });
}

CAsnycDataHandler::JobPtr CAsnycDataHandler::findJob(std::string_view InvokeID) const {
    const auto found = std::find_if(m_Jobs.begin(), m_Jobs.end(), [&](const JobPtr& job) {
        return platform::com::equalsIgnoringCase(job->InvokeID, InvokeID);
    });
    return found == m_Jobs.end() ? nullptr : *found;
}

void CAsnycDataHandler::removeFromQueue(const JobPtr& job) noexcept {
    const auto found = std::find(m_Jobs.begin(), m_Jobs.end(), job);
    if (found != m_Jobs.end())
        m_Jobs.erase(found);
}

void CAsnycDataHandler::RemoveJob(const std::string& InvokeID) {
    const auto job = findJob(InvokeID);
    if (!job)
        return;
    if (job->JobStatus != jsFailed && job->JobStatus != jsFinished && !job->Ended) {
        // Only the online kinds are ever removed this way; their end steps report to the frame.
        job->Ended = true;
        trapErrors([&] { DoEndJob(*job); },
                   [&](const ComError& error) {
                       traceEngine(-1, "Job " + job->InvokeID +
                                           ": end step failed: " + error.description());
                   });
    }
    removeFromQueue(job);
}

bool CAsnycDataHandler::IsOfflineSetReady() const {
    bool ready = false;
    ignoreErrors([&] {
        if (const auto provider = modelProvider())
            ready = provider->OfflineComponentsObject() != nullptr;
    });
    return ready;
}

void CAsnycDataHandler::Wake() {
    // A step already signalled sees the change as well: one more would only repeat it.
    if (m_HasQueue && !m_Jobs.empty() && !m_StepSignalPending)
        signalNextStep();
}

void CAsnycDataHandler::signalNextStep() {
    m_JobAsynchronizer.Signal(Variant(std::int32_t{1}));
    m_StepSignalPending = true;
}

void CAsnycDataHandler::ProcessJobs() {
    if (!m_HasQueue || m_Jobs.empty() || !m_FrameEvents || m_InStep)
        return;
    // The step may end the owner's components and with them the last other reference to the
    // engine (a release job); the engine lives until the step is over.
    const auto self = weak_from_this().lock();
    const JobPtr job = m_Jobs.front();
    const FlagGuard inStep(m_InStep);
    trapErrors(
        [&] {
            if (job->JobStatus == jsQueued) {
                DoStartJob(*job);
                // Its first trigger step may find the work done already: it need not wait for
                // the next tick.
                signalNextStep();
            } else if (!DoTriggerJob(*job)) {
                endOnce(*job);
                removeFromQueue(job);
                // The next job of the queue starts at once.
                if (!m_Jobs.empty())
                    signalNextStep();
            }
        },
        [&](const ComError& error) { failJob(job, error); });
}

void CAsnycDataHandler::endOnce(CJobStatusClass& job) {
    if (job.Ended)
        return;
    job.Ended = true;
    DoEndJob(job);
}

void CAsnycDataHandler::failJob(const JobPtr& job, const ComError& error) noexcept {
    ignoreErrors([&] {
        job->JobStatus = jsFailed;
        job->JobErrors = true;
        if (job->JobErrorText.empty())
            job->JobErrorText = error.description();
        traceEngine(-1, "Job " + job->InvokeID + " (kind " + std::to_string(job->Kind) +
                            ") failed: " + error.source() + ": " + error.description());
    });
    // The end step tells the frame of the failure where the kind reports at all; it runs once,
    // and not again when it was the end step itself that raised.
    trapErrors([&] { endOnce(*job); },
               [&](const ComError& endError) {
                   traceEngine(-1, "Job " + job->InvokeID +
                                       ": end step failed: " + endError.description());
               });
    m_CurrentJobKind = -1;
    removeFromQueue(job);
}

void CAsnycDataHandler::DoStartJob(CJobStatusClass& job) {
    switch (job.Kind) {
    case jkUpload:
        DoStartUpload(job);
        break;
    case jkDownload:
        DoStartDownload(job);
        break;
    case jkRelease:
        DoStartRelease(job);
        break;
    case jkConnect:
        DoStartConnect(job);
        break;
    case jkReConnect:
        DoStartReConnect(job);
        break;
    case jkRefresh:
        DoStartRefresh(job);
        break;
    case jkInternalPrint:
        DoStartInternalPrint(job);
        break;
    case jkPrepareToReleaseCommunication:
        DoStartPrepareToReleaseCommunication(job);
        break;
    default:
        break;
    }
    m_CurrentJobKind = job.Kind;
}

bool CAsnycDataHandler::DoTriggerJob(CJobStatusClass& job) {
    switch (job.Kind) {
    case jkUpload:
        return DoTriggerUpload(job);
    case jkDownload:
        return DoTriggerDownload(job);
    case jkRelease:
        return DoTriggerRelease(job);
    case jkConnect:
        return DoTriggerConnect(job);
    case jkReConnect:
        return DoTriggerReConnect(job);
    case jkRefresh:
        return DoTriggerRefresh(job);
    case jkInternalPrint:
        return DoTriggerInternalPrint(job);
    case jkPrepareToReleaseCommunication:
        return DoTriggerPrepareToReleaseCommunication(job);
    default:
        return false;
    }
}

void CAsnycDataHandler::DoEndJob(CJobStatusClass& job) {
    switch (job.Kind) {
    case jkUpload:
        DoEndUpload(job);
        break;
    case jkDownload:
        DoEndDownload(job);
        break;
    case jkRelease:
        DoEndRelease(job);
        break;
    case jkConnect:
        DoEndConnect(job);
        break;
    case jkReConnect:
        DoEndReConnect(job);
        break;
    case jkRefresh:
        DoEndRefresh(job);
        break;
    case jkInternalPrint:
        DoEndInternalPrint(job);
        break;
    case jkPrepareToReleaseCommunication:
        DoEndPrepareToReleaseCommunication(job);
        break;
    default:
        break;
    }
    m_CurrentJobKind = -1;
}

} // namespace lib
