/*
 * Checks that the default language is stored exactly as set and picks its text from a
 * bar-separated list: a leading text, then pairs of language and text.
 */
#include "Ctrl/container/PlinthCtlCompat.h"

#include "tests/Ctrl/container/CtrlTest.h"

#include <gtest/gtest.h>

namespace {

using namespace ctrl::PlinthCtlCompat;

class PlinthCtlCompatTest : public ctrltest::CtrlTest {};

TEST_F(PlinthCtlCompatTest, TranslatesIntoTheDefaultLanguageAsStored) {
    const char* text = "Manufacturer|de|Hersteller|fr|Fabricant";
    EXPECT_EQ(GetDefaultLanguage(), "");

    // A code matches with or without its leading bar; en and xx are not listed, so they yield the
    // leading text.
    const struct {
        const char* stored;
        const char* translated;
    } cases[] = {{"|de", "Hersteller"},
                 {"fr", "Fabricant"},
                 {"|en", "Manufacturer"},
                 {"|xx", "Manufacturer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SetDefaultLanguage(c.stored);
        EXPECT_EQ(GetDefaultLanguage(), c.stored); // kept as given, no check, no case change
        EXPECT_EQ(TranslateDefault(text), c.translated);
    }
}

} // namespace
