#pragma once

#include "platform/com/IUnknown.h"
#include "platform/hart/DDTransaction.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/StatusByteArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::hart {

class IDDComponents;

/// The command channel as the kernel sees it. Members in slot order.
class IDDCommWrapper : public virtual com::IUnknown {
public:
    virtual void SetComponentModel(const std::shared_ptr<IDDComponents>& Model) = 0;
    virtual std::shared_ptr<IDDComponents> ComponentModel() = 0;
    /// Sends the transaction synchronously and decodes the reply into its reply items; True when
    /// the command went over the channel.
    virtual bool ExecuteCommand(std::int16_t number, DDTransaction& transaction) = 0;
    /// Queues the transaction; the kernel's AsyncExecuteCommandEnd follows with the same object.
    virtual bool AsyncExecuteCommand(const std::shared_ptr<DDTransactionDef>& Trans) = 0;
    /// 100 nothing sent yet, 0 success, 1 connect request accepted, -1 error, -2 cancelled,
    /// -3 no device or connection lost, -4 no or unusable response.
    virtual std::int32_t LastResult() = 0;
    virtual void SetLastResult(std::int32_t Result) = 0;
    /// Response code, communication status and device status of the last reply.
    virtual StatusByteArray LastStatus() = 0;
    /// The data bytes of the last reply after the two status bytes, then a trailing 0.
    virtual std::vector<std::uint8_t> LastData() = 0;
    virtual void Initialize() = 0;
    virtual bool Emulate() = 0;
    virtual void SetEmulate(bool Emulate) = 0;
    virtual void GetAddressInformation(std::int32_t& PollingAddress, std::string& Tag,
                                       std::string& LongAddress) = 0;
    /// The long address is not taken.
    virtual void SetAddressInformation(std::int32_t PollingAddress, const std::string& Tag,
                                       const std::string& LongAddress) = 0;
};

} // namespace platform::hart
