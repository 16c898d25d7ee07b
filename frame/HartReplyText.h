#pragma once

#include <string>

namespace devices::sim {
struct SimReply;
}

namespace frame {

/// A reply of the HART device as people read it: the response code with its meaning, the device
/// status with the names of its bits, the data bytes in hex ("FE E3 A7 ..."), and the decoded
/// fields of the commands this tool knows (0, 1, 2, 3, 7, 12-16, 20, 38, 48, 512). `command` is
/// the full number (512 for an extended command; its reply data start with the number). A reply
/// too short for its layout is shown in hex only, with a note.
std::string describeReply(int command, const devices::sim::SimReply& reply);

} // namespace frame
