#pragma once

#include "frame/Commands.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/async/VirtualClock.h"
#include "tests/support/SampleDD.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

/// What one run of the tool gave.
struct FdtframeRun {
    int exitCode;
    std::string out;
    std::string err;
};

/// The registry of fdtframe as the build installs it: the sample DD's and the tool's own keys.
inline std::string fdtframeRegistryKeys() {
    return installedRegistryKeys("fdtframe.reg");
}

/// fdtframe with `arguments` (those after the program name), as a user runs it, on a virtual
/// clock of its own and the sample DD's registry, writing to `out` and `err` as it goes; answers
/// its exit code. Link FrameHost to use it.
inline int runFdtframe(const std::vector<std::string>& arguments, std::ostream& out,
                       std::ostream& err) {
    SampleDDRegistry registry(fdtframeRegistryKeys());
    platform::async::VirtualClock clock;
    return frame::runFdtFrame(arguments, clock, out, err);
}

/// The same run, with what it wrote once it is done.
inline FdtframeRun runFdtframe(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = runFdtframe(arguments, out, err);
    return {code, out.str(), err.str()};
}

/// Runs of the tool, one after the other, against one simulated device that keeps its state
/// between them, as a device on the line does: what one run downloads, the next one reads.
class FdtframeLine {
public:
    FdtframeRun run(const std::vector<std::string>& arguments) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = frame::runFdtFrame(arguments, m_clock, out, err, m_loop);
        return {code, out.str(), err.str()};
    }
    devices::sim::SimHartDevice& device() { return m_loop->device(); }
    /// The virtual time the runs share.
    platform::async::VirtualClock& clock() { return m_clock; }

private:
    SampleDDRegistry m_registry{fdtframeRegistryKeys()};
    platform::async::VirtualClock m_clock;
    std::shared_ptr<devices::sim::SimHartLoop> m_loop =
        std::make_shared<devices::sim::SimHartLoop>([this] { return m_clock.now(); });
};

} // namespace testsupport
