#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace devices::sim {

enum class ReplyKind {
    Data,      ///< a normal reply: response code, device status, data (none for error codes)
    CommError, ///< the device saw a garbled request: first byte 0x80 | flags, second byte 0
    None,      ///< the device does not answer at all
};

/// One answer of the simulated device, as the channel hands it back to the DTM.
struct SimReply {
    ReplyKind kind = ReplyKind::None;
    /// First status byte: the response code, or 0x80 | communication flags for CommError.
    std::uint8_t responseCode = 0;
    /// Second status byte: the device status (0 for CommError).
    std::uint8_t deviceStatus = 0;
    /// Reply data after the two status bytes; for an extended command (31) it starts with the
    /// two-byte command number.
    std::vector<std::uint8_t> data;
    /// How much later than the request the answer arrives.
    std::chrono::milliseconds delay{0};
};

} // namespace devices::sim
