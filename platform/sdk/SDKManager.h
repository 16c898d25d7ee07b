#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

#include <string_view>

namespace platform::sdk {

/// The device SDK manager, an optional outside component a DTM creates by ProgID for each of its
/// instances: the members the DTM calls on it. What it does with them is its own affair.
class SDKManager : public virtual platform::com::IUnknown {
public:
    static constexpr std::string_view ProgID = "TSYHSDKKV_H__301Manager.SDKManager";

    /// Ties the manager to `businessObject`; `flag` comes in True and is not read afterwards.
    virtual void attach(const platform::com::ObjectPtr& businessObject, bool& flag) = 0;
    /// The manager's own data, stored with the instance and opaque to it.
    virtual platform::com::Variant PersistentData() = 0;
    virtual void SetPersistentData(const platform::com::Variant& data) = 0;
    /// The instance ends: the manager lets go of it.
    virtual void Terminate() = 0;
};

} // namespace platform::sdk
