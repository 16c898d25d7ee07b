#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>

namespace lib {

/// The optional device SDK manager as the command channel tells it about the channel: each new
/// or dropped scheduler and each change of the online state.
class ISDKManagerLink : public virtual platform::com::IUnknown {
public:
    /// The scheduler that SDK clients' communication servers go through; nullptr when dropped.
    virtual void SetCommunication(const platform::com::ObjectPtr& communication) = 0;
    virtual void OnlineStateChanged(std::int32_t state) = 0;
    /// The instance the manager reaches the frame through (its IDtmSDK); nullptr unhooks it.
    virtual void SetDtmSDK(const platform::com::ObjectPtr& dtm) = 0;
};

} // namespace lib
