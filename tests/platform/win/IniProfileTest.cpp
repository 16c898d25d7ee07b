/*
 * Writes and reads ini files in a temporary directory and compares both the returned values and
 * the raw file text. Reads are given "-" as the default, which tells a missing key from an empty
 * value. Writes must change a single line and leave comments, blank lines, line ends and a byte
 * order mark as they were. Files prepared by hand cover layouts that the writer itself would not
 * produce.
 */
#include "platform/win/IniProfile.h"

#include "platform/com/WholeFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using platform::win::readIniSection;
using platform::win::readIniString;
using platform::win::writeIniString;

namespace {

// A missing file reads as empty text, so a write that created nothing shows up as a failed
// comparison and not as an error.
std::string fileText(const std::filesystem::path& path) {
    return platform::com::readWholeFileIfAny(path).value_or(std::string());
}

// GoogleTest builds a new fixture for each test, so no test sees another's file. The directory is
// declared before the file name because members are initialised in that order and the name is
// built from it.
class IniProfileTest : public ::testing::Test {
protected:
    std::filesystem::path dir = testsupport::makeTempDir("ini");
    std::string file = (dir / "dev.ini").string();
};

} // namespace

TEST_F(IniProfileTest, WritingCreatesFileAndSectionAndKeepsOtherLines) {
    ASSERT_TRUE(writeIniString(file, "Default", "A", "1"));
    EXPECT_EQ(fileText(file), "[Default]\nA=1\n");

    testsupport::writeFile(file, "; set up by hand\n[Default]\nA=1\n\n; units\n"
                                 "[Units]\nP = bar\n");
    // B goes directly after A=1, before the blank line, so that the blank and the "; units"
    // comment stay in front of [Units].
    ASSERT_TRUE(writeIniString(file, "default", "B", "2")); // joins the section
    // The whole line is replaced: "P = bar" becomes "p=psi", with the key spelled as the caller
    // gave it and the blanks around "=" gone.
    ASSERT_TRUE(writeIniString(file, "UNITS", "p", "psi")); // replaces the key's line
    ASSERT_TRUE(writeIniString(file, "New", "C", ""));      // a new section at the end
    EXPECT_EQ(fileText(file), "; set up by hand\n[Default]\nA=1\nB=2\n\n; units\n"
                              "[Units]\np=psi\n\n[New]\nC=\n");
}

TEST_F(IniProfileTest, ReadsKeysWithoutRegardToCaseAndFallsBackToTheDefault) {
    // The first match wins: Dup gives "first", and the second [Default] is not searched, so Later
    // falls back to "-". Blanks around a key or value and one pair of double quotes around a value
    // are dropped.
    testsupport::writeFile(file, "\xEF\xBB\xBF[Default]\r\n  Gain = 1.5 \r\nEmpty=\r\n"
                                 "Quoted=\"a b\"\r\nDup=first\r\nDup=second\r\n"
                                 "[Default]\r\nLater=x\r\n");
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Default", "gain", "1.5"},
        {"DEFAULT", "Empty", ""},
        {"Default", "Quoted", "a b"},
        {"Default", "Dup", "first"},
        {"Default", "Later", "-"},
        {"Default", "Missing", "-"},
        {"Missing", "Gain", "-"},
        // Blanks around the names are no part of them, when reading as when writing.
        {" Default\t", " Gain ", "1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(readIniString(file, c.section, c.key, "-"), c.expected);
    }
    EXPECT_EQ(readIniString((dir / "none.ini").string(), "Default", "Gain", "-"), "-");
}

TEST_F(IniProfileTest, SectionComesAsNulSeparatedLines) {
    testsupport::writeFile(file, "[A]\nx=1\n\n; note\n y = two words \nflag\n[B]\nz=3\n");
    // The length is given because the text contains NULs: 4 bytes for x=1, 12 for y=two words and
    // 5 for flag, each with its NUL, make 21.
    EXPECT_EQ(readIniSection(file, "a"), std::string("x=1\0y=two words\0flag\0", 21));
    EXPECT_EQ(readIniSection(file, "C"), "");
    EXPECT_EQ(readIniSection((dir / "none.ini").string(), "A"), "");
}

TEST_F(IniProfileTest, EveryStorableValueReadsBackExactly) {
    // Outer blanks and quotes are what a plain read would strip, so these values come back exactly
    // only if the writer protects them.
    const std::string values[] = {"",         " lead", "trail\t", "\"quoted\"",
                                  "'single'", "a=b;c", "Grüße",   std::string(5000, 'v')};
    for (const auto& value : values) {
        SCOPED_TRACE(value.substr(0, 20));
        ASSERT_TRUE(writeIniString(file, "S", "K", value));
        EXPECT_EQ(readIniString(file, "S", "K", "-"), value);
        // The same key is written in each round, so a single line here shows that the old one was
        // replaced. The section also gives the value without any protecting quotes.
        EXPECT_EQ(readIniSection(file, "S"), "K=" + value + std::string(1, '\0'));
    }
    // The names the value was written under find it again, blanks and all.
    ASSERT_TRUE(writeIniString(file, " T ", "K\t", "blank names"));
    EXPECT_EQ(readIniString(file, " T ", "K\t", "-"), "blank names");
    EXPECT_EQ(readIniSection(file, " T "), std::string("K=blank names") + '\0');
}

TEST_F(IniProfileTest, RefusesWhatALineCannotHoldAndLeavesTheFile) {
    testsupport::writeFile(file, "[S]\r\nK=1\r\n");
    // A line break or NUL would break the line; "=" in a key, an empty key, or one that looks like
    // a comment or a section header could not be found again. Section names have like limits.
    const struct {
        std::string section, key, value;
    } cases[] = {
        {"S", "K", "two\nlines"}, {"S", "K", std::string("nul\0", 4)},
        {"S", "a=b", "1"},        {"S", "", "1"},
        {"S", ";K", "1"},         {"S", "[K]", "1"},
        {"", "K", "1"},           {"S]", "K", "1"},
        {"S\r", "K", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section + "/" + c.key);
        EXPECT_FALSE(writeIniString(file, c.section, c.key, c.value));
    }
    EXPECT_FALSE(writeIniString((dir / "no" / "such.ini").string(), "S", "K", "1"));
    // The text must be unchanged to the byte after the refusals, CR LF included.
    EXPECT_EQ(fileText(file), "[S]\r\nK=1\r\n");
}

TEST_F(IniProfileTest, KeepsLineEndsAndByteOrderMarkAndTakesBackslashPaths) {
    testsupport::writeFile(file, "\xEF\xBB\xBF[S]\r\nK=1\r\n");
    std::string windowsStyle = file;
    // Only the last separator is turned round, which gives a path such as dir\dev.ini that must
    // still reach the same file.
    windowsStyle.replace(windowsStyle.rfind('/'), 1, "\\");
    ASSERT_TRUE(writeIniString(windowsStyle, "S", "L", "2"));
    // The added line takes CR LF from the file, where a newly created file gets plain LF.
    EXPECT_EQ(fileText(file), "\xEF\xBB\xBF[S]\r\nK=1\r\nL=2\r\n");
    EXPECT_EQ(readIniString(windowsStyle, "S", "L", "-"), "2");
}
