/*
 * Checks how CIniCollection keeps typed values in an INI file and reads them back, singly or as a
 * whole section. An entry is a pair of lines, name.TYPE with a numeric type code and name.Value
 * with the text, and the tests cover pairs that are complete, halved, reordered or unreadable.
 * Many tests swap the user locale, as numbers are stored with a point but may have to be read with
 * a comma. The fixture supplies a file path, write() fills the file directly, and readEntry()
 * reads one entry through a fresh CIniCollection.
 */
#include "Lib/common/CIniCollection.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/Locale.h"
#include "platform/com/WholeFile.h"
#include "platform/win/IniProfile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using lib::CIniCollection;
using platform::com::Collection;
using platform::com::Locale;
using platform::com::Variant;

namespace {

/// Puts a user locale in place for one test and restores the previous one.
class ScopedUserLocale {
public:
    // Without a given thousands separator it takes the one of '.' and ',' that is not the decimal
    // separator, because one character in both roles would make numbers ambiguous. For example,
    // ',' as decimal separator gives '.' for grouping.
    explicit ScopedUserLocale(char decimalSeparator, char thousandsSeparator = '\0')
        : m_previous(Locale::user()) {
        Locale locale = m_previous;
        locale.decimalSeparator = decimalSeparator;
        locale.thousandsSeparator = thousandsSeparator        ? thousandsSeparator
                                    : decimalSeparator == ',' ? '.'
                                                              : ',';
        Locale::setUser(locale);
    }
    ~ScopedUserLocale() { Locale::setUser(m_previous); }

private:
    Locale m_previous;
};

// A missing file gives an empty string, the same as an empty file.
std::string fileText(const std::filesystem::path& path) {
    return platform::com::readWholeFileIfAny(path).value_or(std::string());
}

class CIniCollectionTest : public ::testing::Test {
protected:
    // Only the directory is made here. The file does not exist until a test writes it, which the
    // missing-file test relies on.
    std::string file = (testsupport::makeTempDir("ini") / "dev.ini").string();

    std::string write(const std::string& contents) {
        testsupport::writeFile(file, contents);
        return file;
    }
    Variant readEntry(const std::string& name, bool* read = nullptr) {
        // The starting text is expected by no test, so a read that leaves the variable untouched
        // is noticed even where an empty value is expected.
        Variant value = Variant("unset");
        const bool result = CIniCollection().ReadIniFileTypedEntry(file, "Default", name, value);
        if (read)
            *read = result;
        return value;
    }
};

} // namespace

TEST(CIniCollection, IniFileNameReplacesTheExtension) {
    // The extension starts at the last dot after the last separator, and both slashes count as
    // separators. So "a.b.c" loses only ".c", while the dot in "/opt/dd.v2/SamplePT7" belongs to a
    // directory and stays. A path that ends without a file name gets "$$$" as its name.
    const struct {
        const char* application;
        const char* ini;
    } cases[] = {
        {"C:\\D\\dev.dll", "C:\\D\\dev.ini"},
        {"C:\\D\\dev", "C:\\D\\dev.ini"},
        {"C:\\D\\", "C:\\D\\$$$.ini"},
        {"a.b.c", "a.b.ini"},
        {"", "$$$.ini"},
        {"/opt/dd/SamplePT7.fms", "/opt/dd/SamplePT7.ini"},
        {"/opt/dd.v2/SamplePT7", "/opt/dd.v2/SamplePT7.ini"},
        {"/opt/dd.v2/", "/opt/dd.v2/$$$.ini"},
        {"/opt/dd\\SamplePT7.fms", "/opt/dd\\SamplePT7.ini"},
    };
    CIniCollection ini;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.application);
        EXPECT_EQ(ini.ApplicationToInifileName(c.application), c.ini);
    }
}

TEST_F(CIniCollectionTest, EveryTypeComesBackWithItsTypeInEitherLocale) {
    // The value read differs from the one written only for the decimal. The padded and quoted
    // texts are there because blanks and quotes at the ends of a value are easily lost in an INI
    // file.
    const struct {
        const char* name;
        Variant written;
        Variant read;
    } cases[] = {
        {"I2", Variant(static_cast<short>(-12345)), Variant(static_cast<short>(-12345))},
        {"I4", Variant(123456789), Variant(123456789)},
        {"R4", Variant(1.5f), Variant(1.5f)},
        {"R8", Variant(-1234.5678), Variant(-1234.5678)},
        {"R8Big", Variant(1.25e20), Variant(1.25e20)},
        {"CY", Variant::currency(12.3456), Variant::currency(12.3456)},
        {"Date", Variant::date(45352.5), Variant::date(45352.5)},
        {"Text", Variant("Grüße = a;b.c"), Variant("Grüße = a;b.c")},
        {"Blanks", Variant("  padded \""), Variant("  padded \"")},
        {"Quoted", Variant("\"q\""), Variant("\"q\"")},
        {"True", Variant(true), Variant(true)},
        {"False", Variant(false), Variant(false)},
        // Decimals come back as singles.
        {"Decimal", Variant::decimal(2.5), Variant(2.5f)},
        {"Byte", Variant(static_cast<unsigned char>(200)),
         Variant(static_cast<unsigned char>(200))},
        {"Empty", Variant(), Variant()},
    };
    // The second pass writes over the entries of the first in the same file.
    for (const char separator : {'.', ','}) {
        const ScopedUserLocale locale(separator);
        // Made after the locale is in place, since an instance reads numbers by the locale it was
        // made under.
        CIniCollection ini;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in a '" + separator + "' locale");
            EXPECT_TRUE(ini.WriteIniFileTypedEntry(file, "Default", c.name, c.written));
            Variant back;
            // Reading back an empty value reports false, though writing it succeeded. All the
            // other cases report true.
            EXPECT_EQ(ini.ReadIniFileTypedEntry(file, "Default", c.name, back), !c.read.isEmpty());
            EXPECT_EQ(back, c.read);
        }
    }
}

TEST_F(CIniCollectionTest, StoresTypeCodeAndLocaleNeutralText) {
    // The comma locale is the point of the test: 1.5 and 36526.25 must still be written with a
    // point. The date is stored as its serial number, where 36526 is 1 January 2000 and .25 is six
    // in the morning.
    const ScopedUserLocale comma(',');
    CIniCollection ini;
    ASSERT_TRUE(ini.WriteIniFileTypedEntry(file, "Default", "Flag", Variant(true)));
    ASSERT_TRUE(ini.WriteIniFileTypedEntry(file, "Default", "Gain", Variant(1.5)));
    ASSERT_TRUE(ini.WriteIniFileTypedEntry(file, "Default", "Day", Variant::date(36526.25)));
    EXPECT_EQ(fileText(file), "[Default]\nFlag.TYPE=11\nFlag.Value=True\nGain.TYPE=5\n"
                              "Gain.Value=1.5\nDay.TYPE=7\nDay.Value=36526.25\n");
}

TEST_F(CIniCollectionTest, ValueWithoutATextFormIsNotWrittenAtAll) {
    const Variant cases[] = {Variant::null(), Variant(nullptr),
                             Variant::array(platform::com::VT_I4, {Variant(1)})};
    CIniCollection ini;
    for (const auto& value : cases) {
        SCOPED_TRACE(value.vt());
        EXPECT_FALSE(ini.WriteIniFileTypedEntry(file, "Default", "X", value));
        // The fallback "none" comes back, so not even the type line was written and no half entry
        // is left behind.
        EXPECT_EQ(platform::win::readIniString(file, "Default", "X.TYPE", "none"), "none");
    }
}

TEST_F(CIniCollectionTest, EmptyOrUnreadableTextGivesTheTypeDefault) {
    write("[Default]\n"
          "I2.TYPE=2\nI2.Value=\nI4.TYPE=3\nI4.Value=\nR8.TYPE=5\nR8.Value=\n"
          "Date.TYPE=7\nDate.Value=\nText.TYPE=8\nText.Value=\nBool.TYPE=11\nBool.Value=\n"
          "Bad.TYPE=3\nBad.Value=lots\nBig.TYPE=2\nBig.Value=40000\nBadDate.TYPE=7\n"
          "BadDate.Value=x\nBadBool.TYPE=11\nBadBool.Value=maybe\n"
          "Other.TYPE=9\nOther.Value=obj\nZero.TYPE=0\nZero.Value=5\nNoNumber.TYPE=five\n"
          "NoNumber.Value=5\nNoType.Value=5\nRound.TYPE=2.5\nRound.Value=7\n");
    // Expected for the I4 and R8 entries as well: a number that cannot be read becomes a 16-bit
    // zero, whatever type the entry names.
    const Variant zero(static_cast<short>(0));
    // The read flag tells whether there was any text, not whether it could be used. "I4" has empty
    // text and gives false, while "Bad" gives true with the same zero. "Big" holds 40000, more
    // than the 32767 a 16-bit integer can take. An unsupported, zero, non-numeric or missing type
    // code gives an empty value but still reports true.
    const struct {
        const char* name;
        Variant expected;
        bool read;
    } cases[] = {
        {"I2", zero, false},
        {"I4", zero, false},
        {"R8", zero, false},
        {"Date", Variant::date(platform::com::dateSerial(2000, 1, 1)), false},
        {"Text", Variant(""), false},
        {"Bool", Variant(false), false},
        {"Bad", zero, true},
        {"Big", zero, true},
        {"BadDate", Variant::date(platform::com::dateSerial(2000, 1, 1)), true},
        {"BadBool", Variant(false), true},
        {"Other", Variant(), true},
        {"Zero", Variant(), true},
        {"NoNumber", Variant(), true},
        {"NoType", Variant(), true},
        {"Round", Variant(static_cast<short>(7)), true}, // type code 2.5 rounds to 2
        {"Missing", Variant(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected flag, so a flag that was never set fails the
        // check.
        bool read = !c.read;
        EXPECT_EQ(readEntry(c.name, &read), c.expected);
        EXPECT_EQ(read, c.read);
    }
}

TEST_F(CIniCollectionTest, ReadsNumbersWrittenByOlderVersionsInEitherLocale) {
    write("[Default]\nComma.TYPE=5\nComma.Value=1,5\nPoint.TYPE=4\nPoint.Value=1.5\n"
          "Money.TYPE=6\nMoney.Value=2,25\nDay.TYPE=7\nDay.Value=36526,5\n");
    // In the '.' locale the comma is the grouping character, so plain locale parsing could take
    // "1,5" for 15. Both spellings have to give 1.5 in both locales.
    for (const char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        const ScopedUserLocale locale(separator);
        EXPECT_EQ(readEntry("Comma"), Variant(1.5));
        EXPECT_EQ(readEntry("Point"), Variant(1.5f));
        EXPECT_EQ(readEntry("Money"), Variant::currency(2.25));
        EXPECT_EQ(readEntry("Day"), Variant::date(36526.5));
    }
}

TEST_F(CIniCollectionTest, LongValuesAreReadWhole) {
    // Far longer than a small fixed read buffer would hold. The length is checked on both ways of
    // reading, the single entry and the whole section.
    const std::string longText(1000, 'x');
    CIniCollection ini;
    ASSERT_TRUE(ini.WriteIniFileTypedEntry(file, "Default", "Long", Variant(longText)));
    EXPECT_EQ(readEntry("Long"), Variant(longText));
    Collection<Variant> col;
    ASSERT_TRUE(ini.ReadIniFile(file, "Default", col));
    EXPECT_EQ(col.item("Long"), Variant(longText));
}

TEST_F(CIniCollectionTest, ReadIniFileCollectsTheTypedEntriesOfASection) {
    write("[Other]\nZ.TYPE=3\nZ.Value=1\n"
          "[Default]\nA.TYPE=3\nA.Value=7\nB.TYPE=8\nB.Value=x\n; comment\n"
          "NoValue.TYPE=3\nLate.Value=2,5\nLate.TYPE=5\na.TYPE=8\na.Value=again\n");
    CIniCollection ini;
    Collection<Variant> col;
    // The collection is not empty beforehand, to show that a read replaces its contents instead of
    // adding to them.
    col.add(Variant("stale"), "Stale");
    ASSERT_TRUE(ini.ReadIniFile(file, "default", col));
    // A, B and Late remain. NoValue has a type but no value and is left out, the second "a" does
    // not replace A because keys ignore case and the first one wins, and "Z" is in another
    // section. The section name is matched without regard to case too.
    ASSERT_EQ(col.count(), 3);
    EXPECT_EQ(col.keyOf(1), "A");
    EXPECT_EQ(col.item("A"), Variant(7));
    EXPECT_EQ(col.item("B"), Variant("x"));
    // The type may follow the value.
    EXPECT_EQ(col.item("late"), Variant(2.5));
}

TEST_F(CIniCollectionTest, ReadIniFileMatchesWholeKeysOnly) {
    // "XA.Value=1" contains "A.Value=1" and stands before the real line, so a plain text search
    // would give A the value 1 instead of 7.
    write("[Default]\nA.TYPE=3\nXA.Value=1\nA.Value=7\nBA.TYPE=8\n");
    CIniCollection ini;
    Collection<Variant> col;
    ASSERT_TRUE(ini.ReadIniFile(file, "Default", col));
    ASSERT_EQ(col.count(), 2);
    EXPECT_EQ(col.item("A"), Variant(7));
    // A value without a type is kept as an empty entry, whereas a type without a value, like BA,
    // gives no entry at all.
    EXPECT_EQ(col.item("XA"), Variant());
    EXPECT_FALSE(col.contains("BA"));
}

TEST_F(CIniCollectionTest, ReadIniFileOfAMissingFileOrSectionIsAnEmptySuccess) {
    CIniCollection ini;
    Collection<Variant> col;
    // Nothing to read counts as success here, unlike the single-entry read, which reports false
    // for a missing entry.
    EXPECT_TRUE(ini.ReadIniFile(file, "Default", col));
    EXPECT_TRUE(col.empty());
    write("[Other]\nA.TYPE=3\nA.Value=1\n");
    EXPECT_TRUE(ini.ReadIniFile(file, "Default", col));
    EXPECT_TRUE(col.empty());
}

TEST_F(CIniCollectionTest, ReadIniFileGivesWhatTheFileHoldsNowWhateverWasReadBefore) {
    // Each step reads the section on top of the ones before it; the values must be those the
    // entries give one by one, never those of an earlier read.
    write("[Default]\nN.TYPE=5\nN.Value=1'500\nS.TYPE=8\nS.Value=text\n");
    const auto expectEntries = [&](CIniCollection& ini, const Variant& number) {
        Collection<Variant> col;
        // A failed ASSERT leaves only this lambda, so the steps after it still run.
        ASSERT_TRUE(ini.ReadIniFile(file, "Default", col));
        ASSERT_EQ(col.count(), 2);
        EXPECT_EQ(col.item("N"), number);
        EXPECT_EQ(col.item("S"), Variant("text"));
        // What a reader does with its values reaches no later read.
        col.item("S") = Variant("changed");
        col.remove("N");
    };
    CIniCollection point;
    {
        SCOPED_TRACE("the same section twice");
        // In the "." locale "1'500" is not a number, so the unreadable-number default applies.
        expectEntries(point, Variant(std::int16_t{0}));
        expectEntries(point, Variant(std::int16_t{0}));
    }
    {
        // A user locale that groups with "'" reads what the "." locale could not.
        SCOPED_TRACE("another locale");
        const ScopedUserLocale swiss(',', '\'');
        CIniCollection ini;
        expectEntries(ini, Variant(1500.0));
        // This instance was made before the other locale was put in place and still cannot read
        // "1'500", so the 1500 just read by the other instance must not reach it.
        expectEntries(point, Variant(std::int16_t{0}));
    }
    {
        SCOPED_TRACE("the file changed");
        // The new text is exactly as long as the old one, so the change cannot be told from the
        // file size. The same instance must now give 2.5.
        write("[Default]\nN.TYPE=5\nN.Value=2.500\nS.TYPE=8\nS.Value=text\n");
        expectEntries(point, Variant(2.5));
    }
}
