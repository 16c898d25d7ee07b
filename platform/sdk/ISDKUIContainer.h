#pragma once

#include "platform/com/IUnknown.h"

#include <memory>
#include <string>

namespace platform::sdk {

class SDKUIModule;

/// The DTM's container as the device SDK manager calls it back when it takes a function over.
class ISDKUIContainer : public virtual platform::com::IUnknown {
public:
    /// Opens the module control `strProgID` in a tab of the container; nullptr when it could not
    /// be started.
    virtual std::shared_ptr<SDKUIModule> StartSDKUI(const std::string& strProgID) = 0;
};

} // namespace platform::sdk
