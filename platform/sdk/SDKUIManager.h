#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::sdk {

class ISDKUIContainer;

/// The device SDK manager's user-interface side: it takes a DTM function over in the DTM's
/// container and lets it go again. Offered by the manager object next to SDKManager.
class SDKUIManager : public virtual platform::com::IUnknown {
public:
    /// Opens the module `progId` for the SDK function `sdkFunctionId` under `invokeId`; the
    /// manager calls `container` back (StartSDKUI) to open the module's tab.
    virtual void StartUI(const std::string& progId, std::int32_t sdkFunctionId,
                         const std::string& invokeId,
                         const std::shared_ptr<ISDKUIContainer>& container) = 0;
    /// The user interface of `functionId` opened under `invokeId` closes.
    virtual void ReleaseUI(std::int32_t functionId, const std::string& invokeId) = 0;
};

} // namespace platform::sdk
