#pragma once

#include <functional>
#include <memory>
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
/// (DtmInstance: new, or the one kept in the context's instance file, which must exist and is
/// only read), and the frame waits until the DTM is connected; `work` runs on the DTM and answers
/// the exit code; then the instance is released. A failure of any step is reported on `err` as
/// "fdtframe COMMAND: " and its description, and answers `failed`.
int withConnectedInstance(CommandContext& context, std::string_view command,
                          const std::function<void(devices::sim::SimHartDevice&)>& prepare,
                          const std::function<int(platform::fdt::IDtm&)>& work, int failed);
/// The same for `work` that keeps the DTM beyond a call, as a user interface it opens does.
int withConnectedInstance(
    CommandContext& context, std::string_view command,
    const std::function<void(devices::sim::SimHartDevice&)>& prepare,
    const std::function<int(const std::shared_ptr<platform::fdt::IDtm>&)>& work, int failed);

} // namespace frame
