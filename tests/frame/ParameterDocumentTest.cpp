// The frame's reading of a DTM's parameter document and the document of a user's edits: what a
// typed value becomes, and what is refused before the DTM sees it.
#include "frame/ParameterDocument.h"

#include "tests/support/ComErrorMatchers.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using ::testing::HasSubstr;

// Wraps `data` in the Value and Variant elements of a writable variable. The strings are joined
// unescaped, so `data` must already be well-formed XML, as `number` returns it, and `name` and
// `type` must hold no quote or markup.
std::string variable(const std::string& name, const std::string& type, const std::string& data) {
    return "<fdt:DtmVariable name=\"" + name + "\"><fdt:Value writeAccess=\"1\">" +
           "<fdt:Variant dataType=\"" + type + "\">" + data +
           "</fdt:Variant></fdt:Value></fdt:DtmVariable>";
}

std::string number(const std::string& value) {
    return "<fdt:NumberData number=\"" + value + "\"/>";
}

/// A document of one variable of each kind a user types a number into.
const frame::ParameterDocument& document() {
    // Parsed on the first call and shared by the tests after it. Edits go through the const
    // `changed`, so each starts from these same values, whatever ran before.
    static const frame::ParameterDocument parsed(
        "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMParameterSchema.xml\" "
        "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmDevice fdt:tag=\"PT-1\">"
        "<BusInformation><SlaveAddress slaveAddress=\"0\"/></BusInformation><ExportedVariables>"
        "<fdt:DtmVariables name=\"set\">" +
        variable("signed", "int", number("-5")) + variable("whole", "unsigned", number("5")) +
        variable("slot", "index", number("1")) + variable("damping", "float", number("0.5")) +
        variable("alarms", "bitEnumerator",
                 "<fdt:BitEnumeratorVariable><fdt:BitVariable/><fdt:BitEnumeratorEntries>"
                 "<fdt:EnumeratorEntry index=\"1\" name=\"low\"/>"
                 "<fdt:EnumeratorEntry index=\"2\" name=\"high\"/>"
                 "</fdt:BitEnumeratorEntries></fdt:BitEnumeratorVariable>") +
        variable("made", "date", "<fdt:TimeData time=\"2020-01-31\"/>") +
        variable("descriptor", "packedAscii", "<fdt:StringData string=\"OLD\"/>") +
        "</fdt:DtmVariables></ExportedVariables></DtmDevice></FDT>");
    return parsed;
}

/// The value `name` has in the document of the edit `name`=`value`.
std::string edited(const std::string& name, const std::string& value) {
    // Goes the whole way round: the edited document is parsed again and the value read back from
    // it. The result of `find` is dereferenced unchecked, so `name` must be one of the variables
    // in `document()`.
    return frame::ParameterDocument(document().changed({{name, value}})).find(name)->value;
}

// The cases sit just outside what each type takes. `alarms` has the bits 1 and 2, so 3 is its
// largest value; 1e400 is beyond a double, which ends near 1.8e308; the two dates are one day
// before and one day after the range.
TEST(ParameterDocument, NumbersBeyondWhatTheTypeHoldsAreRefusedWithValueAndRange) {
    const struct {
        const char* name;
        const char* value;
        const char* says;
    } cases[] = {
        {"whole", "-1e30", "is no number from 0 on"},
        {"alarms", "1e30", "sets bits that 'alarms' does not have"},
        {"alarms", "-1e30", "sets bits that 'alarms' does not have"},
        {"signed", "inf", "is no number"},
        {"whole", "nan", "is no number"},
        {"damping", "inf", "is no number"},
        {"damping", "-inf", "is no number"},
        {"damping", "nan", "is no number"},
        {"damping", "1e400", "is no number"},
        {"made", "1899-12-31", "(1900-01-01 to 2155-12-31)"},
        {"made", "2156-01-01", "(1900-01-01 to 2155-12-31)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        EXPECT_THAT(
            [&] {
                document().changed({{c.name, c.value}});
            },
            testsupport::throwsComError(platform::com::E_INVALIDARG));
        // The edit is made a second time because the matcher above checks the error code, while
        // this call yields the message.
        const auto refusal = testsupport::failureOf([&] {
            document().changed({{c.name, c.value}});
        });
        // The message must quote the text as typed, such as '-1e30', not a number formatted anew
        // from it.
        EXPECT_THAT(refusal, HasSubstr("'" + std::string(c.value) + "'"));
        EXPECT_THAT(refusal, HasSubstr(c.says));
    }
}

// -9223372036854775808 is the lowest signed 64-bit integer. 1e19 is above the highest signed one
// but below the unsigned limit of about 1.8e19, so it is written out in digits without a detour
// through a signed type or a rounded double.
TEST(ParameterDocument, NumbersAtTheEdgesOfTheTypesAreWrittenExactly) {
    EXPECT_EQ(edited("signed", "-9223372036854775808"), "-9223372036854775808");
    EXPECT_EQ(edited("whole", "1e19"), "10000000000000000000");
    EXPECT_EQ(edited("slot", "2"), "2");
    // 3 is 1 + 2, so both entries are set and the value reads back as their names.
    EXPECT_EQ(edited("alarms", "3"), "low, high");
    EXPECT_EQ(edited("made", "2155-12-31"), "2155-12-31");
}

TEST(ParameterDocument, WholeNumbersNoIntegerHoldsGoAsTypedForTheDtmToNameTheLimits) {
    // The document does not tell a variable's size: the DTM refuses these naming its own.
    EXPECT_EQ(edited("signed", "1e30"), "1e30");
    // Surrounding space and a leading plus are dropped, but the exponent stays: 1e30 fits no
    // 64-bit integer to expand it from, unlike 1e19 above.
    EXPECT_EQ(edited("signed", " -1e30"), "-1e30");
    // 2^63, one more than the highest signed 64-bit integer.
    EXPECT_EQ(edited("signed", "9223372036854775808"), "9223372036854775808");
    EXPECT_EQ(edited("whole", "+1e30"), "1e30");
    // 2^64, one more than the highest unsigned 64-bit integer.
    EXPECT_EQ(edited("slot", "18446744073709551616"), "18446744073709551616");
}

// Letters are raised; the space, digit and hyphen stay as they are.
TEST(ParameterDocument, PackedAsciiIsWrittenInTheCapitalsTheDeviceKeeps) {
    EXPECT_EQ(edited("descriptor", "lower 1-a"), "LOWER 1-A");
}

// The attribute is renamed on DtmDeviceType, while the same attribute on another element keeps its
// name.
TEST(ParameterDocument, ThePreviousVersionsClassificationAttributeTakesTheNewName) {
    const std::string old =
        "<?xml version=\"1.0\"?><FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
        "<fdt:DtmDeviceType classification=\"pressure\"/><fdt:Other classification=\"x\"/></FDT>";
    const auto current = frame::currentParameterForm(old);
    EXPECT_THAT(current, HasSubstr("<fdt:DtmDeviceType classificationId=\"pressure\"/>"));
    EXPECT_THAT(current, HasSubstr("<fdt:Other classification=\"x\"/>"));
    // With both names present, a rename would give the element two attributes called
    // classificationId, which is not well-formed XML.
    const std::string both =
        "<FDT><DtmDeviceType classification=\"a\" classificationId=\"b\"/></FDT>";
    // Text that is not XML comes back as it was instead of raising an error.
    for (const auto& unchanged : {both, std::string("no XML classification=")})
        EXPECT_EQ(frame::currentParameterForm(unchanged), unchanged);
}

TEST(ParameterDocument, ThePreviousVersionsNameIsTakenAtAnyDepth) {
    // Deep enough that a walk recursing once per level could exhaust the stack.
    constexpr int kDepth = 100000;
    std::string text = "<FDT>";
    for (int i = 0; i < kDepth; ++i)
        text += "<g>";
    text += "<DtmDeviceType classification=\"a\"/>";
    for (int i = 0; i < kDepth; ++i)
        text += "</g>";
    text += "</FDT>";
    EXPECT_THAT(frame::currentParameterForm(text),
                HasSubstr("<DtmDeviceType classificationId=\"a\"/>"));

    // A text whose tree would take more than a document may is left to the DTM to refuse.
    std::string dense = "<FDT><DtmDeviceType classification=\"a\"/>";
    // Many siblings instead of depth. The DtmDeviceType in front would otherwise be renamed, so
    // getting the text back unchanged shows that the limit took effect.
    for (int i = 0; i < 2000000; ++i)
        dense += "<a/>";
    dense += "</FDT>";
    EXPECT_EQ(frame::currentParameterForm(dense), dense);
}

TEST(ParameterDocument, EveryValueCountsWholeAgainstTheBoundWhateverItHolds) {
    const auto folder = testsupport::makeTempDir("parameter-document");
    // A raw '>' is legal inside attribute values and comments, so a scan that took it for the end
    // of a tag would measure these values too short. The bound lies between the 61440 characters
    // of `fits` and the 71680 of `longValue`.
    const std::string longValue(70 * 1024, '>');
    const std::string fits(60 * 1024, '>');
    const struct {
        const char* what;
        std::string text;
        const char* line; ///< nullptr: the document is read
    } cases[] = {
        {"an attribute value of '>'", "<FDT>\n<a\n b=\"" + longValue + "\"/></FDT>", "line 3"},
        {"a value holding the other quote", "<FDT>\n<a b='\"" + longValue + "'/></FDT>", "line 2"},
        {"a text", "<FDT>\n\n<a>" + longValue + "</a></FDT>", "line 3"},
        {"a comment", "<FDT><!--" + longValue + "--></FDT>", "line 1"},
        {"a name", "<FDT><a" + std::string(70 * 1024, 'b') + "/></FDT>", "line 1"},
        {"values that fit", "<FDT><a b=\"" + fits + "\">" + fits + "</a></FDT>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = folder / "document.xml";
        testsupport::writeFile(file, c.text);
        if (!c.line) {
            // A document within the bound is returned exactly as it stands in the file.
            EXPECT_EQ(frame::readParameterDocument(file), c.text);
            continue;
        }
        // The message names the file and the line, so that the user can find the value.
        EXPECT_THAT(testsupport::failureOf([&] { frame::readParameterDocument(file); }),
                    HasSubstr(file.string() + ", " + c.line + ": a value is longer"));
    }
}

} // namespace
