#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace devices::sim {
class SimHartLoop;
}

namespace frame {

class FdtFrame;
struct FrameCommand;

/// `fdtframe functions [--online] [--role ROLE]`: prints the DTM's function list document.
const FrameCommand& functionsCommand();

/// Starts the DTM in `frame` as the instance `systemTag` for the frame's user, and when `loop` is
/// given connects it through a HART channel to that simulated device and waits (in the thread's
/// dispatcher) until the DTM reports the device connected. False, with the reason on `err`, when
/// the DTM cannot be started or connected.
bool startInstance(const std::shared_ptr<FdtFrame>& frame, const std::string& systemTag,
                   const std::shared_ptr<devices::sim::SimHartLoop>& loop, std::ostream& err);

} // namespace frame
