#include "devices/sim/ByteWriter.h"

#include "devices/sim/HartDate.h"

#include <bit>

namespace devices::sim {

ByteWriter& ByteWriter::u8(std::uint8_t value) {
    m_out.push_back(value);
    return *this;
}

ByteWriter& ByteWriter::u16(std::uint16_t value) {
    m_out.push_back(static_cast<std::uint8_t>(value >> 8));
    m_out.push_back(static_cast<std::uint8_t>(value));
    return *this;
}

ByteWriter& ByteWriter::u24(std::uint32_t value) {
    m_out.push_back(static_cast<std::uint8_t>(value >> 16));
    m_out.push_back(static_cast<std::uint8_t>(value >> 8));
    m_out.push_back(static_cast<std::uint8_t>(value));
    return *this;
}

ByteWriter& ByteWriter::u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value >> 16));
    return u16(static_cast<std::uint16_t>(value));
}

ByteWriter& ByteWriter::f32(float value) {
    return u32(std::bit_cast<std::uint32_t>(value));
}

ByteWriter& ByteWriter::f64(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    u32(static_cast<std::uint32_t>(bits >> 32));
    return u32(static_cast<std::uint32_t>(bits));
}

static std::uint8_t packedCode(char c) {
    auto code = static_cast<unsigned char>(c);
    if (code >= 'a' && code <= 'z')
        code = static_cast<unsigned char>(code - 'a' + 'A');
    if (code < 0x20 || code > 0x5F)
        code = '?';
    return static_cast<std::uint8_t>(code & 0x3F);
}

ByteWriter& ByteWriter::packed(std::string_view text, std::size_t chars) {
    for (std::size_t group = 0; group < chars; group += 4) {
        std::uint32_t bits = 0;
        for (std::size_t i = group; i < group + 4; ++i)
            bits = (bits << 6) | packedCode(i < text.size() ? text[i] : ' ');
        u24(bits);
    }
    return *this;
}

ByteWriter& ByteWriter::text(std::string_view text, std::size_t bytes, char pad) {
    for (std::size_t i = 0; i < bytes; ++i)
        m_out.push_back(static_cast<std::uint8_t>(i < text.size() ? text[i] : pad));
    return *this;
}

ByteWriter& ByteWriter::date(const HartDate& date) {
    return u8(date.day).u8(date.month).u8(date.year);
}

ByteWriter& ByteWriter::bytes(const std::vector<std::uint8_t>& data) {
    m_out.insert(m_out.end(), data.begin(), data.end());
    return *this;
}

} // namespace devices::sim
