#pragma once

#include "frame/Commands.h"

#include "platform/async/VirtualClock.h"
#include "tests/support/SampleDD.h"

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

/// fdtframe with `arguments` (those after the program name), as a user runs it, on a virtual
/// clock of its own and the sample DD's registry. Link FrameHost to use it.
inline FdtframeRun runFdtframe(const std::vector<std::string>& arguments) {
    SampleDDRegistry registry;
    platform::async::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    const int code = frame::runFdtFrame(arguments, clock, out, err);
    return {code, out.str(), err.str()};
}

} // namespace testsupport
