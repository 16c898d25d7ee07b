/*
 * Checks the text, path, timer, GUID and string table helpers against tables of inputs and
 * expected results. Most tests loop over such a table and put the row into the failure trace, so
 * adding a case means adding a row. Several helpers hand back more than their return value:
 * SplitToken shortens the text it is given, and IntervalElapsed moves its start time, so these
 * tests also check the variable that was passed in. The interval test sets a virtual tick count,
 * and the file test works on real files in a temporary folder.
 */
#include "Lib/common/API32Helpers.h"
#include "Lib/common/FileUtil.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/STRING_UTIL.h"

#include "tests/support/TempDir.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

namespace {

using lib::Variant;
using platform::com::ComError;

// SplitToken returns the part before the first separator and leaves the part behind it in the
// text, so repeated calls walk through a list. "x--y--z" gives "x" and leaves "y--z". Without a
// separator the whole text is the token, the rest is empty and the separator reported is empty
// too. A missing separator argument means a comma.
TEST(SplitToken, CutsTheFirstToken) {
    const struct {
        const char* text;
        Variant separator;
        bool trim;
        const char* token;
        const char* rest;
        const char* found;
    } cases[] = {
        {"a,b,c", Variant::missing(), false, "a", "b,c", ","},
        {"2.1", Variant("."), false, "2", "1", "."},
        {"abc", Variant::missing(), false, "abc", "", ""},
        {" a ;b", Variant(";"), true, "a", "b", ";"},
        {" a ;b", Variant(";"), false, " a ", "b", ";"},
        {"x--y--z", Variant("--"), false, "x", "y--z", "--"},
        {"Größe|Maß", Variant("|"), false, "Größe", "Maß", "|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // Starts with a value that no row expects, so a call that leaves the variable untouched is
        // noticed.
        Variant found("?");
        EXPECT_EQ(lib::SplitToken(text, c.separator, &found, c.trim), c.token);
        EXPECT_EQ(text, c.rest);
        EXPECT_EQ(found.toString(), c.found);
    }
    std::string text = "a,b";
    EXPECT_EQ(lib::SplitToken(text), "a");
}

// The kinds differ in where they stop. trimBlanks takes " \ta b\t " down to "\ta b\t", because a
// tab ends its run. trimBlanksAndTabs leaves the tab before "\r\n" in place, because the line end
// behind it already stopped the cut.
TEST(Trim, EachKindCutsItsOwnBlanksAtBothEndsOnly) {
    const struct {
        std::string_view (*trim)(std::string_view) noexcept;
        const char* name;
        std::string_view in, out;
    } cases[] = {
        {lib::trimBlanks, "blanks", " \ta b\t ", "\ta b\t"},
        {lib::trimBlanksAndTabs, "blanks and tabs", " \ta b\t\r\n", "a b\t\r\n"},
        {lib::trimWhiteSpace, "white space", "\r\n a\tb \t\r\n", "a\tb"},
        {lib::trimWhiteSpace, "white space", " \t\r\n", ""},
        {lib::trimBlanks, "blanks", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": '" + std::string(c.in) + "'");
        EXPECT_EQ(c.trim(c.in), c.out);
    }
}

TEST(ReplaceAll, ReplacesEveryOccurrenceInOnePass) {
    EXPECT_EQ(lib::ReplaceAll("x$(NAME)y$(NAME)", "$(NAME)", "N"), "xNyN");
    // The replacement contains the text searched for. It has to be skipped once inserted, or the
    // replacing would go on without end.
    EXPECT_EQ(lib::ReplaceAll("x$(NAME)y$(NAME)", "$(NAME)", "<$(NAME)>"), "x<$(NAME)>y<$(NAME)>");
    // An empty search text matches nothing and leaves the input as it is.
    EXPECT_EQ(lib::ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(lib::ReplaceAll("aaa", "a", ""), "");
    // A value must not combine with the text around it into a new placeholder.
    EXPECT_EQ(lib::ReplaceAll("$($(A)A)", "$(A)", ""), "$(A)");
}

TEST(HexConversions, PadsAndReads) {
    EXPECT_EQ(lib::HexPadded(Variant(10), "00"), "0A");
    EXPECT_EQ(lib::HexPadded(Variant(255), "00"), "FF");
    // The pattern gives a least width, not a limit: the three digits of 4095 are all kept.
    EXPECT_EQ(lib::HexPadded(Variant(4095), "00"), "FFF");
    // A negative number shows as the bits of its own type, so the short -1 has four digits and the
    // int -1 in the next line eight.
    EXPECT_EQ(lib::HexPadded(Variant(static_cast<short>(-1)), "00"), "FFFF");
    EXPECT_EQ(lib::HexPadded(Variant(-1), "00"), "FFFFFFFF");
    // The digits replace the end of the pattern, and what remains of it is used as it stands,
    // zeros or not.
    EXPECT_EQ(lib::HexPadded(Variant(5), "xyz"), "xy5");
    EXPECT_EQ(lib::HexToLong("90"), 144);
    EXPECT_EQ(lib::HexToLong("7fFFffFF"), 2147483647);
    // Eight digits fill all 32 bits, and a set top bit makes the result negative.
    EXPECT_EQ(lib::HexToLong("FFFFFFFF"), -1);
    // The value decides, not the number of digits: nine digits with leading zeros still fit, while
    // "100000000" needs a 33rd bit and is an overflow.
    EXPECT_EQ(lib::HexToLong("000000001"), 1);
    const struct {
        const char* text;
        platform::com::HRESULT error;
    } bad[] = {{"", platform::com::kTypeMismatch},
               {"0x10", platform::com::kTypeMismatch},
               {"1G", platform::com::kTypeMismatch},
               {"100000000", platform::com::kOverflow}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        try {
            lib::HexToLong(c.text);
            ADD_FAILURE() << "no error";
        } catch (const ComError& e) {
            EXPECT_EQ(e.number(), c.error);
        }
    }
}

// The cut is made at the last separator, slash or backslash. The folder keeps that separator, so
// folder and name put together give the path again; a path without one has an empty folder.
TEST(FileUtil, SplitsPaths) {
    const struct {
        const char* path;
        const char* name;
        const char* folder;
    } cases[] = {
        {"C:\\a\\b.xml", "b.xml", "C:\\a\\"},
        {"a/b/c.txt", "c.txt", "a/b/"},
        {"abc", "abc", ""},
        {"x/y\\z", "z", "x/y\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lib::FileNameOfPath(c.path), c.name);
        EXPECT_EQ(lib::DirectoryOfPath(c.path), c.folder);
    }
}

TEST(FileUtil, FileExistsMatchesWildcards) {
    const auto dir = testsupport::makeTempDir("FileExists");
    testsupport::writeFile(dir / "device.xml", "x");
    testsupport::writeFile(dir / "README", "x");
    testsupport::writeFile(dir / "sub" / "a[1].txt", "x");
    const std::string base = dir.string();
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {base + "/device.xml", true},     {base + "\\device.xml", true},
        {base + "/*.xml", true},          {base + "/dev??e.xml", true},
        {base + "/*.ini", false},         {base + "/*.*", true},
        {base + "/READ*", true},          {base + "/sub", true},
        {base + "/sub/a[1].*", true},     {base + "/*/a*", false},
        {base + "/missing/*.xml", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lib::FileExists(c.path), c.exists);
    }
}

// The base fixture supplies the `clock` whose tick count the test sets.
class IntervalElapsedTest : public testsupport::VirtualTimeTest {};

TEST_F(IntervalElapsedTest, TellsWhenAnIntervalHasPassed) {
    const struct {
        // The unsigned tick count is compared with a signed start. The limit is inclusive: 1500 -
        // 1000 is exactly 500 and counts as elapsed. A count below the start also counts as
        // elapsed, which covers the wrap: 0x80000010 is negative as a signed number, so the
        // interval ends although just 32 ticks have passed.
        std::uint32_t now;
        std::int32_t start;
        bool elapsed;
    } cases[] = {
        {1400, 1000, false},
        {1500, 1000, true},
        {900, 1000, true},
        {0x80000010u, 0x7FFFFFF0, true}, // the counter passed its signed maximum
        {0x7FFFFFF0u, 0x7FFFFF00, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        clock.setTickCount(c.now);
        std::int32_t start = c.start;
        EXPECT_EQ(lib::IntervalElapsed(start, 500), c.elapsed);
        // The start moves to the current count only when the interval has elapsed. Moving it on a
        // false answer would push the end away with each poll.
        EXPECT_EQ(start, c.elapsed ? static_cast<std::int32_t>(c.now) : c.start);
    }
}

// Infinity counts as not a number too. The type of the value decides: the text "NaN" and an empty
// Variant are not numeric special values, so both answer false.
TEST(API32Helpers, TellsNotANumber) {
    EXPECT_TRUE(lib::IsNotANumber(Variant(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(lib::IsNotANumber(Variant(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(lib::IsNotANumber(Variant(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FALSE(lib::IsNotANumber(Variant("NaN")));
    EXPECT_FALSE(lib::IsNotANumber(Variant(1.5)));
    EXPECT_FALSE(lib::IsNotANumber(Variant()));
}

TEST(API32Helpers, MakesGuidTexts) {
    const std::string plain = lib::CreateGuidText(Variant(false));
    // 32 hexadecimal digits and four dashes; the braces make it 38.
    EXPECT_EQ(plain.size(), 36u);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '-'), 4);
    EXPECT_EQ(plain.find_first_of("{}"), std::string::npos);
    const std::string braced = lib::CreateGuidText(Variant(true));
    EXPECT_EQ(braced.size(), 38u);
    EXPECT_EQ(braced.front(), '{');
    // -1 is the number that True becomes as a COM boolean, so it asks for braces, while the 1 in
    // the next line does not.
    EXPECT_EQ(lib::CreateGuidText(Variant(-1)).size(), 38u);
    EXPECT_EQ(lib::CreateGuidText(Variant(1)).size(), 36u);
    EXPECT_NE(lib::CreateGuidText(Variant(false)), plain);
    const auto guid = platform::com::Guid::parse("00112233-4455-6677-8899-aabbccddeeff");
    ASSERT_TRUE(guid);
    EXPECT_EQ(lib::GuidToText(*guid), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
}

// A row holds the texts of several languages in one string: the leading text first, then pairs of
// a language code and a text. Searching backwards from position 0 with a result of 0 means that
// the row starts with the given text.
TEST(StringTable, LoadsRowsWholeAndMissingIdsAsEmpty) {
    EXPECT_EQ(lib::LoadResourceText(100).rfind("Process Aborted|de|Vorgang abgebrochen|ru|", 0),
              0u);
    EXPECT_EQ(lib::LoadResourceText(2000), "");
    EXPECT_EQ(lib::LoadResourceText(1102), "");
    EXPECT_EQ(lib::LoadResourceText(-1), "");
    EXPECT_EQ(lib::SelectLanguageText(lib::LoadResourceText(1000), Variant("de")),
              "Variable \"%{s}\" nicht definiert!");
    EXPECT_EQ(lib::SelectLanguageText(lib::LoadResourceText(22101), Variant("de")),
              "ACHTUNG: Parametrierung nicht möglich während \"%TITLE\" geöffnet ist.");
    // The blank at the end belongs to the stored text and must survive the selection.
    EXPECT_EQ(lib::SelectLanguageText(lib::LoadResourceText(25001), Variant("en")),
              "Unknown persistent data stream version. ");
    EXPECT_EQ(lib::CompatResourceText(1400).toString(), lib::LoadResourceText(1400));
}

// The second argument is the id of the fallback row: code 117 takes the text of row 1350, whereas
// 16 keeps its own.
TEST(StringTable, AResponseCodeTheDDDoesNotDescribeCarriesItsNumberInEveryLanguage) {
    // 1350: "specific error"; 16 has a text of its own.
    for (const auto& [code, english, german] :
         {std::tuple{117, "specific error", "spezifischer Fehler"},
          std::tuple{16, "Access restricted", "Zugriff eingeschr"}}) {
        SCOPED_TRACE(code);
        const auto text = lib::UndescribedResponseCodeText(code, 1350);
        const auto number = " (response code " + std::to_string(code) + ")";
        EXPECT_EQ(lib::SelectLanguageText(text, Variant("en")), english + number);
        // The German text is checked at its two ends, since the table gives just the start of the
        // one for code 16. The number has to stand at the end in this language too, not only
        // behind the leading text.
        EXPECT_THAT(lib::SelectLanguageText(text, Variant("de")),
                    ::testing::AllOf(::testing::StartsWith(german), ::testing::EndsWith(number)));
    }
}

TEST(PlinthLibCompat, ForwardsUnderTheOldNames) {
    platform::com::Collection<Variant> values;
    // The key "s" is what the placeholder %{s} looks up.
    values.add(Variant("tag"), "s");
    EXPECT_EQ(lib::CompatPrintF("Command \"%{s}\"", &values), "Command \"tag\"");
    EXPECT_EQ(lib::CompatLanguageText("A|de|B", Variant("de")), "B");
    EXPECT_EQ(lib::CompatFilterCtrlChars("a\tb"), "a b");
    EXPECT_EQ(lib::TextBeforeOptions("Setup [x.y]"), "Setup");
    EXPECT_EQ(lib::OptionsText("Setup [x.y]", "d"), "x.y");
    // A bracket that is opened but not closed is an error; the second argument is not handed back
    // in its place.
    EXPECT_THROW(lib::OptionsText("Setup [x.y", "d"), ComError);
}

} // namespace
