#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace platform::fdt {
class IFdtCommunication;
}

namespace frame {

struct FrameCommand;

/// `fdtframe hart N [request bytes in hex]`: connects to the simulated device through the frame
/// host's HART channel, sends command N (a number above 255 travels as 31 with its two-byte
/// number first) with the request bytes (blanks allowed, as one or several arguments), and prints
/// the response code, the device status, the data bytes in hex and the decoded fields of known
/// commands. Exit code 0 when the device answered (whatever its response code), 1 when it did not
/// or the exchange failed, 2 for a bad command number or bad hex text.
const FrameCommand& hartCommand();

/// The exchange of `fdtframe hart` over `channel`: connect, the command byte with `data`, the
/// answer described on `out` under the number `shownCommand`, disconnect. Answers the exit code:
/// 0 when the device answered with a response code, 1 when it did not, its frame was garbled
/// (a communication error) or the exchange failed (said on `err`, with nothing on `out`).
int sendHartCommand(std::shared_ptr<platform::fdt::IFdtCommunication> channel, int shownCommand,
                    int commandByte, const std::vector<std::uint8_t>& data, std::ostream& out,
                    std::ostream& err);

} // namespace frame
