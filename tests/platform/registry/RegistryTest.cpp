/*
 * Checks the reader for .reg text and the key tree it builds. Text comes from a string, from an
 * overlay on an existing registry or from the files of a folder, and the tests then look up keys
 * and values and compare them as short strings. Names are found regardless of case but keep the
 * spelling they were first given. Bad input does not raise an error: it is listed as diagnostics
 * with file and line, and what is unaffected still loads.
 */
#include "platform/registry/Registry.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using platform::com::ComError;
using platform::com::Variant;
using platform::registry::Registry;
using platform::registry::RegistryKey;

namespace {

// Written the way Path() reports a key, with a leading backslash and the full hive name, so it
// serves both as a lookup path and as an expected result.
constexpr const char* kDtmKey = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301";

constexpr const char* kSample = R"(Windows Registry Editor Version 5.00

; settings of the sample DTM
[HKEY_LOCAL_MACHINE\SOFTWARE\Tessaly\HART\DTMs\KV_H__301]
"Timeout"=dword:0000001e
"Name"="Pressure \"PT-100\""
"Path"="C:\\Data\\dd"
@="the default"
"Empty"=""
"AllBits"=dword:FFFFFFFF
"Short"=dword:7
  "Spaced" = "blank around the equals sign"
"Semicolon"="a;b"

[HKEY_CLASSES_ROOT\TestPlugin.Widget\CLSID]
@="{12345678-1234-1234-1234-123456789ABC}"
)";

/// The value as "I4:30" or "BSTR:text", so that a table can state kind and contents at once.
std::string describe(const Variant& value) {
    switch (value.vt()) {
    case platform::com::VT_I4:
        return "I4:" + std::to_string(value.toInt32());
    case platform::com::VT_BSTR:
        return "BSTR:" + value.toString();
    default:
        // Other types show their number, so a value of an unexpected kind fails the comparison
        // with a readable result.
        return "VT " + std::to_string(value.vt());
    }
}

std::string lookup(const Registry& registry, const std::string& path, const std::string& name) {
    // The answers for a missing key, a missing value and an empty text are all different: "no
    // key", "no value" and "BSTR:". The name "" asks for the key's default value, which is written
    // as @ in the file.
    const auto key = registry.keyFromPath(path);
    if (!key)
        return "no key";
    const auto* value = key->Values().find(name);
    return value ? describe(value->Value()) : "no value";
}

std::string subKeyNames(const RegistryKey& key) {
    // Joins the names in the order SubKeys gives them, so that one comparison checks both contents
    // and sorting.
    std::string names;
    for (const auto& sub : key.SubKeys())
        names += (names.empty() ? "" : ",") + sub->Name();
    return names;
}

/// Raw bytes of a UTF-16 text with its byte-order mark.
std::string utf16Bytes(const std::u16string& text, bool littleEndian) {
    // The mark is FF FE for little-endian and FE FF for big-endian. Each 16-bit unit then follows
    // in the same byte order: 'A', 0x0041, becomes 41 00 or 00 41. A character beyond 16 bits is
    // already two units in the text, and they are written one after the other.
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

} // namespace

TEST(Registry, ReadsTextsNumbersAndDefaultValues) {
    const auto registry = Registry::loadFromText(kSample);
    EXPECT_TRUE(registry->diagnostics().empty());
    // A dword is read as hexadecimal into a signed 32-bit number: 0000001e gives 30 and FFFFFFFF
    // gives -1. Paths may leave out the leading backslash, shorten HKEY_LOCAL_MACHINE to HKLM and
    // use any case, as may value names.
    const struct {
        std::string path, name, expected;
    } cases[] = {
        {kDtmKey, "Timeout", "I4:30"},
        {kDtmKey, "TIMEOUT", "I4:30"},
        {kDtmKey, "Name", "BSTR:Pressure \"PT-100\""},
        {kDtmKey, "Path", "BSTR:C:\\Data\\dd"},
        {kDtmKey, "", "BSTR:the default"},
        {kDtmKey, "Empty", "BSTR:"},
        {kDtmKey, "AllBits", "I4:-1"},
        {kDtmKey, "Short", "I4:7"},
        {kDtmKey, "Spaced", "BSTR:blank around the equals sign"},
        {kDtmKey, "Semicolon", "BSTR:a;b"},
        {kDtmKey, "Missing", "no value"},
        {"\\HKLM\\software\\tessaly\\hart\\dtms\\kv_h__301", "Timeout", "I4:30"},
        {"HKEY_CLASSES_ROOT\\TestPlugin.Widget\\CLSID", "",
         "BSTR:{12345678-1234-1234-1234-123456789ABC}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " / " + c.name);
        EXPECT_EQ(lookup(*registry, c.path, c.name), c.expected);
    }
}

TEST(Registry, KeyFromPathAnswersNoKeyForAnythingNotLoaded) {
    const auto registry = Registry::loadFromText(kSample);
    // The hives exist even if the text does not mention them, as HKEY_CURRENT_USER shows.
    // Separators are taken strictly: a doubled or trailing backslash means an empty key name, and
    // no key matches that.
    const struct {
        std::string path;
        bool found;
    } cases[] = {
        {"\\HKEY_LOCAL_MACHINE", true},
        {"\\HKEY_CURRENT_USER", true},
        {"\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly", true}, // made by the deeper key line
        {"\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Nothing", false},
        {std::string(kDtmKey) + "\\Timeout", false}, // a value is no key
        {"\\HKEY_USERS\\SOFTWARE", false},
        {"\\HKEY_LOCAL_MACHINE\\\\SOFTWARE", false},
        {"\\HKEY_LOCAL_MACHINE\\SOFTWARE\\", false},
        {"\\", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(registry->keyFromPath(c.path) != nullptr, c.found);
    }
    // The key knows its full path and returns it in the form of kDtmKey.
    EXPECT_EQ(registry->keyFromPath(std::string(kDtmKey))->Path(), kDtmKey);
}

TEST(Registry, MissingValueRaisesNamingValueAndKeyWhileEmptyValueIsPresent) {
    // The registry is a temporary that is gone after this statement, so the key has to stay usable
    // without it.
    const auto key = Registry::loadFromText(kSample)->keyFromPath(kDtmKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(describe(key->Values().Item("Empty").Value()), "BSTR:");
    try {
        // Item raises for a missing value, whereas find, used by lookup above, returns null. The
        // description has to name both value and key, as the error number alone says neither.
        key->Values().Item("Missing");
        FAIL() << "no error raised";
    } catch (const ComError& e) {
        EXPECT_EQ(e.number(), platform::com::kInvalidProcedureCall);
        EXPECT_NE(e.description().find("'Missing'"), std::string::npos);
        EXPECT_NE(e.description().find(kDtmKey), std::string::npos);
    }
    // SOFTWARE was created just because deeper keys needed it, so it has no default value. Asking
    // for one is an error like any other missing value.
    const auto noDefault =
        Registry::loadFromText(kSample)->keyFromPath("\\HKEY_LOCAL_MACHINE\\SOFTWARE");
    EXPECT_THROW(noDefault->Values().Item(""), ComError);
}

TEST(Registry, SubKeysAreSortedWithoutRegardToCaseAndKeysMerge) {
    const auto registry = Registry::loadFromText(R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Test\Zeta]
[HKEY_LOCAL_MACHINE\SOFTWARE\Test\alpha]
"One"=dword:00000001
"Twice"="first"
[HKEY_LOCAL_MACHINE\SOFTWARE\Test\Beta]
[HKEY_LOCAL_MACHINE\SOFTWARE\Test\gamma]
[HKEY_LOCAL_MACHINE\SOFTWARE\Test\ALPHA]
"Two"=dword:00000002
"twice"="second"
)");
    const auto test = registry->keyFromPath("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Test");
    ASSERT_TRUE(test);
    // A comparison by character code would put Beta and Zeta before alpha. The two key lines alpha
    // and ALPHA give one key, listed under its first spelling.
    EXPECT_EQ(subKeyNames(*test), "alpha,Beta,gamma,Zeta");
    const auto& alpha = *test->SubKeys().front();
    // The three values are One, Twice and Two. The later line for twice replaces the contents, so
    // the result is "second", but the name keeps its first spelling.
    EXPECT_EQ(alpha.Values().Count(), 3u);
    EXPECT_EQ(describe(alpha.Values().Item("One").Value()), "I4:1");
    EXPECT_EQ(describe(alpha.Values().Item("Two").Value()), "I4:2");
    EXPECT_EQ(alpha.Values().Item("TWICE").Name(), "Twice");
    EXPECT_EQ(describe(alpha.Values().Item("Twice").Value()), "BSTR:second");
}

TEST(Registry, OverlayAddsOnTopKeepingTheBasesSpellingsAndLeavesTheBaseAsItWas) {
    const auto base = Registry::loadFromText(R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Test\alpha]
"One"=dword:00000001
"Kept"="base"
[HKEY_LOCAL_MACHINE\SOFTWARE\Test\Gamma]
"G"="g"
[HKEY_LOCAL_MACHINE\SOFTWARE\Other]
"O"="o"
)");
    // The overlay spells hive, key and value differently from the base, and they must still meet
    // the existing ones. It also adds a key between existing ones, a new key with a child, and a
    // key in a hive that the base left empty.
    const auto overlay = base->overlaid(R"(Windows Registry Editor Version 5.00

[HKLM\software\TEST\ALPHA]
"one"=dword:00000002
"New"="n"
[HKEY_LOCAL_MACHINE\SOFTWARE\Test\beta]
[HKEY_LOCAL_MACHINE\SOFTWARE\Test\Zeta\Deep]
"D"="d"
[HKEY_CURRENT_USER\Fresh]
"F"="f"
)");
    const std::string alpha = "\\HKLM\\SOFTWARE\\Test\\alpha";
    // The same path is asked in both registries: One is 2 in the overlay and still 1 in the base.
    // Keys and values that were added must be absent from the base, while untouched ones are
    // visible through the overlay.
    const struct {
        const Registry& registry;
        std::string path, name, expected;
    } cases[] = {
        {*overlay, alpha, "One", "I4:2"},
        {*overlay, alpha, "Kept", "BSTR:base"},
        {*overlay, alpha, "New", "BSTR:n"},
        {*overlay, "HKLM\\SOFTWARE\\Other", "O", "BSTR:o"},
        {*overlay, "HKLM\\SOFTWARE\\Test\\Gamma", "G", "BSTR:g"},
        {*overlay, "HKLM\\SOFTWARE\\Test\\Zeta\\Deep", "D", "BSTR:d"},
        {*overlay, "HKCU\\Fresh", "F", "BSTR:f"},
        {*base, alpha, "One", "I4:1"},
        {*base, alpha, "New", "no value"},
        {*base, "HKLM\\SOFTWARE\\Test\\beta", "", "no key"},
        {*base, "HKCU\\Fresh", "F", "no key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " / " + c.name);
        EXPECT_EQ(lookup(c.registry, c.path, c.name), c.expected);
    }
    const auto test = overlay->keyFromPath("HKLM\\SOFTWARE\\TEST");
    ASSERT_TRUE(test);
    // Zeta is there although the overlay named nothing but Zeta\Deep, and the added keys are
    // sorted in among the old ones.
    EXPECT_EQ(subKeyNames(*test), "alpha,beta,Gamma,Zeta");
    EXPECT_EQ(test->SubKeys().front()->Path(), "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\alpha");
    EXPECT_EQ(test->SubKeys().front()->Values().Item("ONE").Name(), "One");
    // One, Kept and New; a second entry for the lower-case spelling "one" would make it four.
    EXPECT_EQ(test->SubKeys().front()->Values().Count(), 3u);
}

TEST(Registry, ReadsUtf16FilesWithByteOrderMarkAndUtf8WithSignature) {
    // The degree sign fits in one 16-bit unit, while U+1F600 takes two, D83D DE00. The reader has
    // to join them into one character of four UTF-8 bytes, F0 9F 98 80.
    const std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n"
                                u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n"
                                u"\"Unit\"=\"\u00B0C\"\r\n"
                                u"\"Face\"=\"\U0001F600\"\r\n"
                                u"\"Count\"=dword:00000007\r\n";
    // The literal is split before C because a hexadecimal escape takes in all hex digits that
    // follow: \xB0C would be read as one number.
    const std::string utf8 = "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n"
                             "\"Unit\"=\"\xC2\xB0"
                             "C\"\r\n"
                             "\"Face\"=\"\xF0\x9F\x98\x80\"\r\n"
                             "\"Count\"=dword:00000007\r\n";
    const struct {
        const char* encoding;
        std::string bytes;
    } cases[] = {
        {"UTF-16LE", utf16Bytes(text, /*littleEndian=*/true)},
        {"UTF-16BE", utf16Bytes(text, /*littleEndian=*/false)},
        {"UTF-8 with signature", "\xEF\xBB\xBF" + utf8},
    };
    // Whatever the encoding of the file, the values come out as UTF-8, and the line ends \r\n
    // leave no trace in them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const auto registry = Registry::loadFromText(c.bytes);
        EXPECT_TRUE(registry->diagnostics().empty());
        const std::string key = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Test";
        EXPECT_EQ(lookup(*registry, key, "Unit"), "BSTR:\xC2\xB0"
                                                  "C");
        EXPECT_EQ(lookup(*registry, key, "Face"), "BSTR:\xF0\x9F\x98\x80");
        EXPECT_EQ(lookup(*registry, key, "Count"), "I4:7");
    }
}

TEST(Registry, BrokenUtf16FileIsReportedAndIgnored) {
    std::string bytes =
        utf16Bytes(u"Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\A]\r\n",
                   /*littleEndian=*/true);
    // Little-endian for D800 and 0041. The length is given because the first byte is zero, and a
    // string made from the pointer alone would be empty.
    bytes += std::string("\x00\xD8\x41\x00", 4); // a high surrogate followed by 'A'
    const auto registry = Registry::loadFromText(bytes, "broken.reg");
    ASSERT_EQ(registry->diagnostics().size(), 1u);
    EXPECT_EQ(registry->diagnostics()[0].line, 3u);
    EXPECT_FALSE(registry->keyFromPath("\\HKEY_LOCAL_MACHINE\\A"));
}

TEST(Registry, BadLineIsReportedWithFileAndLineAndTheRestStillLoads) {
    const struct {
        std::string badLine;
        std::string message;
        // A bad value costs that value alone. After a bad key line it is unclear where the
        // following values belong, so they are dropped rather than added to the key before it.
        bool laterValueLoads;
    } cases[] = {
        {"\"Bad\"=\"unterminated", "missing closing quote", true},
        {"\"Bad\"=\"C:\\Data\"", "backslash", true},
        {"\"Bad\"=\"x\" trailing", "unexpected text", true},
        {"\"Bad\"=dword:123456789", "dword", true},
        {"\"Bad\"=dword:12x4", "dword", true},
        {"\"Bad\"=dword:", "dword", true},
        {"\"Bad\"=qword:0000000000000001", "unknown value type", true},
        {"\"Bad\"", "expected '='", true},
        {"Bad=1", "expected a key line", true},
        {"\"Bad\"=-", "deleting a value", true},
        {"\"Bad\"=hex:01,02,\\\n  03,04,\\\n  05", "binary", true},
        {"\"Bad\"=hex(2):41,00,00,00", "binary", true},
        {"[HKEY_NOWHERE\\SOFTWARE]", "unknown hive", false},
        {"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]", "deleting a key", false},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Test]", "empty key name", false},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test", "must end with ']'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badLine);
        const auto registry = Registry::loadFromText("Windows Registry Editor Version 5.00\n\n"
                                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n" +
                                                         c.badLine + "\n\"After\"=\"loaded\"\n",
                                                     "bad.reg");
        ASSERT_EQ(registry->diagnostics().size(), 1u);
        const auto& diagnostic = registry->diagnostics().front();
        EXPECT_EQ(diagnostic.file, "bad.reg");
        EXPECT_EQ(diagnostic.line, 4u);
        EXPECT_NE(diagnostic.message.find(c.message), std::string::npos) << diagnostic.message;
        // Searching backwards from position 0 can match at the very beginning alone, so this asks
        // whether the text starts with file and line.
        EXPECT_EQ(diagnostic.text().rfind("bad.reg:4: ", 0), 0u);
        EXPECT_EQ(lookup(*registry, "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Test", "After") ==
                      "BSTR:loaded",
                  c.laterValueLoads);
        EXPECT_EQ(lookup(*registry, "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Test", "Bad"), "no value");
    }
}

TEST(Registry, KeyDeeperThanTheLimitIsReportedAndTheRestStillLoads) {
    // 20,000 levels in one line once overflowed the stack of every program loading the registry.
    for (const std::size_t depth : {std::size_t{512}, std::size_t{513}, std::size_t{20000}}) {
        SCOPED_TRACE(depth);
        std::string path = "\\HKEY_LOCAL_MACHINE";
        // The hive counts as the first level, so the loop adds depth - 1 names: 511 for the
        // deepest path that is accepted.
        for (std::size_t level = 1; level < depth; ++level)
            path += "\\k";
        const auto registry =
            Registry::loadFromText("Windows Registry Editor Version 5.00\n[" + path.substr(1) +
                                       "]\n\"Deep\"=\"1\"\n"
                                       "[HKEY_LOCAL_MACHINE\\After]\n\"X\"=\"2\"\n",
                                   "deep.reg");
        // The key after the deep one loads in all three cases, so one excessive path does not stop
        // the reading.
        EXPECT_EQ(lookup(*registry, "\\HKEY_LOCAL_MACHINE\\After", "X"), "BSTR:2");
        const auto deep = registry->keyFromPath(path);
        if (depth <= 512) {
            EXPECT_TRUE(registry->diagnostics().empty());
            ASSERT_TRUE(deep);
            EXPECT_EQ(deep->Path(), path);
            EXPECT_EQ(lookup(*registry, path, "Deep"), "BSTR:1");
        } else {
            // The value under the rejected key is dropped without a diagnostic of its own.
            ASSERT_EQ(registry->diagnostics().size(), 1u);
            EXPECT_EQ(registry->diagnostics()[0].text(),
                      "deep.reg:2: a key path of " + std::to_string(depth) +
                          " levels is deeper than the 512 allowed; the key and its values are "
                          "ignored");
            EXPECT_FALSE(deep);
            // The path is rejected as a whole; its upper levels are not created either.
            EXPECT_FALSE(registry->keyFromPath("\\HKEY_LOCAL_MACHINE\\k"));
        }
    }
}

TEST(Registry, FileWithoutHeaderOrValueBeforeAnyKeyIsReported) {
    // Comments and blank lines may come before the header and count as lines, hence 3 in the
    // second case. The header has to be complete with its version, and the older REGEDIT4 form is
    // not accepted.
    const struct {
        std::string text;
        std::size_t line;
        std::string message;
    } cases[] = {
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"X\"=\"1\"\n", 1, "header"},
        {"; comment\n\nWindows Registry Editor\n", 3, "header"},
        {"Windows Registry Editor Version 5.00\n\"X\"=\"1\"\n", 2, "outside any key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto registry = Registry::loadFromText(c.text, "x.reg");
        ASSERT_EQ(registry->diagnostics().size(), 1u);
        EXPECT_EQ(registry->diagnostics()[0].line, c.line);
        EXPECT_NE(registry->diagnostics()[0].message.find(c.message), std::string::npos);
        // Matters for the first case: after a wrong header the rest of the text is not read,
        // although it holds a well-formed key.
        EXPECT_FALSE(registry->keyFromPath("\\HKEY_LOCAL_MACHINE\\A"));
    }
}

TEST(Registry, LoadsEveryRegFileOfAFolderAndReportsTheBrokenOneByName) {
    const auto dir = testsupport::makeTempDir("registry");
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    testsupport::writeFile(dir / "a.reg",
                           header + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"Shared\"=\"from a\"\n");
    testsupport::writeFile(dir / "b.reg",
                           header + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\B]\n\"Broken\"=dword:zz\n"
                                    "\"Fine\"=dword:00000002\n");
    // Written in UTF-16 and with an upper-case extension, so it also shows that encoding is
    // decided per file and that the extension is matched without regard to case.
    testsupport::writeFile(
        dir / "c.REG",
        utf16Bytes(u"Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"
                   u"\"Shared\"=\"from c\"\r\n",
                   /*littleEndian=*/true));
    testsupport::writeFile(dir / "notes.txt", header + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Txt]\n");
    // A folder is no file, whatever its name ends in; its files are not the registry's.
    testsupport::writeFile(dir / "old.reg" / "x.reg",
                           header + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Txt]\n");

    const auto registry = Registry::loadFolder(dir);
    ASSERT_EQ(registry->diagnostics().size(), 1u);
    EXPECT_EQ(registry->diagnostics()[0].file, (dir / "b.reg").string());
    EXPECT_EQ(registry->diagnostics()[0].line, 4u);
    EXPECT_EQ(lookup(*registry, "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\B", "Fine"), "I4:2");
    // Both files set this value, and c.REG wins over a.reg: the files are merged into one tree,
    // and a later name overrides an earlier one.
    EXPECT_EQ(lookup(*registry, "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "Shared"), "BSTR:from c");
    EXPECT_FALSE(registry->keyFromPath("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Txt"));
}

TEST(Registry, MissingFolderIsReportedAndGivesAnEmptyRegistry) {
    // The temporary folder exists, but nothing is created under this name.
    const auto missing = testsupport::makeTempDir("registry") / "absent";
    const auto registry = Registry::loadFolder(missing);
    ASSERT_EQ(registry->diagnostics().size(), 1u);
    // With no file to blame, the diagnostic names the folder. Callers still get a usable registry
    // that has its hives and nothing below them.
    EXPECT_EQ(registry->diagnostics()[0].file, missing.string());
    EXPECT_TRUE(registry->keyFromPath("\\HKEY_LOCAL_MACHINE"));
    EXPECT_FALSE(registry->keyFromPath("\\HKEY_LOCAL_MACHINE\\SOFTWARE"));
}
