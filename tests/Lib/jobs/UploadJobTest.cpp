// The upload job on the sample DD's sets, with the frame stand-in and the simulated device.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "tests/Lib/jobs/JobEngineFixture.h"
#include "tests/support/RecordingAuditTrail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace jobenginetest {
namespace {

using namespace std::chrono_literals;
using lib::jkUpload;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSubsetOf;
using ::testing::StartsWith;

constexpr const char* kPreparing = "Preparing Data for Upload";
constexpr const char* kUploading = "Upload Data from Device";

struct Progress {
    std::string title;
    int percent;
    bool show;
};

class UploadTest : public JobEngineTest {
protected:
    explicit UploadTest(const std::string& settings = {}, const std::string& variant = {})
        : JobEngineTest(variant, settings) {
        EXPECT_TRUE(connect());
        // The device was configured elsewhere: its tag is not the data set's.
        link.device().setTag("FT-202");
        link.device().clearLog();
        frame->log().clear();
        clearTraces();
    }

    /// Queues the upload "UP-1" and runs it to its end.
    void upload() {
        engine()->StartJob("UP-1", jkUpload);
        ASSERT_TRUE(runUntilDone("UP-1", 120s));
    }
    std::string offlineTag() const {
        auto tag = stored(offline(), "tag").Value().toString();
        tag.erase(tag.find_last_not_of(' ') + 1);
        return tag;
    }
    std::vector<Progress> progress() const {
        std::vector<Progress> reports;
        for (const auto& call : frame->log().callsOf("OnProgress"))
            reports.push_back(
                {call.arguments[1], std::stoi(call.arguments[2]), call.arguments[3] == "true"});
        return reports;
    }
    std::vector<std::string> finished() const { return results("OnUploadFinished"); }
    std::size_t sent(int command) {
        const auto& log = link.device().requestLog();
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(),
                          [&](const auto& request) { return request.command == command; }));
    }
};

TEST_F(UploadTest, ReadsTheDeviceIntoTheDataSetAndTellsTheFrame) {
    upload();
    EXPECT_EQ(offlineTag(), "FT-202");
    EXPECT_EQ(stored(offline(), "tag").StaticAvailTime(), -1);
    EXPECT_THAT(finished(), ElementsAre("UP-1 true"));
    EXPECT_TRUE(errorMessages().empty());
    EXPECT_THAT(business->onlineActions, ElementsAre("begin UP-1 0", "end UP-1 0 true"));
    // The data set was locked for the upload and given back before the frame heard the end.
    const auto members = frameCalls();
    EXPECT_EQ(members.front(), "LockDataSet");
    EXPECT_EQ(members.back(), "OnUploadFinished");
    EXPECT_EQ(*(members.end() - 2), "UnlockDataSet");
    EXPECT_THAT(stored(online(), "hook_call_log").Value().toString(),
                HasSubstr("__TSY__init_upload;__TSY__pre_upload;__TSY__post_upload;"));
    // The configuration asks for the configuration-changed flag to be reset after a good upload.
    EXPECT_EQ(sent(38), 1u);

    // Progress: 0-15 while preparing, 15-85 for the special commands (five transactions) and
    // again for the menu, 85-100 while copying, then hidden.
    const auto reports = progress();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().title, kPreparing);
    EXPECT_EQ(reports.front().percent, 0);
    EXPECT_EQ(reports.back().title, "");
    EXPECT_FALSE(reports.back().show);
    std::vector<int> uploading;
    for (const auto& report : reports) {
        if (report.title == kPreparing)
            EXPECT_LE(report.percent, 15);
        else if (report.title == kUploading)
            uploading.push_back(report.percent);
        else
            EXPECT_EQ(&report, &reports.back());
    }
    ASSERT_GE(uploading.size(), 5u);
    EXPECT_THAT(std::vector<int>(uploading.begin(), uploading.begin() + 5),
                ElementsAre(15, 29, 43, 57, 71));
    for (const auto percent : uploading) {
        EXPECT_GE(percent, 15);
        EXPECT_LE(percent, 100);
    }

    const auto traces = jobTraces();
    EXPECT_EQ(traces.front(), "Upload Job: Prepare Start");
    EXPECT_THAT(traces, Contains("Upload Job: Start"));
    EXPECT_THAT(traces, Contains("Upload Job: Trigger 15%"));
    EXPECT_THAT(traces, Contains("Upload Job: Prepare Finish"));
    EXPECT_EQ(traces.back(), "Upload Job: Finished");
}

TEST_F(UploadTest, NothingReadDuringAnUploadExpiresBeforeItsEnd) {
    // The same upload from a device that takes 3 s over each answer lasts far longer than the
    // 10 s a dynamic value stays known, yet reads nothing twice.
    upload();
    std::vector<int> quick;
    for (const auto& request : link.device().requestLog())
        quick.push_back(request.command);
    link.device().clearLog();
    link.device().delay(3s);
    engine()->StartJob("UP-2", jkUpload);
    ASSERT_TRUE(runUntilDone("UP-2", 300s));
    std::vector<int> slow;
    for (const auto& request : link.device().requestLog())
        slow.push_back(request.command);
    EXPECT_EQ(slow, quick);
    EXPECT_THAT(finished(), ElementsAre("UP-1 true", "UP-2 true"));

    // Afterwards the device image takes the data set's times again, and its values age from
    // when they were read; the data set's copies never do.
    for (const auto* time : {"__TSY__DynAvailTime", "__TSY__StaticAvailTime"})
        EXPECT_EQ(stored(online(), time).Value(), stored(offline(), time).Value()) << time;
    const double now = clock.localNow();
    EXPECT_GT(stored(online(), "pressure_value").TimeStamp(), 0.0);
    EXPECT_FALSE(stored(online(), "pressure_value").IsAvailableNow(now));
    EXPECT_EQ(stored(offline(), "tag").TimeStamp(), 0.0);
    EXPECT_TRUE(stored(offline(), "tag").IsAvailableNow(now + 1.0));
}

struct BusyCase {
    const char* name;
    std::chrono::seconds busyFor;
    bool succeeds;
};

class UploadFromBusyDevice : public UploadTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(UploadFromBusyDevice, RepeatsTheTransactionForTwentySecondsAtMost) {
    const auto& c = GetParam();
    // Command 13 reads the tag; the device answers it busy for a while.
    link.device().busyFor(c.busyFor, {13});
    upload();
    EXPECT_GT(sent(13), 1u);
    if (c.succeeds) {
        EXPECT_THAT(finished(), ElementsAre("UP-1 true"));
        EXPECT_EQ(offlineTag(), "FT-202");
    } else {
        EXPECT_THAT(finished(), ElementsAre("UP-1 false"));
        EXPECT_THAT(errorMessages(), ElementsAre(StartsWith("Upload Failed!")));
        EXPECT_EQ(sent(38), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(UploadJob, UploadFromBusyDevice,
                         ::testing::Values(BusyCase{"BusyForFiveSeconds", 5s, true},
                                           BusyCase{"BusyPastTheWindow", 25s, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadTest, CancelEndsWithoutAWordToTheFrameAndLeavesTheDataSet) {
    engine()->StartJob("UP-1", jkUpload);
    ASSERT_TRUE(dispatcher.runUntil([&] { return sent(0) > 0; }, 10s));
    engine()->CancelJob("UP-1");
    ASSERT_TRUE(runUntilDone("UP-1"));
    EXPECT_NE(offlineTag(), "FT-202");
    EXPECT_TRUE(finished().empty());
    EXPECT_TRUE(errorMessages().empty());
    EXPECT_THAT(business->onlineActions, ElementsAre("begin UP-1 0", "end UP-1 0 false"));
    EXPECT_FALSE(online()->DDGUI()->IsUILocked());
    EXPECT_EQ(progress().back().title, "");
}

TEST_F(UploadTest, ReplyErrorFailsTheUploadNamingTheVariable) {
    link.device().forceCode(13, 5, 1);
    upload();
    EXPECT_THAT(finished(), ElementsAre("UP-1 false"));
    ASSERT_EQ(errorMessages().size(), 1u);
    EXPECT_THAT(errorMessages()[0], StartsWith("Upload Failed!\r\n"));
    EXPECT_THAT(errorMessages()[0], HasSubstr(" (tag): "));
    // A failed upload copies nothing and leaves the flag alone.
    EXPECT_NE(offlineTag(), "FT-202");
    EXPECT_EQ(sent(38), 0u);
}

TEST_F(UploadTest, DeviceLostDuringTheUploadIsAFailure) {
    link.device().silent(1000, {13});
    upload();
    EXPECT_THAT(finished(), ElementsAre("UP-1 false"));
    EXPECT_THAT(errorMessages(), ElementsAre(StartsWith("Upload Failed!")));
    EXPECT_NE(offlineTag(), "FT-202");
}

TEST_F(UploadTest, AuditTrailRecordsTheUploadAndEachChangedValueInOneTransaction) {
    const auto audit = std::make_shared<testsupport::RecordingAuditTrail>();
    audit->mode = 2;
    engine()->SetAuditTrail(audit);
    upload();
    const auto& calls = audit->calls;
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "start UP-1");
    EXPECT_THAT(calls[1], HasSubstr("Upload started"));
    EXPECT_THAT(*(calls.end() - 2), HasSubstr("Upload finished (success)"));
    EXPECT_EQ(calls.back(), "end UP-1");
    // The tag changed: its instance event carries the old and the new value.
    EXPECT_THAT(calls, Contains(AllOf(HasSubstr("event "), HasSubstr("FT-202"))));
}

class UploadWithFailingEndHook : public UploadTest {
protected:
    UploadWithFailingEndHook() : UploadTest({}, "post_upload_aborts") {}
};

TEST_F(UploadWithFailingEndHook, FailsAfterTheHookHadItsSayAndStillCopiesTheValues) {
    upload();
    EXPECT_THAT(finished(), ElementsAre("UP-1 false"));
    EXPECT_EQ(offlineTag(), "FT-202") << "the copy into the data set still takes place";
    EXPECT_EQ(sent(38), 0u) << "a failed upload leaves the configuration-changed flag";
    // The hook sees the device values before they are copied: its word comes before the
    // progress of the copy.
    const auto& calls = frame->log().calls();
    const auto hookMessage = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
        return call.member == "OnErrorMessage";
    });
    ASSERT_NE(hookMessage, calls.end());
    EXPECT_EQ(hookMessage->arguments[1], "Cancelled by user");
    EXPECT_TRUE(std::any_of(hookMessage, calls.end(), [](const auto& call) {
        return call.member == "OnProgress" && call.arguments[3] == "true";
    }));
    EXPECT_THAT(errorMessages(), ElementsAre("Cancelled by user", StartsWith("Upload Failed!")));
}

class UploadWithoutFlagReset : public UploadTest {
protected:
    UploadWithoutFlagReset() : UploadTest("\"ResetConfigurationFlag\"=dword:00000000\r\n") {}
};

TEST_F(UploadWithoutFlagReset, LeavesTheConfigurationChangedFlagAlone) {
    upload();
    EXPECT_THAT(finished(), ElementsAre("UP-1 true"));
    EXPECT_EQ(sent(38), 0u);
}

} // namespace
} // namespace jobenginetest

namespace jobenginetest {
namespace {

TEST(ScaleProgress, RoundsHalvesToTheEvenNeighbour) {
    const struct {
        std::int32_t done, total, from, to, expected;
    } cases[] = {{0, 4, 85, 100, 85}, {1, 4, 85, 100, 89}, {2, 4, 85, 100, 92},
                 {3, 4, 85, 100, 96}, {1, 2, 65, 0, 32},   {1, 2, 0, 135, 68}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.total));
        EXPECT_EQ(lib::CAsnycDataHandler::ScaleProgress(c.done, c.total, c.from, c.to), c.expected);
    }
}

} // namespace
} // namespace jobenginetest
