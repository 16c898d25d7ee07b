#include "Lib/fdtxml/clsXmlChannelConverter.h"

#include "platform/hart/DDCommand.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/DDResponseCodeList.h"
#include "tests/Lib/fdtxml/DocumentSetFixture.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/FdtTestSchemas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using platform::com::Variant;
using namespace platform::hart;
using testsupport::DDVariableBuilder;
using namespace std::string_literals;

DDObjectRef var(const std::string& name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}

DDDataItemList items(std::initializer_list<const char*> names) {
    DDDataItemList list;
    for (const auto* name : names)
        list.Add(DDDataItem(var(name)));
    return list;
}

/// The converter on the set of doubles; the DD knows a response-code variable, the device status
/// and a pressure with its unit.
class clsXmlChannelConverterTest : public documenttest::DocumentSetTest {
protected:
    clsXmlChannelConverterTest() {
        DDVariable responseCode = DDVariableBuilder("response_code", ddvTEnumerated).build();
        DDEnumList codes;
        codes.Add(0, "Success");
        codes.Add(32, "Busy|de|Beschäftigt", "Device busy");
        responseCode.TypeInfo().SetEnumList(codes);
        kernel->add(responseCode);
        kernel->add(DDVariableBuilder("device_status", ddvTBitEnumerated).build());
        kernel->add(DDVariableBuilder("pressure", ddvTFloat).unitVariable("pressure_unit").build());
        kernel->add(DDVariableBuilder("pressure_unit", ddvTEnumerated).build());
        converter.SetComponentModel(set);
    }

    lib::clsXmlChannelConverter converter;
};

TEST_F(clsXmlChannelConverterTest, FragmentsOfReferencesTextsAndAlarms) {
    DDEnumList alarms;
    alarms.Add(1, "High|de|Hoch");
    alarms.Add(2, "Low");
    const struct {
        std::string fragment;
        std::string expected;
    } cases[] = {
        {converter.xmlConvertChannelReference("PV<1>"),
         "<fdt:ChannelReference idref=\"PV&lt;1&gt;\"/>"},
        {converter.xmlConvertUnit("PV_UNIT"),
         "<fdt:Unit><fdt:ChannelReference idref=\"PV_UNIT\"/></fdt:Unit>"},
        {converter.xmlConvertLowerRange("LRV"),
         "<fdt:LowerRange><fdt:ChannelReference idref=\"LRV\"/></fdt:LowerRange>"},
        {converter.xmlConvertUpperRange("URV"),
         "<fdt:UpperRange><fdt:ChannelReference idref=\"URV\"/></fdt:UpperRange>"},
        // A run of control characters is one blank; a NUL ends the text.
        {converter.xmlConvertTextLine("one\ttwo\r\nthree\0four|de|eins"s),
         "<TextLine  fdt:string=\"one two three\"/>"},
        {converter.xmlConvertAlarm("High|de|Hoch", Variant(1)),
         "<fdt:Alarm alarmType=\"High\"><StaticValue staticValue=\"1\"/></fdt:Alarm>"},
        {converter.xmlConvertAlarmList(alarms),
         "<fdt:Alarms>\r<fdt:Alarm alarmType=\"High\"><StaticValue staticValue=\"1\"/></fdt:Alarm>"
         "<fdt:Alarm alarmType=\"Low\"><StaticValue "
         "staticValue=\"2\"/></fdt:Alarm>\r</fdt:Alarms>"},
        {converter.xmlConvertAlarmList(DDEnumList()), "<fdt:Alarms>\r\r</fdt:Alarms>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.fragment, c.expected);
    }
}

TEST_F(clsXmlChannelConverterTest, RequestReplyAndResponseCodes) {
    EXPECT_EQ(converter.xmlChannelConvertRequest(DDDataItemList()), "");
    EXPECT_EQ(converter.xmlChannelConvertReply(DDDataItemList()), "<Reply></Reply>");
    DDDataItemList request = items({"pressure_unit"});
    request.Add(DDDataItem(Variant(254))); // a constant carries no channel
    EXPECT_EQ(converter.xmlChannelConvertRequest(request),
              "<Request><fdt:ChannelReference idref=\"pressure_unit\"/></Request>");
    // response_code gives the codes, device_status is left out, the rest are channels.
    EXPECT_EQ(converter.xmlChannelConvertReply(
                  items({"response_code", "device_status", "pressure_unit", "pressure"})),
              "<Reply><fdt:ChannelReference idref=\"pressure_unit\"/><fdt:ChannelReference "
              "idref=\"pressure\"/><ResponseCodes><fdt:EnumeratorEntry index=\"0\" "
              "name=\"Success\"/><fdt:EnumeratorEntry index=\"32\" name=\"Busy\" "
              "descriptor=\"Device busy\"/></ResponseCodes></Reply>");
    EXPECT_THAT(kernel->reads, ::testing::ElementsAre("response_code", "device_status",
                                                      "pressure_unit", "pressure"));
    EXPECT_THAT([&] { converter.xmlChannelConvertReply(items({"unknown"})); },
                testsupport::throwsComError(platform::com::E_FAIL));

    DDResponseCodeList codes;
    EXPECT_EQ(converter.xmlChannelConvertResponseCodes(codes), "");
    codes.Add(5, 3, "Too few data bytes", "Request too short");
    EXPECT_EQ(converter.xmlChannelConvertResponseCodes(codes),
              "<ResponseCodes><fdt:EnumeratorEntry index=\"5\" name=\"Too few data bytes\" "
              "descriptor=\"Request too short\"/></ResponseCodes>");
}

TEST_F(clsXmlChannelConverterTest, CommandsCarryTheirOwnNumberAndFirstTransaction) {
    DDCommand write(DDObjectRef("write_pv_unit", DDObjectKind::Command));
    write.SetNumber(44);
    DDTransaction transaction(0);
    transaction.SetRequestItems(items({"pressure_unit"}));
    transaction.SetReplyItems(items({"response_code", "pressure_unit"}));
    transaction.ResponseCodes().Add(7, 3, "In write protect mode");
    write.Transactions().Add(transaction);
    const std::string content =
        "<Request><fdt:ChannelReference idref=\"pressure_unit\"/></Request><Reply>"
        "<fdt:ChannelReference idref=\"pressure_unit\"/><ResponseCodes><fdt:EnumeratorEntry "
        "index=\"0\" name=\"Success\"/><fdt:EnumeratorEntry index=\"32\" name=\"Busy\" "
        "descriptor=\"Device busy\"/></ResponseCodes></Reply><ResponseCodes>"
        "<fdt:EnumeratorEntry index=\"7\" name=\"In write protect mode\"/></ResponseCodes>";
    EXPECT_EQ(converter.xmlChannelConvertWriteCommand(write),
              "<WriteCommand commandNumber=\"44\">" + content + "</WriteCommand>");
    EXPECT_EQ(converter.xmlChannelConvertReadCommand(write),
              "<ReadCommand commandNumber=\"44\">" + content + "</ReadCommand>");
}

/// The FDTChannel element of a channel document; fails the test for a document the FDT schemas
/// refuse.
platform::xml::Node channelOf(testsupport::FdtTestSchemas& schemas, const std::string& text) {
    const auto root = schemas.document(text);
    return root ? root.selectSingleNode("FDTChannel") : platform::xml::Node();
}

TEST_F(clsXmlChannelConverterTest, ChannelDocumentsOfAProcessVariableAndItsUnit) {
    DDVariable unit = *kernel->GetVariable(var("pressure_unit"));
    unit.SetLabel("Unit");
    kernel->read["pressure_unit"] = unit;
    testsupport::FdtTestSchemas schemas;
    const auto pv = channelOf(
        schemas, converter.xmlChannelConvertFDTChannelVariable(
                     *kernel->GetVariable(var("pressure")), "PT-101 $(ID)", "PV<ID>", -1));
    EXPECT_EQ(pv.getAttribute("fdt:tag").toString(), "PT-101 $(ID)");
    EXPECT_EQ(pv.getAttribute("fdt:id").toString(), "PV<ID>");
    EXPECT_EQ(pv.getAttribute("channelName").toString(), "pressure");
    EXPECT_EQ(pv.getAttribute("dataType").toString(), "float");
    EXPECT_EQ(pv.getAttribute("byteLength").toString(), "4");
    EXPECT_EQ(pv.getAttribute("protectedByChannelAssignment").toString(), "1")
        << "True as the schema's boolean";
    const auto value = pv.selectSingleNode("ProcessValue");
    EXPECT_EQ(value.getAttribute("unit").toString(), "pressure_unit");
    const auto version = pv.selectSingleNode("fdt:VersionInformation");
    EXPECT_EQ(version.getAttribute("vendor").toString(), "Tarvik Instruments");
    EXPECT_EQ(version.getAttribute("version").toString(), "1.0.3");

    const auto unitChannel = channelOf(schemas, converter.xmlChannelConvertFDTChannelUnit(
                                                    unit, "PV_ID", "PT-101", "PV_UNIT_ID", 0));
    EXPECT_EQ(unitChannel.getAttribute("channelName").toString(), "pressure_unit");
    EXPECT_EQ(unitChannel.getAttribute("dataType").toString(), "byte");
    EXPECT_EQ(unitChannel.getAttribute("byteLength").toString(), "1");
    EXPECT_EQ(unitChannel.selectSingleNode("ProcessValue").getAttribute("unitOf").toString(),
              "PV_ID");
    EXPECT_EQ(unitChannel.selectNodes("fdt:EnumeratorEntries/fdt:EnumeratorEntry").length(), 2);
}

TEST_F(clsXmlChannelConverterTest, DataTypeAndByteLengthFollowTheDDType) {
    const struct {
        DDVariableTypeCode code;
        std::int32_t size;
        const char* dataType;
        const char* byteLength;
    } cases[] = {
        {ddvTFloat, 4, "float", "4"},
        {ddvTDouble, 8, "double", "8"},
        {ddvTEnumerated, 2, "byte", "2"},
        {ddvTBitEnumerated, 1, "", "1"},
        {ddvTIndex, 1, "", "1"},
        {ddvTPackedAscii, 8, "packedAscii", "6"},
        {ddvTAscii, 32, "ascii", "32"},
        {ddvTDate, 3, "date", "3"},
        {ddvTTimeValue, 4, "unsigned", "4"},
    };
    testsupport::FdtTestSchemas schemas;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataType);
        DDVariable variable = DDVariableBuilder("value", c.code).size(c.size).unit("bar").build();
        const auto channel = channelOf(
            schemas, converter.xmlChannelConvertFDTChannelVariable(variable, "T", "ID", 0));
        EXPECT_EQ(channel.getAttribute("dataType").toString(), c.dataType);
        EXPECT_EQ(channel.getAttribute("byteLength").toString(), c.byteLength);
        // Without unit variable the constant unit stands for it.
        EXPECT_EQ(channel.selectSingleNode("ProcessValue").getAttribute("unit").toString(), "bar");
    }
}

} // namespace
