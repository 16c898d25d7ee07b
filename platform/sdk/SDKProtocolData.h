#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

#include <cstdint>

namespace platform::sdk {

/// One HART exchange of an SDK client: the command and its request bytes in, the response
/// bytes, the response code and the communication error out. Byte arrays travel as Variants
/// holding arrays of bytes.
class SDKProtocolData : public virtual platform::com::IUnknown {
public:
    virtual std::int32_t CommandNumber() = 0;
    virtual platform::com::Variant RequestData() = 0;
    virtual void SetResponseData(const platform::com::Variant& bytes) = 0;
    virtual void SetResponseCode(std::int32_t code) = 0;
    virtual void SetCommunicationError(const platform::com::Variant& bytes) = 0;
};

} // namespace platform::sdk
