#pragma once

#include "Lib/comm/TransactionDurations.h"
#include "Lib/comm/clsFdtCommJob.h"
#include "Lib/common/PlatformNames.h"
#include "platform/async/Asynchronizer.h"
#include "platform/com/Collection.h"
#include "platform/fdt/IFdtCommunication.h"
#include "platform/fdt/IFdtCommunicationEvents.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/sdk/ICommunicationSDK.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hart {
class IDDComponents;
}

namespace lib {

class BusinessObjectLink;
class SchedulerClient;
class SdkCommServerLink;

/// The transaction scheduler between the requesters of HART communication (the online command
/// channel, the device SDK's communication servers) and the frame's communication channel.
///
/// To the command channel it is the frame's channel (IFdtCommunication); to the frame it is the
/// requester (IFdtCommunicationEvents). Every request and every frame response becomes a job in
/// one queue keyed by invoke id; each signal of the scheduler's own asynchronizer runs one step,
/// which sends a job to the frame, holds it back, suspends it during another user's exclusive
/// access or delivers a response. The request mode, read from the registry at creation, decides
/// whether requests pass straight through (0), go out in parallel (1) or one at a time (2, 3;
/// 3 also answers queued duplicates of the pending request from its response).
///
/// A response reaches only the requester whose exchange it answers: a response whose invoke id
/// is not the pending request's neither ends that request nor goes to its owner.
///
/// The command channel owns the scheduler (from the frame channel's hand-over to its release)
/// and is held weakly here. Single-threaded: every member runs on the frame's thread.
class clsFDTComm : public platform::fdt::IFdtCommunication,
                   public platform::fdt::IFdtCommunicationEvents,
                   public platform::sdk::ICommunicationSDK,
                   public std::enable_shared_from_this<clsFDTComm> {
public:
    enum RequestMethod : std::int32_t {
        rmDirect = 0,
        rmAsyncParallel = 1,
        rmAsyncSerial = 2,
        rmAsyncSerialOpt = 3,
    };

    static constexpr std::string_view kTraceStatLast = "__TSY__STAT_LAST_TRANS_DURATION";
    static constexpr std::string_view kTraceStatAverage = "__TSY__STAT_TRANS_DURATION_AVERAGE";
    static constexpr std::string_view kRequestModeValue = "TransactionRequestMode";
    /// The registry value (beside TransactionRequestMode) that limits how long one SDK client
    /// may hold exclusive access, in ms; a value below 1 leaves the default.
    static constexpr std::string_view kExclusiveTimeoutValue = "ExclusiveAccessTimeout";
    static constexpr std::int32_t kDefaultExclusiveTimeoutMs = 10000;

    /// Reads the request mode and the exclusive-access time limit from the registry; no timer
    /// runs, nothing is queued.
    clsFDTComm();
    ~clsFDTComm() override;
    clsFDTComm(const clsFDTComm&) = delete;
    clsFDTComm& operator=(const clsFDTComm&) = delete;

    // IFdtCommunication, as the requester calls it.
    /// Does nothing.
    void Abort(const std::string& communicationReference) override;
    /// `callback` must be the command channel (a SchedulerClient); anything else raises
    /// E_NOINTERFACE. Modes 1 to 3 queue the request and answer true; mode 0 passes it to the
    /// frame with the business object as callback, only while the DTM's state is 10.
    bool ConnectRequest(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& callback,
                        const std::string& invokeId, const std::string& protocolId,
                        const std::string& fieldbusFrame) override;
    bool DisconnectRequest(const std::string& invokeId, const std::string& fieldbusFrame) override;
    bool TransactionRequest(const std::string& invokeId, const std::string& fieldbusFrame) override;
    /// An empty text: the scheduler offers no protocols of its own.
    std::string GetSupportedProtocols() override;
    bool SequenceBegin(const std::string& invokeId, const std::string& description) override;
    bool SequenceStart(const std::string& invokeId) override;
    bool SequenceEnd(const std::string& invokeId) override;

    // IFdtCommunicationEvents, as the frame calls it: each answer is queued for a later step.
    void OnAbort(const std::string& communicationReference) override;
    void OnConnectResponse(const std::string& invokeId, const std::string& response) override;
    void OnDisconnectResponse(const std::string& invokeId, const std::string& response) override;
    void OnTransactionResponse(const std::string& invokeId, const std::string& response) override;

    /// The frame's channel (set only); nullptr releases the communication servers' link.
    void SetCommunicationDTM(const std::shared_ptr<platform::fdt::IFdtCommunication>& channel);

    // For the command channel.
    /// Forgets a request the command channel no longer waits for; a pending one stops being
    /// pending, and the next queued job is triggered while anything is pending.
    void DeleteJob(const std::string& invokeId);
    /// Runs the step for `value` at once, inside the caller.
    void PerformJobDirectly(const Variant& value);
    void GetRequestMode(std::int32_t& mode) const noexcept { mode = m_RequestMethod; }

    // ICommunicationSDK
    /// A new communication server for one SDK client, registered under a new key (a GUID text
    /// without braces) that becomes the UserID of its jobs.
    std::shared_ptr<platform::sdk::ISDKCommServer> CreateCommServer() override;

    // For the communication servers of device-SDK clients.
    /// The communication reference of the last connect response; empty before one.
    std::string GetCommunicationReference() const { return m_ConnectReference; }
    /// Registers the server of one SDK client under its user id, the UserID of its jobs.
    void AddCommServer(const std::string& key, std::shared_ptr<SdkCommServerLink> server);
    /// Removes the server of that key (a missing key is ignored) and lets it go.
    void RemoveCommServer(const std::string& key);
    /// Queues a job a server made and signals it.
    void AddJob(std::shared_ptr<clsFdtCommJob> job);

    // State, for the owner's checks and diagnostics.
    /// The invoke ids of the queued jobs, in queue order.
    std::vector<std::string> QueuedInvokeIds() const;
    /// The invoke id of the one pending request (modes 2 and 3); empty when none is pending.
    std::string PendingInvokeId() const;
    /// The invoke ids of the requests sent and not answered in mode 1.
    std::vector<std::string> AsyncPendingInvokeIds() const;
    std::vector<std::string> SuspendedInvokeIds() const;
    const std::string& ExclusiveUser() const noexcept { return m_ExclusiveUser; }
    /// How long one client may hold exclusive access, in ms.
    std::int32_t ExclusiveTimeout() const noexcept { return m_ExclusiveTimeoutMs; }

private:
    using JobPtr = std::shared_ptr<clsFdtCommJob>;
    using JobList = platform::com::Collection<JobPtr>;

    void readRequestMode();
    bool queueRequest(std::int32_t kind, const std::string& invokeId, const std::string& frame);
    void queueResponse(std::int32_t kind, const std::string& invokeId, const std::string& frame);
    void traceRequest(std::string_view member, const std::string& invokeId,
                      const std::string& document, bool result);

    // Queue and bookkeeping.
    bool FdtCommJobsAdd(const JobPtr& job, const std::string& key);
    void RemoveQueuedJob(const std::string& invokeId);
    void SuspendJob(const JobPtr& job, const std::string& key);
    void ResumeSuspendedJobs();
    void TriggerNextJob();
    void AddAsyncPendingJob(const JobPtr& job);
    void RemoveAsyncPendingJob(const std::string& invokeId);
    void ClearAsyncPendingJobs();
    bool GetUserID(const std::string& invokeId, std::string& userId);
    void ReportSendFailure(const JobPtr& job);
    void signal(const std::string& invokeId);

    // The step.
    void step(const Variant& value);
    void stepDirectOrParallel(const JobPtr& job, bool atHead);
    void stepSerial(const JobPtr& job, bool atHead);
    bool handleExclusiveOfOthers(const JobPtr& job);
    bool handleCancelledSdkJob(const JobPtr& job);
    void grantExclusive(const JobPtr& job);
    void releaseExclusive(const JobPtr& job);
    /// Frees the channel: the suspended jobs go back to the head of the queue.
    void endExclusive();
    /// The holder kept the channel too long: it is taken back and the holder's server told.
    void onExclusiveTimeLimit();
    bool sendRequest(const JobPtr& job);
    void deliverToCallBack(const JobPtr& job);
    /// Hands a result to the server of the job's user; false when the job has no user or its
    /// server is gone (then the SDK job is failed).
    bool deliverToServer(const JobPtr& job);
    bool answerDuplicate(const JobPtr& response);

    // The frame side.
    std::string ReadCommunicationReference(const std::string& document);
    std::string GetProtocolId();
    bool HasOnlineComponents();
    void TraceEnter(const std::string& text);
    void TraceLeave(const std::string& text);
    void TraceInfo(const std::string& text) { trace(0, text); }
    void TraceError(const std::string& text) { trace(-1, text); }
    void trace(std::int32_t level, const std::string& text);
    /// Traces only while a tracer is reachable, so that the texts are built only then.
    template <class MakeText> void traceInfo(MakeText&& make) {
        if (hasTracer())
            TraceInfo(make());
    }
    /// The online set has views, which give the tracer; without them nothing is traced.
    bool hasTracer();
    void UpdateTransactionStatistics(std::uint32_t duration);
    void writeStatistic(const platform::hart::DDObjectRef& reference, const Variant& value);

    std::shared_ptr<SchedulerClient> callBack() const { return m_CallBack.lock(); }

    std::weak_ptr<SchedulerClient> m_CallBack;
    JobList FdtCommJobs;
    std::shared_ptr<platform::fdt::IFdtCommunication> m_CommunicationDTM;
    std::weak_ptr<platform::hart::IDDComponents> m_OnlineComponents;
    std::weak_ptr<platform::fdt::IFdtCommunicationEvents> m_FrameEventSink;
    std::weak_ptr<BusinessObjectLink> m_DtmBusinessObject;
    std::int32_t m_RequestMethod = rmAsyncSerial;
    JobPtr m_PendingJob;
    JobList m_AsyncPendingJobs;
    std::string m_ProtocolId;
    std::uint32_t m_LastRequestTick = 0;
    TransactionDurations m_Durations;
    platform::hart::DDObjectRef m_StatLastRef;
    platform::hart::DDObjectRef m_StatAverageRef;
    JobList m_SuspendedJobs;
    platform::com::Collection<std::shared_ptr<SdkCommServerLink>> m_CommServers;
    std::string m_ConnectReference;
    std::string m_ExclusiveUser;
    std::int32_t m_ExclusiveTimeoutMs = kDefaultExclusiveTimeoutMs;
    /// Signals run the steps; its timer is the time limit of an exclusive access.
    platform::async::Asynchronizer m_Async;
};

} // namespace lib
