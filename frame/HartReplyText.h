#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

/// Who a device is, from the data of its command-0 reply (HART 7 layout: the expanded device
/// type in bytes 1-2, the device id in bytes 9-11, the manufacturer identification code in bytes
/// 17-18, each a two-byte value).
struct CommandZeroIdentity {
    unsigned expandedDeviceType = 0;
    unsigned manufacturerId = 0;
    std::uint32_t deviceId = 0;

    /// "manufacturer 0x60F3, expanded device type 0xE3A7, device id 0x1A2B3C".
    std::string text() const;
};

/// The identity in the data of a command-0 reply; nullopt when the data are too short for it.
std::optional<CommandZeroIdentity> readCommandZeroIdentity(std::span<const std::uint8_t> data);

} // namespace frame
