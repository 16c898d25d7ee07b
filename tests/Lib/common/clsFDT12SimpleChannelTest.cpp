/*
 * Checks a channel that describes itself to a frame application as an FDT XML document. The
 * channel starts with a document filled from InitChannel, and the frame may replace it through
 * SetChannelParameters. What the channel answers depends on its business object: it must still
 * exist and be in a state that has data, otherwise paths and documents come back empty and new
 * documents are refused. Refusals of unreadable documents go to a trace log, which the tests read
 * through a recording GUI bridge.
 */
#include "Lib/common/clsFDT12SimpleChannel.h"

#include "platform/xml/SchemaCache.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubComponents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using lib::clsFDT12SimpleChannel;
using platform::xml::Node;

// Hands out one and the same recording bridge on every call, so the tests can read what the
// channel traced.
class TracedSet : public testsupport::StubComponents {
public:
    std::shared_ptr<testsupport::RecordingGuiBridge> gui =
        std::make_shared<testsupport::RecordingGuiBridge>();
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
};

/// A channel as the business object sets it up, in a configured business object whose schema
/// folder holds the FDT schemas.
class clsFDT12SimpleChannelTest : public ::testing::Test {
protected:
    // The schema folder and a state with data are set before InitChannel, and the schema cache is
    // cleared so that no schemas from an earlier test are used.
    void SetUp() override {
        platform::xml::SchemaCache::resetForThread();
        owner->schemaPath = testsupport::fdtTestSchemaFolder();
        owner->SetDtmState(5);
        channel->SetComponentModel(set);
        channel->SetBusinessObject(owner);
        channel->SetDDFolder("/dd/SamplePT7");
        channel->InitChannel("T1", "PV_PRIMARY_VARIABLE", "PV_PRIMARY_VARIABLE",
                             "PV_PRIMARY_VARIABLE_ID", 4, "float");
    }
    void TearDown() override { platform::xml::SchemaCache::resetForThread(); }

    /// The FDTChannel element of the channel's current document, validated.
    Node channelElement() {
        const Node root = schemas.document(channel->GetChannelParameters("", ""));
        return root ? root.selectSingleNode("FDTChannel") : Node();
    }
    // If there is no valid document, the placeholder makes the comparison fail with a readable
    // text instead of asking an empty node for an attribute.
    std::string attribute(const std::string& name) {
        const Node element = channelElement();
        return element ? element.getAttribute(name).toString() : std::string("<no document>");
    }
    // The id, name and tag are "X", unlike anything InitChannel sets, so a test can tell the
    // frame's document from the channel's first one.
    std::string withProtection(const std::string& value) {
        return "<FDT xmlns=\"x-schema:FDTBasicChannelParameterSchema.xml\"><FDTChannel id=\"X\" "
               "name=\"X\" tag=\"X\" dataType=\"float\" byteLength=\"4\" "
               "protectedByChannelAssignment=\"" +
               value + "\"/></FDT>";
    }

    // The channel does not keep its business object alive. This pointer does, and resetting it is
    // how a test makes the object disappear.
    std::shared_ptr<testsupport::BusinessObjectDouble> owner =
        std::make_shared<testsupport::BusinessObjectDouble>();
    std::shared_ptr<TracedSet> set = std::make_shared<TracedSet>();
    std::shared_ptr<clsFDT12SimpleChannel> channel = std::make_shared<clsFDT12SimpleChannel>();
    testsupport::FdtTestSchemas schemas;
    testsupport::RecordedMessageBoxes messageBoxes;
};

// Calling InitChannel again on the same channel must replace the whole description. The path is
// the first argument, a slash and the id, such as "T1/PV_PRIMARY_VARIABLE_ID". The DD folder is
// set separately and must survive.
TEST_F(clsFDT12SimpleChannelTest, TheTwoChannelsDescribeThemselvesFromTheTemplate) {
    const struct {
        const char* name;
        const char* id;
        std::uint8_t length;
        const char* type;
    } cases[] = {{"PV_PRIMARY_VARIABLE", "PV_PRIMARY_VARIABLE_ID", 4, "float"},
                 {"PV_PRIMARY_VARIABLE_UNIT", "PV_PRIMARY_VARIABLE_UNIT_ID", 1, "byte"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel->InitChannel("T1", c.name, c.name, c.id, c.length, c.type);
        EXPECT_EQ(channel->GetChannelPath(), std::string("T1/") + c.id);
        EXPECT_EQ(attribute("id"), c.id);
        EXPECT_EQ(attribute("name"), c.name);
        EXPECT_EQ(attribute("tag"), c.name);
        EXPECT_EQ(attribute("dataType"), c.type);
        EXPECT_EQ(attribute("byteLength"), std::to_string(c.length));
        EXPECT_EQ(attribute("protectedByChannelAssignment"), "0");
    }
    EXPECT_EQ(channel->DDFolder(), "/dd/SamplePT7");
}

TEST_F(clsFDT12SimpleChannelTest, ProtectionRoundTripsThroughTheFramesDocument) {
    // Protection starts at 0, so this order switches it on, off and on again and shows that each
    // document replaces the one before.
    for (const char* value : {"1", "0", "1"}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(channel->SetChannelParameters("", "", withProtection(value)));
        EXPECT_EQ(attribute("protectedByChannelAssignment"), value);
        EXPECT_EQ(attribute("id"), "X"); // the frame's document is the channel document now
    }
    // A readable document that describes no channel is taken, but describes nothing then.
    set->gui->traceLog->clear();
    EXPECT_TRUE(channel->SetChannelParameters("", "", "<Other/>"));
    EXPECT_EQ(channel->GetChannelParameters("", ""), "");
    ASSERT_EQ(set->gui->traceLog->size(), 1u);
    EXPECT_NE(set->gui->traceLog->front().text.find("no FDTChannel element"), std::string::npos);
}

// Of the states 0 to 12 only 4, 5, 7, 8 and 10 give access. In the others the path and the
// document are empty and a new document is refused.
TEST_F(clsFDT12SimpleChannelTest, OutsideTheStatesWithDataTheChannelRefusesAndKeepsItsDocument) {
    const std::string original = channel->GetChannelParameters("", "");
    ASSERT_FALSE(original.empty());
    for (std::int32_t state = 0; state <= 12; ++state) {
        SCOPED_TRACE(state);
        owner->SetDtmState(state);
        const bool active = state == 4 || state == 5 || state == 7 || state == 8 || state == 10;
        EXPECT_EQ(channel->GetChannelPath(), active ? "T1/PV_PRIMARY_VARIABLE_ID" : "");
        EXPECT_EQ(channel->GetChannelParameters("", "").empty(), !active);
        if (!active) {
            EXPECT_FALSE(channel->SetChannelParameters("", "", withProtection("1")));
        }
    }
    owner->SetDtmState(5);
    // The document is only hidden in the other states, not lost, and none of the refused ones has
    // replaced it.
    EXPECT_EQ(channel->GetChannelParameters("", ""), original);

    owner.reset(); // the business object has gone
    EXPECT_EQ(channel->GetChannelPath(), "");
    EXPECT_FALSE(channel->SetChannelParameters("", "", withProtection("1")));
}

// The three documents fail at different stages: the first cannot be parsed, the second lacks
// attributes its schema demands, and the third gives a path where a schema file name belongs. Each
// must return false, leave the last accepted document in place and write exactly one trace entry.
TEST_F(clsFDT12SimpleChannelTest, ADocumentTheChannelCannotReadIsRefusedAndTracedNotKept) {
    ASSERT_TRUE(channel->SetChannelParameters("", "", withProtection("1")));
    const std::string kept = channel->GetChannelParameters("", "");
    const struct {
        const char* document;
        const char* why;
    } cases[] = {
        {"<FDT", "not XML"},
        {"<FDT xmlns=\"x-schema:FDTBasicChannelParameterSchema.xml\"><FDTChannel id=\"X\"/></FDT>",
         "refused by its schema"},
        {"<FDT xmlns=\"x-schema:..%2F..%2Fetc%2Fpasswd\"/>", "names no schema file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        set->gui->traceLog->clear();
        EXPECT_FALSE(channel->SetChannelParameters("", "", c.document));
        EXPECT_EQ(channel->GetChannelParameters("", ""), kept);
        ASSERT_EQ(set->gui->traceLog->size(), 1u);
        EXPECT_EQ(set->gui->traceLog->front().level, -1);
        // The trace names the channel by the id given to InitChannel, although the document it
        // holds at this point carries the id "X".
        EXPECT_NE(set->gui->traceLog->front().text.find(
                      "clsFDT12SimpleChannel::SetChannelParameters (PV_PRIMARY_VARIABLE_ID)"),
                  std::string::npos);
    }
}

} // namespace
