#pragma once

#include "platform/com/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hart {

/// Request and reply bytes of HART commands, with typed access at byte offsets.
///
/// Multi-byte numbers stand most significant byte first, as HART sends them; singles and doubles
/// are IEEE 754 in the same order. Every read checks the bytes it needs: a read beyond the end
/// raises ComError run-time error 9 (subscript out of range), which is how callers recognise a
/// reply that is too short. A write beyond the end extends the buffer, filling any gap with
/// zero bytes. Offsets and counts that make no sense (negative, integer widths outside 1-4)
/// raise run-time error 5; a value too wide for its field raises 6 (overflow).
///
/// Late-bound callers know the operations by dispatch id: 0 contents, 101 length,
/// 201 Unsigned, 202 Signed, 203 single, 204 double, 205 text, 206 packed ASCII, 208 hex text,
/// 210 masked field, 301 binary text, 303 AND, 304 OR, 306 NOT, 308 shift right.
///
/// A value type: copy it, don't share it.
class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    /// All bytes as a byte array (VT_ARRAY | VT_UI1, lower bound 0).
    platform::com::Variant contents() const;
    /// Replaces every byte: Empty, Null or an empty text empty the buffer, an array gives its
    /// elements as bytes (an element outside 0-255 is an overflow). Any other value, a non-empty
    /// text included, is a type mismatch and leaves the buffer as it was.
    void setContents(const platform::com::Variant& value);

    /// All bytes held.
    const std::vector<std::uint8_t>& bytes() const noexcept { return m_bytes; }
    /// Replaces every byte; an empty vector empties the buffer.
    void setBytes(std::vector<std::uint8_t> bytes) noexcept { m_bytes = std::move(bytes); }

    std::int32_t length() const noexcept { return static_cast<std::int32_t>(m_bytes.size()); }
    /// Cuts the buffer or extends it with zero bytes.
    void setLength(std::int32_t length);

    /// Unsigned integer of `count` (1-4) bytes at `offset`.
    std::uint32_t Unsigned(std::int32_t offset, std::int32_t count) const;
    /// Writes the low `count` bytes of `value`, which may be given as unsigned or as its
    /// two's-complement signed form (-1 in 4 bytes is FF FF FF FF). A `count` of -1 takes the
    /// fewest bytes that hold the value, so a small number becomes a single byte.
    void Unsigned(std::int32_t offset, std::int32_t count, std::int64_t value);
    /// Two's-complement signed integer of `count` (1-4) bytes at `offset`.
    std::int32_t Signed(std::int32_t offset, std::int32_t count) const;
    /// Writes `value` into `count` (1-4) bytes; accepts the same range as the unsigned write.
    void Signed(std::int32_t offset, std::int32_t count, std::int64_t value);

    /// IEEE 754 single at `offset`; the bits are kept exactly, a NaN's payload included.
    float getSingle(std::int32_t offset) const;
    void putSingle(std::int32_t offset, float value);
    double getDouble(std::int32_t offset) const;
    void putDouble(std::int32_t offset, double value);

    /// `count` bytes at `offset` as text, one character per byte (ISO 8859-1), returned as
    /// UTF-8; -1 reads to the end. Blanks and zero bytes are returned as they are.
    std::string getText(std::int32_t offset, std::int32_t count) const;
    /// Writes `text` (UTF-8) one byte per character into a field of `count` bytes: a longer text
    /// is cut, a shorter one filled with blanks; -1 writes exactly the text. A character that
    /// has no single-byte code is written as "?".
    void putText(std::int32_t offset, std::int32_t count, std::string_view text);

    /// `count` characters of HART packed ASCII at `offset`: six bits per character, four
    /// characters in three bytes, so the field takes count * 6 / 8 bytes rounded up.
    std::string getPackedAscii(std::int32_t offset, std::int32_t count) const;
    /// Writes `text` as `count` packed characters: letters are upper-cased, a longer text is cut,
    /// a shorter one filled with blanks, and a character outside 7-bit ASCII becomes "?".
    void putPackedAscii(std::int32_t offset, std::int32_t count, std::string_view text);

    /// Bytes at `offset` as upper-case hex pairs separated by single blanks ("7F A0 00 00");
    /// `count` -1 reads to the end.
    std::string getHex(std::int32_t offset, std::int32_t count) const;
    /// Writes the bytes of a hex text (pairs of hex digits, blanks between them optional) at
    /// `offset`: all of them for `count` -1, else exactly `count` bytes (the rest zero when the
    /// text holds fewer). A text that is not pairs of hex digits raises E_INVALIDARG.
    void putHex(std::int32_t offset, std::int32_t count, std::string_view hexText);

    /// The `count` (1-4) bytes at `offset` form one big-endian integer; answers its bits under
    /// `mask`, shifted down so that the mask's lowest set bit becomes bit 0.
    std::uint32_t getMasked(std::int32_t offset, std::int32_t count, std::uint32_t mask) const;
    /// Puts `value`, shifted up to the mask's lowest set bit, under `mask` in that field and
    /// keeps the field's other bits. Bits of `value` that fall outside the mask are dropped.
    void putMasked(std::int32_t offset, std::int32_t count, std::uint32_t mask,
                   std::uint32_t value);

    /// `digits` (0-32) characters "0" or "1", bit 0 of `value` first.
    static std::string binaryText(std::int32_t value, std::int32_t digits);
    static std::int32_t bitAnd(std::int32_t a, std::int32_t b) noexcept { return a & b; }
    static std::int32_t bitOr(std::int32_t a, std::int32_t b) noexcept { return a | b; }
    static std::int32_t bitNot(std::int32_t a) noexcept { return ~a; }
    /// Logical shift of the 32-bit pattern: zeros come in at the top; 32 or more bits give 0.
    static std::int32_t shiftRight(std::int32_t value, std::int32_t bits);

private:
    /// Checks that `count` bytes at `offset` are held and answers the index of the first.
    std::size_t readable(std::int32_t offset, std::size_t count) const;
    /// Grows the buffer so that `count` bytes at `offset` exist; answers the first index.
    std::size_t writable(std::int32_t offset, std::size_t count);
    std::uint32_t readBigEndian(std::int32_t offset, std::size_t count) const;
    void writeBigEndian(std::int32_t offset, std::size_t count, std::uint64_t value);

    std::vector<std::uint8_t> m_bytes;
};

/// `text` (UTF-8) as HART packed ASCII holds it, as far as letters go: small letters become the
/// capitals putPackedAscii() writes for them, everything else stays as it is. A value kept for
/// a packed-ASCII variable is kept this way, so that what is stored is what the device gets.
std::string packedAsciiCapitals(std::string_view text);

} // namespace platform::hart
