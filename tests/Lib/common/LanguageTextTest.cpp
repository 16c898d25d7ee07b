/*
 * Picks the wanted language out of texts that hold several, tidies control characters and takes
 * menu entries apart. In a multilingual text a bar and a code open each further segment, the code
 * being either letters with a closing bar or three digits. SelectLanguageText is tested on whole
 * texts and NextLanguageSegment on the single cut at the front of the rest.
 */
#include "Lib/common/modDDPrintF.h"

#include "platform/com/ComError.h"

#include <gtest/gtest.h>

namespace {

using lib::SelectLanguageText;
using lib::Variant;

TEST(SelectLanguageText, PicksJoinsAndFallsBack) {
    // Segments whose code fits are joined, and de-CH counts for de. Three-digit codes stand for
    // languages, so 049 answers to de, while 777 is matched as it is. A first segment without a
    // code counts as English: x and 001One give xOne for en. If nothing fits, the first segment is
    // the answer.
    const struct {
        const char* text;
        const char* wanted;
        const char* picked;
    } cases[] = {
        {"Process Aborted|de|Vorgang abgebrochen", "de", "Vorgang abgebrochen"},
        {"Process Aborted|de|Vorgang abgebrochen", "fr", "Process Aborted"},
        {"Process Aborted|de|Vorgang abgebrochen", "en", "Process Aborted"},
        {"A|de|B|de|C", "de", "BC"},
        {"A|de|B|de-CH|C", "de", "BC"},
        {"A|de|B", "DE", "A"}, // codes compare with case
        {"Hello|049Hallo|033Bonjour", "fr", "Bonjour"},
        {"Hello|049Hallo|033Bonjour", "de", "Hallo"},
        {"Hello|049Hallo|033Bonjour", "it", "Hello"},
        {"x|001One|039Uno|034Uno es", "es", "Uno es"},
        {"x|001One|039Uno", "en", "xOne"},
        {"x|777Sieben", "777", "Sieben"},
        {"|de|Hallo|fr|Salut", "it", "Hallo"},
        {"A|de||fr|C", "fr", "A"}, // the empty German segment ends the walk
        {"A|b", "de", "A"},
        {"|abcd", "de", "abcd"},
        {"|abcd", "", "abcd"},
        {"", "de", ""},
        {"Давление|de|Druck|ru|Давление датчика", "ru", "Давление датчика"},
        {"Druck|de|Überdruck", "de", "Überdruck"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.wanted);
        EXPECT_EQ(SelectLanguageText(c.text, Variant(c.wanted)), c.picked);
    }
}

TEST(SelectLanguageText, EmptyWantedMatchesEveryCodeAndNullNone) {
    EXPECT_EQ(SelectLanguageText("A|de|B|fr|C", Variant("")), "ABC");
    EXPECT_EQ(SelectLanguageText("A|de|B|fr|C", Variant()), "ABC");
    // Null fits no code, so the first segment is taken; with nothing before the first code that is
    // the German one.
    EXPECT_EQ(SelectLanguageText("A|de|B|fr|C", Variant::null()), "A");
    EXPECT_EQ(SelectLanguageText("|de|B|fr|C", Variant::null()), "B");
}

TEST(NextLanguageSegment, CutsOneSegment) {
    // rest is input and output: the cut segment is removed from its front. In the last row this
    // happens although the answer is false, whereas the two texts further down leave all three
    // arguments as they were.
    const struct {
        const char* rest;
        bool result;
        const char* code;
        const char* text;
        const char* restAfter;
    } cases[] = {
        {"Hello|049Hallo", true, "en", "Hello", "|049Hallo"},
        {"|049Hallo", true, "de", "Hallo", ""},
        {"|de|Hallo|fr|x", true, "de", "Hallo", "|fr|x"},
        {"|abcd", true, "", "abcd", ""},
        {"|de||fr|C", false, "de", "", "|fr|C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        std::string rest = c.rest, code = "?", text = "?";
        EXPECT_EQ(lib::NextLanguageSegment(rest, code, text), c.result);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(rest, c.restAfter);
    }
    for (const char* untouched : {"", "|ab"}) {
        std::string rest = untouched, code = "?", text = "?";
        EXPECT_FALSE(lib::NextLanguageSegment(rest, code, text));
        EXPECT_EQ(rest, untouched);
        EXPECT_EQ(code + text, "??");
    }
}

TEST(StripControlChars, TurnsControlsIntoSingleBlanksAndKeepsEveryScript) {
    // A run of controls and blanks shrinks to one blank, a leading one stays, and a NUL ends the
    // text.
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"a\t\nb", "a b"}, {std::string("a\0b", 3), "a"},           {"\tx", " x"},
        {"a \tb", "a b"},  {"Grüße\r\nПривет €", "Grüße Привет €"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(lib::StripControlChars(c.in), c.out);
    }
}

TEST(MenuEntry, SplitsNameAndClass) {
    EXPECT_EQ(lib::StripMenuName("Setup [TSYHKV_H__301Ctrl.ctrlObserve]"), "Setup");
    EXPECT_EQ(lib::StripMenuName("  Setup  "), "Setup");
    EXPECT_EQ(lib::StripMenuGuiClass("Setup [TSYHKV_H__301Ctrl.ctrlObserve]", "x"),
              "TSYHKV_H__301Ctrl.ctrlObserve");
    // Blanks inside the brackets are cut and text behind them is ignored. The default is trimmed
    // too, and a bracket left open is an error.
    EXPECT_EQ(lib::StripMenuGuiClass("Setup [ a.b ] tail", "x"), "a.b");
    EXPECT_EQ(lib::StripMenuGuiClass("Setup", " x "), "x");
    try {
        lib::StripMenuGuiClass("Setup [a.b", "x");
        ADD_FAILURE() << "no error";
    } catch (const platform::com::ComError& e) {
        EXPECT_EQ(e.number(), platform::com::kInvalidProcedureCall);
    }
}

} // namespace
