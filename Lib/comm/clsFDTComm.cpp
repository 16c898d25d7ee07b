#include "Lib/comm/clsFDTComm.h"

#include "Lib/comm/HartDocuments.h"
#include "Lib/comm/SchedulerClient.h"
#include "Lib/comm/SdkCommServerLink.h"
#include "Lib/comm/clsSDKCommServ.h"
#include "Lib/common/API32Helpers.h"
#include "Lib/common/FDT12Utils.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/interfaces/BusinessObjectLink.h"
#include "Lib/common/interfaces/DtmStates.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/TickCount.h"
#include "platform/com/CaseFold.h"
#include "platform/fdt/ProtocolIds.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/sdk/SDKJob.h"

namespace lib {

namespace {

constexpr char kSource[] = "clsFDTComm";
constexpr char kCrLf[] = "\r\n";
/// The vendor's key of all its HART DTMs, which holds the setting when the DTM's own key does
/// not exist. Written without the trailing backslash: an empty last name opens no key.
constexpr std::string_view kDtmsKeyPath = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs";

const char* boolText(bool value) {
    return value ? "True" : "False";
}

bool sameInvokeId(const std::string& a, const std::string& b) {
    return platform::com::equalsIgnoringCase(a, b);
}

std::uint32_t tickNow() {
    return platform::async::Dispatcher::current().clock().tickCount();
}

/// The document with the content of every byteArray attribute replaced by its length: request
/// and reply bytes may carry passwords, and the information traces keep them out.
std::string maskedDocument(const std::string& document) {
    static constexpr std::string_view kAttribute = "byteArray=\"";
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const auto found = document.find(kAttribute, pos);
        if (found == std::string::npos)
            break;
        const auto valueStart = found + kAttribute.size();
        const auto valueEnd = document.find('"', valueStart);
        if (valueEnd == std::string::npos)
            break;
        out.append(document, pos, valueStart - pos);
        out += "[" + std::to_string(valueEnd - valueStart) + " characters]";
        pos = valueEnd;
    }
    out.append(document, pos, std::string::npos);
    return out;
}

} // namespace

clsFDTComm::clsFDTComm()
    : m_StatLastRef(std::string(kTraceStatLast), platform::hart::DDObjectKind::Variable),
      m_StatAverageRef(std::string(kTraceStatAverage), platform::hart::DDObjectKind::Variable) {
    readRequestMode();
    // The asynchronizer belongs to this object and drops its handlers with it.
    // A signal event has no caller to hand an error to: it would surface in whatever wait of
    // the thread happens to run.
    m_Async.setHandlers(
        [this] {
            trapErrors([&] { onExclusiveTimeLimit(); },
                       [&](const ComError& error) {
                           TraceError("Error ending exclusive access: " + error.description());
                       });
        },
        [this](const Variant& value) {
            trapErrors([&] { step(value); },
                       [&](const ComError& error) {
                           TraceError("Error in the job step for " + value.toString() + kCrLf +
                                      error.description());
                       });
        });
}

clsFDTComm::~clsFDTComm() {
    m_Async.Stop();
}

void clsFDTComm::readRequestMode() {
    // A failure anywhere leaves the value read so far (the default at first).
    std::shared_ptr<const platform::registry::RegistryKey> key;
    ignoreErrors([&] {
        const platform::registry::RegistryAccess access;
        key = access.KeyFromPath(RegUtil::kDtmKeyPath);
        if (!key)
            key = access.KeyFromPath(kDtmsKeyPath);
    });
    if (!key)
        return;
    ignoreErrors([&] {
        const auto value =
            RegUtil::ReadRegValue(key, kRequestModeValue, Variant(std::int32_t{m_RequestMethod}));
        m_RequestMethod = std::min(value.toInt32(), std::int32_t{rmAsyncSerialOpt});
    });
    ignoreErrors([&] {
        const auto limit = RegUtil::ReadRegValue(key, kExclusiveTimeoutValue,
                                                 Variant(std::int32_t{m_ExclusiveTimeoutMs}))
                               .toInt32();
        // No setting lets a client keep the channel for ever.
        if (limit > 0)
            m_ExclusiveTimeoutMs = limit;
    });
}

// ---------------------------------------------------------------------------------------------
// IFdtCommunication

void clsFDTComm::Abort(const std::string&) {}

bool clsFDTComm::ConnectRequest(
    const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& callback,
    const std::string& invokeId, const std::string& protocolId, const std::string& fieldbusFrame) {
    auto client = std::dynamic_pointer_cast<SchedulerClient>(callback);
    if (!client)
        throw ComError(E_NOINTERFACE, kSource,
                       "the callback of a ConnectRequest must be the command channel");
    m_CallBack = client;
    m_ProtocolId = protocolId;
    client->SetFrameEventSink(shared_from_this());

    std::shared_ptr<platform::fdt::IFdtCommunicationEvents> sink;
    ignoreErrors([&] { sink = client->GetFrameEventSink(); });
    m_FrameEventSink = sink;
    m_DtmBusinessObject = std::dynamic_pointer_cast<BusinessObjectLink>(sink);
    if (!sink)
        m_FrameEventSink = std::static_pointer_cast<platform::fdt::IFdtCommunicationEvents>(client);

    bool result = false;
    if (m_RequestMethod == rmDirect) {
        // The frame is asked only while the DTM has just been given its channel; without a
        // business object there is no such state to be in.
        const auto business = m_DtmBusinessObject.lock();
        if (!business || business->DtmState() != kDtmStateCommunicationSet)
            return false;
        business->SetDtmState(kDtmStateConnecting);
        result = m_CommunicationDTM &&
                 m_CommunicationDTM->ConnectRequest(m_FrameEventSink.lock(), invokeId, protocolId,
                                                    fieldbusFrame);
    } else if (m_RequestMethod > rmDirect) {
        result = queueRequest(jidConnectRequest, invokeId, fieldbusFrame);
    }
    traceRequest("IFdtCommunication_ConnectRequest", invokeId, fieldbusFrame, result);
    return result;
}

bool clsFDTComm::DisconnectRequest(const std::string& invokeId, const std::string& fieldbusFrame) {
    bool result = false;
    if (m_RequestMethod == rmDirect)
        result =
            m_CommunicationDTM && m_CommunicationDTM->DisconnectRequest(invokeId, fieldbusFrame);
    else if (m_RequestMethod > rmDirect)
        result = queueRequest(jidDisconnectRequest, invokeId, fieldbusFrame);
    traceRequest("IFdtCommunication_DisconnectRequest", invokeId, fieldbusFrame, result);
    return result;
}

bool clsFDTComm::TransactionRequest(const std::string& invokeId, const std::string& fieldbusFrame) {
    bool result = false;
    if (m_RequestMethod == rmDirect) {
        if (m_CommunicationDTM) {
            ignoreErrors([&] { m_LastRequestTick = tickNow(); });
            result = m_CommunicationDTM->TransactionRequest(invokeId, fieldbusFrame);
        }
    } else if (m_RequestMethod > rmDirect) {
        result = queueRequest(jidTransactionRequest, invokeId, fieldbusFrame);
    }
    traceRequest("IFdtCommunication_TransactionRequest", invokeId, fieldbusFrame, result);
    return result;
}

std::string clsFDTComm::GetSupportedProtocols() {
    return {};
}

bool clsFDTComm::SequenceBegin(const std::string&, const std::string&) {
    return false;
}

bool clsFDTComm::SequenceStart(const std::string&) {
    return false;
}

bool clsFDTComm::SequenceEnd(const std::string&) {
    return false;
}

bool clsFDTComm::queueRequest(std::int32_t kind, const std::string& invokeId,
                              const std::string& frame) {
    auto job = std::make_shared<clsFdtCommJob>();
    job->Initialize(kind, invokeId, frame);
    // A job that cannot be queued would never be answered: the requester hears "refused" and
    // ends its exchange at once instead of waiting for a time-out.
    if (!FdtCommJobsAdd(job, invokeId))
        return false;
    signal(invokeId);
    return true;
}

void clsFDTComm::traceRequest(std::string_view member, const std::string& invokeId,
                              const std::string& document, bool result) {
    traceInfo([&] {
        return std::string(member) + kCrLf + "InvokeID: " + invokeId + kCrLf +
               "XML-Doc: " + maskedDocument(document) + kCrLf + "Result: " + boolText(result);
    });
}

// ---------------------------------------------------------------------------------------------
// IFdtCommunicationEvents

void clsFDTComm::OnAbort(const std::string& communicationReference) {
    traceInfo([&] {
        return std::string("IFdtCommunicationEvents_OnAbort") + kCrLf +
               "CommunicationReference: " + communicationReference;
    });
    if (m_RequestMethod == rmAsyncParallel)
        ClearAsyncPendingJobs();
    else
        m_PendingJob.reset();
    if (const auto client = callBack())
        client->OnAbort(communicationReference);
}

void clsFDTComm::OnConnectResponse(const std::string& invokeId, const std::string& response) {
    m_ConnectReference = ReadCommunicationReference(response);
    queueResponse(jidConnectResponse, invokeId, response);
}

void clsFDTComm::OnDisconnectResponse(const std::string& invokeId, const std::string& response) {
    queueResponse(jidDisconnectResponse, invokeId, response);
}

void clsFDTComm::OnTransactionResponse(const std::string& invokeId, const std::string& response) {
    queueResponse(jidTransactionResponse, invokeId, response);
}

void clsFDTComm::queueResponse(std::int32_t kind, const std::string& invokeId,
                               const std::string& frame) {
    auto job = std::make_shared<clsFdtCommJob>();
    job->Initialize(kind, invokeId, frame);
    const char* name = kind == jidConnectResponse      ? "OnConnectResponse"
                       : kind == jidDisconnectResponse ? "OnDisconnectResponse"
                                                       : "OnTransactionResponse";
    if (kind == jidTransactionResponse) {
        std::uint32_t duration = 0;
        ignoreErrors([&] { duration = platform::async::ticksSince(m_LastRequestTick, tickNow()); });
        UpdateTransactionStatistics(duration);
    }
    std::string userId;
    if (GetUserID(invokeId, userId)) {
        job->UserID = userId;
        traceInfo([&] { return std::string(name) + ": set UserID to " + userId; });
    } else {
        TraceError(kind == jidConnectResponse
                       ? "OnConnectResponse: no pending job object available"
                       : std::string(name) + ": !!!!Pending Job not available");
    }
    if (FdtCommJobsAdd(job, invokeId))
        signal(invokeId);
    traceInfo([&] {
        return std::string("IFdtCommunicationEvents_") + name + kCrLf + "InvokeID: " + invokeId +
               kCrLf + "XML-Doc: " + maskedDocument(frame) + kCrLf;
    });
}

std::string clsFDTComm::ReadCommunicationReference(const std::string& document) {
    // A response that cannot be read still reaches the requester, which reads it itself and
    // ends its connect; only the reference stays empty.
    return HartDocuments::ReadConnectResponse(document).communicationReference.value_or("");
}

// ---------------------------------------------------------------------------------------------
// Frame channel, command channel and communication servers

void clsFDTComm::SetCommunicationDTM(
    const std::shared_ptr<platform::fdt::IFdtCommunication>& channel) {
    m_CommunicationDTM = channel;
    if (channel)
        return;
    for (const auto& server : m_CommServers)
        ignoreErrors([&] { server->ReleaseParent(); });
    // Its holder can no longer give the channel back: the suspended jobs go back to the queue
    // for a channel set later.
    if (!m_ExclusiveUser.empty()) {
        m_Async.Stop();
        m_ExclusiveUser.clear();
        ResumeSuspendedJobs();
    }
    m_DtmBusinessObject.reset();
    m_FrameEventSink.reset();
}

void clsFDTComm::DeleteJob(const std::string& invokeId) {
    traceInfo([] { return std::string("DeleteJob called"); });
    RemoveQueuedJob(invokeId);
    // A request held back for another user's exclusive access would otherwise still go out
    // once that access ends, with nobody waiting for its answer.
    if (m_SuspendedJobs.contains(invokeId))
        m_SuspendedJobs.remove(invokeId);
    // In parallel mode a request the channel gave up on would otherwise stay listed for ever.
    if (m_RequestMethod == rmAsyncParallel && m_AsyncPendingJobs.contains(invokeId))
        RemoveAsyncPendingJob(invokeId);
    if (m_PendingJob) {
        if (sameInvokeId(m_PendingJob->InvokeID, invokeId)) {
            traceInfo([] { return std::string("DeleteJob - pending job deleted."); });
            m_PendingJob.reset();
        }
        TriggerNextJob();
    }
    traceInfo([&] { return "DeleteJob(" + invokeId + ")"; });
}

void clsFDTComm::PerformJobDirectly(const Variant& value) {
    traceInfo([] { return std::string("Performing job directly"); });
    step(value);
}

std::shared_ptr<platform::sdk::ISDKCommServer> clsFDTComm::CreateCommServer() {
    const auto key = CreateGuidText(Variant(false));
    auto server = std::make_shared<clsSDKCommServ>();
    server->InitCommServer(key, shared_from_this());
    AddCommServer(key, server);
    return server;
}

void clsFDTComm::AddCommServer(const std::string& key, std::shared_ptr<SdkCommServerLink> server) {
    m_CommServers.add(std::move(server), key);
}

void clsFDTComm::RemoveCommServer(const std::string& key) {
    const auto* found = m_CommServers.find(key);
    if (!found)
        return;
    const auto server = *found;
    m_CommServers.remove(key);
    ignoreErrors([&] { server->ReleaseParent(); });
}

void clsFDTComm::AddJob(std::shared_ptr<clsFdtCommJob> job) {
    if (!job)
        return;
    const auto invokeId = job->InvokeID;
    TraceEnter("AddJob " + invokeId + " [Synchronous:" + boolText(job->IsSynchronous) + "]");
    if (FdtCommJobsAdd(job, invokeId))
        signal(invokeId);
    TraceLeave("AddJob");
}

std::vector<std::string> clsFDTComm::QueuedInvokeIds() const {
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(FdtCommJobs.count()));
    for (const auto& job : FdtCommJobs)
        ids.push_back(job->InvokeID);
    return ids;
}

std::string clsFDTComm::PendingInvokeId() const {
    return m_PendingJob ? m_PendingJob->InvokeID : std::string();
}

std::vector<std::string> clsFDTComm::AsyncPendingInvokeIds() const {
    std::vector<std::string> ids;
    for (const auto& job : m_AsyncPendingJobs)
        ids.push_back(job->InvokeID);
    return ids;
}

std::vector<std::string> clsFDTComm::SuspendedInvokeIds() const {
    std::vector<std::string> ids;
    for (const auto& job : m_SuspendedJobs)
        ids.push_back(job->InvokeID);
    return ids;
}

// ---------------------------------------------------------------------------------------------
// Queue and bookkeeping

bool clsFDTComm::FdtCommJobsAdd(const JobPtr& job, const std::string& key) {
    bool synchronous = false;
    if (const auto client = callBack())
        ignoreErrors([&] { synchronous = client->IsSynchronousCommand(key); });
    return trapErrors(
        [&] {
            // The request and the response of a command whose caller waits overtake every
            // queued job but the head, which may already be on its way.
            if (synchronous && !FdtCommJobs.empty())
                FdtCommJobs.addAfter(job, key, 1);
            else
                FdtCommJobs.add(job, key);
        },
        [&](const ComError& error) {
            TraceError("Could not add external communication Job for InvokeID: " + key + kCrLf +
                       error.description());
        });
}

void clsFDTComm::RemoveQueuedJob(const std::string& invokeId) {
    if (FdtCommJobs.contains(invokeId))
        FdtCommJobs.remove(invokeId);
}

void clsFDTComm::SuspendJob(const JobPtr& job, const std::string& key) {
    trapErrors([&] { m_SuspendedJobs.add(job, key); },
               [&](const ComError& error) {
                   TraceError("Could not add external communication Job for InvokeID: " + key +
                              kCrLf + error.description());
               });
}

void clsFDTComm::ResumeSuspendedJobs() {
    std::string lastInvokeId;
    std::string failure;
    while (!FdtCommJobs.empty()) {
        const auto job = FdtCommJobs.item(1);
        lastInvokeId = job->InvokeID;
        trapErrors([&] { m_SuspendedJobs.add(job, job->InvokeID); },
                   [&](const ComError& error) { failure = error.description(); });
        FdtCommJobs.remove(1);
    }
    FdtCommJobs.swap(m_SuspendedJobs);
    m_SuspendedJobs.clear();
    if (!failure.empty())
        TraceError("Could not resume suspended jobs for InvokeID: " + lastInvokeId + kCrLf +
                   failure);
}

void clsFDTComm::TriggerNextJob() {
    if (FdtCommJobs.empty()) {
        traceInfo([] { return std::string("TriggerNextJob: No Job"); });
        return;
    }
    const auto invokeId = FdtCommJobs.item(1)->InvokeID;
    signal(invokeId);
    traceInfo([&] { return "TriggerNextJob: " + invokeId; });
}

void clsFDTComm::AddAsyncPendingJob(const JobPtr& job) {
    traceInfo([&] { return "AddAsyncPendingJob(" + job->InvokeID + ")"; });
    if (m_RequestMethod == rmAsyncParallel)
        ignoreErrors([&] { m_AsyncPendingJobs.add(job, job->InvokeID); });
}

void clsFDTComm::RemoveAsyncPendingJob(const std::string& invokeId) {
    traceInfo([&] { return "RemoveAsyncPendingJob(" + invokeId + ")"; });
    if (m_AsyncPendingJobs.contains(invokeId))
        m_AsyncPendingJobs.remove(invokeId);
}

void clsFDTComm::ClearAsyncPendingJobs() {
    traceInfo([] { return std::string("ClearAsyncPendingJobs"); });
    m_AsyncPendingJobs.clear();
}

bool clsFDTComm::GetUserID(const std::string& invokeId, std::string& userId) {
    userId.clear();
    bool found = false;
    if (m_RequestMethod == rmAsyncParallel) {
        if (const auto* job = m_AsyncPendingJobs.find(invokeId)) {
            userId = (*job)->UserID;
            found = true;
        }
    } else if (m_PendingJob && sameInvokeId(m_PendingJob->InvokeID, invokeId)) {
        // Only the answer to the pending request belongs to its user: a late answer to a
        // request given up on must not complete someone else's.
        userId = m_PendingJob->UserID;
        found = true;
    }
    traceInfo([&] { return "GetUserID: " + userId; });
    return found;
}

void clsFDTComm::ReportSendFailure(const JobPtr& job) {
    const char* what = nullptr;
    const auto client = callBack();
    const bool toServer = !job->UserID.empty();
    // A client's server takes the refusal as the empty response to its request.
    auto refused = std::make_shared<clsFdtCommJob>(*job);
    refused->ID = job->ID + (jidConnectResponse - jidConnectRequest);
    refused->CommFrame.clear();
    switch (job->ID) {
    case jidConnectRequest:
        what = "Failed to send connect request job: ";
        if (toServer)
            deliverToServer(refused);
        else if (client)
            client->OnConnectResponse(job->InvokeID, "");
        break;
    case jidDisconnectRequest:
        what = "Failed to send disconnect request job: ";
        if (toServer)
            deliverToServer(refused);
        else if (client)
            client->OnDisconnectResponse(job->InvokeID, "");
        break;
    case jidTransactionRequest:
        what = "Failed to send transaction request job: ";
        // An SDK client's request is answered to its own server, or it would never complete.
        if (toServer)
            deliverToServer(refused);
        else if (client)
            client->OnTransactionResponse(job->InvokeID, "");
        break;
    default:
        return;
    }
    traceInfo([&] { return what + job->InvokeID; });
}

void clsFDTComm::signal(const std::string& invokeId) {
    m_Async.Signal(Variant(invokeId));
}

// ---------------------------------------------------------------------------------------------
// The step

void clsFDTComm::step(const Variant& value) {
    const auto v = value.toString();
    traceInfo([&] { return "Job Treatment for InvokeID: " + v; });
    if (FdtCommJobs.empty())
        return;
    traceInfo([&] { return "FdtCommJobs:" + std::to_string(FdtCommJobs.count()); });

    JobPtr job = FdtCommJobs.item(1);
    bool atHead = true;
    if (!job || !sameInvokeId(job->InvokeID, v)) {
        if (const auto* named = FdtCommJobs.find(v)) {
            atHead = *named == job;
            job = *named;
        }
    }
    if (!job) {
        TraceError("Job not found " + v + ". Treatment not possible.");
        return;
    }
    traceInfo([&] { return "Job Treatment for InvokeID: " + job->InvokeID; });

    if (handleExclusiveOfOthers(job) || handleCancelledSdkJob(job))
        return;
    trapErrors(
        [&] {
            if (m_RequestMethod == rmDirect || m_RequestMethod == rmAsyncParallel)
                stepDirectOrParallel(job, atHead);
            else if (m_RequestMethod > rmAsyncParallel)
                stepSerial(job, atHead);
            traceInfo([&] { return "m_Async_SignalEvent(4) (" + v + ")"; });
        },
        [&](const ComError& error) {
            TraceError("Error while treating job for InvokeID: " + job->InvokeID + kCrLf +
                       error.description());
            if (!m_PendingJob)
                TriggerNextJob();
            traceInfo([&] { return "m_Async_SignalEvent(5) (" + v + ")"; });
        });
}

bool clsFDTComm::handleExclusiveOfOthers(const JobPtr& job) {
    if (m_ExclusiveUser.empty() || m_ExclusiveUser == job->UserID || job->isResponse())
        return false;
    traceInfo([&] {
        return "Exclusive " + m_ExclusiveUser + " active! Queuing job [InvokeId:" + job->InvokeID +
               "/UserID:" + job->UserID + "]";
    });
    traceInfo([&] { return "   [Kind: " + std::to_string(job->ID) + "]"; });
    SuspendJob(job, job->InvokeID);
    RemoveQueuedJob(job->InvokeID);
    if (!FdtCommJobs.empty())
        TriggerNextJob();
    return true;
}

bool clsFDTComm::handleCancelledSdkJob(const JobPtr& job) {
    if (job->UserID.empty())
        return false;
    const auto sdkJob = std::dynamic_pointer_cast<platform::sdk::SDKJob>(job->UserData);
    bool cancelled = false;
    if (sdkJob)
        ignoreErrors(
            [&] { cancelled = sdkJob->Status() == platform::sdk::SDKJob::kCancelRequested; });
    if (!cancelled)
        return false;
    if (m_PendingJob && sameInvokeId(m_PendingJob->InvokeID, job->InvokeID))
        m_PendingJob.reset();
    deliverToServer(job);
    RemoveQueuedJob(job->InvokeID);
    if (!FdtCommJobs.empty())
        TriggerNextJob();
    return true;
}

void clsFDTComm::stepDirectOrParallel(const JobPtr& job, bool atHead) {
    if (!m_CommunicationDTM || !callBack())
        return;
    if (job->ID == jidRequestExclusive) {
        if (!atHead) {
            TriggerNextJob();
            return;
        }
        RemoveQueuedJob(job->InvokeID);
        grantExclusive(job);
        TriggerNextJob();
        return;
    }
    if (job->ID == jidReleaseExclusive) {
        RemoveQueuedJob(job->InvokeID);
        releaseExclusive(job);
        return;
    }
    RemoveQueuedJob(job->InvokeID);
    bool accepted = true;
    switch (job->ID) {
    case jidConnectRequest:
        AddAsyncPendingJob(job);
        accepted = sendRequest(job);
        traceInfo([&] { return "Done ConnectRequest for InvokeID: " + job->InvokeID; });
        break;
    case jidDisconnectRequest:
        AddAsyncPendingJob(job);
        accepted = sendRequest(job);
        traceInfo([&] { return "Done for DisconnectRequest InvokeID: " + job->InvokeID; });
        break;
    case jidTransactionRequest:
        AddAsyncPendingJob(job);
        accepted = sendRequest(job);
        traceInfo([&] { return "Done TransactionRequest InvokeID: " + job->InvokeID; });
        break;
    case jidConnectResponse:
    case jidDisconnectResponse:
    case jidTransactionResponse:
        RemoveAsyncPendingJob(job->InvokeID);
        // An SDK client's answer goes to its own server: its job would never complete if the
        // command channel got it.
        if (!deliverToServer(job))
            deliverToCallBack(job);
        break;
    default:
        break;
    }
    if (!accepted) {
        RemoveAsyncPendingJob(job->InvokeID);
        ReportSendFailure(job);
    }
}

void clsFDTComm::stepSerial(const JobPtr& job, bool atHead) {
    if (!m_CommunicationDTM || !callBack())
        return;
    if (job->isRequest()) {
        if (m_PendingJob || (!atHead && m_ExclusiveUser.empty())) {
            if (!atHead)
                traceInfo([&] {
                    return "Job " + job->InvokeID +
                           " queued: This is not the first job in the queue.";
                });
            else
                traceInfo([&] {
                    return "Job " + job->InvokeID + " queued: waiting for pending job " +
                           m_PendingJob->InvokeID;
                });
            return;
        }
        m_PendingJob = job;
        traceInfo([&] { return "Set m_PendingJob = job, invokeid" + job->InvokeID; });
        RemoveQueuedJob(job->InvokeID);
        traceInfo([&] {
            return "job.id < jidConnectResponse, Number of Async Jobs: " +
                   std::to_string(FdtCommJobs.count());
        });
        const bool accepted = sendRequest(job);
        traceInfo([&] {
            const char* done = job->ID == jidConnectRequest ? "Done ConnectRequest for InvokeID: "
                               : job->ID == jidDisconnectRequest
                                   ? "Done DisconnectRequest for InvokeID: "
                                   : "Done TransactionRequest for InvokeID: ";
            return done + job->InvokeID + ", Result " + boolText(accepted);
        });
        if (!accepted) {
            ReportSendFailure(job);
            m_PendingJob.reset();
            // Nothing else would move the queue on: the refused request gets no answer.
            TriggerNextJob();
        }
        return;
    }
    if (job->isResponse()) {
        RemoveQueuedJob(job->InvokeID);
        traceInfo([&] {
            return "job.id is response job,  Number of Async Jobs: " +
                   std::to_string(FdtCommJobs.count());
        });
        const bool answersPending =
            m_PendingJob && sameInvokeId(m_PendingJob->InvokeID, job->InvokeID);
        bool toRequester = true;
        if (answersPending && !m_PendingJob->UserID.empty()) {
            job->UserData = m_PendingJob->UserData;
            job->UserID = m_PendingJob->UserID;
            job->IsSynchronous = m_PendingJob->IsSynchronous;
            traceInfo([&] {
                return " *** Calling Response for Direct Transaction " + job->InvokeID +
                       " [Synchronous:" + boolText(job->IsSynchronous) + "] ***";
            });
            m_PendingJob.reset();
            deliverToServer(job);
            traceInfo([&] { return " *** Response Called: " + job->InvokeID + " ***"; });
            toRequester = false;
        }
        if (m_RequestMethod == rmAsyncSerialOpt && answersPending && m_PendingJob)
            answerDuplicate(job);
        if (answersPending)
            m_PendingJob.reset();
        if (toRequester)
            deliverToCallBack(job);
        if (!m_PendingJob)
            TriggerNextJob();
        return;
    }
    if (job->ID == jidRequestExclusive) {
        RemoveQueuedJob(job->InvokeID);
        grantExclusive(job);
        TriggerNextJob();
    } else if (job->ID == jidReleaseExclusive) {
        RemoveQueuedJob(job->InvokeID);
        releaseExclusive(job);
    }
}

bool clsFDTComm::answerDuplicate(const JobPtr& response) {
    traceInfo([] { return std::string("m_RequestMethod = rmAsyncSerialOpt, Optimize"); });
    JobPtr duplicate;
    for (const auto& queued : FdtCommJobs)
        if (queued->CompareData(*m_PendingJob)) {
            duplicate = queued;
            break;
        }
    if (!duplicate)
        return false;
    RemoveQueuedJob(duplicate->InvokeID);
    m_PendingJob = duplicate;
    traceInfo([&] { return "Set m_PendingJob = nextJob, " + duplicate->InvokeID; });
    auto answer = std::make_shared<clsFdtCommJob>();
    answer->Initialize(response->ID, duplicate->InvokeID, response->CommFrame);
    traceInfo([&] { return "FdtCommJobsAdd " + duplicate->InvokeID; });
    if (FdtCommJobsAdd(answer, duplicate->InvokeID))
        step(Variant(duplicate->InvokeID));
    traceInfo([&] { return "m_Async_SignalEvent(3) (" + response->InvokeID + ")"; });
    return true;
}

void clsFDTComm::grantExclusive(const JobPtr& job) {
    traceInfo([&] {
        return "Handling RequestExclusive [InvokeId:" + job->InvokeID + "] from " + job->UserID;
    });
    const auto* server = m_CommServers.find(job->UserID);
    if (!server)
        throw ComError(kInvalidProcedureCall, kSource,
                       "no communication server is registered for user '" + job->UserID + "'");
    if (const auto sdkJob = std::dynamic_pointer_cast<platform::sdk::SDKJob>(job->UserData)) {
        if (m_ExclusiveUser.empty()) {
            m_ExclusiveUser = job->UserID;
            traceInfo([&] { return "Exclusive given to " + job->UserID; });
            m_Async.Start(m_ExclusiveTimeoutMs);
            sdkJob->SetResult(true);
        } else {
            sdkJob->SetResult(false);
        }
    }
    traceInfo([&] {
        return "Calling Response for RequestExclusive " + job->InvokeID +
               " [Synchronous:" + boolText(job->IsSynchronous) + "]";
    });
    (*server)->DeliverJobResult(*job);
}

void clsFDTComm::releaseExclusive(const JobPtr& job) {
    traceInfo([] { return std::string("Handling ReleaseExclusive"); });
    if (job->UserID != m_ExclusiveUser)
        return;
    traceInfo([&] { return "Exclusive released from " + job->UserID; });
    endExclusive();
}

void clsFDTComm::endExclusive() {
    m_Async.Stop();
    m_ExclusiveUser.clear();
    ResumeSuspendedJobs();
    TriggerNextJob();
}

void clsFDTComm::onExclusiveTimeLimit() {
    m_Async.Stop();
    if (m_ExclusiveUser.empty())
        return;
    const auto user = m_ExclusiveUser;
    TraceError("Exclusive access of " + user + " ended after its time limit of " +
               std::to_string(m_ExclusiveTimeoutMs) + " ms");
    endExclusive();
    if (const auto* server = m_CommServers.find(user))
        ignoreErrors([&] { (*server)->ExclusiveEnded(); });
}

bool clsFDTComm::sendRequest(const JobPtr& job) {
    switch (job->ID) {
    case jidConnectRequest:
        return m_CommunicationDTM->ConnectRequest(shared_from_this(), job->InvokeID,
                                                  GetProtocolId(), job->CommFrame);
    case jidDisconnectRequest:
        return m_CommunicationDTM->DisconnectRequest(job->InvokeID, job->CommFrame);
    case jidTransactionRequest:
        m_LastRequestTick = tickNow();
        return m_CommunicationDTM->TransactionRequest(job->InvokeID, job->CommFrame);
    default:
        return false;
    }
}

void clsFDTComm::deliverToCallBack(const JobPtr& job) {
    const auto client = callBack();
    if (!client)
        return;
    switch (job->ID) {
    case jidConnectResponse:
        client->OnConnectResponse(job->InvokeID, job->CommFrame);
        traceInfo([&] { return "Done OnConnectResponse for InvokeID: " + job->InvokeID; });
        break;
    case jidDisconnectResponse:
        client->OnDisconnectResponse(job->InvokeID, job->CommFrame);
        traceInfo([&] { return "Done OnDisconnectResponse for InvokeID: " + job->InvokeID; });
        break;
    case jidTransactionResponse:
        client->OnTransactionResponse(job->InvokeID, job->CommFrame);
        traceInfo([&] { return "Done OnTransactionResponse for InvokeID: " + job->InvokeID; });
        break;
    default:
        break;
    }
}

bool clsFDTComm::deliverToServer(const JobPtr& job) {
    if (job->UserID.empty())
        return false;
    if (const auto* server = m_CommServers.find(job->UserID)) {
        ignoreErrors([&] { (*server)->DeliverJobResult(*job); });
        return true;
    }
    // The client's server has gone: its job can only fail.
    if (const auto sdkJob = std::dynamic_pointer_cast<platform::sdk::SDKJob>(job->UserData))
        ignoreErrors([&] { sdkJob->SetStatus(platform::sdk::SDKJob::kFailed); });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Traces and statistics

std::string clsFDTComm::GetProtocolId() {
    if (m_ProtocolId.empty()) {
        m_ProtocolId = std::string(platform::fdt::kProtocolIdHart);
        if (HasOnlineComponents())
            if (const auto set = m_OnlineComponents.lock())
                m_ProtocolId = GetBusCategory(*set);
    }
    return m_ProtocolId;
}

bool clsFDTComm::HasOnlineComponents() {
    if (!m_OnlineComponents.expired())
        return true;
    const auto client = callBack();
    if (!client)
        return false;
    std::shared_ptr<platform::hart::IDDComponents> set;
    ignoreErrors([&] { set = client->OnlineComponents(); });
    m_OnlineComponents = set;
    return set != nullptr;
}

void clsFDTComm::trace(std::int32_t level, const std::string& text) {
    if (!HasOnlineComponents())
        return;
    ignoreErrors([&] {
        const auto set = m_OnlineComponents.lock();
        const auto gui = set ? set->DDGUI() : nullptr;
        if (const auto tracer = gui ? gui->TraceObject() : nullptr)
            tracer->TraceText(level, "clsFdtComm::" + text);
    });
}

bool clsFDTComm::hasTracer() {
    if (!HasOnlineComponents())
        return false;
    bool found = false;
    ignoreErrors([&] {
        // The views make a new trace object at every request: asking for one here would cost
        // as much as the text. Without views there is surely none.
        const auto set = m_OnlineComponents.lock();
        found = set && set->DDGUI() != nullptr;
    });
    return found;
}

void clsFDTComm::TraceEnter(const std::string& text) {
    if (!HasOnlineComponents())
        return;
    ignoreErrors([&] {
        const auto set = m_OnlineComponents.lock();
        const auto gui = set ? set->DDGUI() : nullptr;
        if (const auto tracer = gui ? gui->TraceObject() : nullptr)
            tracer->AddStack("clsFdtComm::" + text);
    });
}

void clsFDTComm::TraceLeave(const std::string& text) {
    if (!HasOnlineComponents())
        return;
    ignoreErrors([&] {
        const auto set = m_OnlineComponents.lock();
        const auto gui = set ? set->DDGUI() : nullptr;
        if (const auto tracer = gui ? gui->TraceObject() : nullptr)
            tracer->ReleaseStack("clsFdtComm::" + text);
    });
}

void clsFDTComm::UpdateTransactionStatistics(std::uint32_t duration) {
    if (!HasOnlineComponents())
        return;
    writeStatistic(m_StatLastRef, Variant(static_cast<std::int32_t>(duration)));
    writeStatistic(m_StatAverageRef, Variant(m_Durations.AverageDuration(duration)));
}

void clsFDTComm::writeStatistic(const platform::hart::DDObjectRef& reference,
                                const Variant& value) {
    const auto set = m_OnlineComponents.lock();
    if (!set)
        return;
    std::shared_ptr<platform::hart::IDDWorkerDB> db;
    ignoreErrors([&] { db = set->DDWorkerDB(); });
    if (!db)
        return;
    ignoreErrors([&] {
        auto entry = db->ReadObject(reference);
        if (!entry)
            return;
        auto& variable = entry->MakeVariable();
        variable.SetValue(value);
        variable.SetAvailable(true);
        db->WriteObject(*entry);
    });
    ignoreErrors([&] {
        // Read back only for a view to show: nobody else looks at it.
        const auto gui = set->DDGUI();
        if (!gui)
            return;
        if (const auto entry = db->ReadObject(reference))
            gui->ShowObject(*entry);
    });
}

} // namespace lib
