#include "Lib/fdtxml/clsFDT12Channel.h"

#include "Lib/common/FramewrightError.h"
#include "Lib/common/xmlTools.h"
#include "platform/com/ClassRegistry.h"
#include "platform/fdt/ProtocolIds.h"
#include "tests/Lib/fdtxml/DocumentSetFixture.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/FdtTestSchemas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using lib::clsFDT12Channel;
using platform::com::ComError;
using platform::com::Variant;
using namespace platform::hart;
using testsupport::DDVariableBuilder;
using testsupport::TraceCall;

const std::string kHart(platform::fdt::kProtocolIdHart);

/// Channels of the DD variables of the set of doubles, created by ProgID as a frame's peer would.
class clsFDT12ChannelTest : public documenttest::DocumentSetTest {
protected:
    std::shared_ptr<clsFDT12Channel> channel(const std::string& name, const DDVariable& variable,
                                             std::int16_t read = -1, std::int16_t write = -1) {
        auto made = platform::com::CreateObjectAs<clsFDT12Channel>(clsFDT12Channel::ProgID);
        made->InitNew(name, set, business, variable, read, write);
        return made;
    }

    /// The FDTChannel element of a channel document; a document the FDT schemas refuse fails
    /// the test.
    platform::xml::Node channelOf(const std::string& text) {
        const auto root = schemas.document(text);
        return root ? root.selectSingleNode("FDTChannel") : platform::xml::Node();
    }

    std::vector<TraceCall>& traces() { return *gui->traceLog; }

    testsupport::FdtTestSchemas schemas;
    DDVariable pv = DDVariableBuilder("pressure_value", ddvTFloat).value(Variant(12.5f)).build();
};

TEST_F(clsFDT12ChannelTest, PathAndAnswersForOtherProtocolsAreTraced) {
    const auto pvChannel = channel("PV", pv);
    EXPECT_EQ(pvChannel->GetChannelPath(), "FDT\\PV");
    EXPECT_EQ(pvChannel->GetChannelParameters("path", "{" + kHart + "}"), "<FDT/>");
    EXPECT_EQ(
        pvChannel->GetChannelParameters("path", std::string(platform::fdt::kProtocolIdProfibus)),
        "<FDT/>");
    EXPECT_FALSE(pvChannel->SetChannelParameters("path", kHart, "<FDT/>"));
    EXPECT_THAT(
        traces(),
        ::testing::ElementsAre(
            TraceCall{"TraceText", 0, "IFdtChannel_GetChannelPath\r\nresult: FDT\\PV"},
            TraceCall{"TraceText", 0,
                      "IFdtChannel_GetChannelParameters\r\nparameterPath: path\r\nprotocolId: {" +
                          kHart + "}\r\nresult: <FDT/>"},
            TraceCall{"TraceText", 0,
                      "IFdtChannel_GetChannelParameters\r\nparameterPath: path\r\nprotocolId: " +
                          std::string(platform::fdt::kProtocolIdProfibus) + "\r\nresult: <FDT/>"},
            TraceCall{"TraceText", 0,
                      "IFdtChannel_SetChannelParameters\r\nparameterPath: path\r\nprotocolId: " +
                          kHart + "\r\nxmlDocument: <FDT/>\r\nresult: False"}));
}

TEST_F(clsFDT12ChannelTest, HartDocumentOfAProcessVariable) {
    business->tag = "PT-101 <$(ID)>";
    const auto pvChannel = channel("PV_ID", pv, /*read=*/3, /*write=*/-1);
    const std::string document = pvChannel->GetChannelParameters("", kHart);
    const auto element = channelOf(document);
    EXPECT_EQ(element.getAttribute("fdt:tag").toString(), "PT-101 <$(ID)>");
    EXPECT_EQ(element.getAttribute("fdt:id").toString(), "PV_ID");
    EXPECT_EQ(element.getAttribute("channelName").toString(), "pressure_value");
    EXPECT_EQ(element.getAttribute("dataType").toString(), "float");
    EXPECT_EQ(element.getAttribute("byteLength").toString(), "4");
    EXPECT_EQ(element.getAttribute("protectedByChannelAssignment").toString(), "1");
    const auto version = element.selectSingleNode("fdt:VersionInformation");
    EXPECT_EQ(version.getAttribute("vendor").toString(), "Tarvik & Sons"); // the registry's
    EXPECT_EQ(version.getAttribute("version").toString(), "1.0.3");
    EXPECT_EQ(version.getAttribute("date").toString(), "2024-03-14");
    // The read command's template, with the channel's own placeholders filled; no write command.
    const auto commands = element.selectSingleNode("Commands");
    const auto read = commands.selectSingleNode("ReadCommand");
    EXPECT_EQ(read.getAttribute("commandNumber").toString(), "3");
    EXPECT_EQ(read.selectSingleNode("Reply/fdt:ChannelReference").getAttribute("idref").toString(),
              "PV_ID");
    EXPECT_EQ(commands.selectNodes("*").length(), 1);
    EXPECT_EQ(traces().back().text,
              "IFdtChannel_GetChannelParameters\r\nparameterPath: \r\nprotocolId: " + kHart +
                  "\r\nresult: " + document);
}

TEST_F(clsFDT12ChannelTest, EnumerationsRangesAndTheProtectedFlag) {
    const DDVariable unit = DDVariableBuilder("pressure_unit", ddvTEnumerated).build();
    const auto unitChannel = channel("PV_UNIT_ID", unit);
    const auto lower = channel("LRV_ID", pv);
    const auto upper = channel("URV_ID", pv);
    const auto pvChannel = channel("PV_ID", pv);
    pvChannel->SetUnitRange(unitChannel);
    pvChannel->SetLowerRange(lower);
    pvChannel->SetUpperRange(upper);
    pvChannel->SetAlarmCode(upper);
    pvChannel->SetProtected(false);

    const auto element = channelOf(pvChannel->GetChannelParameters("", kHart));
    EXPECT_EQ(element.getAttribute("protectedByChannelAssignment").toString(), "0");
    const auto range = element.selectSingleNode("fdt:Ranges/fdt:Range");
    const struct {
        const char* path;
        const char* idref;
    } references[] = {{"fdt:LowerRange/fdt:ChannelReference", "LRV_ID"},
                      {"fdt:UpperRange/fdt:ChannelReference", "URV_ID"},
                      {"fdt:Unit/fdt:ChannelReference", "PV_UNIT_ID"}};
    for (const auto& reference : references) {
        SCOPED_TRACE(reference.path);
        EXPECT_EQ(range.selectSingleNode(reference.path).getAttribute("idref").toString(),
                  reference.idref);
    }
    EXPECT_EQ(element.selectNodes("fdt:Alarms/*").length(), 0);

    const auto unitElement = channelOf(unitChannel->GetChannelParameters("", kHart));
    EXPECT_EQ(unitElement.getAttribute("dataType").toString(), "byte");
    EXPECT_EQ(unitElement.getAttribute("byteLength").toString(), "1");
    EXPECT_EQ(unitElement.selectNodes("fdt:EnumeratorEntries/fdt:EnumeratorEntry").length(), 2);
    EXPECT_FALSE(unitElement.selectSingleNode("fdt:Ranges"));

    // A unit range needs both range channels.
    const auto incomplete = channel("PV_ID", pv);
    incomplete->SetUnitRange(unitChannel);
    EXPECT_THAT([&] { incomplete->GetChannelParameters("", kHart); },
                testsupport::throwsComError(platform::com::E_POINTER));
}

TEST_F(clsFDT12ChannelTest, WithoutTheDDLibrarysKeyOrVariableThereIsNoDocument) {
    EXPECT_THAT([] { clsFDT12Channel().GetChannelParameters("", kHart); },
                testsupport::throwsComError(platform::com::E_POINTER));
    platform::registry::ScopedRegistry empty{
        platform::registry::Registry::loadFromText("Windows Registry Editor Version 5.00\n")};
    const auto pvChannel = channel("PV_ID", pv);
    try {
        pvChannel->GetChannelParameters("", kHart);
        ADD_FAILURE() << "no error";
    } catch (const ComError& error) {
        EXPECT_EQ(error.number(), platform::com::E_FAIL);
        EXPECT_EQ(error.source(), lib::kFrameErrorSource);
    }
    EXPECT_TRUE(traces().empty());
}

TEST_F(clsFDT12ChannelTest, CommandTemplatesByNumber) {
    EXPECT_EQ(clsFDT12Channel::ReadCommandTemplate(-1), " ");
    EXPECT_EQ(clsFDT12Channel::ReadCommandTemplate(3),
              lib::ReadTemplateFile("fdthart_command3.xml", ""));
    EXPECT_NE(clsFDT12Channel::ReadCommandTemplate(3).find("commandNumber=\"3\""),
              std::string::npos);
    EXPECT_EQ(clsFDT12Channel::ReadCommandTemplate(250), "");
}

} // namespace
