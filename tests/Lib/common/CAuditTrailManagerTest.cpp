#include "Lib/common/CAuditTrailManager.h"

#include "frame/FdtFrame.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/FdtTestSchemas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using frame::FdtFrame;
using frame::FrameAnswer;
using lib::CAuditTrailManager;
using platform::com::Variant;
using platform::xml::Node;

/// The business object as its manager sees it, counting the requests for its component sets.
class CountingBusinessObject : public testsupport::BusinessObjectDouble {
public:
    /// "offline" and "online", once per request, in order.
    std::vector<std::string> setRequests;

    // Counts the request and then answers like the base class, so the manager still gets a usable
    // component set.
    std::shared_ptr<lib::CDDComponents> OnlineComponentsObject() override {
        setRequests.push_back("online");
        return BusinessObjectDouble::OnlineComponentsObject();
    }
    std::shared_ptr<lib::CDDComponents> OfflineComponentsObject() override {
        setRequests.push_back("offline");
        return BusinessObjectDouble::OfflineComponentsObject();
    }
};

/// Instances in the frame stand-in whose audit-trail managers talk to it through their
/// containers.
class CAuditTrailManagerTest : public ::testing::Test {
protected:
    // The tests rely on this struct to keep the business object alive: resetting `business` is
    // enough to make it disappear while the manager lives on.
    struct Instance {
        std::shared_ptr<CountingBusinessObject> business =
            std::make_shared<CountingBusinessObject>();
        std::shared_ptr<CAuditTrailManager> manager = std::make_shared<CAuditTrailManager>();
    };

    Instance instance(const std::string& tag, std::int32_t mode = 1) {
        return instanceIn(*frame, tag, mode);
    }
    static Instance instanceIn(FdtFrame& in, const std::string& tag, std::int32_t mode) {
        Instance made;
        // The container comes first, because the mode the manager ends up with depends on whether
        // the frame behind it offers an audit trail.
        made.business->Environment(tag, in.container(tag));
        made.manager->Initialize(made.business, mode);
        return made;
    }
    /// The calls that reached the frame since the last look, as "<container> <member>
    /// <arguments...>".
    std::vector<std::string> frameCalls() {
        std::vector<std::string> lines;
        for (const auto& call : frame->log().calls()) {
            // In "T1 OnStartTransaction T1" the first T1 is the container that made the call and
            // the second is the argument it passed.
            std::string line = call.systemTag + " " + call.member;
            for (const auto& argument : call.arguments)
                line += " " + argument;
            lines.push_back(line);
        }
        // Clearing makes each look cover only the calls since the one before, which lets the step
        // table list the calls of a single step.
        frame->log().clear();
        return lines;
    }

    std::shared_ptr<FdtFrame> frame = FdtFrame::create();
};

TEST_F(CAuditTrailManagerTest, TransactionsOpenOnceAndCloseOnlyWithTheOpeningInvokeId) {
    const auto a = instance("T1");
    auto& audit = *a.manager;
    enum Call { Start, End, Event };
    // All steps run on one manager, so each depends on those before it. The answer to an end tells
    // whether the last start was accepted, not whether something was closed: ending with "B"
    // returns true yet leaves A open, while ending with "C" returns false after the refused start.
    const struct {
        Call call;
        const char* invokeId;
        FrameAnswer frameStarts;
        bool answer;
        std::vector<std::string> frameCalls; ///< what reaches the frame in this step
    } steps[] = {
        {End, "A", FrameAnswer::Normal, false, {}}, // before any start
        {Start, "A", FrameAnswer::Normal, true, {"T1 OnStartTransaction T1"}},
        {Start, "B", FrameAnswer::Normal, true, {}}, // the open transaction answers
        {End, "B", FrameAnswer::Normal, true, {}},   // and stays open
        {Event, "", FrameAnswer::Normal, true, {"T1 OnAuditTrailEvent T1 <doc/>"}},
        {End, "A", FrameAnswer::Normal, true, {"T1 OnEndTransaction T1"}},
        // The acceptance outlives the transaction.
        {Event, "", FrameAnswer::Normal, true, {"T1 OnAuditTrailEvent T1 <doc/>"}},
        {End, "A", FrameAnswer::Normal, true, {}}, // nothing open: nothing to end at the frame
        {End, "", FrameAnswer::Normal, true, {}},
        {Start, "C", FrameAnswer::Refuse, false, {"T1 OnStartTransaction T1"}},
        {Event, "", FrameAnswer::Normal, true, {}}, // dropped after the refusal
        {End, "C", FrameAnswer::Normal, false, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(&s - steps) + ": " + s.invokeId);
        // Set anew for each step, so the refusal of "C" does not last into later steps.
        frame->setAnswer("OnStartTransaction", s.frameStarts);
        // Events return nothing, so this initial value is what their rows compare with; it says
        // nothing about whether the event was passed on.
        bool answer = true;
        if (s.call == Start)
            answer = audit.OnStartTransaction(s.invokeId);
        else if (s.call == End)
            answer = audit.OnEndTransaction(s.invokeId);
        else
            audit.OnAuditTrailEvent("<doc/>");
        EXPECT_EQ(answer, s.answer);
        EXPECT_EQ(frameCalls(), s.frameCalls);
    }
}

TEST_F(CAuditTrailManagerTest, EachInstanceKeepsItsOwnAuditAndItsOwnEnd) {
    const auto a = instance("T1");
    const auto b = instance("T2");
    EXPECT_TRUE(a.manager->OnStartTransaction("a"));
    EXPECT_TRUE(b.manager->OnStartTransaction("b"));
    a.manager->OnAuditTrailEvent("<a/>");
    b.manager->OnAuditTrailEvent("<b/>");
    // Transaction "a" is still open at this point. The log below has no OnEndTransaction for T1:
    // the manager drops its state without ending the transaction at the frame, and T2 goes on
    // undisturbed.
    a.manager->Deinitialize(); // instance T1 ends
    EXPECT_FALSE(a.manager->OnEndTransaction("a"));
    a.manager->OnAuditTrailEvent("<a again/>");
    b.manager->OnAuditTrailEvent("<b again/>");
    EXPECT_TRUE(b.manager->OnEndTransaction("b"));
    EXPECT_EQ(frameCalls(), (std::vector<std::string>{
                                "T1 OnStartTransaction T1", "T2 OnStartTransaction T2",
                                "T1 OnAuditTrailEvent T1 <a/>", "T2 OnAuditTrailEvent T2 <b/>",
                                "T2 OnAuditTrailEvent T2 <b again/>", "T2 OnEndTransaction T2"}));
    EXPECT_EQ(a.manager->auditTrailMode(), 1); // the mode stays
    EXPECT_FALSE(a.manager->OnStartTransaction("a2"));

    // A business object that has gone without ending its manager ends its audit all the same.
    auto c = instance("T3");
    // The manager does not keep its business object alive. Once that is gone, a start is answered
    // with false and nothing reaches the frame.
    c.business.reset();
    EXPECT_FALSE(c.manager->OnStartTransaction("c"));
    EXPECT_TRUE(frameCalls().empty());
}

TEST_F(CAuditTrailManagerTest, TheModeAndTheDocumentsNeedTheFramesAuditTrail) {
    const auto variable = testsupport::DDVariableBuilder("pv_damping").value(2.5f).build();
    testsupport::FdtTestSchemas schemas;
    const auto withoutAuditTrail = FdtFrame::create();
    // Switched off before any instance is made in this frame, as the managers' modes depend on it.
    withoutAuditTrail->offer(frame::FrameInterface::DtmAuditTrailEvents, false);
    for (const std::int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        const std::string tag = "T" + std::to_string(mode);
        const auto with = instance(tag, mode);
        EXPECT_EQ(with.manager->auditTrailMode(), mode);
        // Looked at before any document is built, so both component sets were requested during
        // initialization, once each and in this order.
        EXPECT_EQ(with.business->setRequests, (std::vector<std::string>{"offline", "online"}));
        // Documents are built in mode 0 as well: on a frame with an audit trail the mode does not
        // empty them. Device and instance events share one element and differ in the descriptor.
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
        const auto without = instanceIn(*withoutAuditTrail, tag, mode);
        auto& manager = *without.manager;
        // Even modes 1 and 2 come out as 0 here. The component sets are then not requested, and
        // each document is an empty string.
        EXPECT_EQ(manager.auditTrailMode(), 0);
        EXPECT_TRUE(without.business->setRequests.empty());
        EXPECT_EQ(manager.GetAuditTrailDeviceVariableEventDocument(variable, "", 1, 2), "");
        EXPECT_EQ(manager.GetAuditTrailInstanceVariableEventDocument(variable, "", 1, 2), "");
        EXPECT_EQ(manager.GetAuditTrailFunctionEventDocument("x"), "");
        EXPECT_FALSE(manager.OnStartTransaction("x"));
    }
    // Covers the start attempts of all three modes: they were answered with false by the manager
    // itself, without asking the frame.
    EXPECT_TRUE(withoutAuditTrail->log().calls().empty());
}

TEST_F(CAuditTrailManagerTest, TheFramesErrorsReachTheCallerAndTheSharedFlagsStay) {
    auto a = instance("T1");
    frame->setAnswer("OnStartTransaction", FrameAnswer::Fail);
    // A failing frame differs from a refusing one: the error is thrown on to the caller, where a
    // refusal would return false.
    EXPECT_THROW(a.manager->OnStartTransaction("a"), platform::com::ComError);
    frame->setAnswer("OnStartTransaction", FrameAnswer::Normal);
    a.manager->OnAuditTrailEvent("<dropped/>"); // the failed start accepted nothing
    EXPECT_TRUE(a.manager->OnStartTransaction("a"));
    frame->setAnswer("OnAuditTrailEvent", FrameAnswer::Fail);
    EXPECT_THROW(a.manager->OnAuditTrailEvent("<doc/>"), platform::com::ComError);
    // Only the event that threw is counted. The dropped one never reached the frame, and the log
    // keeps a call even when the frame fails it.
    EXPECT_EQ(frame->log().count("OnAuditTrailEvent"), 1u);

    EXPECT_FALSE(a.manager->DownloadRunning());
    EXPECT_FALSE(a.manager->AUTEventsEnabled());
    a.manager->SetDownloadRunning(true);
    a.manager->SetAUTEventsEnabled(true);
    // Ending the manager closes its audit but leaves both flags as they were set, so a caller who
    // needs them cleared has to do that itself.
    a.manager->Deinitialize();
    EXPECT_TRUE(a.manager->DownloadRunning());
    EXPECT_TRUE(a.manager->AUTEventsEnabled());
}

} // namespace
