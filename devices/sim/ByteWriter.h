#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace devices::sim {

struct HartDate;

/// Appends HART field layouts to a reply buffer: big-endian integers, IEEE 754 floats and doubles,
/// packed ASCII and fixed-width Latin-1 texts, three-byte dates.
/// Written by hand on purpose: the simulated device must not share the system's codec, so that a
/// fault in that codec shows up as a mismatch instead of cancelling itself out.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    ByteWriter& u8(std::uint8_t value);
    ByteWriter& u16(std::uint16_t value);
    ByteWriter& u24(std::uint32_t value); ///< the low 24 bits
    ByteWriter& u32(std::uint32_t value);
    ByteWriter& f32(float value);
    ByteWriter& f64(double value);
    /// `chars` characters (a multiple of 4) in 6-bit packed ASCII, padded with blanks; lower-case
    /// letters are sent in upper case and characters outside the packed set as '?'.
    ByteWriter& packed(std::string_view text, std::size_t chars);
    /// `bytes` bytes of text, cut or padded with `pad`.
    ByteWriter& text(std::string_view text, std::size_t bytes, char pad = '\0');
    ByteWriter& date(const HartDate& date);
    ByteWriter& bytes(const std::vector<std::uint8_t>& data);

private:
    std::vector<std::uint8_t>& m_out;
};

/// The IEEE 754 single the device reports for a value it cannot measure.
inline constexpr std::uint32_t kNotANumberBits = 0x7FA00000u;

} // namespace devices::sim
