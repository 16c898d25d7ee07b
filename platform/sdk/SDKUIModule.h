#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>

namespace platform::sdk {

/// A user-interface module of the device SDK: a control that takes a DTM function over inside
/// the DTM's container. The container reads its state before it lets the function go.
class SDKUIModule : public virtual platform::com::IUnknown {
public:
    /// 1 not ready to close, 3 finishing its work, any other value ready.
    virtual std::int32_t State() = 0;
};

} // namespace platform::sdk
