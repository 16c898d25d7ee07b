#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace testsupport {

/// What the test plug-in's "TestPlugin.Widget" offers the host.
class ITestWidget : public virtual platform::com::IUnknown {
public:
    virtual std::string describe() const = 0;
    /// Creates "RegistryTestHost.Gadget", a class only the test host registers.
    virtual platform::com::ObjectPtr createPartner() const = 0;
};

} // namespace testsupport
