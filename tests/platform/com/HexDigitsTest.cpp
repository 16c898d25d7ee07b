/*
 * Checks the three hex helpers with small tables: reading one pair of digits at a position,
 * writing bytes as text, and reading a whole text back. The last test joins writer and reader, so
 * a change to the form that one of them uses shows up there.
 */
#include "platform/com/HexDigits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::com::bytesFromHex;
using platform::com::hexPairValue;
using platform::com::hexText;

TEST(HexPairValue, ReadsTwoDigitsAtAPlaceAndNothingPastTheEnd) {
    const struct {
        const char* text;
        std::size_t pos;
        int value;
    } cases[] = {
        {"fF", 0, 0xFF}, {"x0a", 1, 0x0A}, {"7", 0, -1},  {"7f", 1, -1},
        {"7f", 2, -1},   {"7f", 9, -1},    {"g0", 0, -1}, {"0 ", 0, -1},
    };
    // The failure value is -1, which no pair can give, since pairs run from 0 to 255. Position 1
    // of "7f" fails because one digit is left.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.pos));
        EXPECT_EQ(hexPairValue(c.text, c.pos), c.value);
    }
}

TEST(HexText, TwoUpperCaseDigitsPerByteJoinedBySeparator) {
    const std::vector<std::uint8_t> bytes = {0xFE, 0x0A, 0x00};
    EXPECT_EQ(hexText(bytes), "FE0A00");
    EXPECT_EQ(hexText(bytes, " "), "FE 0A 00");
    EXPECT_EQ(hexText({}, " "), "");
}

TEST(BytesFromHex, ReadsPairsWithBlanksBetweenThemAndRefusesTheRest) {
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        const char* text;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"", Bytes{}},
        {" \t\r\n", Bytes{}},
        {"fe0A", Bytes{0xFE, 0x0A}},
        {" FE 0a\r\n00 ", Bytes{0xFE, 0x0A, 0x00}},
        {"ABC", std::nullopt},   // a digit without its partner
        {"7 F", std::nullopt},   // a blank inside a pair
        {"0G", std::nullopt},    // no hex digit
        {"0x7F", std::nullopt},  // no prefix
        {"01,02", std::nullopt}, // no other separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing optionals keeps an empty text, which gives an empty vector, apart from a
        // refused one, which gives nullopt.
        EXPECT_EQ(bytesFromHex(c.text), c.bytes);
    }
}

TEST(BytesFromHex, ReadsBackWhatHexTextWrote) {
    // The 256 elements take each byte value once.
    std::vector<std::uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(bytesFromHex(hexText(all)), all);
    EXPECT_EQ(bytesFromHex(hexText(all, " ")), all);
}

} // namespace
