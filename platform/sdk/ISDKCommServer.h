#pragma once

#include "platform/com/IUnknown.h"

#include <memory>

namespace platform::sdk {

class SDKCommClient;

/// The communication server of one SDK client: the client attaches, may ask for exclusive use
/// of the channel and hands over asynchronous HART transactions as SDK jobs (SDKJob) with their
/// protocol data (SDKProtocolData); every outcome is reported through the job.
class ISDKCommServer : public virtual platform::com::IUnknown {
public:
    virtual void Attach(const std::shared_ptr<SDKCommClient>& pSDKCommClient) = 0;
    virtual void RequestExclusive(const platform::com::ObjectPtr& pSDKAsyncObject) = 0;
    virtual void ReleaseExclusive() = 0;
    virtual void OnPreparedToReleaseCommServer() = 0;
    virtual void Detach() = 0;
    virtual void SynchronousTransaction(const platform::com::ObjectPtr& pSDKAsyncObject,
                                        const platform::com::ObjectPtr& pProtocolData) = 0;
    virtual void AsynchronousTransaction(const platform::com::ObjectPtr& pSDKAsyncObject,
                                         const platform::com::ObjectPtr& pProtocolData) = 0;
};

} // namespace platform::sdk
