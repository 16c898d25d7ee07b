/*
 * Tests the converter that writes device variables as FDT XML and reads values back, from single
 * values over whole variable elements to audit documents and small fragments. The main fixture
 * takes its variables from a sample device on the real kernel and binds the converter only after
 * the language is chosen, because the converter reads the language at binding. Expected texts are
 * put together from small builder functions and shared constants; the XML is compared as text and
 * often also handed to the test schemas. A second fixture places two converters in a recording
 * audit trail, commits menu items through the kernel and compares the documents that arrive.
 */
#include "Lib/fdtxml/clsXmlConverter.h"
#include "Lib/common/interfaces/HartEnums.h"

#include "platform/hart/DDVariable.h"
#include "platform/xml/Document.h"
#include "platform/xml/SchemaCache.h"
#include "tests/Lib/kernel/KernelFixture.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/RecordingAuditTrail.h"
#include "tests/support/SampleDDKernelTest.h"
#include "tests/support/UserLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using lib::clsXmlConverter;
using platform::com::ComError;
using platform::com::Variant;
using platform::hart::DDVariable;
using platform::xml::Document;
using platform::xml::Node;
using testsupport::throwsComError;

/// A value as a test report shows it: its kind and its text.
std::string shown(const Variant& value) {
    // The kind goes in first, outside the guarded call, so a value whose text conversion raises an
    // error is still reported with its vt number. A failing toString leaves the text as it was,
    // because the append happens only after the conversion has returned.
    std::string text = "vt " + std::to_string(value.vt());
    platform::com::ignoreErrors(
        [&] { text += " '" + value.toString(platform::com::Locale::invariant()) + "'"; });
    return text;
}

/// The sample device's DD on the real kernel, with a converter bound to its component set.
class clsXmlConverterTest : public testsupport::DeviceKernelTest {
protected:
    // The order matters: the base class provides gui and set, and the language must be chosen
    // before SetComponentModel, which is the moment the converter takes it over. A later
    // SetLanguageID has no effect until the set is bound again.
    void SetUp() override {
        DeviceKernelTest::SetUp();
        gui->SetLanguageID("en");
        converter.SetComponentModel(set);
    }

    // Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
    // value. An unknown name therefore marks the test as failed, and the test runs on with a
    // default-constructed variable.
    DDVariable variable(const std::string& name) {
        const auto found = kernel->GetVariable(kerneltest::var(name));
        EXPECT_TRUE(found) << name;
        return found ? *found : DDVariable();
    }

    // Bound to the component set in SetUp. Tests that need another language bind it a second time.
    clsXmlConverter converter;
    testsupport::FdtTestSchemas schemas;
};

/// The value element of a variable that may be read and written ("rw"), read ("r") or
/// written ("w") only.
std::string valueElement(const std::string& access, const std::string& content) {
    // Looks for the letters, not for a fixed word, so "rw" gives 1 and 1, "r" gives 1 and 0, and
    // "w" gives 0 and 1. Both attributes are written in each case, with "0" for the access that is
    // not granted.
    const bool read = access.find('r') != std::string::npos;
    const bool write = access.find('w') != std::string::npos;
    return std::string("<fdt:Value readAccess=\"") + (read ? "1" : "0") + "\" writeAccess=\"" +
           (write ? "1" : "0") + "\">" + content + "</fdt:Value>";
}

// The content goes in as it stands, so callers must pass XML that is already escaped.
std::string variant(const std::string& dataType, const std::string& content) {
    return "<fdt:Variant dataType=\"" + dataType + "\">" + content + "</fdt:Variant>";
}

// The full list the converter is expected to write after the current entry of the pressure unit,
// in this order, since the comparison is on the text. The degree sign is expected as the numeric
// reference &#176;, not as UTF-8 bytes.
const std::string kPressureUnits =
    "<fdt:EnumeratorEntries><fdt:EnumeratorEntry index=\"1\" name=\"inH2O (68 &#176;F)\"/>"
    "<fdt:EnumeratorEntry index=\"6\" name=\"psi\"/><fdt:EnumeratorEntry index=\"7\" "
    "name=\"bar\"/><fdt:EnumeratorEntry index=\"8\" name=\"mbar\"/><fdt:EnumeratorEntry "
    "index=\"11\" name=\"Pa\"/><fdt:EnumeratorEntry index=\"12\" name=\"kPa\"/>"
    "<fdt:EnumeratorEntry index=\"237\" name=\"MPa\"/></fdt:EnumeratorEntries>";

// The index of an entry is the mask of its bit, not its position: 1, 2, 4, 8, then 64 and 128.
// There is no entry for 16 and 32, so the list cannot be derived by counting.
const std::string kDeviceFlags =
    "<fdt:BitEnumeratorEntries><fdt:EnumeratorEntry index=\"1\" name=\"Multi-sensor device\"/>"
    "<fdt:EnumeratorEntry index=\"2\" name=\"EEPROM control\"/><fdt:EnumeratorEntry index=\"4\" "
    "name=\"Protocol bridge device\"/><fdt:EnumeratorEntry index=\"8\" name=\"IEEE 802.15.4 "
    "DSSS\"/><fdt:EnumeratorEntry index=\"64\" name=\"C8PSK capable\"/><fdt:EnumeratorEntry "
    "index=\"128\" name=\"C8PSK in multi-drop only\"/></fdt:BitEnumeratorEntries>";

// Gives an entry without the descriptor attribute; rows that expect a descriptor spell the entry
// out. The name must already be escaped.
std::string entry(const std::string& index, const std::string& name) {
    return "<fdt:EnumeratorEntry index=\"" + index + "\" name=\"" + name + "\"/>";
}

// The selected entry sits in its own fdt:Variable in front of the list, so a value that the list
// lacks, such as 99, can still be written there.
std::string current(const std::string& index, const std::string& name) {
    return "<fdt:Variable>" + entry(index, name) + "</fdt:Variable>";
}

// The result is a date number, so a time of day can be added to it, as the row for
// last_calibration_time does with 10:30. That row then expects the day alone in the XML.
double dateOf(int year, int month, int day) {
    return platform::com::dateSerial(year, month, day);
}

// ---- typed values ----------------------------------------------------------------------------

TEST_F(clsXmlConverterTest, EveryTypeCodeGivesItsValueFragmentAndReadsBack) {
    using platform::hart::DDEnumList;
    // An object Variant that holds no object. It marks rows whose fragment has only an
    // fdt:Display, and the check below treats it apart from the plain comparison.
    const Variant none(nullptr); // read back from a value that has no fdt:Variant
    struct Row {
        const char* name;
        // Enumerations show several fallbacks. 7 is found in the unit list and written as "bar",
        // while 99 has no entry and is written as "99 (not in its list)" with its own index. A
        // DDEnumList without entries gives index 0 with the name "unknown", whereas {} as the list
        // gives no typed value, only the display text "7".
        Variant value;
        // Applied before the value is set. An empty function means that the variable is used as
        // the kernel delivers it, which is why the loop tests it before the call.
        std::function<void(DDVariable&)> adjust;
        // The access the variable itself is expected to grant, in the letters that valueElement
        // understands.
        std::string access;
        // What stands inside fdt:Value: a typed fdt:Variant, or an fdt:Display where there is no
        // typed form, as for a float that is not a number or for a type code that is not computed.
        std::string content;
        // The exact kind matters here: 12 comes back as a 16-bit integer, 4000000000 as text, a
        // float as a double and a date as its ISO text.
        Variant readBack;
        // True where the value read back must also compare equal to the one set. False leaves that
        // comparison out, because scaling, language choice or the date form has changed the value
        // on the way.
        bool sameAsOriginal;
    };
    // Worked numbers for the packed values: 0x0F0C7A holds the bytes 15, 12 and 122, read as day,
    // month and years since 1900, thus 2022-12-15; a last byte of 0x82 is 130 and gives 2030. A
    // time count of 172800000 divided by 32 is 5400000 ms, or 90 minutes; 288000000 is 9000 s, or
    // 2.5 hours; 48000 is 1500 ms, shown as "01.500 s". For bits, 0x41 is 64 + 1, so the entries 1
    // and 64 are written and read back as 65.
    const Row rows[] = {
        {"pv_damping",
         Variant(12.5f),
         {},
         "rw",
         variant("float", "<fdt:NumberData number=\"12.5\"/>"),
         Variant(12.5),
         true},
        {"pressure_value",
         Variant(std::numeric_limits<float>::quiet_NaN()),
         {},
         "r",
         "<fdt:Display string=\"IEEE#: NOT A NUMBER\"/>",
         none,
         false},
        {"sensor_cal_coefficient_a",
         Variant(-1.5e-7),
         {},
         "r",
         variant("double", "<fdt:NumberData number=\"-1.5E-07\"/>"),
         Variant(-1.5e-7),
         true},
        {"display_contrast",
         Variant(-3),
         {},
         "rw",
         variant("int", "<fdt:NumberData number=\"-3\"/>"),
         Variant(std::int16_t{-3}),
         true},
        {"polling_address",
         Variant(12),
         {},
         "rw",
         variant("unsigned", "<fdt:NumberData number=\"12\"/>"),
         Variant(std::int16_t{12}),
         true},
        // Beyond 16 bits the reader hands the text on.
        {"power_cycles",
         Variant(4000000000LL),
         {},
         "r",
         variant("unsigned", "<fdt:NumberData number=\"4000000000\"/>"),
         Variant("4000000000"),
         true},
        {"pressure_unit",
         Variant(7),
         {},
         "rw",
         variant("enumerator", "<fdt:EnumeratorVariable>" + current("7", "bar") + kPressureUnits +
                                   "</fdt:EnumeratorVariable>"),
         Variant(std::int16_t{7}),
         true},
        // No entry for the value: the value as held, named as none of the list, whatever the
        // default is; it reads back as it was.
        {"pressure_unit",
         Variant(99),
         {},
         "rw",
         variant("enumerator", "<fdt:EnumeratorVariable>" + current("99", "99 (not in its list)") +
                                   kPressureUnits + "</fdt:EnumeratorVariable>"),
         Variant(std::int16_t{99}),
         true},
        {"scaled_unit", Variant(252),
         [](DDVariable& v) { v.SetHelp("Unit of the scaled value|de|Einheit"); }, "rw",
         variant("enumerator",
                 "<fdt:EnumeratorVariable><fdt:Variable><fdt:EnumeratorEntry index=\"252\" "
                 "name=\"252 (not in its list)\" descriptor=\"Unit of the scaled value\"/>"
                 "</fdt:Variable>"
                 "<fdt:EnumeratorEntries>" +
                     entry("57", "%") + entry("45", "m") + entry("41", "l") + entry("40", "gal") +
                     "</fdt:EnumeratorEntries></fdt:EnumeratorVariable>"),
         Variant(std::int16_t{252}), true},
        {"pressure_unit", Variant(7), [](DDVariable& v) { v.TypeInfo().SetEnumList(DDEnumList()); },
         "rw",
         variant("enumerator",
                 "<fdt:EnumeratorVariable><fdt:Variable><fdt:EnumeratorEntry index=\"0\" "
                 "name=\"unknown\" descriptor=\"undefine\"/></fdt:Variable>"
                 "</fdt:EnumeratorVariable>"),
         Variant(std::int16_t{0}), false},
        {"pressure_unit", Variant(7), [](DDVariable& v) { v.TypeInfo().SetEnumList({}); }, "rw",
         "<fdt:Display string=\"7\"/>", none, false},
        {"device_flags",
         Variant(0),
         {},
         "r",
         variant("bitEnumerator", "<fdt:BitEnumeratorVariable><fdt:BitVariable></fdt:BitVariable>" +
                                      kDeviceFlags + "</fdt:BitEnumeratorVariable>"),
         Variant(0),
         true},
        {"device_flags",
         Variant(0x41),
         {},
         "r",
         variant("bitEnumerator", "<fdt:BitEnumeratorVariable><fdt:BitVariable>" +
                                      entry("1", "Multi-sensor device") +
                                      entry("64", "C8PSK capable") + "</fdt:BitVariable>" +
                                      kDeviceFlags + "</fdt:BitEnumeratorVariable>"),
         Variant(0x41),
         true},
        // A value that is no number: the bits of the default value.
        {"device_flags", Variant("x"), [](DDVariable& v) { v.SetDefaultValue(Variant(2)); }, "r",
         variant("bitEnumerator", "<fdt:BitEnumeratorVariable><fdt:BitVariable>" +
                                      entry("2", "EEPROM control") + "</fdt:BitVariable>" +
                                      kDeviceFlags + "</fdt:BitEnumeratorVariable>"),
         Variant(2), false},
        {"dv_code_slot0",
         Variant(2),
         {},
         "rw",
         variant("index", "<fdt:NumberData number=\"2\"/>"),
         Variant(std::int16_t{2}),
         true},
        {"longTag",
         Variant("Tag \"A\" <B> & 'C' / x=1 \xC3\xA9"),
         {},
         "rw",
         variant("ascii", "<fdt:StringData string=\"Tag &quot;A&quot; &lt;B&gt; &amp; "
                          "&apos;C&apos; &#47; x&#61;1 &#233;\"/>"),
         Variant("Tag \"A\" <B> & 'C' / x=1 \xC3\xA9"),
         true},
        {"longTag",
         Variant("Yes|de|Ja"),
         {},
         "rw",
         variant("ascii", "<fdt:StringData string=\"Yes\"/>"),
         Variant("Yes"),
         false},
        {"message",
         Variant("HELLO WORLD"),
         {},
         "rw",
         variant("packedAscii", "<fdt:StringData string=\"HELLO WORLD\"/>"),
         Variant("HELLO WORLD"),
         true},
        {"access_code",
         Variant("s3cret"),
         {},
         "w",
         variant("password", "<fdt:StringData string=\"s3cret\"/>"),
         Variant("s3cret"),
         true},
        {"alarm_mask_bits",
         Variant("0000000000000101"),
         {},
         "w",
         variant("bitString", "<fdt:StringData string=\"0000000000000101\"/>"),
         Variant("0000000000000101"),
         true},
        {"date",
         Variant(0x0F0C7A),
         {},
         "rw",
         variant("date", "<fdt:TimeData time=\"2022-12-15\"/>"),
         Variant("2022-12-15"),
         false},
        {"date",
         Variant(0x0F0C82),
         {},
         "rw",
         variant("date", "<fdt:TimeData time=\"2030-12-15\"/>"),
         Variant("2030-12-15"),
         false},
        {"last_calibration_time",
         Variant::date(dateOf(2024, 3, 1) + platform::com::timeSerial(10, 30, 0)),
         {},
         "rw",
         variant("time", "<fdt:TimeData time=\"2024-03-01\"/>"),
         Variant("2024-03-01"),
         false},
        {"last_event_time",
         Variant::date(dateOf(2023, 7, 14)),
         {},
         "r",
         variant("dateAndTime", "<fdt:TimeData time=\"2023-07-14\"/>"),
         Variant("2023-07-14"),
         true},
        {"calibration_interval",
         Variant::date(dateOf(2024, 2, 29)),
         {},
         "rw",
         variant("duration", "<fdt:TimeData time=\"2024-02-29\"/>"),
         Variant("2024-02-29"),
         true},
        // Time values count 1/32 ms: seconds, minutes and hours by their scale.
        {"acquisition_period",
         Variant(32000),
         {},
         "r",
         variant("float", "<fdt:NumberData number=\"1\"/>"),
         Variant(1.0),
         false},
        {"overpressure_duration",
         Variant(172800000),
         {},
         "r",
         variant("float", "<fdt:NumberData number=\"90\"/>"),
         Variant(90.0),
         false},
        {"power_on_time",
         Variant(288000000),
         {},
         "r",
         variant("float", "<fdt:NumberData number=\"2.5\"/>"),
         Variant(2.5),
         false},
        {"sv_acquisition_period",
         Variant(48000),
         {},
         "r",
         variant("ascii", "<fdt:StringData string=\"01.500 s\"/>"),
         Variant("01.500 s"),
         false},
        {"pv_damping", Variant(12.5f),
         [](DDVariable& v) { v.TypeInfo().SetTypeCode(platform::hart::ddvTNotComputed); }, "rw",
         "<fdt:Display string=\"\"/>", none, false},
    };
    // Runs the whole table under a decimal point and under a decimal comma. The expected texts are
    // the same for both, so a number written with the user's separator, such as "12,5", fails the
    // second round.
    for (const auto& locale : {testsupport::pointUserLocale(), testsupport::commaUserLocale()}) {
        // Must be a named local: a temporary would be destroyed at the end of its own statement,
        // before the rows run.
        const testsupport::ScopedUserLocale scope(locale);
        for (const auto& row : rows) {
            // A failure inside the loop would otherwise show only the shared check, not which row
            // and which separator it belongs to.
            SCOPED_TRACE(std::string(row.name) + " " + shown(row.value) + ", decimal separator " +
                         locale.decimalSeparator);
            // Fetched again for every row and locale, because the steps below change its type
            // information and its value.
            DDVariable v = variable(row.name);
            if (row.adjust)
                row.adjust(v);
            v.SetValue(row.value);

            // With false the access attributes follow the variable itself, so the expected letters
            // differ from row to row.
            const std::string fragment = converter.xmlConvertValue(v, false);
            EXPECT_EQ(fragment, valueElement(row.access, row.content));

            // Closes the round trip: the reader gets a node parsed from exactly the text that was
            // just written, not one built by hand.
            const Node parsed = schemas.fragment(fragment);
            const Variant readBack = converter.xmlGetVariableValue(parsed);
            // Nothing and Empty are different answers, so the kind is tested first and toObject is
            // called only on an object.
            if (row.readBack.isObject())
                EXPECT_TRUE(readBack.isObject() && !readBack.toObject()) << shown(readBack);
            else
                EXPECT_TRUE(readBack == row.readBack) << shown(readBack);
            // Here the original counts, not the exact kind: the text "4000000000" must compare
            // equal to the number 4000000000, and the 16-bit 12 to the plain integer 12.
            if (row.sameAsOriginal) {
                EXPECT_EQ(platform::com::compareVariants(readBack, row.value), 0)
                    << shown(readBack);
            }
        }
    }
}

// Feeds the reader hand-written elements, without the writer and without the schemas. That allows
// input outside the round trip above, such as a decimal comma, an odd number of hex digits, a
// repeated bit or an unknown type name.
TEST_F(clsXmlConverterTest, ValuesAreReadBackFromUntypedTexts) {
    // Numbers are read up to the first character that does not fit: "12,5" gives 12 and "n/a"
    // gives 0. Bits are combined by OR, not added, so the entries 1, 4 and 4 give 5 instead of 9.
    // The indexes -2147483648 and 2147483648 both mean the top bit of a 32-bit value, so together
    // with 2 they give the smallest integer with bit 2 set.
    const struct {
        // Compared with regard to case: "float" is a known type, but "Float" yields an Empty
        // value, just as the unknown "currency" does. Neither raises an error.
        const char* dataType;
        // Binary data is hex with surrounding blanks ignored: " 41420A " gives A, B and a line
        // feed. A single digit at the end counts as a byte of its own, so "414" gives 0x41 and
        // 0x04. Text with another character in it, such as "41Z", comes back unchanged.
        const char* content;
        // A string element without its string attribute is expected as Null, which is neither an
        // empty text nor Empty.
        Variant expected;
    } cases[] = {
        {"unsigned", "<fdt:NumberData number=\"70000\"/>", Variant("70000")},
        {"index", "<fdt:NumberData number=\"12\"/>", Variant(std::int16_t{12})},
        {"double", "<fdt:NumberData number=\"1.5E3\"/>", Variant(1500.0)},
        {"double", "<fdt:NumberData number=\"12,5\"/>", Variant(12.0)},
        {"float", "<fdt:NumberData number=\"n/a\"/>", Variant(0.0)},
        {"ascii", "<fdt:StringData/>", Variant::null()},
        {"hexString", "<fdt:StringData string=\"0A1B\"/>", Variant("0A1B")},
        {"duration", "<fdt:TimeData time=\"2024-02-29\"/>", Variant("2024-02-29")},
        {"binary", "<fdt:BinaryVariable binData=\" 41420A \"/>", Variant("AB\n")},
        {"binary", "<fdt:BinaryVariable binData=\"414\"/>", Variant("A\x04")},
        {"binary", "<fdt:BinaryVariable binData=\"41Z\"/>", Variant("41Z")},
        {"enumerator",
         "<fdt:EnumeratorVariable><fdt:Variable><fdt:EnumeratorEntry index=\"3\" name=\"c\"/>"
         "</fdt:Variable></fdt:EnumeratorVariable>",
         Variant(std::int16_t{3})},
        {"bitEnumerator",
         "<fdt:BitEnumeratorVariable><fdt:BitVariable><fdt:EnumeratorEntry index=\"1\"/>"
         "<fdt:EnumeratorEntry index=\"4\"/><fdt:EnumeratorEntry index=\"4\"/></fdt:BitVariable>"
         "</fdt:BitEnumeratorVariable>",
         Variant(5)},
        {"bitEnumerator",
         "<fdt:BitEnumeratorVariable><fdt:BitVariable><fdt:EnumeratorEntry "
         "index=\"-2147483648\"/><fdt:EnumeratorEntry index=\"2147483648\"/>"
         "<fdt:EnumeratorEntry index=\"2\"/></fdt:BitVariable></fdt:BitEnumeratorVariable>",
         Variant(std::numeric_limits<std::int32_t>::min() | 2)},
        {"bitEnumerator",
         "<fdt:BitEnumeratorVariable><fdt:BitVariable></fdt:BitVariable>"
         "</fdt:BitEnumeratorVariable>",
         Variant(0)},
        {"Float", "<fdt:NumberData number=\"1\"/>", Variant()},
        {"currency", "<fdt:NumberData number=\"1\"/>", Variant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dataType) + " " + c.content);
        Document document;
        // The prefix is bound to an arbitrary namespace only so that the text parses. ASSERT ends
        // the test here if it does not, since reading from a document that failed to load would
        // say nothing about the converter.
        ASSERT_TRUE(document.loadXML(std::string("<fdt:DtmVariable xmlns:fdt=\"urn:t\"><fdt:Value>"
                                                 "<fdt:Variant dataType=\"") +
                                     c.dataType + "\">" + c.content +
                                     "</fdt:Variant></fdt:Value></fdt:DtmVariable>"));
        // The reader gets the outer fdt:DtmVariable, not the fdt:Value, so it has to find the
        // fdt:Variant two levels further down.
        const Variant value = converter.xmlGetVariableValue(document.documentElement());
        EXPECT_TRUE(value == c.expected) << shown(value);
    }
}

// Separates three outcomes that a caller must not mix up: a null node gives Empty, a value without
// fdt:Variant gives Nothing, and an fdt:Variant whose content is incomplete or malformed raises an
// error.
TEST_F(clsXmlConverterTest, ReadingWithoutATypedValueAnswersNothingOrRaises) {
    // A default-constructed node refers to no element; the reader answers it without raising an
    // error.
    EXPECT_TRUE(converter.xmlGetVariableValue(Node()).isEmpty());
    Document document;
    ASSERT_TRUE(document.loadXML("<fdt:Value xmlns:fdt=\"urn:t\"><fdt:Display string=\"x\"/>"
                                 "</fdt:Value>"));
    const Variant noVariant = converter.xmlGetVariableValue(document.documentElement());
    EXPECT_TRUE(noVariant.isObject() && !noVariant.toObject()) << "Nothing, not Empty";

    // The error tells what was wrong: a missing dataType is an invalid use of Null, a missing
    // entry or container is a subscript out of range, and plain text in place of an element or an
    // index that is no number is a type mismatch.
    const struct {
        const char* variant;
        platform::com::HRESULT error;
    } faults[] = {
        {"<fdt:Variant><fdt:NumberData number=\"1\"/></fdt:Variant>",
         platform::com::kInvalidUseOfNull},
        {"<fdt:Variant dataType=\"ascii\">text</fdt:Variant>", platform::com::kTypeMismatch},
        {"<fdt:Variant dataType=\"enumerator\"><fdt:EnumeratorVariable/></fdt:Variant>",
         platform::com::kSubscriptOutOfRange},
        {"<fdt:Variant dataType=\"enumerator\"><fdt:EnumeratorVariable><fdt:Variable/>"
         "</fdt:EnumeratorVariable></fdt:Variant>",
         platform::com::kSubscriptOutOfRange},
        {"<fdt:Variant dataType=\"bitEnumerator\"><fdt:BitEnumeratorVariable/></fdt:Variant>",
         platform::com::kSubscriptOutOfRange},
        {"<fdt:Variant dataType=\"bitEnumerator\"><fdt:BitEnumeratorVariable><fdt:BitVariable>"
         "<fdt:EnumeratorEntry index=\"warning\"/></fdt:BitVariable></fdt:BitEnumeratorVariable>"
         "</fdt:Variant>",
         platform::com::kTypeMismatch},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.variant);
        // The same document object is loaded anew for each fault, so the element is taken from it
        // only after this call.
        ASSERT_TRUE(document.loadXML(std::string("<fdt:Value xmlns:fdt=\"urn:t\">") +
                                     fault.variant + "</fdt:Value>"));
        const Node element = document.documentElement();
        // The call is wrapped in a lambda so that the matcher makes it and can catch the error;
        // called directly, it would throw before the matcher is reached.
        EXPECT_THAT([&] { converter.xmlGetVariableValue(element); }, throwsComError(fault.error));
    }
}

// ---- the variable element --------------------------------------------------------------------

const std::string kDampingUnit = "<fdt:Unit writeAccess=\"1\"><fdt:EnumeratorVariable>"
                                 "<fdt:Variable><fdt:EnumeratorEntry index=\"251\" name=\"s\"/>"
                                 "</fdt:Variable></fdt:EnumeratorVariable></fdt:Unit>";
// Uses kDampingUnit, which must stay defined above it: objects in one source file are initialised
// in the order of their definitions, and the reverse order would read a string that is not yet
// constructed.
const std::string kDampingRanges =
    "<fdt:Ranges writeAccess=\"1\"><fdt:Range><fdt:LowerRange><fdt:NumberData number=\"0\"/>"
    "</fdt:LowerRange><fdt:UpperRange><fdt:NumberData number=\"32\"/></fdt:UpperRange>" +
    kDampingUnit + "</fdt:Range></fdt:Ranges>";

// Compares whole elements, so the order of the parts is fixed as well: value, unit, ranges, and
// last the status information, which appears only together with statusFlag "error".
TEST_F(clsXmlConverterTest, TheVariableElementCarriesValueUnitRangesAndStatus) {
    // The unit is expected in the same form as an enumeration value, the current entry followed by
    // the complete list, and the row for upper_range_value needs it twice: once for the variable
    // and once inside its range.
    const std::string pressureUnit = "<fdt:EnumeratorVariable>" + current("12", "kPa") +
                                     kPressureUnits + "</fdt:EnumeratorVariable>";
    struct Row {
        // Serves the trace message only. Several rows use the same variable, so its name would not
        // tell them apart.
        const char* title;
        const char* name;
        // Called for every row without a test for an empty function, unlike in the table of type
        // codes, so a new row must supply one. It also has to set the value, since the loop does
        // not.
        std::function<void(DDVariable&)> adjust;
        // Takes write access from the value only: in the forced row the fdt:Value becomes "r",
        // while the unit and the ranges keep writeAccess="1" because the variable itself can be
        // written.
        bool forceReadOnly;
        // Given as plain text and escaped by the converter: "Main <1>" arrives as "Main
        // &lt;1&gt;". An empty text still leaves an empty descriptor attribute in the element.
        std::string descriptor;
        std::string expected;
    };
    // A value that cannot be converted does not stop the element: "abc" in a float variable leaves
    // an empty display text, while unit and ranges are written as usual and the status entry 13
    // names the cause. In the scaled row 500 ms become 0.5, and the limits 0.1 and 10 are in
    // seconds too, so the type is written as double.
    const Row rows[] = {
        {"constant unit and one range, limits as numbers", "pv_damping",
         [](DDVariable& v) { v.SetValue(Variant(2.5f)); }, false, "",
         "<fdt:DtmVariable name=\"pv_damping\" descriptor=\"\" statusFlag=\"ok\">" +
             valueElement("rw", variant("float", "<fdt:NumberData number=\"2.5\"/>")) +
             kDampingUnit + kDampingRanges + "</fdt:DtmVariable>"},
        {"forced read-only, descriptor escaped", "pv_damping",
         [](DDVariable& v) { v.SetValue(Variant(2.5f)); }, true, "Main <1>",
         "<fdt:DtmVariable name=\"pv_damping\" descriptor=\"Main &lt;1&gt;\" statusFlag=\"ok\">" +
             valueElement("r", variant("float", "<fdt:NumberData number=\"2.5\"/>")) +
             kDampingUnit + kDampingRanges + "</fdt:DtmVariable>"},
        {"read-only variable: unit and ranges without access attributes", "loop_current",
         [](DDVariable& v) { v.SetValue(Variant(12.0f)); }, false, "",
         "<fdt:DtmVariable name=\"loop_current\" descriptor=\"\" statusFlag=\"ok\">" +
             valueElement("r", variant("float", "<fdt:NumberData number=\"12\"/>")) +
             "<fdt:Unit><fdt:EnumeratorVariable><fdt:Variable><fdt:EnumeratorEntry "
             "index=\"251\" name=\"mA\"/></fdt:Variable></fdt:EnumeratorVariable></fdt:Unit>"
             "<fdt:Ranges><fdt:Range><fdt:LowerRange><fdt:NumberData number=\"3.5\"/>"
             "</fdt:LowerRange><fdt:UpperRange><fdt:NumberData number=\"23\"/>"
             "</fdt:UpperRange><fdt:Unit><fdt:EnumeratorVariable><fdt:Variable>"
             "<fdt:EnumeratorEntry index=\"251\" name=\"mA\"/></fdt:Variable>"
             "</fdt:EnumeratorVariable></fdt:Unit></fdt:Range></fdt:Ranges></fdt:DtmVariable>"},
        // The unit variable is read through the kernel once for the value and once per range.
        {"unit variable, ranges read through the kernel, negative error code", "upper_range_value",
         [](DDVariable& v) {
             v.SetValue(Variant(1000.0f));
             // The code is written as an unsigned 32-bit number: -1 becomes 4294967295, both in
             // the index and in the name "Error4294967295".
             v.SetErrorCode(-1);
             // The literal is split before "ftigt" because a hex escape takes in as many hex
             // digits as follow, and f is one. The converter is bound to English, so only the part
             // before the first language mark is expected in the descriptor.
             v.SetErrorText("Device busy|de|Ger\xC3\xA4t besch\xC3\xA4"
                            "ftigt");
         },
         false, "",
         "<fdt:DtmVariable name=\"upper_range_value\" descriptor=\"\" statusFlag=\"error\">" +
             valueElement("rw", variant("float", "<fdt:NumberData number=\"1000\"/>")) +
             "<fdt:Unit writeAccess=\"1\">" + pressureUnit +
             "</fdt:Unit><fdt:Ranges writeAccess=\"1\"><fdt:Range><fdt:LowerRange>"
             "<fdt:NumberData number=\"-100\"/></fdt:LowerRange><fdt:UpperRange>"
             "<fdt:NumberData number=\"2000\"/></fdt:UpperRange><fdt:Unit "
             "writeAccess=\"1\">" +
             pressureUnit +
             "</fdt:Unit></fdt:Range></fdt:Ranges><fdt:StatusInformation><fdt:EnumeratorEntry "
             "index=\"4294967295\" name=\"Error4294967295\" descriptor=\"Device busy\"/>"
             "</fdt:StatusInformation></fdt:DtmVariable>"},
        {"no unit, a range with one limit only, positive error without text", "hardware_revision",
         [](DDVariable& v) {
             v.SetValue(Variant(2));
             // No error text is set, so the status entry is expected without a descriptor
             // attribute rather than with an empty one.
             v.SetErrorCode(3);
         },
         false, "",
         "<fdt:DtmVariable name=\"hardware_revision\" descriptor=\"\" statusFlag=\"error\">" +
             valueElement("r", variant("unsigned", "<fdt:NumberData number=\"2\"/>")) +
             "<fdt:StatusInformation><fdt:EnumeratorEntry index=\"3\" name=\"Error3\"/>"
             "</fdt:StatusInformation></fdt:DtmVariable>"},
        {"a unit variable that cannot be read leaves the unit open", "pv_damping",
         [](DDVariable& v) {
             v.SetValue(Variant(2.5f));
             // The constant unit has to go first: only without it does the outcome depend on the
             // unit variable, which here names something the kernel does not know.
             v.SetConstantUnit("");
             v.SetUnitVariable(kerneltest::var("no_such_unit"));
             // A range would carry the unit a second time. Without ranges the row shows just the
             // open unit, an fdt:Variable with nothing in it.
             v.TypeInfo().ClearRanges();
         },
         false, "",
         "<fdt:DtmVariable name=\"pv_damping\" descriptor=\"\" statusFlag=\"ok\">" +
             valueElement("rw", variant("float", "<fdt:NumberData number=\"2.5\"/>")) +
             "<fdt:Unit writeAccess=\"1\"><fdt:EnumeratorVariable><fdt:Variable></fdt:Variable>"
             "</fdt:EnumeratorVariable></fdt:Unit></fdt:DtmVariable>"},
        // The device counts milliseconds, the unit is the second: value and limits alike are
        // written as seconds, a number the unsigned type no longer names.
        {"a scaled number, its limits and its unit in one scale", "display_update_interval",
         [](DDVariable& v) { v.SetValue(Variant(500)); }, false, "",
         "<fdt:DtmVariable name=\"display_update_interval\" descriptor=\"\" statusFlag=\"ok\">" +
             valueElement("rw", variant("double", "<fdt:NumberData number=\"0.5\"/>")) +
             kDampingUnit +
             "<fdt:Ranges writeAccess=\"1\"><fdt:Range><fdt:LowerRange><fdt:NumberData "
             "number=\"0.1\"/></fdt:LowerRange><fdt:UpperRange><fdt:NumberData number=\"10\"/>"
             "</fdt:UpperRange>" +
             kDampingUnit + "</fdt:Range></fdt:Ranges></fdt:DtmVariable>"},
        {"a text without the blanks that fill its field", "descriptor",
         [](DDVariable& v) { v.SetValue(Variant("LINE 3 PRESSURE ")); }, false, "",
         "<fdt:DtmVariable name=\"descriptor\" descriptor=\"\" statusFlag=\"ok\">" +
             valueElement("rw",
                          variant("packedAscii", "<fdt:StringData string=\"LINE 3 PRESSURE\"/>")) +
             "</fdt:DtmVariable>"},
        // A value that is no number and has no display text still gives the element, flagged.
        {"a value that cannot be converted gets a status entry", "pv_damping",
         [](DDVariable& v) { v.SetValue(Variant("abc")); }, false, "",
         "<fdt:DtmVariable name=\"pv_damping\" descriptor=\"\" statusFlag=\"error\">" +
             valueElement("rw", "<fdt:Display string=\"\"/>") + kDampingUnit + kDampingRanges +
             "<fdt:StatusInformation><fdt:EnumeratorEntry index=\"13\" name=\"Error13\" "
             "descriptor=\"the value &apos;abc&apos; of pv_damping is no number\"/>"
             "</fdt:StatusInformation></fdt:DtmVariable>"},
    };
    // The limits and scaled values pass through number formatting as well, so this table too runs
    // under both decimal separators.
    for (const auto& locale : {testsupport::pointUserLocale(), testsupport::commaUserLocale()}) {
        const testsupport::ScopedUserLocale scope(locale);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.title) + ", decimal separator " + locale.decimalSeparator);
            DDVariable v = variable(row.name);
            row.adjust(v);
            const std::string element =
                converter.xmlConvertDtmVariable(v, row.forceReadOnly, row.descriptor);
            EXPECT_EQ(element, row.expected);
            // The returned node is not used; the call is made for the schemas' judgement of the
            // element.
            schemas.fragment(element);
        }
    }
}

// The bytes of this value split into day 0, month 12 and year 1900 + 122. The conversion has to
// fail, yet the caller still gets a complete element, flagged and with the cause in its status
// entry.
TEST_F(clsXmlConverterTest, ADateThatDoesNotExistIsFlaggedInsteadOfFailingTheElement) {
    DDVariable date = variable("date");
    date.SetValue(Variant(0x000C7A)); // day 0 of December 2022
    const std::string element = converter.xmlConvertDtmVariable(date, false);
    EXPECT_THAT(element, ::testing::StartsWith("<fdt:DtmVariable name=\"date\" descriptor=\"\" "
                                               "statusFlag=\"error\"><fdt:Value"));
    // The fdt:Value is present but must not hold a typed value; a day moved to the nearest valid
    // date would show up here.
    EXPECT_THAT(element, ::testing::Not(::testing::HasSubstr("fdt:Variant")));
    // 13 is the number under which a type mismatch is reported, also in the audit documents
    // further down. The text names the date in day, month, year order.
    EXPECT_THAT(element, ::testing::EndsWith(
                             "<fdt:StatusInformation><fdt:EnumeratorEntry index=\"13\" "
                             "name=\"Error13\" descriptor=\"the date bytes 0.12.2022 form no "
                             "calendar date\"/></fdt:StatusInformation></fdt:DtmVariable>"));
    schemas.fragment(element);
}

// A range is written only if both limits are known. The last case has both and shows that the
// omission comes from the missing limit and not from the way the ranges are set up.
TEST_F(clsXmlConverterTest, RangesWithoutLimitsOrWithOneLimitOnlyAreLeftOut) {
    DDVariable v = variable("pv_damping");
    v.SetValue(Variant(1.0f));
    const struct {
        Variant lower, upper;
        bool written;
    } cases[] = {
        {Variant::null(), Variant::null(), false},
        {Variant(1.0f), Variant::null(), false},
        {Variant::null(), Variant(2.0f), false},
        {Variant(4.0f), Variant(20.0f), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.lower) + " .. " + shown(c.upper));
        // The same variable serves for all cases, so the range of the case before must be removed,
        // or the ranges would pile up.
        v.TypeInfo().ClearRanges();
        v.TypeInfo().AddRange(c.lower, c.upper);
        const std::string ranges = converter.xmlConvertRanges(v);
        if (c.written)
            EXPECT_EQ(ranges, "<fdt:Ranges writeAccess=\"1\"><fdt:Range><fdt:LowerRange>"
                              "<fdt:NumberData number=\"4\"/></fdt:LowerRange><fdt:UpperRange>"
                              "<fdt:NumberData number=\"20\"/></fdt:UpperRange>" +
                                  kDampingUnit + "</fdt:Range></fdt:Ranges>");
        else
            EXPECT_EQ(ranges, "");
        // Checks the same text in its place within the element. For a left-out range the string is
        // empty, so the unit must then be followed directly by the closing tag, with no empty
        // fdt:Ranges between them.
        EXPECT_THAT(converter.xmlConvertDtmVariable(v, false),
                    ::testing::EndsWith(kDampingUnit + ranges + "</fdt:DtmVariable>"));
    }
}

// ---- audit-trail documents -------------------------------------------------------------------

const std::string kEnvelope =
    "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMAuditTrailSchema.xml\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

/// The device event of a damping changed from 0.4 s to 2.5 s in the basic setup menu.
const std::string kDampingChange =
    kEnvelope +
    "<AuditTrailEvent><AuditTrailVariableEvent fdt:name=\"Basic setup\\Damping\" "
    "fdt:descriptor=\"Device\"><ChangedFrom><AuditTrailVariable  fdt:display=\"0.4\" "
    "fdt:statusFlag=\"ok\">" +
    kDampingUnit + kDampingRanges +
    "</AuditTrailVariable></ChangedFrom><ChangedTo><AuditTrailVariable  fdt:display=\"2.5\" "
    "fdt:statusFlag=\"ok\">" +
    kDampingUnit + kDampingRanges +
    "</AuditTrailVariable></ChangedTo></AuditTrailVariableEvent></AuditTrailEvent></FDT>";

// The variable supplies unit, ranges and error status, while the two displayed values come from
// the arguments. So one variable describes both sides of the change, and its error appears under
// ChangedFrom as well as under ChangedTo.
TEST_F(clsXmlConverterTest, AuditDocumentsOfVariableChangesAndFunctions) {
    DDVariable damping = variable("pv_damping");
    damping.SetValue(Variant(2.5f));
    DDVariable failed = variable("hardware_revision");
    // Set before the table below, because the documents are built while the table is initialised.
    failed.SetErrorCode(16);
    failed.SetErrorText("Access restricted");
    const std::string failedStatus =
        "<fdt:StatusInformation><fdt:EnumeratorEntry index=\"16\" name=\"Error16\" "
        "descriptor=\"Access restricted\"/></fdt:StatusInformation>";

    const struct {
        const char* title;
        // The calls take the new value before the old one, whereas the document shows the old one
        // first: 2.5 and 0.4 are passed, and 0.4 stands under ChangedFrom. An empty label is
        // replaced by the variable's name, and the label is escaped like any other text.
        std::string document;
        std::string expected;
    } cases[] = {
        {"device change",
         converter.xmlAUTDeviceVariableEvents(damping, "Basic setup\\Damping", Variant(2.5f),
                                              Variant(0.4f)),
         kDampingChange},
        // Without old value: an empty display and no unit, but ranges as usual.
        {"instance change without old value, empty label",
         converter.xmlAUTInstanceVariableEvents(damping, "", Variant(2.5f), Variant()),
         kEnvelope +
             "<AuditTrailEvent><AuditTrailVariableEvent fdt:name=\"pv_damping\" "
             "fdt:descriptor=\"Instance\"><ChangedFrom><AuditTrailVariable  fdt:display=\"\" "
             "fdt:statusFlag=\"ok\">" +
             kDampingRanges +
             "</AuditTrailVariable></ChangedFrom><ChangedTo><AuditTrailVariable  "
             "fdt:display=\"2.5\" fdt:statusFlag=\"ok\">" +
             kDampingUnit + kDampingRanges +
             "</AuditTrailVariable></ChangedTo></AuditTrailVariableEvent></AuditTrailEvent>"
             "</FDT>"},
        {"a variable with error carries it before and after",
         converter.xmlAUTDeviceVariableEvents(failed, "Rev & \"HW\"", Variant(3), Variant(2)),
         kEnvelope +
             "<AuditTrailEvent><AuditTrailVariableEvent fdt:name=\"Rev &amp; &quot;HW&quot;\" "
             "fdt:descriptor=\"Device\"><ChangedFrom><AuditTrailVariable  fdt:display=\"2\" "
             "fdt:statusFlag=\"error\">" +
             failedStatus +
             "</AuditTrailVariable></ChangedFrom><ChangedTo><AuditTrailVariable  "
             "fdt:display=\"3\" fdt:statusFlag=\"error\">" +
             failedStatus +
             "</AuditTrailVariable></ChangedTo></AuditTrailVariableEvent></AuditTrailEvent>"
             "</FDT>"},
        {"function event",
         converter.xmlAUTFunctionEvents("Method: Diagnostics\\Loop <test> & \"reset\" started"),
         kEnvelope + "<AuditTrailEvent><AuditTrailFunctionEvent fdt:display=\"Method: "
                     "Diagnostics\\Loop &lt;test&gt; &amp; &quot;reset&quot; started\"/>"
                     "</AuditTrailEvent></FDT>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.document, c.expected);
        schemas.document(c.document);
    }
}

// An audit document must not disclose a password. Masking depends on the type, as for access_code,
// and for text types also on the name, where the case of the letters does not matter.
TEST_F(clsXmlConverterTest, AuditDisplayTextsMaskSecretsAndListBitsFromTheLast) {
    // Builds variables the sample device does not have, so that the name alone can call for the
    // mask: their type codes are those of ordinary text.
    const auto named = [](const char* name, platform::hart::DDVariableTypeCode code) {
        DDVariable v{kerneltest::var(name)};
        v.SetTypeInfo(platform::hart::DDVariableType(code, 16));
        return v;
    };
    const struct {
        const char* title;
        DDVariable variable;
        // The texts differ in length, from 6 to 10 characters, but the mask is always eight
        // asterisks, so it does not give away the length either.
        Variant oldValue, newValue;
        const char* oldDisplay;
        const char* newDisplay;
    } cases[] = {
        {"password", variable("access_code"), Variant("old-secret"), Variant("new-secret"),
         "********", "********"},
        {"packed ascii named like a password",
         named("Service_PassWord", platform::hart::ddvTPackedAscii), Variant("OLDSECRET"),
         Variant("secret"), "********", "********"},
        {"ascii named like a password", named("passwd_hint", platform::hart::ddvTAscii),
         Variant("old secret"), Variant("new secret"), "********", "********"},
        {"ascii", variable("longTag"), Variant("PT-101"), Variant("PT-102 <main>"), "PT-101",
         "PT-102 &lt;main&gt;"},
        // Each bit's description in the converter's language, the last bit first.
        {"bit enumeration", variable("device_flags"), Variant(0), Variant(0x41),
         "C8PSK in multi-drop only:off | C8PSK capable:off | IEEE 802.15.4 DSSS:off | Protocol "
         "bridge device:off | EEPROM control:off | Multi-sensor device:off",
         "C8PSK in multi-drop only:off | C8PSK capable:on | IEEE 802.15.4 DSSS:off | Protocol "
         "bridge device:off | EEPROM control:off | Multi-sensor device:on"},
        {"enumeration", variable("pressure_unit"), Variant(12), Variant(7), "kPa", "bar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The empty label lets the variable's name stand in the document. That is acceptable for
        // the checks below, since none of the names used contains "secret".
        const std::string document =
            converter.xmlAUTInstanceVariableEvents(c.variable, "", c.newValue, c.oldValue);
        schemas.document(document);
        // The closing quote belongs to the text looked for, so a display that merely starts with
        // the expected text does not pass. The two blanks before fdt:display are part of the
        // converter's output and must be kept.
        const auto display = [](const char* element, const char* text) {
            return std::string("<") + element + "><AuditTrailVariable  fdt:display=\"" + text +
                   "\"";
        };
        EXPECT_THAT(document, ::testing::HasSubstr(display("ChangedFrom", c.oldDisplay)));
        EXPECT_THAT(document, ::testing::HasSubstr(display("ChangedTo", c.newDisplay)));
        // Searches the whole document, not just the display attribute. The search heeds the case
        // of letters, and one password row uses capitals, hence the second check.
        EXPECT_THAT(document, ::testing::Not(::testing::HasSubstr("secret")));
        EXPECT_THAT(document, ::testing::Not(::testing::HasSubstr("SECRET")));
    }
}

// The old value has no bits to list, the new one does. Only the side that fails is flagged:
// ChangedFrom gets an empty display and the status entry, while ChangedTo stays "ok" and shows bit
// 1 as on.
TEST_F(clsXmlConverterTest, AValueWithoutDisplayTextIsFlaggedInTheAuditDocument) {
    const DDVariable flags = variable("device_flags");
    const std::string document =
        converter.xmlAUTDeviceVariableEvents(flags, "", Variant(1), Variant("garbage"));
    EXPECT_EQ(document,
              kEnvelope +
                  "<AuditTrailEvent><AuditTrailVariableEvent fdt:name=\"device_flags\" "
                  "fdt:descriptor=\"Device\"><ChangedFrom><AuditTrailVariable  fdt:display=\"\" "
                  "fdt:statusFlag=\"error\"><fdt:StatusInformation><fdt:EnumeratorEntry "
                  "index=\"13\" name=\"Error13\" descriptor=\"Type mismatch\"/>"
                  "</fdt:StatusInformation></AuditTrailVariable></ChangedFrom><ChangedTo>"
                  "<AuditTrailVariable  fdt:display=\"C8PSK in multi-drop only:off | C8PSK "
                  "capable:off | IEEE 802.15.4 DSSS:off | Protocol bridge device:off | EEPROM "
                  "control:off | Multi-sensor device:on\" fdt:statusFlag=\"ok\">"
                  "</AuditTrailVariable></ChangedTo></AuditTrailVariableEvent></AuditTrailEvent>"
                  "</FDT>");
    schemas.document(document);
}

/// An audit-trail manager that records like its base and builds its documents with converters
/// bound to the component set, the online one for device events and the offline one for the
/// others.
class ConvertingAuditTrail : public testsupport::RecordingAuditTrail {
public:
    // Both converters start unbound; the fixture below binds them to its component set before the
    // kernel gets this audit trail.
    clsXmlConverter online;
    clsXmlConverter offline;

    std::string GetAuditTrailDeviceVariableEventDocument(const DDVariable& variable,
                                                         const std::string& label,
                                                         const Variant& newValue,
                                                         const Variant& oldValue) override {
        return online.xmlAUTDeviceVariableEvents(variable, label, newValue, oldValue);
    }
    std::string GetAuditTrailInstanceVariableEventDocument(const DDVariable& variable,
                                                           const std::string& label,
                                                           const Variant& newValue,
                                                           const Variant& oldValue) override {
        return offline.xmlAUTInstanceVariableEvents(variable, label, newValue, oldValue);
    }
    std::string GetAuditTrailFunctionEventDocument(const std::string& text) override {
        return offline.xmlAUTFunctionEvents(text);
    }
};

// Runs the converter where the kernel needs it: commit plays the user's action, the kernel calls
// the audit trail, the audit trail has a converter build the document, and events returns what was
// recorded.
class AuditedKernel : public clsXmlConverterTest {
protected:
    void SetUp() override {
        // Must come first, because db, kernel and set, all used below, are set up by the base
        // fixtures.
        clsXmlConverterTest::SetUp();
        db->WriteValue(kerneltest::var("__TSY__DATASETLOCKSTATE"), Variant(std::int16_t{0}));
        db->WriteValue(kerneltest::var("__TSY__FDTUserLevel"), Variant(std::int32_t{2}));
        kernel->SetWriteAllVariablesAfterEdit(true);
        // Done before SetAuditTrail, so the kernel never holds an audit trail with unbound
        // converters. They take the language current at this moment, which is English from the
        // base fixture.
        audit->online.SetComponentModel(set);
        audit->offline.SetComponentModel(set);
        kernel->SetAuditTrail(audit);
    }

    /// The user enters `item` of `menu` and commits `value` (nothing for a method).
    void commit(const char* menuName, const char* item, const Variant& value) {
        // Menus and items are addressed by their names, not by the labels the user sees; the
        // labels turn up only in the resulting documents.
        const auto menu = kernel->AsyncStartMenu(
            platform::hart::DDObjectRef(menuName, platform::hart::DDObjectKind::Menu));
        ASSERT_TRUE(menu);
        // Stays empty if no item matches. The loop does not stop at a hit, so with several items
        // of one name the last one that has an entry is used.
        std::optional<platform::hart::WorkerDBEntry> obj;
        for (const auto& entry : menu->Items())
            if (entry.Reference().Name() == item && entry.Entry())
                obj = *entry.Entry();
        // Guards the dereference below. ASSERT leaves only this function, not the calling test,
        // which then goes on and fails at its count of events.
        ASSERT_TRUE(obj) << item;
        // An Empty value means that the item is a method: nothing is laid down in the gui for it,
        // and the last argument of ExecuteMenu becomes true. The value has to be in place before
        // that call.
        if (!value.isEmpty())
            gui->objectValues[item] = value;
        kernel->ExecuteMenu(*menu, *obj, value.isEmpty());
    }

    /// The documents sent, in order.
    std::vector<std::string> events() const {
        // The recorder notes each call as one text with its kind in front. Only those starting
        // with "event " count; that prefix has 6 characters, so substr(6) leaves the bare
        // document.
        std::vector<std::string> documents;
        for (const auto& call : audit->calls)
            if (call.rfind("event ", 0) == 0)
                documents.push_back(call.substr(6));
        return documents;
    }

    // Created with the fixture object, thus before SetUp, which binds its converters. Shared,
    // because the kernel is handed it as well.
    std::shared_ptr<ConvertingAuditTrail> audit = std::make_shared<ConvertingAuditTrail>();
};

TEST_F(AuditedKernel, ADeviceWriteIsReportedWithTheConvertersDocument) {
    audit->mode = 1;
    kernel->SetDataSetRole(lib::kOnlineDataSet);
    // Has to be written before the commit, as this is where the 0.4 under ChangedFrom comes from.
    db->WriteValue(kerneltest::var("pv_damping"), Variant(0.4f)); // the value known before

    commit("basic_setup_menu", "pv_damping", Variant(2.5f));

    // Compared with a tolerance, since the value travels as a float. The check also makes sure
    // that the report belongs to a write that really reached the device.
    EXPECT_NEAR(device().state().damping, 2.5, 1e-6) << "the device took the value";
    // Exactly start, one event and end. ASSERT is needed because front and back must not be called
    // on an empty list.
    ASSERT_EQ(audit->calls.size(), 3u);
    EXPECT_THAT(audit->calls.front(), ::testing::StartsWith("start "));
    EXPECT_THAT(audit->calls.back(), ::testing::StartsWith("end "));
    ASSERT_EQ(events().size(), 1u);
    // The same constant as in the direct converter test. The commit passed only names, so the
    // label "Basic setup\Damping", menu and item joined by a backslash, is put together on the
    // way.
    EXPECT_EQ(events()[0], kDampingChange);
    schemas.document(events()[0]);
}

TEST_F(AuditedKernel, AnInstanceChangeAndAMethodRunAreReportedWithTheConvertersDocuments) {
    audit->mode = 2;
    kernel->SetDataSetRole(lib::kOfflineDataSet);
    gui->SetLanguageID("de");
    // SetUp bound this converter while the language was still English; without this step the unit
    // names would stay English although the menu labels are German.
    audit->offline.SetComponentModel(set); // takes the bridge's language anew

    db->WriteValue(kerneltest::var("pressure_unit"), Variant(12)); // the value known before

    // 1 and 12 are indexes of the unit list, and the document must show their names. The German
    // text for 1 is "inH2O (20 °C)", so the display also proves the language. The variable has
    // neither unit nor ranges, so both sides are otherwise empty.
    commit("basic_setup_menu", "pressure_unit", Variant(1));
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0],
              kEnvelope +
                  "<AuditTrailEvent><AuditTrailVariableEvent fdt:name=\"Grundeinstellung\\"
                  "Druckeinheit\" fdt:descriptor=\"Instance\"><ChangedFrom><AuditTrailVariable  "
                  "fdt:display=\"kPa\" fdt:statusFlag=\"ok\"></AuditTrailVariable></ChangedFrom>"
                  "<ChangedTo><AuditTrailVariable  fdt:display=\"inH2O (20 &#176;C)\" "
                  "fdt:statusFlag=\"ok\"></AuditTrailVariable></ChangedTo>"
                  "</AuditTrailVariableEvent></AuditTrailEvent></FDT>");
    schemas.document(events()[0]);

    // Drops the records of the first commit, so that the count below covers the method run alone.
    audit->calls.clear();
    // The Empty value tells commit that this item is a method. Its run gives two events, one at
    // the start and one at the end with the outcome.
    commit("diag_service_menu", "self_test", Variant());
    ASSERT_EQ(events().size(), 2u);
    // Only the labels are translated; "Method:", "started" and "finished (success)" around them
    // stay English in both documents.
    const std::string method = "Diagnose und Service\\Selbsttest";
    EXPECT_EQ(events()[0], kEnvelope +
                               "<AuditTrailEvent><AuditTrailFunctionEvent fdt:display=\"Method: " +
                               method + " started\"/></AuditTrailEvent></FDT>");
    EXPECT_EQ(events()[1], kEnvelope +
                               "<AuditTrailEvent><AuditTrailFunctionEvent fdt:display=\"Method: " +
                               method + " finished (success)\"/></AuditTrailEvent></FDT>");
    for (const auto& document : events())
        schemas.document(document);
}

// ---- language and minor fragments -----------------------------------------------------------

TEST_F(clsXmlConverterTest, TextsFollowTheLanguageTheBridgeHadWhenTheSetWasBound) {
    // The text in front is the default, followed by pairs of language and text. The literals end
    // after \xB0 because the letters F and C are hex digits and would otherwise become part of the
    // escape.
    const std::string text = "inH2O (68 \xC2\xB0"
                             "F)|de|inH2O (20 \xC2\xB0"
                             "C)";
    // Without a component set there is no language to ask for, and the default text in front is
    // used.
    clsXmlConverter unbound;
    EXPECT_EQ(unbound.xmlConvertStringData(text),
              "<fdt:StringData string=\"inH2O (68 &#176;F)\"/>");

    // Changes the language at the bridge only. The converter keeps the one it read when it was
    // bound, so the result must stay the same until the next SetComponentModel.
    gui->SetLanguageID("de");
    EXPECT_EQ(converter.xmlConvertStringData(text),
              "<fdt:StringData string=\"inH2O (68 &#176;F)\"/>")
        << "read once, when bound";
    converter.SetComponentModel(set);
    EXPECT_EQ(converter.xmlConvertStringData(text),
              "<fdt:StringData string=\"inH2O (20 &#176;C)\"/>");
    // Name and descriptor are translated independently, each from its own list of languages.
    EXPECT_EQ(converter.xmlConvertEnumeratorEntry(Variant(1), text, "Help|de|Hilfe"),
              "<fdt:EnumeratorEntry index=\"1\" name=\"inH2O (20 &#176;C)\" "
              "descriptor=\"Hilfe\"/>");
    // Passing null is allowed and takes the converter back to the default text, although the
    // bridge is still set to German.
    converter.SetComponentModel(nullptr);
    EXPECT_EQ(converter.xmlConvertDisplay(text), "<fdt:Display string=\"inH2O (68 &#176;F)\"/>");
}

TEST_F(clsXmlConverterTest, MinorFragments) {
    DDVariable damping = variable("pv_damping");
    damping.SetValue(Variant(0.5f));
    // The binary row goes from UTF-8 to single bytes: C3 BF is the character U+00FF and is written
    // as FF, after 41, 42 and 0A. A limit that is Null or infinite gives an empty element instead
    // of a number. Type numbers outside the known range, such as -1 and 16, give an empty name
    // rather than an error. The smallest integer is written as -2147483647 - 1 because 2147483648
    // alone does not fit an int.
    const struct {
        std::string fragment, expected;
    } cases[] = {
        {converter.xmlConvertSubstituteType(" float"),
         "<fdt:SubstituteType  substituteType=\" float\"/>"},
        {converter.xmlConvertSubstituteValue(damping),
         "<fdt:SubstituteValue><fdt:Variant dataType=\"float\"><fdt:NumberData number=\"0.5\"/>"
         "</fdt:Variant></fdt:SubstituteValue>"},
        {converter.xmlConvertStaticValue(Variant("a<b")), "<StaticValue staticValue=\"a&lt;b\"/>"},
        {converter.xmlConvertBinaryVariable("AB\n\xC3\xBF"),
         "<fdt:BinaryVariable binData=\"41420AFF\"/>"},
        {converter.xmlConvertBitEnumeratorEntry(-2147483647 - 1, "Fault", ""),
         "<fdt:BitEnumeratorEntry index=\"-2147483648\" name=\"Fault\"/>"},
        {converter.xmlConvertLowerRange(Variant::null()), "<fdt:LowerRange></fdt:LowerRange>"},
        {converter.xmlConvertUpperRange(Variant(std::numeric_limits<double>::infinity())),
         "<fdt:UpperRange></fdt:UpperRange>"},
        {clsXmlConverter::ConvertTypeToString(15), "unsigned"},
        {clsXmlConverter::ConvertTypeToString(-1), ""},
        {clsXmlConverter::ConvertTypeToString(16), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fragment, c.expected);
    // Goes through pointers to member functions, so both calls share one check; each is expected
    // to raise the same error.
    for (const auto& alarm :
         {&clsXmlConverter::xmlConvertAlarm, &clsXmlConverter::xmlConvertAlarms}) {
        // Written out by hand because number and source of the error are both examined.
        try {
            (converter.*alarm)();
            // Reached only if the call returns normally; without this line a call that raises
            // nothing would pass unnoticed.
            ADD_FAILURE() << "alarms are not supported";
        } catch (const ComError& error) {
            EXPECT_EQ(error.number(), platform::com::E_NOTIMPL);
            EXPECT_EQ(error.source(), "Framewright Intern");
        }
    }
}

// Tests the test schemas themselves: if they accepted anything, the schema checks in the tests
// above would prove nothing. It needs no device, so it does without the fixture.
TEST(FdtTestSchemas, RefuseWhatTheyDoNotDeclare) {
    testsupport::FdtTestSchemas schemas;
    // One fault per text: a required attribute is missing, a number has a decimal comma, a value
    // has no content, and a status flag has an undeclared word.
    for (const char* invalid : {
             "<fdt:NumberData/>",
             "<fdt:NumberData number=\"12,5\"/>",
             "<fdt:Value readAccess=\"1\" writeAccess=\"1\"></fdt:Value>",
             "<fdt:DtmVariable name=\"x\" statusFlag=\"bad\"><fdt:Value readAccess=\"1\" "
             "writeAccess=\"1\"><fdt:Display string=\"\"/></fdt:Value></fdt:DtmVariable>",
         }) {
        SCOPED_TRACE(invalid);
        // An empty refusal means that the document was accepted, so the text must not be empty.
        // Its wording is left open.
        EXPECT_NE(schemas.refusal(testsupport::FdtTestSchemas::asDocument(invalid)), "");
    }
}

} // namespace
