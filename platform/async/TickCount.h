#pragma once

#include <cstdint>

namespace platform::async {

/// Milliseconds from tick `start` to tick `now` on the wrapping 32-bit tick count. Unsigned
/// arithmetic makes the difference right across the wrap (0xFFFFFFF0 to 0x10 is 32 ms), as long
/// as less than 49.7 days lie between the two.
constexpr std::uint32_t ticksSince(std::uint32_t start, std::uint32_t now) noexcept {
    return now - start;
}

/// True when at least `intervalMs` have passed from tick `start` to tick `now`, across the wrap.
constexpr bool intervalElapsed(std::uint32_t start, std::uint32_t now,
                               std::uint32_t intervalMs) noexcept {
    return ticksSince(start, now) >= intervalMs;
}

} // namespace platform::async
