#include "frame/ConnectedInstance.h"

#include "frame/Commands.h"
#include "frame/FdtFrame.h"
#include "frame/HartChannel.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"

namespace frame {

std::shared_ptr<platform::fdt::IDtm>
connectInstance(FdtFrame& frame, const std::string& systemTag,
                const std::shared_ptr<platform::fdt::IFdtCommunication>& communication,
                std::chrono::milliseconds wait) {
    auto dtm = frame.createInstance(systemTag);
    std::string problem;
    if (!frame.setCommunication(systemTag, communication))
        problem = "the DTM refused the communication channel";
    else if (!frame.waitFor([&] { return frame.onlineState(systemTag) == true; }, wait))
        problem = "the DTM did not connect to the device";
    if (problem.empty())
        return dtm;
    frame.releaseInstance(systemTag);
    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe", problem);
}

int withConnectedInstance(CommandContext& context, std::string_view command,
                          const std::function<void(devices::sim::SimHartDevice&)>& prepare,
                          const std::function<int(platform::fdt::IDtm&)>& work) {
    constexpr char kTag[] = "DTM-1";
    auto& clock = context.clock;
    const auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    if (prepare)
        prepare(loop->device());
    auto& frame = *context.frame;
    int code = 1;
    try {
        const auto dtm = connectInstance(frame, kTag, std::make_shared<HartChannel>(loop));
        code = work(*dtm);
    } catch (const platform::com::ComError& error) {
        context.err << "fdtframe " << command << ": " << error.description() << "\n";
    }
    frame.releaseInstance(kTag);
    return code;
}

} // namespace frame
