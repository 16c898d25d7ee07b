#pragma once

#include "frame/Commands.h"
#include "tests/support/SampleDD.h"
#include "tests/support/VirtualTimeTest.h"

#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

/// The fdtframe tool run on virtual time with the sample DD's registry: tool() runs one command
/// line and leaves what it printed in `out` and `err`.
class FrameToolTest : public VirtualTimeTest {
protected:
    /// The exit code of `fdtframe ARGUMENTS...`; `out` and `err` hold only this run's output.
    int tool(const std::vector<std::string>& arguments) {
        out.str("");
        err.str("");
        return frame::runFdtFrame(arguments, clock, out, err);
    }

    SampleDDRegistry registry;
    std::ostringstream out;
    std::ostringstream err;
};

} // namespace testsupport
