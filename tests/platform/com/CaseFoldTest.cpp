#include "platform/com/CaseFold.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

using namespace platform::com;

TEST(CaseFold, FoldsLettersOfTheCommonScripts) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {{"Pressure", "PRESSURE", true},
                 {"Ölstand", "ölSTAND", true},
                 {"ŁÓDŹ", "łódź", true},
                 {"Ÿ", "ÿ", true},
                 {"ΠΊΕΣΗ", "πίεση", true},
                 {"ΆΈΉΌΎΏ", "άέήόύώ", true},
                 {"ДАВЛЕНИЕ Ё", "давление ё", true},
                 {"a", "á", false},
                 {"key", "key ", false},
                 {"", "", true},
                 {"\xC3", "\xC3", true},
                 {"\xC3", "\xE3", false},
                 {"x\xC3\x84", "x\xC3\xA4", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal);
        if (c.equal) {
            EXPECT_EQ(hashIgnoringCase(c.a), hashIgnoringCase(c.b));
            EXPECT_EQ(foldCase(c.a), foldCase(c.b));
        }
    }
}

TEST(CaseFold, HashAgreesWithEqualityAcrossWordsAndScripts) {
    // Names are hashed eight bytes at a time when they are ASCII and code point by code point
    // otherwise: both ways must agree wherever equality does.
    const struct {
        const char* a;
        const char* b;
    } equal[] = {{"ABCDEFG", "abcdefg"},
                 {"ABCDEFGH", "abcdefgh"},
                 {"__TSY__LASTCOMMUNICATIONSTATUS", "__tsy__LastCommunicationStatus"},
                 {"@[`{Zz", "@[`{zZ"},
                 {"pressure_unitÄ", "PRESSURE_UNITä"},
                 {"\xC1\x81", "a"}, // an overlong 'A' reads as that letter
                 {"long_name_with_É_in_the_middle", "LONG_NAME_WITH_é_IN_THE_MIDDLE"}};
    for (const auto& c : equal) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        ASSERT_TRUE(equalsIgnoringCase(c.a, c.b));
        EXPECT_EQ(hashIgnoringCase(c.a), hashIgnoringCase(c.b));
    }
    // Letters differ from their neighbours outside the alphabet, and the length counts.
    using namespace std::string_view_literals;
    const std::pair<std::string_view, std::string_view> different[] = {
        {"@"sv, "`"sv},
        {"["sv, "{"sv},
        {"pressure"sv, "pressure\0"sv},
        {"abcdefgh"sv, "abcdefgh_"sv}};
    for (const auto& [a, b] : different) {
        SCOPED_TRACE(std::string(a) + " / " + std::string(b));
        EXPECT_NE(hashIgnoringCase(a), hashIgnoringCase(b));
    }
}

TEST(CaseFold, OrdersByFoldedText) {
    EXPECT_LT(compareIgnoringCase("apple", "Banana"), 0);
    EXPECT_GT(compareIgnoringCase("Zebra", "apple"), 0);
    EXPECT_LT(compareIgnoringCase("Key", "key2"), 0);
    EXPECT_EQ(compareIgnoringCase("ÄB", "äb"), 0);
    EXPECT_EQ(foldCase("AbÇ\xFF"), "abç\xFF"); // an invalid byte is kept as it is
}
