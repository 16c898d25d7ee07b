#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace platform::async {
class Clock;
}

namespace frame {

/// `fdtframe hart N [request bytes in hex]`: connects to the simulated device through the frame
/// host's HART channel, sends command N (a number above 255 travels as 31 with its two-byte
/// number first) with the request bytes (blanks allowed, as one or several arguments), and
/// prints the response code, the device status, the data bytes in hex and the decoded fields of
/// known commands. `arguments` are those after "hart". Answers the exit code: 0 when the device
/// answered (whatever its response code), 1 when it did not or the exchange failed, 2 for a bad
/// command number or bad hex text (with the reason on `err`). Answers are awaited on `clock`
/// (the system clock in the tool, a virtual one in tests) through a dispatcher of its own.
int runHartCommand(const std::vector<std::string>& arguments, platform::async::Clock& clock,
                   std::ostream& out, std::ostream& err);

} // namespace frame
