#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace devices::sim {

struct HartDate;

/// Reads HART field layouts out of request bytes at explicit offsets (big-endian integers,
/// IEEE 754 floats, packed ASCII, dates). The caller has checked the length; reading past the end
/// is a fault of the caller and answers 0 bytes.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : m_data(data) {}

    std::size_t size() const { return m_data.size(); }
    std::uint8_t u8(std::size_t offset) const;
    std::uint16_t u16(std::size_t offset) const;
    std::uint32_t u24(std::size_t offset) const;
    std::uint32_t u32(std::size_t offset) const;
    float f32(std::size_t offset) const;
    double f64(std::size_t offset) const;
    /// `chars` packed characters (a multiple of 4) from `offset`, trailing blanks removed.
    std::string packed(std::size_t offset, std::size_t chars) const;
    /// `bytes` bytes of text, cut at the first NUL.
    std::string text(std::size_t offset, std::size_t bytes) const;
    HartDate date(std::size_t offset) const;

private:
    std::uint8_t at(std::size_t offset) const {
        return offset < m_data.size() ? m_data[offset] : 0;
    }

    std::span<const std::uint8_t> m_data;
};

} // namespace devices::sim
