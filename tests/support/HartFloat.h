#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

/// The float at `offset` of a HART request's or reply's data (IEEE 754, most significant byte
/// first), decoded here rather than by the codec under test.
inline float hartFloatAt(const std::vector<std::uint8_t>& data, std::size_t offset) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i)
        bits = bits << 8 | data.at(offset + i);
    return std::bit_cast<float>(bits);
}

} // namespace testsupport
