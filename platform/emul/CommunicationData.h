#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::emul {

class CommCallback;
class EmulatorInfo;

/// The emulator's record of one HART exchange: what the requester hands over (addresses, tag,
/// command, request and reply bytes as hex text, the variables' names and values, the callback
/// and a tag of its own to find the exchange again) and what the emulator answers (ResponseData
/// as hex text, or with ResponseType 1 ResponseInfo as names and values).
class CommunicationData : public virtual platform::com::IUnknown {
public:
    virtual std::int32_t PollingAddr() = 0;
    virtual void SetPollingAddr(std::int32_t value) = 0;
    virtual std::string Tag() = 0;
    virtual void SetTag(const std::string& value) = 0;
    virtual std::string LongAddr() = 0;
    virtual void SetLongAddr(const std::string& value) = 0;
    virtual std::int32_t Command() = 0;
    virtual void SetCommand(std::int32_t value) = 0;
    /// Bytes as two hex digits each, separated by blanks.
    virtual std::string RequestData() = 0;
    virtual void SetRequestData(const std::string& value) = 0;
    virtual std::shared_ptr<EmulatorInfo> RequestInfo() = 0;
    virtual void SetRequestInfo(std::shared_ptr<EmulatorInfo> value) = 0;
    virtual std::string ResponseData() = 0;
    virtual void SetResponseData(const std::string& value) = 0;
    virtual std::shared_ptr<EmulatorInfo> ResponseInfo() = 0;
    virtual void SetResponseInfo(std::shared_ptr<EmulatorInfo> value) = 0;
    /// 1: the answer is ResponseInfo; anything else: ResponseData.
    virtual std::int32_t ResponseType() = 0;
    virtual void SetResponseType(std::int32_t value) = 0;
    virtual std::shared_ptr<CommCallback> Callback() = 0;
    virtual void SetCallback(std::shared_ptr<CommCallback> value) = 0;
    virtual platform::com::Variant TagData() = 0;
    virtual void SetTagData(const platform::com::Variant& value) = 0;
    virtual std::int32_t CommandStatus() = 0;
    virtual void SetCommandStatus(std::int32_t value) = 0;
};

} // namespace platform::emul
