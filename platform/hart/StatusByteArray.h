#pragma once

#include <array>
#include <cstdint>

namespace platform::hart {

/// The three status bytes of a HART reply as the engine passes them on: [0] response code,
/// [1] communication status, [2] device status.
using StatusByteArray = std::array<std::uint8_t, 3>;

} // namespace platform::hart
