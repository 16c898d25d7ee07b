#include "frame/Commands.h"
#include "frame/ConnectedInstance.h"
#include "frame/FdtFrame.h"

#include "devices/sim/SimHartDevice.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kStatus{"status", "connect the DTM and print the device's status document",
                           "usage: fdtframe status [--malfunction]\n"
                           "  starts a DTM instance, connects it to the simulated device through\n"
                           "  the frame's channel and prints its device-status document\n"
                           "  (IDtmOnlineDiagnosis::GetDeviceStatus)\n"
                           "  --malfunction  the simulated device reports a malfunction\n",
                           run};

int run(CommandContext& context) {
    bool malfunction = false;
    for (const auto& argument : context.arguments) {
        if (argument != "--malfunction" || malfunction)
            return badArgument(kStatus, context, "unexpected argument '" + argument + "'");
        malfunction = true;
    }
    return withConnectedInstance(
        context, kStatus.name,
        [&](devices::sim::SimHartDevice& device) { device.setMalfunction(malfunction); },
        [&](platform::fdt::IDtm& dtm) {
            const auto document =
                dynamic_cast<platform::fdt::IDtmOnlineDiagnosis&>(dtm).GetDeviceStatus();
            if (document.empty()) {
                context.err << "fdtframe status: the DTM gave no device status\n";
                return 1;
            }
            context.frame->checkDocument("GetDeviceStatus", document);
            context.out << document << "\n";
            return 0;
        });
}

} // namespace

const FrameCommand& statusCommand() {
    return kStatus;
}

} // namespace frame
