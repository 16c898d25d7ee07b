// The audit trail of the device writes of the sample DD's online set, through the instance's
// audit-trail manager to the frame stand-in's audit trail.
#include "Lib/comm/CDDCommWrapper.h"

#include "Lib/common/CAuditTrailManager.h"
#include "frame/FdtFrame.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/SampleOnlineSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::com::Variant;

// Wires one path for all tests: write() goes through the kernel to the channel, the channel
// reports to the audit manager, and the resulting calls are read back from the frame's log. The
// online set, the channel and the connection come from the base fixture.
class TransactionAuditTrail : public testsupport::SampleOnlineSetTest {
protected:
    void SetUp() override {
        business->online = set;
        business->Environment("PT-101", fdtFrame->container("PT-101"));
        // Mode 2 is the one in which changes are reported; the tests below expect silence in modes
        // 0 and 1.
        audit->Initialize(business, 2);
        channel()->SetAuditTrail(audit);
        ASSERT_TRUE(connect());
        // Drops whatever was logged during setup and connecting, so that a test comparing the
        // whole log sees only its own writes.
        fdtFrame->log().clear();
    }

    /// The documents of the audit events the frame received since the last look.
    std::vector<std::string> events() {
        std::vector<std::string> documents;
        // The document is the second argument of the call; at() throws if it is absent, which
        // fails the test instead of reading past the end.
        for (const auto& call : fdtFrame->log().callsOf("OnAuditTrailEvent"))
            documents.push_back(call.arguments.at(1));
        // Clears the whole log, not just the audit events, so anything else a test wants from it
        // must be read before calling events().
        fdtFrame->log().clear();
        return documents;
    }

    void write(const std::string& name, const std::string& value) {
        kernel()->WriteVariable(variableRef(name), Variant(value));
    }

    std::shared_ptr<frame::FdtFrame> fdtFrame = frame::FdtFrame::create();
    std::shared_ptr<testsupport::BusinessObjectDouble> business =
        std::make_shared<testsupport::BusinessObjectDouble>();
    std::shared_ptr<lib::CAuditTrailManager> audit = std::make_shared<lib::CAuditTrailManager>();
};

TEST_F(TransactionAuditTrail, AChangedWriteIsOneEventWithItsOldAndNewValue) {
    // The read fills the stored value first, so that the write below has a known, non-empty old
    // value to be compared with.
    kernel()->ReadVariable(variableRef("message"));
    const auto before = stored("message").Value().toString();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(events().empty()); // a read changes nothing

    write("message", "FIRST AUDIT");
    auto documents = events();
    ASSERT_EQ(documents.size(), 1u);
    const auto& document = documents.front();
    EXPECT_NE(document.find("fdt:descriptor=\"Device\""), std::string::npos) << document;
    const auto from = document.find("<ChangedFrom>");
    const auto to = document.find("<ChangedTo>");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Shown as a user reads it: without the blanks that fill the device's field.
    const auto shown = before.substr(0, before.find_last_not_of(' ') + 1);
    // For "ABC  " the last non-blank is at index 2, so shown is "ABC"; if all were blank, npos + 1
    // wraps to 0 and shown is empty. The search covers only the text from ChangedFrom up to
    // ChangedTo, so the new value cannot satisfy it.
    EXPECT_NE(document.substr(from, to - from).find("fdt:display=\"" + shown + "\""),
              std::string::npos)
        << document;
    EXPECT_NE(document.substr(to).find("FIRST AUDIT"), std::string::npos) << document;

    // The device answers with the message filled with blanks: that is the value it holds now.
    write("message", stored("message").Value().toString());
    EXPECT_TRUE(events().empty()) << "the same value again is no change";

    // The new text does not contain "FIRST AUDIT", so finding it in this event shows that the old
    // value was carried along.
    write("message", "SECOND");
    documents = events();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_NE(documents.front().find("FIRST AUDIT"), std::string::npos) << documents.front();
}

TEST_F(TransactionAuditTrail, EveryEventIsAFrameTransactionOfItsOwn) {
    write("message", "ONE");
    write("message", "TWO");
    // Compares all logged calls, so an extra call, a shared transaction or a different order fails
    // as well.
    EXPECT_EQ(
        fdtFrame->log().members(),
        (std::vector<std::string>{"OnStartTransaction", "OnAuditTrailEvent", "OnEndTransaction",
                                  "OnStartTransaction", "OnAuditTrailEvent", "OnEndTransaction"}));
}

TEST_F(TransactionAuditTrail, NothingIsReportedWhileADownloadRunsNorInTheOtherModes) {
    audit->SetDownloadRunning(true);
    write("message", "DOWNLOADED");
    EXPECT_TRUE(events().empty());
    audit->SetDownloadRunning(false);
    // The write during the download was not kept: it is reported when it is sent again.
    write("message", "DOWNLOADED");
    EXPECT_EQ(events().size(), 1u);

    for (const std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // Initializing the same manager again switches its mode. Each pass writes a different
        // text, "MODE 0" then "MODE 1", so the silence cannot come from an unchanged value.
        audit->Initialize(business, mode);
        write("message", "MODE " + std::to_string(mode));
        EXPECT_TRUE(events().empty());
    }
}

TEST_F(TransactionAuditTrail, APasswordNeverReachesTheFrameInClear) {
    write("access_code", "SECRET12");
    // The second write makes the first password the old value and this one the new, so both sides
    // of a change are covered; each document is searched for both texts.
    write("access_code", "OTHER345");
    const auto documents = events();
    ASSERT_EQ(documents.size(), 2u);
    for (const auto& document : documents) {
        EXPECT_EQ(document.find("SECRET12"), std::string::npos) << document;
        EXPECT_EQ(document.find("OTHER345"), std::string::npos) << document;
        EXPECT_NE(document.find("********"), std::string::npos) << document;
    }
}

TEST_F(TransactionAuditTrail, AChangeTheFrameRefusedIsReportedWithTheNextWrite) {
    fdtFrame->setAnswer("OnStartTransaction", frame::FrameAnswer::Refuse);
    write("message", "REFUSED");
    // Looks only at OnAuditTrailEvent, so it shows that no event follows a refused start; it also
    // empties the log for the next count.
    EXPECT_TRUE(events().empty());
    fdtFrame->setAnswer("OnStartTransaction", frame::FrameAnswer::Normal);
    // Deliberately the same text: had the refused change been taken as reported, this write would
    // count as no change and give no event.
    write("message", "REFUSED");
    EXPECT_EQ(events().size(), 1u);
}

} // namespace
