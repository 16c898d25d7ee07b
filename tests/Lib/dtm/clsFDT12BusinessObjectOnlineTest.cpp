// The business object with a communication channel: attach, connect, an upload under the frame's
// data-set lock, and the release of the channel, against the simulated device.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "platform/fdt/IDtmOnlineParameter.h"
#include "tests/support/SimulatedFrameChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace dtmtest {
namespace {

using namespace std::chrono_literals;

class BusinessObjectOnlineTest : public BusinessObjectTest {
protected:
    std::int32_t state() const { return business(dtm)->DtmState(); }
    bool connect() {
        const bool set = frame->setCommunication(kTag, link.communication());
        const bool done = set && dispatcher.runUntil([&] { return state() == 7; }, 60s);
        if (!done) {
            std::string calls;
            for (const auto& call : frame->log().calls())
                calls += call.text() + "\n";
            ADD_FAILURE() << "set " << set << " state " << state() << "\n" << calls;
        }
        return done;
    }
    /// The position of the first call of `member` in the frame's log at or after `from`.
    std::size_t position(const std::string& member, std::size_t from = 0) const {
        const auto members = frame->log().members();
        const auto at =
            std::find(members.begin() + static_cast<std::ptrdiff_t>(from), members.end(), member);
        return static_cast<std::size_t>(at - members.begin());
    }

    testsupport::SimulatedFrameChannel link{clock};
    std::shared_ptr<platform::fdt::IDtm> dtm = frame->createInstance(kTag);
};

TEST_F(BusinessObjectOnlineTest, UploadRunsUnderTheFramesLockAndIsReported) {
    ASSERT_TRUE(connect());
    frame->log().clear();
    auto& online = dynamic_cast<platform::fdt::IDtmOnlineParameter&>(*dtm);
    ASSERT_TRUE(online.UploadRequest("UP1", ""));
    ASSERT_TRUE(dispatcher.runUntil([&] { return frame->finished("UP1").has_value(); }, 120s));
    EXPECT_TRUE(*frame->finished("UP1"));
    const auto lock = position("LockDataSet");
    const auto save = position("SaveRequest", lock);
    const auto unlock = position("UnlockDataSet", save);
    const auto finished = position("OnUploadFinished", unlock);
    EXPECT_LT(finished, frame->log().members().size());
    EXPECT_FALSE(frame->lockHolder(kTag)) << "given back";
}

TEST_F(BusinessObjectOnlineTest, ObserverMayNotUpload) {
    frame->settings().user.level = "observer";
    const auto watcher = createDtm();
    ASSERT_TRUE(start(*watcher, "SamplePT7.DDDataModel", "PT-102"));
    business(watcher)->SetDtmState(7);
    frame->log().clear();
    EXPECT_FALSE(
        dynamic_cast<platform::fdt::IDtmOnlineParameter&>(*watcher).UploadRequest("U", ""));
    EXPECT_EQ(frame->log().members(), std::vector<std::string>{"OnErrorMessage"});
}

TEST_F(BusinessObjectOnlineTest, ChannelIsReleasedThroughTheFrame) {
    ASSERT_TRUE(connect());
    EXPECT_TRUE(frame->releaseInstance(kTag));
    EXPECT_EQ(state(), 11);
    EXPECT_EQ(frame->log().count("OnPreparedToReleaseCommunication"), 1u);
    EXPECT_EQ(business(dtm)->ParentComm(), nullptr);
}

} // namespace
} // namespace dtmtest
