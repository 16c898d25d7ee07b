#include "platform/win/Utf8.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::win;

TEST(Utf8, CountsAndChecksCodePoints) {
    const struct {
        std::string text;
        bool valid;
        std::size_t count;
    } cases[] = {
        {"", true, 0},
        {"abc", true, 3},
        {"Grüße", true, 5},
        {"Привет €", true, 8},
        {"\xF0\x9F\x98\x80", true, 1}, // outside the basic plane
        {"a\xFF"
         "b",
         false, 3},                 // a stray byte counts as one
        {"\xC3", false, 1},         // cut sequence
        {"\xC0\xAF", false, 2},     // overlong form
        {"\xED\xA0\x80", false, 3}, // surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidUtf8(c.text), c.valid);
        EXPECT_EQ(codePointCount(c.text), c.count);
    }
}

TEST(Utf8, ConvertsFileTexts) {
    EXPECT_EQ(fileTextToUtf8("\xEF\xBB\xBFGrüße"), "Grüße");
    EXPECT_EQ(fileTextToUtf8("Gr\xFC\xDF"
                             "e"),
              "Grüße");
    EXPECT_EQ(latin1ToUtf8("\xE9"), "é");
    std::string out;
    appendCodePoint(out, 0x20AC);
    appendCodePoint(out, 0xD800);
    EXPECT_EQ(out, "€\xEF\xBF\xBD");
}

} // namespace
