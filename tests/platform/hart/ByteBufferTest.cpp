/*
 * Checks a byte buffer in which numbers, text and bit fields are written and read at offsets
 * counted from 0. A typical test writes through one method, compares the bytes as hex text and
 * reads them back through the counterpart. The helpers fromHex and hexOf rest on putHex and
 * getHex, so the other tests depend on those two. Writes past the end extend the buffer and reads
 * past it raise an error; the refused writes checked here leave the bytes as they were.
 */
#include "platform/hart/ByteBuffer.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace {

using platform::com::ComError;
using platform::com::HRESULT;
using platform::com::Variant;
using platform::hart::ByteBuffer;

// S_OK stands for a call that threw nothing, so a missing refusal shows up as a wrong number in
// the comparison.
HRESULT errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ComError& e) {
        return e.number();
    }
    return platform::com::S_OK;
}

// A count of -1 reads from the offset to the end.
std::string hexOf(const ByteBuffer& buffer) {
    return buffer.getHex(0, -1);
}

// Here -1 lets the text decide how many bytes are written.
ByteBuffer fromHex(const std::string& hex) {
    ByteBuffer buffer;
    buffer.putHex(0, -1, hex);
    return buffer;
}

TEST(ByteBuffer, IntegersStandMostSignificantByteFirst) {
    // Both writers store the same bits and only the reader decides on the sign: C8 is 200 unsigned
    // and 200 - 256 = -56 signed. Three bytes need their sign extended by hand, as no integer type
    // has that width: 80 00 00 is 8388608 - 16777216 = -8388608.
    const struct {
        std::int32_t count;
        std::int64_t value;
        const char* hex;
        std::uint32_t asUnsigned;
        std::int32_t asSigned;
    } cases[] = {
        {1, 0x7F, "7F", 127, 127},
        {1, 200, "C8", 200, -56},
        {1, -1, "FF", 255, -1},
        {2, 288, "01 20", 288, 288},
        {2, -2, "FF FE", 65534, -2},
        {3, 65792, "01 01 00", 65792, 65792},
        {3, -8388608, "80 00 00", 8388608, -8388608},
        {4, -1, "FF FF FF FF", 4294967295u, -1},
        {4, 2147483648LL, "80 00 00 00", 2147483648u, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        ByteBuffer unsignedWrite;
        unsignedWrite.Unsigned(0, c.count, c.value);
        ByteBuffer signedWrite;
        signedWrite.Signed(0, c.count, c.value);

        EXPECT_EQ(hexOf(unsignedWrite), c.hex);
        EXPECT_EQ(hexOf(signedWrite), c.hex);
        EXPECT_EQ(unsignedWrite.Unsigned(0, c.count), c.asUnsigned);
        EXPECT_EQ(unsignedWrite.Signed(0, c.count), c.asSigned);
    }
}

TEST(ByteBuffer, IntegerTooWideForItsFieldIsAnOverflow) {
    const struct {
        std::int32_t count;
        std::int64_t value;
    } cases[] = {{1, 256}, {1, -129}, {2, 65536}, {3, -8388609}, {4, 4294967296LL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ByteBuffer buffer = fromHex("11 22 33 44");
        EXPECT_EQ(errorOf([&] { buffer.Unsigned(0, c.count, c.value); }), platform::com::kOverflow);
        EXPECT_EQ(errorOf([&] { buffer.Signed(0, c.count, c.value); }), platform::com::kOverflow);
        // The range is checked before the first byte is changed.
        EXPECT_EQ(hexOf(buffer), "11 22 33 44");
    }
}

// Zero still takes one byte, and 300 = 1 * 256 + 44 takes two, 01 2C.
TEST(ByteBuffer, UnsignedWithoutWidthTakesTheFewestBytes) {
    const struct {
        std::int64_t value;
        const char* hex;
    } cases[] = {{0, "00"}, {5, "05"}, {255, "FF"}, {300, "01 2C"}, {70000, "01 11 70"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ByteBuffer buffer;
        buffer.Unsigned(0, -1, c.value);
        EXPECT_EQ(hexOf(buffer), c.hex);
    }
}

TEST(ByteBuffer, FieldWidthsOutsideOneToFourAreInvalidCalls) {
    // Six bytes leave room for a width of 5, so the refusal comes from the width and not from the
    // end of the buffer.
    ByteBuffer buffer = fromHex("00 00 00 00 00 00");
    // The width -1 is left out because Unsigned accepts it when writing.
    for (const std::int32_t count : {0, 5, -2}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(errorOf([&] { buffer.Unsigned(0, count); }),
                  platform::com::kInvalidProcedureCall);
        EXPECT_EQ(errorOf([&] { buffer.Signed(0, count, 1); }),
                  platform::com::kInvalidProcedureCall);
        EXPECT_EQ(errorOf([&] { buffer.getMasked(0, count, 0xFF); }),
                  platform::com::kInvalidProcedureCall);
    }
    EXPECT_EQ(errorOf([&] { buffer.Unsigned(-1, 1); }), platform::com::kInvalidProcedureCall);
    EXPECT_EQ(errorOf([&] { buffer.Unsigned(-1, 1, 0); }), platform::com::kInvalidProcedureCall);
}

TEST(ByteBuffer, WritingBeyondTheEndExtendsWithZeroBytes) {
    ByteBuffer buffer = fromHex("01");
    buffer.Unsigned(3, 1, 0xAB);
    EXPECT_EQ(hexOf(buffer), "01 00 00 AB");

    // The buffer has four bytes, so offset 5 leaves a gap of one. The gap is filled with 00, while
    // the text field itself is padded with a blank, 20.
    buffer.putText(5, 2, "A");
    EXPECT_EQ(hexOf(buffer), "01 00 00 AB 00 41 20");
}

TEST(ByteBuffer, EveryReadBeyondTheEndRaisesSubscriptOutOfRange) {
    const ByteBuffer buffer = fromHex("01 02 03");
    // Each read starts inside the three bytes and runs over the end, or starts past it at offset
    // 4. Five packed characters take 30 bits and so need a fourth byte. Offset 3, equal to the
    // length, is still a valid start.
    const std::function<void()> reads[] = {
        [&] { buffer.Unsigned(2, 2); }, [&] { buffer.Signed(0, 4); },
        [&] { buffer.getSingle(0); },   [&] { buffer.getDouble(0); },
        [&] { buffer.getText(1, 3); },  [&] { buffer.getPackedAscii(0, 5); },
        [&] { buffer.getHex(2, 2); },   [&] { buffer.getHex(4, -1); },
        [&] { buffer.getText(4, -1); }, [&] { buffer.getMasked(2, 2, 0xFF); },
    };
    for (std::size_t i = 0; i < std::size(reads); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(errorOf(reads[i]), platform::com::kSubscriptOutOfRange);
    }
    // Reading exactly up to the end is no short read.
    EXPECT_EQ(buffer.getHex(3, -1), "");
    EXPECT_EQ(buffer.Unsigned(1, 2), 0x0203u);
}

TEST(ByteBuffer, FloatingPointIsBigEndianIeee754) {
    ByteBuffer single;
    single.putSingle(0, 1.0f);
    EXPECT_EQ(hexOf(single), "3F 80 00 00");
    EXPECT_EQ(fromHex("C2 F6 E9 79").getSingle(0), -123.456f);

    ByteBuffer twice;
    twice.putDouble(1, -2.5);
    // The value starts at offset 1, so byte 0 is filled with zero. -2.5 is -1.25 * 2, which gives
    // C0 04 as its leading bytes.
    EXPECT_EQ(hexOf(twice), "00 C0 04 00 00 00 00 00 00");
    EXPECT_EQ(twice.getDouble(1), -2.5);
}

TEST(ByteBuffer, NotANumberKeepsItsExactBits) {
    // This is a signalling NaN, as the top bit of its fraction is clear. A detour through double
    // would usually set that bit and give 7F E0 00 00, so the value has to stay a float all the
    // way.
    const ByteBuffer nan = fromHex("7F A0 00 00");
    const float value = nan.getSingle(0);
    EXPECT_TRUE(std::isnan(value));

    ByteBuffer copy;
    copy.putSingle(0, value);
    EXPECT_EQ(hexOf(copy), "7F A0 00 00");
}

TEST(ByteBuffer, TextIsOneBytePerCharacter) {
    // The count is in characters, not in UTF-8 bytes. Short text is padded with blanks and long
    // text is cut.
    const struct {
        const char* text;
        std::int32_t count;
        const char* hex;
        const char* readBack;
    } cases[] = {
        {"AB", 4, "41 42 20 20", "AB  "},
        {"ABCDEF", 3, "41 42 43", "ABC"},
        {"AB", -1, "41 42", "AB"},
        {"\xC3\xBC", 1, "FC", "\xC3\xBC"}, // u with diaeresis: one byte, back as UTF-8
        {"\xE2\x82\xAC", 1, "3F", "?"},    // euro sign has no single-byte code
        {"", 2, "20 20", "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        ByteBuffer buffer;
        buffer.putText(0, c.count, c.text);
        EXPECT_EQ(hexOf(buffer), c.hex);
        EXPECT_EQ(buffer.getText(0, -1), c.readBack);
    }
}

TEST(ByteBuffer, PackedAsciiPutsFourCharactersIntoThreeBytes) {
    // Each character keeps its low six bits: H, A, R, T are 08, 01, 12, 14 in hex, and their 24
    // bits in a row make 20 14 94. Lower case is stored as upper case. AB fills only 12 bits, and
    // the four left over take the start of a blank, 1000, which makes the last byte 28.
    const struct {
        const char* text;
        std::int32_t count;
        const char* hex;
        const char* readBack;
    } cases[] = {
        {"HART", 4, "20 14 94", "HART"},
        {"hart", 4, "20 14 94", "HART"},
        {"PT-101", 8, "41 4B 71 C3 18 20", "PT-101  "},
        {"ABCDEFGHIJ", 4, "04 20 C4", "ABCD"},
        {"AB", 2, "04 28", "AB"},
        {"\xC3\xBC", 1, "FE", "?"}, // unused low bits of the last byte hold a blank
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ByteBuffer buffer;
        buffer.putPackedAscii(0, c.count, c.text);
        EXPECT_EQ(hexOf(buffer), c.hex);
        EXPECT_EQ(buffer.getPackedAscii(0, c.count), c.readBack);
    }
}

TEST(ByteBuffer, PackedAsciiRoundTripsItsWholeAlphabetAtAnyOffset) {
    std::string alphabet;
    // From blank to underscore there are 64 characters, as many as six bits can tell apart.
    for (char c = ' '; c <= '_'; ++c)
        alphabet.push_back(c);
    ByteBuffer buffer = fromHex("AA");
    buffer.putPackedAscii(1, 64, alphabet);

    // 64 characters of 6 bits are 384 bits, or 48 bytes, behind the one byte already there.
    EXPECT_EQ(buffer.length(), 1 + 48);
    EXPECT_EQ(buffer.Unsigned(0, 1), 0xAAu);
    EXPECT_EQ(buffer.getPackedAscii(1, 64), alphabet);
}

TEST(ByteBuffer, HexTextReadsWithOrWithoutBlanks) {
    // The count is in bytes: a smaller one cuts the text, and a larger one fills up with 00.
    const struct {
        const char* text;
        std::int32_t count;
        const char* hex;
    } cases[] = {
        {"7F A0 00 00", -1, "7F A0 00 00"},
        {"7fa00000", -1, "7F A0 00 00"},
        {" 01 02 ", -1, "01 02"},
        {"01 02 03 04", 2, "01 02"},
        {"01", 3, "01 00 00"},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ByteBuffer buffer;
        buffer.putHex(0, c.count, c.text);
        EXPECT_EQ(hexOf(buffer), c.hex);
    }
}

TEST(ByteBuffer, HexTextThatIsNoPairsOfDigitsIsRefused) {
    // Blanks may stand between pairs but not inside one, and a single digit at the end is no pair.
    // The whole text is checked before anything is written, so 55 survives.
    for (const char* text : {"7G", "7F A", "7 F", "0x7F"}) {
        SCOPED_TRACE(text);
        ByteBuffer buffer = fromHex("55");
        EXPECT_EQ(errorOf([&] { buffer.putHex(0, -1, text); }), platform::com::E_INVALIDARG);
        EXPECT_EQ(hexOf(buffer), "55");
    }
}

TEST(ByteBuffer, HexTextWriteKeepsTheBytesAroundIt) {
    ByteBuffer buffer = fromHex("01 02 03 04");
    // The two bytes are overwritten, not inserted, so the length stays 4.
    buffer.putHex(1, -1, "AA BB");
    EXPECT_EQ(hexOf(buffer), "01 AA BB 04");
    EXPECT_EQ(buffer.getHex(1, 2), "AA BB");
}

TEST(ByteBuffer, MaskedFieldsShareTheirBytes) {
    ByteBuffer buffer;
    // The value is shifted up to the lowest bit of the mask: 3 under F0 becomes 30, and 5 under 0F
    // joins it to give 35. The first write also creates the byte, as the buffer starts empty.
    buffer.putMasked(0, 1, 0xF0, 3);
    buffer.putMasked(0, 1, 0x0F, 5);
    EXPECT_EQ(hexOf(buffer), "35");
    EXPECT_EQ(buffer.getMasked(0, 1, 0xF0), 3u);
    EXPECT_EQ(buffer.getMasked(0, 1, 0x0F), 5u);

    ByteBuffer wide = fromHex("FF FF");
    // Only bits 8 and 9 change: FFFF without 0300 is FCFF, and 2 shifted to 0200 makes it FEFF.
    wide.putMasked(0, 2, 0x0300, 2);
    EXPECT_EQ(hexOf(wide), "FE FF");
    EXPECT_EQ(wide.getMasked(0, 2, 0x0300), 2u);

    ByteBuffer dropped;
    dropped.putMasked(0, 1, 0x0C, 0xFF); // only the two bits under the mask are written
    EXPECT_EQ(hexOf(dropped), "0C");
    // An empty mask has no lowest bit to shift by and reads as 0.
    EXPECT_EQ(dropped.getMasked(0, 1, 0), 0u);
}

// The order is the reverse of the usual notation: 1 in three digits is 100, and the sign bit comes
// last of 32.
TEST(ByteBuffer, BinaryTextStartsWithBitZero) {
    const struct {
        std::int32_t value;
        std::int32_t digits;
        const char* text;
    } cases[] = {
        {6, 4, "0110"},
        {1, 3, "100"},
        {5, 0, ""},
        {-1, 32, "11111111111111111111111111111111"},
        {std::numeric_limits<std::int32_t>::min(), 32, "00000000000000000000000000000001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ByteBuffer::binaryText(c.value, c.digits), c.text);
    }
    EXPECT_EQ(errorOf([] { ByteBuffer::binaryText(1, 33); }), platform::com::kInvalidProcedureCall);
}

TEST(ByteBuffer, BitOperationsWorkOnThe32BitPattern) {
    EXPECT_EQ(ByteBuffer::bitAnd(0x0F0F, 0x00FF), 0x000F);
    EXPECT_EQ(ByteBuffer::bitOr(0x0F00, 0x00F0), 0x0FF0);
    EXPECT_EQ(ByteBuffer::bitNot(0), -1);
    // The shift fills with zeros even for negative values, so -1 by 28 leaves F. Shifts of 32 bits
    // and more give 0; the C++ operator leaves them undefined, so they need a case of their own.
    const struct {
        std::int32_t value;
        std::int32_t bits;
        std::int32_t result;
    } shifts[] = {{0x100, 4, 0x10}, {-1, 28, 0xF}, {-1, 0, -1}, {-1, 32, 0}, {1, 40, 0}};
    for (const auto& s : shifts) {
        SCOPED_TRACE(s.bits);
        EXPECT_EQ(ByteBuffer::shiftRight(s.value, s.bits), s.result);
    }
}

TEST(ByteBuffer, ContentsTravelAsAByteArray) {
    ByteBuffer buffer;
    // Contents go in and come out as a Variant holding a byte array.
    buffer.setContents(Variant::bytes({0x01, 0x20, 0xFF}));
    EXPECT_EQ(hexOf(buffer), "01 20 FF");

    const Variant contents = buffer.contents();
    EXPECT_EQ(contents.vt(), platform::com::VT_ARRAY | platform::com::VT_UI1);
    EXPECT_EQ(contents.toBytes(), buffer.bytes());

    // Values held as other numbers still count when each is a byte.
    buffer.setContents(Variant::array(platform::com::VT_VARIANT, {Variant(7), Variant(8.0)}));
    EXPECT_EQ(hexOf(buffer), "07 08");
}

TEST(ByteBuffer, AssigningNothingEmptiesTheContents) {
    for (const Variant& nothing : {Variant(), Variant(""), Variant::null(), Variant::bytes({})}) {
        SCOPED_TRACE(nothing.vt());
        // The buffer starts with two bytes so that the emptying can be seen.
        ByteBuffer buffer = fromHex("01 02");
        buffer.setContents(nothing);
        EXPECT_EQ(buffer.length(), 0);
    }
}

TEST(ByteBuffer, ContentsThatAreNoBytesAreRefused) {
    const struct {
        const char* what;
        Variant value;
        HRESULT error;
    } cases[] = {
        {"text", Variant("01 02"), platform::com::kTypeMismatch},
        {"number", Variant(5), platform::com::kTypeMismatch},
        {"element too big", Variant::array(platform::com::VT_VARIANT, {Variant(256)}),
         platform::com::kOverflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteBuffer buffer = fromHex("01 02");
        EXPECT_EQ(errorOf([&] { buffer.setContents(c.value); }), c.error);
        EXPECT_EQ(hexOf(buffer), "01 02");
    }
}

TEST(ByteBuffer, LengthCutsOrExtendsWithZeros) {
    ByteBuffer buffer = fromHex("01 02 03");
    buffer.setLength(5);
    EXPECT_EQ(hexOf(buffer), "01 02 03 00 00");
    // Cutting drops the bytes at the end and keeps those in front.
    buffer.setLength(1);
    EXPECT_EQ(hexOf(buffer), "01");
    EXPECT_EQ(errorOf([&] { buffer.setLength(-1); }), platform::com::kInvalidProcedureCall);

    buffer.setBytes({});
    EXPECT_EQ(buffer.length(), 0);
}

} // namespace
