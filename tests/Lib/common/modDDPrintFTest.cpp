/*
 * Pins down how a text with printf-like references is filled from a keyed collection. A reference
 * starts with a percent sign, may carry a C conversion in square brackets and names an item by its
 * key; the conversion and the item's value together decide what is written. The main table runs
 * under two user locales, because both the decimal separator written and the reading of text items
 * as numbers follow the locale. Further tests call the rendering helpers directly, turn C
 * conversions into display patterns, and hold field sizes and running time within bounds.
 */
#include "Lib/common/modDDPrintF.h"

#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using lib::DDPrintF;
using lib::Variant;
using platform::com::Collection;

// The keys are what the references in the table name. The label of an item sits under its key
// followed by LABEL, so %[L]{1} reads "1LABEL". Keys match regardless of case, so both %Abc and
// %ABC find "Abc". The value of "huge" is 2^32, too large for the integer conversion, which then
// writes nothing.
Collection<Variant> sampleValues() {
    Collection<Variant> values;
    values.add(Variant(3.14159), "1");
    values.add(Variant("Pressure"), "1LABEL");
    values.add(Variant(42), "n");
    values.add(Variant(-5), "m");
    values.add(Variant(0), "z");
    values.add(Variant(255), "h");
    values.add(Variant(1.5), "v");
    values.add(Variant(12345678.9), "big");
    values.add(Variant(0.00123), "small");
    values.add(Variant(12345), "e");
    values.add(Variant("abc"), "t");
    values.add(Variant("2.5"), "half");
    values.add(Variant(std::numeric_limits<double>::quiet_NaN()), "nan");
    values.add(Variant(-std::numeric_limits<double>::infinity()), "ninf");
    values.add(Variant(std::numeric_limits<double>::infinity()), "pinf");
    values.add(Variant("x"), "Abc");
    values.add(Variant("A"), "a");
    values.add(Variant("Давление"), "ru");
    values.add(Variant(), "empty");
    values.add(Variant::null(), "null");
    values.add(Variant(4294967296.0), "huge");
    return values;
}

TEST(DDPrintF, FillsReferencesUnderBothSeparators) {
    const Collection<Variant> values = sampleValues();
    // Each row holds a text and its result under a point and under a comma locale. For %[x]{m} the
    // value -5 is taken as an unsigned 32-bit number, 4294967296 - 5, hence fffffffb. In %a_b the
    // name ends at the underscore, so item "a" gives A and "_b" stays as text. A text that is no
    // number writes nothing under %[d], while an empty item counts as 0. References that are never
    // closed are copied unchanged.
    const struct {
        const char* text;
        const char* point;
        const char* comma;
    } cases[] = {
        {"Value: %[.2f]{1}", "Value: 3.14", "Value: 3,14"},
        {"%[05d]{n}|%[5d]{n}|%[005d]{n}", "00042|   42|00042", "00042|   42|00042"},
        // Zeros go after the sign, so that the text still reads as the number.
        {"%[04d]{m}|%[5d]{m}", "-005|   -5", "-005|   -5"},
        {"%[x]{h} %[X]{h} %[o]{h}", "ff FF 377", "ff FF 377"},
        {"%[x]{z}%[X]{z}%[o]{z}|%[4x]{z}", "000|   0", "000|   0"},
        {"%[x]{m}", "fffffffb", "fffffffb"},
        {"%[L]{1}", "Pressure", "Pressure"},
        {"%{ 1 }|%1|%{1}", "3.14159|3.14159|3.14159", "3,14159|3,14159|3,14159"},
        {"%Abc %ABC %a_b", "x x A_b", "x x A_b"},
        {"[%[d]{t}]", "[]", "[]"},
        {"%{missing}%{b}", "%{b}", "%{b}"},
        {"%[5.2f]{v}|%[05.2f]{v}", " 1.50|01.50", " 1,50|01,50"},
        {"%[f]{nan}|%[f]{ninf}|%[f]{pinf}", "IEEE#: NOT A NUMBER|IEEE#: -INFINITE|IEEE#: +INFINITE",
         "IEEE#: NOT A NUMBER|IEEE#: -INFINITE|IEEE#: +INFINITE"},
        {"%[e]{nan}", "IEEE#: NOT A NUMBER", "IEEE#: NOT A NUMBER"},
        {"%[10.3g]{big}", " 1.235e+07", " 1,235e+07"},
        {"%[6.3g]{big}", "12345678.900", "12345678,900"},
        {"%[.3g]{big}", "12345678.900", "12345678,900"},
        {"%[.2E]{small}|%[.2e]{e}", "1.23E-03|1.23e+04", "1,23E-03|1,23e+04"},
        {"%[e]{e}|%[12e]{e}", "1.2e+04|1.234500e+04", "1,2e+04|1,234500e+04"},
        {"%[10f]{1}", "    3.142", "    3,142"},
        {"%[D]{n}", "42", "42"},
        {"%[d]{half}", "2", ""}, // "2.5" is no number where "," is the separator
        {"%[d]{empty}|%{empty}|", "0||", "0||"},
        {"%{null}.%[d]{null}.", "..", ".."},
        {"%[d]{huge}", "", ""},
        {"%%d", "%d", "%d"},
        {"50 % of", "50  of", "50  of"},
        {"end %", "end ", "end "},
        {"%[5d{x} %{n}", "%[5d{x} 42", "%[5d{x} 42"},
        {"%{n", "%{n", "%{n"},
        {"%[12", "%[12", "%[12"},
        {"%[5]]{n}", "]{n}", "]{n}"},
        {"abc", "abc", "abc"},
        {"", "", ""},
        {"Имя: %{ru} — %[.1f]{v} бар", "Имя: Давление — 1.5 бар", "Имя: Давление — 1,5 бар"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        {
            // The block ends the scope of the point locale before the comma locale is set, so the
            // two scoped settings never overlap.
            testsupport::ScopedUserLocale point(testsupport::pointUserLocale());
            EXPECT_EQ(DDPrintF(c.text, &values), c.point);
        }
        testsupport::ScopedUserLocale comma(testsupport::commaUserLocale());
        EXPECT_EQ(DDPrintF(c.text, &values), c.comma);
    }
}

TEST(DDPrintF, ReadsTextItemsAsNumbersInTheUserLocale) {
    Collection<Variant> values;
    values.add(Variant("1,5"), "v");
    // The square brackets make an empty result visible. "1,5" is no number while the point is the
    // separator, so the reference writes nothing; under the comma locale below it is read as 1.5
    // and written back as 1,5.
    EXPECT_EQ(DDPrintF("[%[.1f]{v}]", &values), "[]");
    testsupport::ScopedUserLocale comma(testsupport::commaUserLocale());
    EXPECT_EQ(DDPrintF("[%[.1f]{v}]", &values), "[1,5]");
}

TEST(DDPrintF, EveryReferenceFailsWithoutACollection) {
    // The cast gives the null pointer its collection type. Without a collection a reference writes
    // nothing, but plain text is kept and a doubled percent sign still becomes a single one.
    EXPECT_EQ(DDPrintF("a%{1}b%%c", static_cast<const Collection<Variant>*>(nullptr)), "ab%c");
    EXPECT_EQ(DDPrintF("a%{1}b", lib::DDPrintFValues()), "ab");
}

TEST(DDPrintF, RefusesFieldsAboveTheLimitWithoutAllocating) {
    Collection<Variant> values;
    values.add(Variant(7), "n");
    values.add(Variant(1.5), "v");
    // Widths and precisions are both tried just above the limit of 1024. The first text has twenty
    // digits, more than a 64-bit integer can hold, so reading the number must not wrap round to a
    // small width.
    for (const char* text : {"[%[99999999999999999999d]{n}]", "[%[2000d]{n}]", "[%[.5000f]{v}]",
                             "[%[.1025e]{v}]", "[%[1025x]{n}]", "[%[1025g]{v}]"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DDPrintF(text, &values), "[]");
    }
    // The limit itself is still allowed: 7 is padded to exactly 1024 characters.
    EXPECT_EQ(DDPrintF("%[1024d]{n}", &values).size(), 1024u);
}

TEST(DDPrintF, FixedAndExponentRenderings) {
    // The width counts the sign: -5 in four places with zeros is "-005". A number longer than its
    // width is never cut, as 12345 in three places shows.
    EXPECT_EQ(lib::FormatInteger(-5, 4, true), "-005");
    EXPECT_EQ(lib::FormatInteger(12345, 3, false), "12345");
    EXPECT_EQ(lib::FormatIntegerBase(255, 16, 4, true, true), "00FF");
    EXPECT_EQ(lib::FormatFixed(3.14159, -1, -1, false), "        3");
    EXPECT_EQ(lib::FormatFixed(-1.5, 6, 2, true), "-01.50");
    // Zero gets the exponent "e00" without a sign, unlike other values, which carry one as in
    // -1.2E+04.
    EXPECT_EQ(lib::FormatExponent(0, -1, 2, false, 'e'), "0.00e00");
    EXPECT_EQ(lib::FormatExponent(-12345, 10, 1, false, 'G'), "  -1.2E+04");
    // Long precisions and widths keep the exponent (it was once cut off and read as 0).
    char exact[128];
    // The C library supplies the expected digits. One digit, the point, 60 decimals and "e+04"
    // make 66 characters, which fit the buffer with the terminator.
    std::snprintf(exact, sizeof exact, "%.60e", 12345.678);
    EXPECT_EQ(lib::FormatExponent(12345.678, -1, 60, false, 'e'), exact);
    // Without a precision the width decides the number of decimals, so that digits and not blanks
    // fill the field. Six characters go to the leading digit, the point and "e+04", which leaves
    // 1018 decimals here; in the table above, width 12 leaves 6.
    const std::string wide = lib::FormatExponent(12345.678, 1024, -1, false, 'e');
    EXPECT_EQ(wide.size(), 1024u);
    EXPECT_TRUE(wide.starts_with("1.23456779999999998835846") && wide.ends_with("00e+04")) << wide;
    std::string rest = "Ab12_x";
    // The identifier is removed from the text passed in, so the caller goes on with the rest. The
    // underscore ends it, though digits do not.
    EXPECT_EQ(lib::ParseIdentifier(rest), "Ab12");
    EXPECT_EQ(rest, "_x");
}

TEST(ConvertCFormat, MakesDisplayPatterns) {
    // The width becomes the length of the pattern: 6.2f gives "##0.00", six characters with one
    // digit always shown before the point. If the precision needs more room the pattern grows, so
    // 4.3f gives "0.000". For an exponent form the width covers only the part before E. An empty
    // pattern means that there is none, as for x, g and u, for a missing width and precision, or
    // for numbers that are too large.
    const struct {
        const char* conversion;
        const char* pattern;
    } cases[] = {
        {"6.2f", "##0.00"},
        {"3d", "##0"},
        {"03d", "000"},
        {".3f", "0.000"},
        {"8.3f", "###0.000"},
        {"4.3f", "0.000"},
        {".0f", "0"},
        {"f", ""},
        {"d", ""},
        {"e", "#.E+00"},
        {"10.3e", "#####0.000E+00"},
        {"6e", "#.###0E+00"},
        {"5.2ld", "#0.00"},
        {"x", ""},
        {"6.2g", ""},
        {"3u", ""},
        {"", ""},
        {"abc", ""},
        {"2.5E", "0.00000E+00"},
        {"99999999999999f", ""},
        {"4.2000f", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conversion);
        EXPECT_EQ(lib::ConvertCFormat(c.conversion), c.pattern);
    }
}

} // namespace

namespace {

TEST(DDPrintF, HostileTextsStayLinear) {
    // Many unclosed references and many language segments must not take quadratic time; with a
    // quadratic walk these take minutes, not milliseconds.
    std::string unclosed;
    for (int i = 0; i < 200000; ++i)
        unclosed += "%[%{";
    // None of the references is ever closed, so the whole text of 800000 characters must come back
    // unchanged.
    EXPECT_EQ(lib::DDPrintF(unclosed, lib::DDPrintFValues()), unclosed);
    std::string segments = "A";
    for (int i = 0; i < 200000; ++i)
        segments += "|de|x";
    // Each "de" segment adds its one character x, which makes 200000; the leading A belongs to no
    // language and is left out.
    EXPECT_EQ(lib::SelectLanguageText(segments, Variant("de")).size(), 200000u);
}

} // namespace
