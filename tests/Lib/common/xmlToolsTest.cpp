/*
 * Follows a value on its way into an XML document: it is escaped, a template file is read, and the
 * placeholders in the template are replaced. Escaped text must not depend on the user's locale,
 * because it is read by programs. Files that are missing give empty text rather than an error, and
 * inserted values may themselves look like placeholders. Smaller helpers for the template folder,
 * for single-byte text and for unsigned numbers are checked as well.
 */
#include "Lib/common/xmlTools.h"

#include "Lib/common/STRING_UTIL.h"
#include "tests/support/TempDir.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using lib::Variant;
using lib::XmlEscape;

TEST(XmlEscape, EscapesTextsAndWritesNumbersInPointForm) {
    // Characters outside ASCII become decimal references, so é, U+00E9, is &#233;. Tabs and line
    // ends turn into blanks. The date is built with 14/24 of a day added, and its time of day is
    // dropped. NaN, infinities, 64-bit integers, arrays, null and empty values have no text here
    // and give an empty string instead of an error.
    const struct {
        Variant value;
        const char* xml;
    } cases[] = {
        {Variant("a<b & c"), "a&lt;b &amp; c"},
        {Variant("it's \"x\" > y"), "it&apos;s &quot;x&quot; &gt; y"},
        {Variant("x=1/2"), "x&#61;1&#47;2"},
        {Variant("é"), "&#233;"},
        {Variant("a\tb\nc"), "a b c"},
        {Variant("€ Привет"), "&#8364; &#1055;&#1088;&#1080;&#1074;&#1077;&#1090;"},
        {Variant(1.5), "1.5"},
        {Variant(1e20), "1E+20"},
        {Variant(1.5f), "1.5"},
        {Variant(std::numeric_limits<double>::quiet_NaN()), ""},
        {Variant(std::numeric_limits<double>::infinity()), ""},
        {Variant(-7), "-7"},
        {Variant(static_cast<short>(-7)), "-7"},
        {Variant(static_cast<unsigned char>(5)), "5"},
        {Variant::date(platform::com::dateSerial(2000, 12, 31) + 14.0 / 24), "2000-12-31"},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant::currency(2.5), "2.5"},
        {Variant(), ""},
        {Variant::null(), ""},
        {Variant(std::int64_t{5}), ""},
        {Variant::array(platform::com::VT_I4, {Variant(1)}), ""},
        {Variant(nullptr), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(XmlEscape(c.value), c.xml);
        // The same expectation is repeated under a comma locale: 1.5 must not become 1,5.
        testsupport::ScopedUserLocale comma(testsupport::commaUserLocale());
        EXPECT_EQ(XmlEscape(c.value), c.xml);
    }
}

TEST(xmlTools, ReadsTemplatesAndFillsThemWithEscapedValues) {
    const auto dir = testsupport::makeTempDir("templates");
    testsupport::writeFile(dir / "FdtDialogMessage.xml",
                           "<Message text=\"$(TEXT)\" title=\"$(TITLE)\"/>");
    const std::string folder = dir.string();

    std::string document = lib::ReadTemplateFile("FdtDialogMessage.xml", folder);
    document =
        lib::ReplaceAll(document, "$(TEXT)", XmlEscape(Variant("Druck > 5 bar & \"Größe\"")));
    // The order of the replacements matters. TEXT is already done when this title brings in
    // "$(TEXT)", so it stays as written; in the opposite order it would be replaced by the
    // message.
    document = lib::ReplaceAll(document, "$(TITLE)", XmlEscape(Variant("$(TEXT)")));
    EXPECT_EQ(document, "<Message text=\"Druck &gt; 5 bar &amp; &quot;Gr&#246;&#223;e&quot;\" "
                        "title=\"$(TEXT)\"/>");

    EXPECT_EQ(lib::ReadTemplateFile("missing.xml", folder), "");
    EXPECT_EQ(lib::ReadTemplateFile("missing.xml", ""), "");
}

TEST(xmlTools, TheTemplateFolderLiesBesideTheLibrary) {
    // In the build tree the build puts it beside the built library, as an installation does
    // beside the installed one.
    const auto folder = lib::TemplateFolder();
    EXPECT_EQ(folder.filename(), "TSYHKV_H__301Lib");
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_TRUE(std::filesystem::exists(folder.parent_path() / "libTSYHKV_H__301Lib.so"));
}

TEST(xmlTools, ReadsUtf8AndFallsBackToLatin1) {
    const auto dir = testsupport::makeTempDir("encodings");
    // The three leading bytes are the UTF-8 byte order mark, which must not end up in the text.
    testsupport::writeFile(dir / "utf8.xml", "\xEF\xBB\xBF<a>Grüße</a>");
    // 0xFC cannot occur in valid UTF-8, which is what triggers the Latin-1 reading. The literal is
    // split because the "e" after \xDF would otherwise be taken as a further hex digit.
    testsupport::writeFile(dir / "latin1.xml", "<a>Gr\xFC\xDF"
                                               "e</a>");
    EXPECT_EQ(lib::ReadTemplateFile("utf8.xml", dir.string()), "<a>Grüße</a>");
    EXPECT_EQ(lib::ReadTemplateFile("latin1.xml", dir.string()), "<a>Grüße</a>");
}

TEST(xmlTools, ReducesToOneBytePerCharacterAndReadsUnsigned) {
    EXPECT_EQ(lib::StripToAnsi("a\tb"), "a b");
    EXPECT_EQ(lib::StripToAnsi("é"), "é");
    EXPECT_EQ(lib::StripToAnsi("€"), "\xC2\xAC"); // U+20AC keeps its low byte 0xAC
    // The bits of -1 are read as an unsigned 32-bit number: 4294967296 - 1.
    EXPECT_EQ(lib::UnsignedToDouble(-1), 4294967295.0);
    EXPECT_EQ(lib::UnsignedToDouble(7), 7.0);
}

TEST(xmlTools, FillTemplateReplacesEveryPlaceholderOnceAndNeverSearchesAValue) {
    // The value for TAG is itself "$(ID)", and it must appear as it is and not turn into PT.
    // TAG_NAME begins like TAG, but the closing parenthesis belongs to the placeholder, so the two
    // are not confused. Unknown or unfinished placeholders are kept.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"<a t=\"$(TAG)\" i=\"$(ID)\">$(TAG)</a>", "<a t=\"$(ID)\" i=\"PT\">$(ID)</a>"},
        {"$(TAG_NAME)-$(TAG)", "long-$(ID)"},
        {"costs $5 $(", "costs $5 $("},
        {"$(UNKNOWN)$", "$(UNKNOWN)$"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A tag that holds a placeholder stays as it is.
        EXPECT_EQ(lib::FillTemplate(
                      c.text, {{"$(TAG)", "$(ID)"}, {"$(ID)", "PT"}, {"$(TAG_NAME)", "long"}}),
                  c.expected);
    }
}

} // namespace
