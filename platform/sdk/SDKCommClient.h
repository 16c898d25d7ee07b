#pragma once

#include "platform/com/IUnknown.h"

namespace platform::sdk {

/// An SDK client as its communication server tells it about the channel.
class SDKCommClient : public virtual platform::com::IUnknown {
public:
    /// The server has lost its channel: its requests fail from now on.
    virtual void OnCommServerLost() = 0;
    /// The server is about to be released.
    virtual void OnPreparedToReleaseCommServer() = 0;
};

} // namespace platform::sdk
