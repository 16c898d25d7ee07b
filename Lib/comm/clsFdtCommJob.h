#pragma once

#include "Lib/common/PlatformNames.h"

#include <cstdint>
#include <string>

namespace lib {

/// Kinds of job in the transaction scheduler's queue: requests (1 to 3), responses (4 to 6) and
/// a communication server's exclusive-access requests.
enum CommJobId : std::int32_t {
    jidConnectRequest = 1,
    jidDisconnectRequest = 2,
    jidTransactionRequest = 3,
    jidConnectResponse = 4,
    jidDisconnectResponse = 5,
    jidTransactionResponse = 6,
    jidRequestExclusive = 100,
    jidReleaseExclusive = 101,
};

/// One queued request or response of the transaction scheduler, keyed everywhere by its
/// InvokeID (a response carries the invoke id of the request it answers). The scheduler owns its
/// jobs; a communication server may hold its own jobs while they are queued.
class clsFdtCommJob {
public:
    /// Sets the kind, the invoke id and the document, clears the error fields and stamps the job
    /// with the tick count and date of the thread's dispatcher clock (0 without a dispatcher).
    /// UserData, UserID and IsSynchronous keep their values.
    void Initialize(std::int32_t ID, const std::string& InvokeID, const std::string& CommFrame);
    /// Same kind and exactly the same document (case-sensitive): a request that the answer to
    /// this one answers as well.
    bool CompareData(const clsFdtCommJob& other) const noexcept {
        return other.ID == ID && other.CommFrame == CommFrame;
    }

    bool isRequest() const noexcept {
        return ID >= jidConnectRequest && ID <= jidTransactionRequest;
    }
    bool isResponse() const noexcept {
        return ID >= jidConnectResponse && ID <= jidTransactionResponse;
    }

    std::int32_t ID = 0;
    std::string InvokeID;
    std::uint32_t TimeStamp = 0;
    double StartTime = 0;
    std::string CommFrame;
    std::int32_t errorCode = 0;
    std::string errorDesc;
    /// The job of the device-SDK client that a communication server made; nullptr otherwise.
    ObjectPtr UserData;
    /// Key of the communication server that owns the job; empty for the command channel's jobs.
    std::string UserID;
    /// The SDK client waits for the result.
    bool IsSynchronous = false;
};

} // namespace lib
