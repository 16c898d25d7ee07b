#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace platform::fdt {
class IDtm;
class IFdtCommunication;
} // namespace platform::fdt

namespace frame {

class FdtFrame;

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

} // namespace frame
