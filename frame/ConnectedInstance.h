#pragma once

#include <functional>
#include <string_view>

namespace devices::sim {
class SimHartDevice;
}

namespace platform::fdt {
class IDtm;
}

namespace frame {

struct CommandContext;

/// What a command of the tool does with a connected DTM: the context's simulated device,
/// scripted by `prepare`, is connected through a HART channel to the context's instance
/// (DtmInstance: new, or kept in the context's instance file), and the frame waits until the
/// DTM is online; `work` runs on the DTM and answers the exit code; then the instance is saved
/// when it is new or changed, and released. A failure of any step is reported on `err` as
/// "fdtframe COMMAND: " and its description, and answers 1.
int withConnectedInstance(CommandContext& context, std::string_view command,
                          const std::function<void(devices::sim::SimHartDevice&)>& prepare,
                          const std::function<int(platform::fdt::IDtm&)>& work);

} // namespace frame
