#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform::fdt {
class IFdtCommunication;
}

namespace frame {

class FdtFrame;
struct FrameCommand;

/// `fdtframe monitor NAME... [--seconds N]`: shows the DD variables NAME... of a freshly started
/// simulated device as the DTM's refresh of open views reads them (see monitorVariables), for N
/// seconds, or without --seconds until the user interrupts it (Ctrl-C).
const FrameCommand& monitorCommand();

/// Opens the online set of the sample DD in `frame` through `communication` and registers a text
/// view with its GUI bridge whose views show the variables `names`, so that the bridge's refresh
/// loop reads them from the device. Each time the view is shown a value of one of them that differs
/// from the last it printed for it, it prints the variable's line on `out` ("NAME = VALUE UNIT", or
/// "NAME: not read (REASON)" for a read that failed); messages the DTM raises go to `err`. Runs
/// for `duration` (without one for ever) or until `stopped` answers true (asked at every turn
/// of the loop), then closes the session. Answers 0 after the run; 1 when no device answered;
/// 2 when the DD has no variable of one of the names (reported on `err`; nothing is read).
int monitorVariables(const std::shared_ptr<FdtFrame>& frame,
                     std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                     const std::vector<std::string>& names,
                     std::optional<std::chrono::milliseconds> duration, std::ostream& out,
                     std::ostream& err, const std::function<bool()>& stopped = {});

} // namespace frame
