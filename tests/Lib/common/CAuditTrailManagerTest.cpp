#include "Lib/common/CAuditTrailManager.h"

#include "tests/support/DDVariableBuilder.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/RecordingFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using lib::CAuditTrailManager;
using platform::com::Variant;
using platform::xml::Node;
using testsupport::FullContainer;
using testsupport::ModelProviderDouble;
using testsupport::RecordingFrame;

/// One frame with instances whose audit-trail managers talk to it through their containers.
class CAuditTrailManagerTest : public ::testing::Test {
protected:
    struct Instance {
        std::shared_ptr<ModelProviderDouble> provider = std::make_shared<ModelProviderDouble>();
        std::shared_ptr<CAuditTrailManager> manager = std::make_shared<CAuditTrailManager>();
    };

    Instance instance(const std::string& tag, std::int32_t mode = 1) {
        Instance made;
        made.provider->tag = tag;
        made.provider->container = std::make_shared<FullContainer>(frame, tag);
        made.manager->Initialize(made.provider, mode);
        return made;
    }

    std::shared_ptr<RecordingFrame> frame = std::make_shared<RecordingFrame>();
};

TEST_F(CAuditTrailManagerTest, TransactionsOpenOnceAndCloseOnlyWithTheOpeningInvokeId) {
    const auto a = instance("T1");
    auto& audit = *a.manager;
    enum Call { Start, End, Event };
    const struct {
        Call call;
        const char* invokeId;
        bool frameAccepts;
        bool answer;
        std::vector<std::string> frameCalls; ///< what reaches the frame in this step
    } steps[] = {
        {End, "A", true, false, {}}, // before any start
        {Start, "A", true, true, {"T1 OnStartTransaction T1"}},
        {Start, "B", true, true, {}}, // the open transaction answers
        {End, "B", true, true, {}},   // and stays open
        {Event, "", true, true, {"T1 OnAuditTrailEvent T1 <doc/>"}},
        {End, "A", true, true, {"T1 OnEndTransaction T1"}},
        {Event, "", true, true, {"T1 OnAuditTrailEvent T1 <doc/>"}}, // accepted outlives it
        {End, "A", true, true, {}}, // nothing open: nothing to end at the frame
        {End, "", true, true, {}},
        {Start, "C", false, false, {"T1 OnStartTransaction T1"}},
        {Event, "", true, true, {}}, // dropped after the refusal
        {End, "C", true, false, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(&s - steps) + ": " + s.invokeId);
        frame->calls.clear();
        frame->acceptTransactions = s.frameAccepts;
        bool answer = true;
        if (s.call == Start)
            answer = audit.OnStartTransaction(s.invokeId);
        else if (s.call == End)
            answer = audit.OnEndTransaction(s.invokeId);
        else
            audit.OnAuditTrailEvent("<doc/>");
        EXPECT_EQ(answer, s.answer);
        EXPECT_EQ(frame->calls, s.frameCalls);
    }
}

TEST_F(CAuditTrailManagerTest, EachInstanceKeepsItsOwnAuditAndItsOwnEnd) {
    const auto a = instance("T1");
    const auto b = instance("T2");
    EXPECT_TRUE(a.manager->OnStartTransaction("a"));
    EXPECT_TRUE(b.manager->OnStartTransaction("b"));
    a.manager->OnAuditTrailEvent("<a/>");
    b.manager->OnAuditTrailEvent("<b/>");
    a.manager->Deinitialize(); // instance T1 ends
    EXPECT_FALSE(a.manager->OnEndTransaction("a"));
    a.manager->OnAuditTrailEvent("<a again/>");
    b.manager->OnAuditTrailEvent("<b again/>");
    EXPECT_TRUE(b.manager->OnEndTransaction("b"));
    EXPECT_EQ(frame->calls, (std::vector<std::string>{
                                "T1 OnStartTransaction T1", "T2 OnStartTransaction T2",
                                "T1 OnAuditTrailEvent T1 <a/>", "T2 OnAuditTrailEvent T2 <b/>",
                                "T2 OnAuditTrailEvent T2 <b again/>", "T2 OnEndTransaction T2"}));
    EXPECT_EQ(a.manager->auditTrailMode(), 1); // the mode stays
    EXPECT_FALSE(a.manager->OnStartTransaction("a2"));

    // A business object that has gone without ending its manager ends its audit all the same.
    auto c = instance("T3");
    c.provider.reset();
    frame->calls.clear();
    EXPECT_FALSE(c.manager->OnStartTransaction("c"));
    EXPECT_TRUE(frame->calls.empty());
}

TEST_F(CAuditTrailManagerTest, TheModeAndTheDocumentsNeedTheFramesAuditTrail) {
    const auto variable = testsupport::DDVariableBuilder("pv_damping").value(2.5f).build();
    testsupport::FdtTestSchemas schemas;
    for (const std::int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        const auto with = instance("T1", mode);
        EXPECT_EQ(with.manager->auditTrailMode(), mode);
        EXPECT_EQ(with.provider->setRequests, (std::vector<std::string>{"offline", "online"}));
        const Node device = schemas.document(with.manager->GetAuditTrailDeviceVariableEventDocument(
            variable, "Damping", 2.5f, 1.0f));
        const Node instanceEvent =
            schemas.document(with.manager->GetAuditTrailInstanceVariableEventDocument(
                variable, "", 2.5f, Variant()));
        const Node function =
            schemas.document(with.manager->GetAuditTrailFunctionEventDocument("Method: x started"));
        ASSERT_TRUE(device && instanceEvent && function);
        EXPECT_EQ(device.selectSingleNode("AuditTrailEvent/AuditTrailVariableEvent/@fdt:descriptor")
                      .text(),
                  "Device");
        EXPECT_EQ(
            device.selectSingleNode("AuditTrailEvent/AuditTrailVariableEvent/@fdt:name").text(),
            "Damping");
        EXPECT_EQ(instanceEvent
                      .selectSingleNode("AuditTrailEvent/AuditTrailVariableEvent/@fdt:descriptor")
                      .text(),
                  "Instance");
        EXPECT_EQ(function.selectSingleNode("AuditTrailEvent/AuditTrailFunctionEvent/@fdt:display")
                      .text(),
                  "Method: x started");

        // A frame without an audit trail switches it off, whatever the configuration asks for.
        const auto without = std::make_shared<ModelProviderDouble>();
        without->container = std::make_shared<testsupport::EventsContainer>(frame, "T9");
        CAuditTrailManager manager;
        manager.Initialize(without, mode);
        EXPECT_EQ(manager.auditTrailMode(), 0);
        EXPECT_TRUE(without->setRequests.empty());
        EXPECT_EQ(manager.GetAuditTrailDeviceVariableEventDocument(variable, "", 1, 2), "");
        EXPECT_EQ(manager.GetAuditTrailInstanceVariableEventDocument(variable, "", 1, 2), "");
        EXPECT_EQ(manager.GetAuditTrailFunctionEventDocument("x"), "");
        EXPECT_FALSE(manager.OnStartTransaction("x"));
    }
}

TEST_F(CAuditTrailManagerTest, TheFramesErrorsReachTheCallerAndTheSharedFlagsStay) {
    auto a = instance("T1");
    frame->failing = {"OnStartTransaction"};
    EXPECT_THROW(a.manager->OnStartTransaction("a"), platform::com::ComError);
    a.manager->OnAuditTrailEvent("<dropped/>"); // the failed start accepted nothing
    frame->failing.clear();
    EXPECT_TRUE(a.manager->OnStartTransaction("a"));
    frame->failing = {"OnAuditTrailEvent"};
    EXPECT_THROW(a.manager->OnAuditTrailEvent("<doc/>"), platform::com::ComError);

    EXPECT_FALSE(a.manager->DownloadRunning());
    EXPECT_FALSE(a.manager->AUTEventsEnabled());
    a.manager->SetDownloadRunning(true);
    a.manager->SetAUTEventsEnabled(true);
    a.manager->Deinitialize();
    EXPECT_TRUE(a.manager->DownloadRunning());
    EXPECT_TRUE(a.manager->AUTEventsEnabled());
}

} // namespace
