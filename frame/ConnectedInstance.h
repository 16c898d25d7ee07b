#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace devices::sim {
class SimHartDevice;
}

namespace platform::fdt {
class IDtm;
class IFdtCommunication;
} // namespace platform::fdt

namespace frame {

class FdtFrame;
struct CommandContext;

/// How long connectInstance() waits for the DTM to come online.
inline constexpr std::chrono::milliseconds kConnectWait{60000};

/// Starts the DTM as the instance `systemTag` of `frame` the way a frame does (Environment,
/// InitNew, Config: FdtFrame::createInstance), hands it `communication` with
/// IDtm::SetCommunication and turns the dispatcher until the DTM tells the frame it is online
/// (IDtmEvents::OnOnlineStateChanged). Raises createInstance's ComError, or E_FAIL when the DTM
/// refuses the channel or does not come online within `wait`; a failed instance is released.
std::shared_ptr<platform::fdt::IDtm>
connectInstance(FdtFrame& frame, const std::string& systemTag,
                const std::shared_ptr<platform::fdt::IFdtCommunication>& communication,
                std::chrono::milliseconds wait = kConnectWait);

/// What a command of the tool does with a connected DTM: a fresh simulated device on the
/// context's clock, scripted by `prepare`, is connected to the instance "DTM-1" of the context's
/// frame with connectInstance(); `work` runs on the DTM and answers the exit code; then the
/// instance is released. A ComError of any step is reported on `err` as "fdtframe COMMAND: "
/// and its description, and answers 1.
int withConnectedInstance(CommandContext& context, std::string_view command,
                          const std::function<void(devices::sim::SimHartDevice&)>& prepare,
                          const std::function<int(platform::fdt::IDtm&)>& work);

} // namespace frame
