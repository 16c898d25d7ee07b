/*
 * Decodes typed values from a byte span, most significant byte first. The readers get their bytes
 * through the bounds-checked at(), and the wider ones are built from narrower ones: f64 from two
 * u32, u32 from two u16. No read position is kept, so calls may come in any order.
 */
#include "devices/sim/ByteReader.h"

#include "devices/sim/HartDate.h"

#include <bit>

namespace devices::sim {

std::uint8_t ByteReader::u8(std::size_t offset) const {
    return at(offset);
}

std::uint16_t ByteReader::u16(std::size_t offset) const {
    return static_cast<std::uint16_t>(at(offset) << 8 | at(offset + 1));
}

std::uint32_t ByteReader::u24(std::size_t offset) const {
    return static_cast<std::uint32_t>(at(offset)) << 16 |
           static_cast<std::uint32_t>(u16(offset + 1));
}

std::uint32_t ByteReader::u32(std::size_t offset) const {
    // Widen before shifting: a promoted u16 of 0x8000 or more would not fit a signed int after <<
    // 16.
    return static_cast<std::uint32_t>(u16(offset)) << 16 | u16(offset + 2);
}

float ByteReader::f32(std::size_t offset) const {
    return std::bit_cast<float>(u32(offset));
}

double ByteReader::f64(std::size_t offset) const {
    return std::bit_cast<double>(static_cast<std::uint64_t>(u32(offset)) << 32 | u32(offset + 4));
}

std::string ByteReader::packed(std::size_t offset, std::size_t chars) const {
    std::string text;
    text.reserve(chars);
    // Three bytes carry four 6-bit codes, so a remainder of chars / 4 is dropped. Bytes past the
    // end decode as '@', not blanks.
    for (std::size_t group = 0; group < chars / 4; ++group) {
        const auto bits = u24(offset + 3 * group);
        for (int shift = 18; shift >= 0; shift -= 6) {
            // Bytes 04 20 C4 give codes 1, 2, 3, 4, hence "ABCD".
            const auto code = static_cast<char>((bits >> shift) & 0x3F);
            // Codes below 0x20 stand for the letters and signs 0x40..0x5F.
            text.push_back(code < 0x20 ? static_cast<char>(code | 0x40) : code);
        }
    }
    const auto end = text.find_last_not_of(' ');
    // An all-blank field becomes empty.
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string ByteReader::text(std::size_t offset, std::size_t bytes) const {
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto c = at(offset + i);
        // Also stops at the end of the data, where at() answers 0.
        if (c == 0)
            break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

HartDate ByteReader::date(std::size_t offset) const {
    return HartDate{at(offset), at(offset + 1), at(offset + 2)};
}

} // namespace devices::sim
