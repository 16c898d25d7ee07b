#include "frame/ConnectedInstance.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/HartChannel.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"

namespace frame {

int withConnectedInstance(CommandContext& context, std::string_view command,
                          const std::function<void(devices::sim::SimHartDevice&)>& prepare,
                          const std::function<int(platform::fdt::IDtm&)>& work, int failed) {
    const std::function<int(const std::shared_ptr<platform::fdt::IDtm>&)> onInstance =
        [&work](const std::shared_ptr<platform::fdt::IDtm>& dtm) { return work(*dtm); };
    return withConnectedInstance(context, command, prepare, onInstance, failed);
}

int withConnectedInstance(
    CommandContext& context, std::string_view command,
    const std::function<void(devices::sim::SimHartDevice&)>& prepare,
    const std::function<int(const std::shared_ptr<platform::fdt::IDtm>&)>& work, int failed) {
    if (prepare)
        prepare(context.device->device());
    DtmInstance dtm(context.frame, context.err, "fdtframe " + std::string(command) + ": ",
                    context.instanceFile, DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open(std::make_shared<HartChannel>(context.device)) || !dtm.connect())
        return dtm.finish(failed, failed);
    int code = failed;
    try {
        code = work(dtm.dtm());
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    return dtm.finish(code, failed);
}

} // namespace frame
