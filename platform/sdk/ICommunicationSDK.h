#pragma once

#include "platform/com/IUnknown.h"

#include <memory>

namespace platform::sdk {

class ISDKCommServer;

/// The channel as the SDK manager receives it: the source of communication servers.
class ICommunicationSDK : public virtual platform::com::IUnknown {
public:
    /// A new communication server for one SDK client.
    virtual std::shared_ptr<ISDKCommServer> CreateCommServer() = 0;
};

} // namespace platform::sdk
