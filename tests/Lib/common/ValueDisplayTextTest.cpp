/*
 * Checks the text a user sees for a value, which depends on the value, its variable type and the
 * user's decimal and date conventions. Small builders make one type each, and a table pairs every
 * type and value with the text expected under a point locale and under a comma locale. Separate
 * tests cover the inputs that must raise an error instead of giving a text, and the calls through
 * a variable and through Tools, which must give the same texts.
 */
#include "Lib/common/modDDPrintF.h"

#include "Lib/common/Tools.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/DDVariableType.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using lib::ValueDisplayText;
using lib::Variant;
using namespace platform::hart;

// The defaults are an empty display format and a factor of 1, so a row that passes neither shows
// its value unformatted and unscaled. A row that needs only a factor must still pass an empty
// format before it.
DDVariableType typeOf(DDVariableTypeCode code, std::string displayFormat = {},
                      Variant factor = Variant(1.0)) {
    DDVariableType type(code);
    type.SetDisplayFormat(std::move(displayFormat));
    type.SetScalingFactor(std::move(factor));
    return type;
}

// Only 0 and 1 have an entry, so 7 and 1.5 are misses and show as plain numbers. On a hit the
// whole entry is expected, language parts included: 1 gives "On|de|An", not "On".
DDVariableType enumerated() {
    DDVariableType type(ddvTEnumerated);
    DDEnumList list;
    list.Add(0, "Off|de|Aus");
    list.Add(1, "On|de|An");
    type.SetEnumList(list);
    return type;
}

// Each mask adds one character to the text. The descriptions are all the same because they do not
// appear in it.
DDVariableType bitEnumerated(std::initializer_list<std::int32_t> masks) {
    DDVariableType type(ddvTBitEnumerated);
    DDBitEnumList list;
    for (const auto mask : masks)
        list.Add(mask, "bit");
    type.SetBitEnumList(list);
    return type;
}

// The elements are numbered 1 and 2, not from 0, so a value of 2 finds "B" by its number rather
// than by its position, and 3 finds nothing.
DDVariableType indexed() {
    DDVariableType type(ddvTIndex);
    DDArray array;
    array.Elements().Add(DDArrayElement(1, DDObjectRef(), "A"));
    array.Elements().Add(DDArrayElement(2, DDObjectRef(), "B"));
    type.SetIndexArray(array);
    return type;
}

// The raw count runs at 32000 per second. Scale 1 shows seconds, 2 minutes and 3 hours: 57600000 /
// 32000 is 1800 seconds, shown as "0.50" hours. Another scale such as 7 gives 0. With scale 0 and
// a time format the count is a time of day: 32000 * 3661 is 01:01:01.
DDVariableType timeValue(std::int32_t scale, std::string displayFormat = {},
                         std::string timeFormat = {}) {
    DDVariableType type(ddvTTimeValue);
    type.SetTimeScale(scale);
    type.SetDisplayFormat(std::move(displayFormat));
    type.SetTimeFormat(std::move(timeFormat));
    return type;
}

// A date packs day, month and year since 1900 into one byte each: 0x1F0C64 is 31, 12 and 100, so
// 31 December 2000. An impossible date gives an empty text. A bit shows 1 only if its whole mask
// is set: 129 against 1, 2, 4 and 128 gives "1001", but 1 against mask 3 gives "0". A password
// shows one star per character, not per byte, so the six Cyrillic letters give six stars.
TEST(ValueDisplayText, ShowsEveryTypeUnderBothSeparators) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        DDVariableType type;
        Variant value;
        const char* point;
        // Differs from the point text in the decimal separator and in the order of a date.
        // Enumeration, index, text and password rows must be the same in both.
        const char* comma;
    } cases[] = {
        {"enum hit", enumerated(), Variant(1), "On|de|An", "On|de|An"},
        {"enum hit by double", enumerated(), Variant(0.0), "Off|de|Aus", "Off|de|Aus"},
        {"enum miss", enumerated(), Variant(7), "7", "7"},
        {"enum miss fraction", enumerated(), Variant(1.5), "1.5", "1,5"},
        {"bits", bitEnumerated({1, 2, 4, 128}), Variant(129), "1001", "1001"},
        {"bit group", bitEnumerated({3}), Variant(1), "0", "0"},
        {"no bits", bitEnumerated({}), Variant(1), "", ""},
        {"index hit", indexed(), Variant(2), "B", "B"},
        {"index miss", indexed(), Variant(3), "3", "3"},
        {"ascii", typeOf(ddvTAscii), Variant("Grüße, Привет"), "Grüße, Привет", "Grüße, Привет"},
        {"packed", typeOf(ddvTPackedAscii), Variant("TAG 1"), "TAG 1", "TAG 1"},
        {"ascii filled to its field", typeOf(ddvTAscii), Variant("PT-101 feed line pressure   "),
         "PT-101 feed line pressure", "PT-101 feed line pressure"},
        {"packed filled to its field", typeOf(ddvTPackedAscii), Variant("PT-101  "), "PT-101",
         "PT-101"},
        {"password", typeOf(ddvTPassword), Variant("abc"), "***", "***"},
        {"password cyrillic", typeOf(ddvTPassword), Variant("Пароль"), "******", "******"},
        {"date", typeOf(ddvTDate), Variant(0x1F0C64), "2000-12-31", "31.12.2000"},
        {"date zero, no date", typeOf(ddvTDate), Variant(0), "", ""},
        {"31 February, no date", typeOf(ddvTDate), Variant(0x1F0265), "", ""},
        {"date and time", typeOf(ddvTDateAndTime), Variant(0x010164), "2000-01-01", "01.01.2000"},
        {"seconds", timeValue(1), Variant(32000), "1", "1"},
        {"minutes", timeValue(2), Variant(32000), "0.0166666666666667", "0,0166666666666667"},
        {"hours formatted", timeValue(3, ".2f"), Variant(115200000 / 2), "0.50", "0,50"},
        {"unknown scale", timeValue(7), Variant(32000), "0", "0"},
        {"unknown scale formatted", timeValue(7, ".1f"), Variant(32000), "0.0", "0,0"},
        {"time of day", timeValue(0, "", "%H:%M:%S"), Variant(32000 * 3661), "01:01:01",
         "01:01:01"},
        {"integer 3d", typeOf(ddvTInteger, "3d"), Variant(5), "5", "5"},
        {"integer 03d", typeOf(ddvTInteger, "03d"), Variant(5), "005", "005"},
        {"integer 6.2f", typeOf(ddvTInteger, "6.2f"), Variant(1234), "1234.00", "1234,00"},
        {"integer scaled", typeOf(ddvTInteger, "", Variant(0.5)), Variant(5), "2.5", "2,5"},
        {"a factor of 0 scales nothing", typeOf(ddvTInteger, "", Variant(0.0)), Variant(5), "5",
         "5"},
        {"a factor that is no number scales nothing", typeOf(ddvTFloat, "", Variant("half")),
         Variant(1.5), "1.5", "1,5"},
        {"a scaled single shows its own digits", typeOf(ddvTFloat, "", Variant(100.0)),
         Variant(0.4f), "40", "40"},
        {"unsigned", typeOf(ddvTUnsigned), Variant(-1), "4294967295", "4294967295"},
        {"unsigned unscaled", typeOf(ddvTUnsigned, "", Variant::null()), Variant(7), "7", "7"},
        {"float 6.2f", typeOf(ddvTFloat, "6.2f"), Variant(1.5), "  1.50", "  1,50"},
        {"float NaN", typeOf(ddvTFloat, "6.2f"), Variant(nan), "IEEE#: NOT A NUMBER",
         "IEEE#: NOT A NUMBER"},
        {"double -inf", typeOf(ddvTDouble), Variant(-std::numeric_limits<double>::infinity()),
         "IEEE#: -INFINITE", "IEEE#: -INFINITE"},
        {"single", typeOf(ddvTFloat), Variant(0.1f), "0.1", "0,1"},
        {"double", typeOf(ddvTDouble, "", Variant(2)), Variant(0.05), "0.1", "0,1"},
        {"text number", typeOf(ddvTDouble), Variant("12"), "12", "12"},
        {"not computed", typeOf(ddvTNotComputed), Variant(1), "", ""},
        {"beyond the codes", typeOf(static_cast<DDVariableTypeCode>(16)), Variant(1), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block ends this locale's scope before the comma locale is set up, so the
            // two never overlap.
            testsupport::ScopedUserLocale point(testsupport::pointUserLocale());
            EXPECT_EQ(ValueDisplayText(c.value, c.type), c.point);
        }
        testsupport::ScopedUserLocale comma(testsupport::commaUserLocale());
        EXPECT_EQ(ValueDisplayText(c.value, c.type), c.comma);
    }
}

// A text that is no number cannot be matched against bits, read as a date or shown as an integer,
// and "k" is no usable number format. Each must raise a ComError, so a caller cannot count on
// getting a text back.
TEST(ValueDisplayText, RaisesConversionErrors) {
    EXPECT_THROW(ValueDisplayText(Variant("abc"), bitEnumerated({1})), platform::com::ComError);
    EXPECT_THROW(ValueDisplayText(Variant("abc"), typeOf(ddvTDate)), platform::com::ComError);
    EXPECT_THROW(ValueDisplayText(Variant("abc"), typeOf(ddvTInteger)), platform::com::ComError);
    EXPECT_THROW(ValueDisplayText(Variant(1.5), typeOf(ddvTFloat, "k")), platform::com::ComError);
}

// The variable carries its own type and value, while GetValueDisplayString takes both as
// arguments. All three calls must end in the same enumeration texts as ValueDisplayText.
TEST(ValueDisplayText, ToolsShowsVariablesAndValues) {
    DDVariable variable;
    variable.SetTypeInfo(enumerated());
    variable.SetValue(Variant(1));
    lib::Tools tools;
    EXPECT_EQ(lib::VariableDisplayText(variable), "On|de|An");
    EXPECT_EQ(tools.GetVariableDisplayString(variable), "On|de|An");
    EXPECT_EQ(tools.GetValueDisplayString(Variant(0), enumerated()), "Off|de|Aus");
}

} // namespace
