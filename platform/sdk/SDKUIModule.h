#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>

namespace platform::sdk {

/// A user-interface module of the device SDK: a control that takes a DTM function over inside
/// the DTM's container. The container reads its state before it lets the function go.
class SDKUIModule : public virtual platform::com::IUnknown {
public:
    /// The values of State that mean something; any other value means ready to close.
    enum ModuleStates : std::int32_t {
        kStateNotReady = 1,  ///< the module refuses to close now
        kStateFinishing = 3, ///< it finishes its work and is ready soon
    };

    /// kStateNotReady, kStateFinishing, or any other value when ready.
    virtual std::int32_t State() = 0;
};

} // namespace platform::sdk
