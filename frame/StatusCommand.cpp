#include "frame/Commands.h"
#include "frame/ConnectedInstance.h"
#include "frame/FdtFrame.h"
#include "frame/HartChannel.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"

namespace frame {

namespace {

constexpr char kTag[] = "DTM-1";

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
    auto& clock = context.clock;
    const auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    loop->device().setMalfunction(malfunction);
    auto& frame = *context.frame;
    int code = 0;
    try {
        const auto dtm = connectInstance(frame, kTag, std::make_shared<HartChannel>(loop));
        const auto document =
            dynamic_cast<platform::fdt::IDtmOnlineDiagnosis&>(*dtm).GetDeviceStatus();
        if (document.empty()) {
            context.err << "fdtframe status: the DTM gave no device status\n";
            code = 1;
        } else {
            context.out << document << "\n";
        }
    } catch (const platform::com::ComError& error) {
        context.err << "fdtframe status: " << error.description() << "\n";
        return 1;
    }
    frame.releaseInstance(kTag);
    return code;
}

} // namespace

const FrameCommand& statusCommand() {
    return kStatus;
}

} // namespace frame
