#pragma once

#include "Lib/comm/SdkCommServerLink.h"
#include "Lib/common/PlatformNames.h"
#include "platform/sdk/ISDKCommServer.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::sdk {
class SDKJob;
class SDKProtocolData;
} // namespace platform::sdk

namespace lib {

class clsFDTComm;
class clsFdtCommJob;

/// The communication server of one device-SDK client: turns the client's HART transactions into
/// DataExchangeRequest jobs of the transaction scheduler and each answer back into the client's
/// job and protocol data; asks the scheduler for exclusive use of the channel and gives it back.
/// Every outcome, failures included, is reported through the client's SDK job.
///
/// Made by the scheduler (clsFDTComm::CreateCommServer), which keeps it under its key, the
/// UserID of its jobs; the server refers to the scheduler weakly and keeps its attached client.
class clsSDKCommServ : public platform::sdk::ISDKCommServer, public SdkCommServerLink {
public:
    static constexpr std::string_view CLSID = "{1CA2B445-1D5A-406C-81A8-A3E109C80C78}";
    static constexpr std::string_view IID_ISDKCommServer = "{A90E9A36-6D49-4024-8F5C-94DAE2045BF2}";

    // ISDKCommServer
    /// Raises the frame's internal error when a client is attached already; the first one stays.
    void Attach(const std::shared_ptr<platform::sdk::SDKCommClient>& pSDKCommClient) override;
    /// Queues an exclusive-access request; the SDK job learns the answer later.
    void RequestExclusive(const ObjectPtr& pSDKAsyncObject) override;
    void ReleaseExclusive() override;
    void OnPreparedToReleaseCommServer() override;
    /// Gives exclusive use back, leaves the scheduler and forgets the client.
    void Detach() override;
    /// Raises E_NOTIMPL: every transaction is asynchronous.
    void SynchronousTransaction(const ObjectPtr& pSDKAsyncObject,
                                const ObjectPtr& pProtocolData) override;
    /// Queues one HART transaction: the command and request bytes of `pProtocolData`; the answer
    /// completes `pSDKAsyncObject` later.
    void AsynchronousTransaction(const ObjectPtr& pSDKAsyncObject,
                                 const ObjectPtr& pProtocolData) override;

    // For the scheduler.
    void InitCommServer(const std::string& key, const std::shared_ptr<clsFDTComm>& parent);
    void ReleaseParent() override;
    void DeliverJobResult(clsFdtCommJob& job) override;
    void ExclusiveEnded() override { m_ExclusiveGranted = false; }

    const std::string& Key() const noexcept { return m_Key; }
    bool ExclusiveGranted() const noexcept { return m_ExclusiveGranted; }

private:
    std::shared_ptr<clsFdtCommJob>
    CreateTransactionJob(const std::shared_ptr<platform::sdk::SDKJob>& sdkJob,
                         const ObjectPtr& protocolData);
    void ParseDataExchangeResponse(platform::sdk::SDKProtocolData& data, const clsFdtCommJob& job);

    std::shared_ptr<platform::sdk::SDKCommClient> m_Client;
    std::weak_ptr<clsFDTComm> m_Parent;
    std::string m_Key;
    bool m_ExclusiveGranted = false;
};

} // namespace lib
