/*
 * Checks the conversion between bytes and hexadecimal text both ways; the writer takes an optional
 * separator and the reader accepts either case.
 */
#include "frame/HexText.h"

#include "platform/com/ComError.h"

#include <gtest/gtest.h>

namespace {

using frame::hexText;
using frame::parseHex;

TEST(HexText, WritesTwoUpperCaseDigitsPerByte) {
    const std::vector<std::uint8_t> bytes{0xFE, 0x0A, 0x00};
    EXPECT_EQ(hexText(bytes), "FE0A00");
    EXPECT_EQ(hexText(bytes, " "), "FE 0A 00");
    EXPECT_EQ(hexText({}), "");
}

TEST(HexText, ReadsWithOrWithoutBlanksAndRefusesTheRest) {
    EXPECT_EQ(parseHex("fe 0A00"), (std::vector<std::uint8_t>{0xFE, 0x0A, 0x00}));
    EXPECT_TRUE(parseHex("  ").empty());
    // Blanks are the only separator: a comma, a 0x prefix or an odd digit throws.
    for (const char* bad : {"ABC", "0G", "01,02", "0x01"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseHex(bad), platform::com::ComError);
    }
}

} // namespace
