/*
 * Keeps a growable run of bytes and reads or writes typed fields in it at a byte offset: integers,
 * floating-point numbers, Latin-1 text, six-bit packed text, hex text and masked bits. Reads go
 * through a bounds check that throws, while writes go through a helper that enlarges the buffer
 * with zeros. Numbers are stored with the highest byte first. The text and hex writers build the
 * complete field before they touch the buffer, so input refused on the way leaves the contents as
 * they were. Text enters and leaves as UTF-8, whatever form the bytes have.
 */
#include "platform/hart/ByteBuffer.h"

#include "platform/com/ComError.h"
#include "platform/com/HexDigits.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace platform::hart {

using platform::com::ComError;

namespace {

constexpr const char* kSource = "ByteBuffer";

[[noreturn]] void invalidCall(const std::string& what) {
    throw ComError(platform::com::kInvalidProcedureCall, kSource, what);
}

std::size_t integerWidth(std::int32_t count) {
    if (count < 1 || count > 4)
        invalidCall("an integer field takes 1 to 4 bytes, not " + std::to_string(count));
    return static_cast<std::size_t>(count);
}

/// The fewest bytes (1-4) that hold `value` in unsigned or two's-complement form.
std::size_t narrowestWidth(std::int64_t value) {
    // The value may fit as either signed or unsigned: -128 to 255 take one byte, 256 and -129 take
    // two. The fallback of 4 is not tested here, so the caller still needs checkFits.
    for (std::size_t width = 1; width < 4; ++width) {
        const std::int64_t bits = static_cast<std::int64_t>(8 * width);
        if (value >= -(std::int64_t{1} << (bits - 1)) && value < (std::int64_t{1} << bits))
            return width;
    }
    return 4;
}

// Accepts the signed and the unsigned range together, so one byte takes -128 to 255. Both 200 and
// -56 are stored as C8; which of them comes back depends on whether the field is read with
// Unsigned or Signed.
void checkFits(std::int64_t value, std::size_t width) {
    const std::int64_t bits = static_cast<std::int64_t>(8 * width);
    if (value < -(std::int64_t{1} << (bits - 1)) || value >= (std::int64_t{1} << bits))
        throw ComError(platform::com::kOverflow, kSource,
                       std::to_string(value) + " does not fit into " + std::to_string(width) +
                           (width == 1 ? " byte" : " bytes"));
}

// Rounds up to whole bytes: 4 characters are 24 bits and take 3 bytes, 5 characters are 30 bits
// and take 4.
std::size_t packedBytes(std::size_t characters) {
    return (characters * 6 + 7) / 8;
}

/// Next code point of UTF-8 `text` at `pos`; a byte that starts no valid sequence stands for
/// itself, so text from any source can be written.
char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
    // The position must lie inside the text, as this byte is read without a check. C0 and C1 are
    // not accepted as lead bytes below, since they could only start overlong forms.
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t extra = 0;
    char32_t value = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
    }
    // A sequence cut off by the end of the text is not decoded. For C3 A9 the loop joins 03 and 29
    // to E9; at the first byte that is no continuation, the half-built value is dropped and the
    // lead byte returned alone.
    if (extra > 0 && pos + extra < text.size()) {
        bool valid = true;
        for (std::size_t i = 1; valid && i <= extra; ++i) {
            const auto next = static_cast<unsigned char>(text[pos + i]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        if (valid) {
            pos += extra + 1;
            return value;
        }
    }
    ++pos;
    return lead;
}

// Latin-1 codes equal the first 256 code points, so two bytes are enough: E9 becomes C3 A9.
void appendUtf8(std::string& out, unsigned char latin1) {
    if (latin1 < 0x80) {
        out.push_back(static_cast<char>(latin1));
    } else {
        out.push_back(static_cast<char>(0xC0 | (latin1 >> 6)));
        out.push_back(static_cast<char>(0x80 | (latin1 & 0x3F)));
    }
}

/// Packed ASCII has no small letters: each stands for its capital.
constexpr char32_t packedCapital(char32_t cp) {
    return cp >= 'a' && cp <= 'z' ? cp - ('a' - 'A') : cp;
}

/// Six-bit code of one character of packed ASCII.
std::uint32_t packedCode(char32_t cp) {
    // Keeping the low six bits turns "A" (41) into 01 and leaves "0" (30) as it is. Capitals must
    // come first, because "a" (61) would otherwise become 21, the code of "!".
    cp = packedCapital(cp);
    if (cp > 0x7F)
        cp = '?';
    return static_cast<std::uint32_t>(cp) & 0x3F;
}

/// Character of a six-bit code: 0-31 are "@" to "_", 32-63 are " " to "?".
char packedChar(std::uint32_t code) {
    return static_cast<char>(code < 0x20 ? code + 0x40 : code);
}

std::vector<std::uint8_t> parseHex(std::string_view text) {
    if (auto bytes = platform::com::bytesFromHex(text))
        return std::move(*bytes);
    // Runs only after the conversion has failed, to name the reason: the first character that is
    // neither a hex digit nor white space, or, when there is none, a digit left without its pair.
    const auto bad = std::find_if(text.begin(), text.end(), [](char c) {
        return !platform::com::isHexDigit(c) && c != ' ' && c != '\t' && c != '\r' && c != '\n';
    });
    throw ComError(platform::com::E_INVALIDARG, kSource,
                   "'" + std::string(text) + "' is no hex text: " +
                       (bad != text.end() ? "'" + std::string(1, *bad) + "' is no hex digit"
                                          : std::string("a digit has no partner")));
}

} // namespace

std::size_t ByteBuffer::readable(std::int32_t offset, std::size_t count) const {
    if (offset < 0)
        invalidCall("negative offset " + std::to_string(offset));
    const auto first = static_cast<std::size_t>(offset);
    // The offset is compared first so that the subtraction cannot wrap around. An offset equal to
    // the size passes with a count of 0, which getText and getHex rely on for an empty rest.
    if (first > m_bytes.size() || count > m_bytes.size() - first)
        throw ComError(platform::com::kSubscriptOutOfRange, kSource,
                       "reading " + std::to_string(count) + " bytes at offset " +
                           std::to_string(offset) + " goes beyond the " +
                           std::to_string(m_bytes.size()) + " bytes held");
    return first;
}

std::size_t ByteBuffer::writable(std::int32_t offset, std::size_t count) {
    if (offset < 0)
        invalidCall("negative offset " + std::to_string(offset));
    const auto first = static_cast<std::size_t>(offset);
    // With 4 bytes held, writing 2 bytes at offset 6 grows the buffer to 8 and leaves zeros at 4
    // and 5. Even a count of 0 grows it up to the offset. Growth may move the storage, so
    // iterators into m_bytes must be taken after this call.
    if (first + count > m_bytes.size())
        m_bytes.resize(first + count, 0);
    return first;
}

// The count must not exceed 4, or the upper bytes are shifted out of the result; getDouble has its
// own loop for that reason.
std::uint32_t ByteBuffer::readBigEndian(std::int32_t offset, std::size_t count) const {
    const std::size_t first = readable(offset, count);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | m_bytes[first + i];
    return value;
}

void ByteBuffer::writeBigEndian(std::int32_t offset, std::size_t count, std::uint64_t value) {
    const std::size_t first = writable(offset, count);
    // Fills from the last byte backwards and ignores what is left of the value above the field.
    // That is how a sign-extended negative number becomes the right two's complement: -2 in two
    // bytes gives FF FE.
    for (std::size_t i = count; i-- > 0; value >>= 8)
        m_bytes[first + i] = static_cast<std::uint8_t>(value & 0xFF);
}

platform::com::Variant ByteBuffer::contents() const {
    return platform::com::Variant::bytes(m_bytes);
}

void ByteBuffer::setContents(const platform::com::Variant& value) {
    if (value.isEmpty() || value.isNull() || (value.isText() && value.toString().empty())) {
        m_bytes.clear();
        return;
    }
    if (!value.isArray())
        throw ComError(platform::com::kTypeMismatch, kSource,
                       "the contents must be a byte array or empty");
    // Reached only for an array; if the conversion throws, the old contents are still in place.
    m_bytes = value.toBytes();
}

// Shrinking drops the bytes at the end, growing appends zeros.
void ByteBuffer::setLength(std::int32_t length) {
    if (length < 0)
        invalidCall("negative length " + std::to_string(length));
    m_bytes.resize(static_cast<std::size_t>(length), 0);
}

std::uint32_t ByteBuffer::Unsigned(std::int32_t offset, std::int32_t count) const {
    return readBigEndian(offset, integerWidth(count));
}

void ByteBuffer::Unsigned(std::int32_t offset, std::int32_t count, std::int64_t value) {
    // A count of -1 lets the value choose the width: 300 is written as the two bytes 01 2C. The
    // range check comes before the write, so a refused value neither changes nor enlarges the
    // buffer.
    const std::size_t width = count == -1 ? narrowestWidth(value) : integerWidth(count);
    checkFits(value, width);
    writeBigEndian(offset, width, static_cast<std::uint64_t>(value));
}

std::int32_t ByteBuffer::Signed(std::int32_t offset, std::int32_t count) const {
    const std::size_t width = integerWidth(count);
    const std::uint32_t raw = readBigEndian(offset, width);
    // For the two bytes FF FE, 16 bits are unused: the value moves up to FFFE0000 and comes back
    // as -2. With four bytes the shift is 0.
    const unsigned unused = static_cast<unsigned>(32 - 8 * width);
    // Move the field's sign bit to bit 31 and back, so the arithmetic shift extends it.
    return static_cast<std::int32_t>(raw << unused) >> unused;
}

void ByteBuffer::Signed(std::int32_t offset, std::int32_t count, std::int64_t value) {
    // Unlike the Unsigned writer, this one has no automatic width; a count of -1 is refused here.
    const std::size_t width = integerWidth(count);
    checkFits(value, width);
    writeBigEndian(offset, width, static_cast<std::uint64_t>(value));
}

float ByteBuffer::getSingle(std::int32_t offset) const {
    // Copies the bit pattern rather than converting the number: 3F 80 00 00 reads as 1.0.
    return std::bit_cast<float>(readBigEndian(offset, 4));
}

void ByteBuffer::putSingle(std::int32_t offset, float value) {
    writeBigEndian(offset, 4, std::bit_cast<std::uint32_t>(value));
}

double ByteBuffer::getDouble(std::int32_t offset) const {
    const std::size_t first = readable(offset, 8);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits = (bits << 8) | m_bytes[first + i];
    return std::bit_cast<double>(bits);
}

void ByteBuffer::putDouble(std::int32_t offset, double value) {
    writeBigEndian(offset, 8, std::bit_cast<std::uint64_t>(value));
}

std::string ByteBuffer::getText(std::int32_t offset, std::int32_t count) const {
    if (count < -1)
        invalidCall("text of " + std::to_string(count) + " bytes");
    // Checks the offset alone first, so that the subtraction for a count of -1 cannot wrap around;
    // the second check then covers the size. Blanks that pad the field are returned with the text.
    const std::size_t first = readable(offset, 0);
    const std::size_t size = count == -1 ? m_bytes.size() - first : static_cast<std::size_t>(count);
    readable(offset, size);
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        appendUtf8(text, m_bytes[first + i]);
    return text;
}

void ByteBuffer::putText(std::int32_t offset, std::int32_t count, std::string_view text) {
    if (count < -1)
        invalidCall("text of " + std::to_string(count) + " bytes");
    std::vector<std::uint8_t> field;
    field.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = nextCodePoint(text, pos);
        // One code point gives one byte, so the field length counts characters and not UTF-8
        // bytes. What Latin-1 cannot hold becomes "?".
        field.push_back(static_cast<std::uint8_t>(cp <= 0xFF ? cp : U'?'));
    }
    // A fixed count pads with blanks or cuts the text: "é" with a count of 3 is written as E9 20
    // 20. With -1 the field is just as long as the text.
    if (count >= 0)
        field.resize(static_cast<std::size_t>(count), ' ');
    const std::size_t first = writable(offset, field.size());
    std::copy(field.begin(), field.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(first));
}

std::string ByteBuffer::getPackedAscii(std::int32_t offset, std::int32_t count) const {
    if (count < 0)
        invalidCall("packed text of " + std::to_string(count) + " characters");
    const auto characters = static_cast<std::size_t>(count);
    const std::size_t first = readable(offset, packedBytes(characters));
    std::string text;
    text.reserve(characters);
    for (std::size_t i = 0; i < characters; ++i) {
        // Character i occupies bits 6i .. 6i+5 counted from the top of the field.
        const std::size_t bit = 6 * i;
        const std::size_t byte = first + bit / 8;
        // Six bits touch at most two bytes, so a 16-bit window always covers them. In 04 20 C4,
        // character 1 starts at bit 6: the window 0420 shifted right by 4 ends in the code 02,
        // which is "B".
        std::uint32_t window = static_cast<std::uint32_t>(m_bytes[byte]) << 8;
        // The last character may end in the last byte held. The low half of the window then stays
        // zero and is shifted out, as readable has already covered every byte the characters use.
        if (byte + 1 < m_bytes.size())
            window |= m_bytes[byte + 1];
        const unsigned shift = static_cast<unsigned>(16 - 6 - bit % 8);
        text.push_back(packedChar((window >> shift) & 0x3F));
    }
    return text;
}

void ByteBuffer::putPackedAscii(std::int32_t offset, std::int32_t count, std::string_view text) {
    if (count < 0)
        invalidCall("packed text of " + std::to_string(count) + " characters");
    const auto characters = static_cast<std::size_t>(count);
    const std::size_t size = packedBytes(characters);
    std::vector<std::uint8_t> field(size, 0);
    std::size_t pos = 0;
    const std::uint32_t blank = packedCode(U' ');
    // Whole groups of four: bits left over in the last byte hold blanks too, as if the text
    // went on, so the field never carries stray bits.
    for (std::size_t i = 0; i < (characters + 3) / 4 * 4; ++i) {
        // Text beyond the count is ignored and short text is filled with blanks. The position
        // moves by whole code points, so an accented letter takes one place, as "?".
        const std::uint32_t code =
            i < characters && pos < text.size() ? packedCode(nextCodePoint(text, pos)) : blank;
        const std::size_t bit = 6 * i;
        for (unsigned b = 0; b < 6; ++b) {
            const std::size_t target = bit + b;
            // The rounded-up group can reach past the field, and those bits are dropped. For "A"
            // with a count of 1, the bits 000001 are followed by the first two of a blank, 10,
            // which gives the single byte 06.
            if (target / 8 >= size)
                break;
            if (code & (0x20u >> b))
                field[target / 8] |= static_cast<std::uint8_t>(0x80u >> (target % 8));
        }
    }
    const std::size_t first = writable(offset, size);
    std::copy(field.begin(), field.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(first));
}

std::string ByteBuffer::getHex(std::int32_t offset, std::int32_t count) const {
    if (count < -1)
        invalidCall("hex text of " + std::to_string(count) + " bytes");
    const std::size_t first = readable(offset, 0);
    const std::size_t size = count == -1 ? m_bytes.size() - first : static_cast<std::size_t>(count);
    readable(offset, size);
    return platform::com::hexText(std::span(m_bytes).subspan(first, size), " ");
}

void ByteBuffer::putHex(std::int32_t offset, std::int32_t count, std::string_view hexText) {
    if (count < -1)
        invalidCall("hex text of " + std::to_string(count) + " bytes");
    std::vector<std::uint8_t> field = parseHex(hexText);
    // A fixed count pads with zero bytes or cuts the surplus; with -1 every parsed byte is
    // written.
    if (count >= 0)
        field.resize(static_cast<std::size_t>(count), 0);
    const std::size_t first = writable(offset, field.size());
    std::copy(field.begin(), field.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(first));
}

std::uint32_t ByteBuffer::getMasked(std::int32_t offset, std::int32_t count,
                                    std::uint32_t mask) const {
    const std::uint32_t field = readBigEndian(offset, integerWidth(count));
    // The lowest set bit of an empty mask does not exist: countr_zero would give 32, and a shift
    // by that much is undefined. The field is read before this test, so a bad offset or count
    // still throws.
    if (mask == 0)
        return 0;
    // Moves the masked bits down to bit 0: the field 2A under mask 38 leaves 28, which becomes 5.
    // Gaps inside the mask stay as gaps in the result.
    return (field & mask) >> std::countr_zero(mask);
}

void ByteBuffer::putMasked(std::int32_t offset, std::int32_t count, std::uint32_t mask,
                           std::uint32_t value) {
    const std::size_t width = integerWidth(count);
    // The field is made to exist before it is read, so one beyond the end starts out as zeros.
    const std::size_t first = writable(offset, width);
    std::uint32_t field = 0;
    for (std::size_t i = 0; i < width; ++i)
        field = (field << 8) | m_bytes[first + i];
    const std::uint32_t placed = mask == 0 ? 0 : value << std::countr_zero(mask);
    // Bits outside the mask keep their value, and bits of the value that do not fit the mask are
    // dropped: 9 under mask 38 is placed as 48 and cut to 08, so a field of FF becomes CF.
    field = (field & ~mask) | (placed & mask);
    writeBigEndian(offset, width, field);
}

std::string ByteBuffer::binaryText(std::int32_t value, std::int32_t digits) {
    if (digits < 0 || digits > 32)
        invalidCall("binary text of " + std::to_string(digits) + " digits");
    const auto bits = static_cast<std::uint32_t>(value);
    std::string text(static_cast<std::size_t>(digits), '0');
    // The lowest bit comes first: 1 with 4 digits gives "1000". The limit of 32 digits keeps the
    // shift within the width of the integer.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (bits & (1u << i))
            text[i] = '1';
    return text;
}

std::int32_t ByteBuffer::shiftRight(std::int32_t value, std::int32_t bits) {
    if (bits < 0)
        invalidCall("shift by " + std::to_string(bits) + " bits");
    // Shifting a 32-bit value by 32 or more is undefined in C++, so the result is given directly.
    if (bits >= 32)
        return 0;
    // The shift is done unsigned so that zeros and not copies of the sign come in from the left:
    // -1 shifted by 28 gives 15.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) >> bits);
}

std::string packedAsciiCapitals(std::string_view text) {
    std::string capitals(text);
    // Works byte by byte and keeps the length. The bytes of longer UTF-8 sequences are all 80 or
    // above and pass through unchanged, so accented letters are not capitalised.
    for (char& c : capitals)
        c = static_cast<char>(packedCapital(static_cast<unsigned char>(c)));
    return capitals;
}

} // namespace platform::hart
