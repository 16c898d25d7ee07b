/*
 * Runs UTF-8 validation, counting, conversion and shortening over small tables of texts. Lengths
 * are counted in code points, and malformed input is still given a count.
 */
#include "platform/win/Utf8.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::win;

TEST(Utf8, CountsAndChecksCodePoints) {
    // In malformed text each byte that belongs to no valid sequence counts as one, so the three
    // bytes of a surrogate give 3.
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
    // These bytes are not valid UTF-8 and are therefore read as single-byte characters. The
    // literal is split because "e" would otherwise be taken as a further hex digit of \xDF.
    EXPECT_EQ(fileTextToUtf8("Gr\xFC\xDF"
                             "e"),
              "Grüße");
    EXPECT_EQ(latin1ToUtf8("\xE9"), "é");
    std::string out;
    appendCodePoint(out, 0x20AC);
    // A surrogate is no character of its own, so U+FFFD (EF BF BD) is appended in its place.
    appendCodePoint(out, 0xD800);
    EXPECT_EQ(out, "€\xEF\xBF\xBD");
}

TEST(Utf8, AnExcerptIsShortAndWhole) {
    // The limit applies to the kept characters, not to the added note, and a text of exactly that
    // length stays as it is.
    const struct {
        std::string text;
        std::size_t most;
        std::string excerpt;
    } cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc... (4 characters)"},
        {"Grüße", 3, "Grü... (5 characters)"}, // cut after a character of two bytes
        {"€€€€", 2, "€€... (4 characters)"},
        {std::string(100000, 'x'), 60, std::string(60, 'x') + "... (100000 characters)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.excerpt);
        EXPECT_EQ(excerpt(c.text, c.most), c.excerpt);
    }
}

} // namespace
