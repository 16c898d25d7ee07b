// The business object with a communication channel: attach, connect, an upload under the frame's
// data-set lock, and the release of the channel, against the simulated device.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "platform/fdt/IDtmOnlineParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace dtmtest {
namespace {

using namespace std::chrono_literals;

class BusinessObjectOnlineTest : public ConnectedBusinessObjectTest {
protected:
    /// The position of the first call of `member` in the frame's log at or after `from`.
    std::size_t position(const std::string& member, std::size_t from = 0) const {
        const auto members = frame->log().members();
        const auto at =
            std::find(members.begin() + static_cast<std::ptrdiff_t>(from), members.end(), member);
        return static_cast<std::size_t>(at - members.begin());
    }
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
