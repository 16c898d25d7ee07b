#include "platform/com/CaseFold.h"

#include <gtest/gtest.h>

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

TEST(CaseFold, OrdersByFoldedText) {
    EXPECT_LT(compareIgnoringCase("apple", "Banana"), 0);
    EXPECT_GT(compareIgnoringCase("Zebra", "apple"), 0);
    EXPECT_LT(compareIgnoringCase("Key", "key2"), 0);
    EXPECT_EQ(compareIgnoringCase("ÄB", "äb"), 0);
    EXPECT_EQ(foldCase("AbÇ\xFF"), "abç\xFF"); // an invalid byte is kept as it is
}
