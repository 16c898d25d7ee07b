#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace platform::win {

/// A GUID in its Windows layout.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
    bool operator==(const Guid&) const = default;
};

/// Fills `guid` with a new random (version 4) GUID; false when the system has no random source.
bool createGuid(Guid& guid) noexcept;

/// The registry form: "{" + 32 upper-case hex digits grouped 8-4-4-4-12 + "}" (38 characters).
std::string guidToText(const Guid& guid);

/// Milliseconds since an arbitrary start, as the 32-bit counter that wraps after about 49 days.
std::uint32_t tickCount();

/// Replaces the source of tickCount() (tests pin the counter, also near its wrap); an empty
/// function restores the system's monotonic clock.
void setTickSource(std::function<std::uint32_t()> source);

}  // namespace platform::win
