#include "tests/platform/registry/TestPluginInterfaces.h"

#include "platform/com/ClassRegistry.h"

namespace {

class Widget : public testsupport::ITestWidget {
public:
    std::string describe() const override { return "widget from the plug-in"; }
    platform::com::ObjectPtr createPartner() const override {
        return platform::com::CreateObject("RegistryTestHost.Gadget");
    }
};

const platform::com::ClassRegistration kWidget("TestPlugin.Widget",
                                               platform::com::factoryOf<Widget>());

} // namespace
