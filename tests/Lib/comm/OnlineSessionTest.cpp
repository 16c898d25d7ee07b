// The sample DD's online component set connected through the frame host's HART channel: a
// kernel read travels command channel, scheduler, frame channel and simulated device, and its
// reply comes back through the response queue inside the synchronous wait, on virtual time.
#include "tests/support/OnlineSession.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/comm/clsFDTComm.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "devices/sim/DeviceIdentity.h"
#include "platform/hart/IDDKernel.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using testsupport::OnlineSession;

DDObjectRef var(const char* name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}

class OnlineSessionTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::SampleDDRegistry registry;
    testsupport::SimulatedFrameChannel frame{clock};
};

TEST_F(OnlineSessionTest, KernelReadTravelsToTheDeviceAndBack) {
    frame.device().setPressure(42.5);
    const auto session = OnlineSession::open(frame.communication());
    ASSERT_TRUE(session->connected());
    const auto channel = session->channel();
    ASSERT_TRUE(channel && channel->Scheduler());
    EXPECT_EQ(frame.channel().connections().size(), 1u);
    frame.device().clearLog();

    const auto read = session->kernel()->ReadVariable(var("pressure_value"));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Available());
    EXPECT_EQ(read->ErrorCode(), 0);
    EXPECT_NEAR(read->Value().toDouble(), 42.5, 1e-3);
    EXPECT_EQ(frame.device().requestCount(1), 1);
    EXPECT_EQ(channel->LastResult(), 0);
    EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    // The worker database holds the value, so a second read is answered without the device.
    const auto sent = frame.device().requestLog().size();
    const auto again = session->kernel()->ReadVariable(var("pressure_value"));
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->Value().toDouble(), 42.5, 1e-3);
    EXPECT_EQ(frame.device().requestLog().size(), sent);
    // The scheduler's statistics of the exchange reached the set.
    const auto stat =
        session->components()->DDWorkerDB()->ReadObject(var("__TSY__STAT_LAST_TRANS_DURATION"));
    ASSERT_TRUE(stat);
    EXPECT_TRUE(stat->MakeVariable().Available());
}

TEST_F(OnlineSessionTest, AsynchronousCommandEndsLaterInTheDataSet) {
    frame.device().setPressure(12.5);
    const auto session = OnlineSession::open(frame.communication());
    const auto channel = session->channel();
    const auto workerDB = session->components()->DDWorkerDB();
    // The way an upload steps: find the read command, start it, let the loop bring the end.
    const auto kernel = session->kernel();
    const auto command = kernel->FindReadCommand(var("pressure_value"), nullptr);
    ASSERT_TRUE(command);
    kernel->AsyncExecuteCommandStart(command);
    EXPECT_EQ(channel->CommandsInProgressCount(), 1);
    EXPECT_FALSE(workerDB->ReadObject(var("pressure_value"))->MakeVariable().Available());

    EXPECT_TRUE(dispatcher.runUntil([&] { return channel->CommandsInProgressCount() == 0; }, 5s));
    const auto stored = workerDB->ReadObject(var("pressure_value"))->MakeVariable();
    EXPECT_TRUE(stored.Available());
    EXPECT_NEAR(stored.Value().toDouble(), 12.5, 1e-3);
    EXPECT_EQ(frame.device().requestCount(1), 1);
}

TEST_F(OnlineSessionTest, ReadOfAnAwkwardDeviceEndsWithTheDevicesAnswer) {
    const struct {
        const char* name;
        std::function<void(devices::sim::SimHartDevice&)> script;
        int sends; ///< of command 1, which reads the value
        std::int32_t errorCode;
    } cases[] = {
        {"busy twice, then answers", [](auto& d) { d.busy(2); }, 3, 0},
        {"slow but in time", [](auto& d) { d.delay(3s); }, 1, 0},
        {"silent", [](auto& d) { d.silent(devices::sim::SimHartDevice::kForever, {1}); }, 5, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SimulatedFrameChannel line(clock);
        line.device().setPressure(7.25);
        const auto session = OnlineSession::open(line.communication());
        line.device().clearLog();
        c.script(line.device());
        const auto read = session->kernel()->ReadVariable(var("pressure_value"));
        ASSERT_TRUE(read);
        EXPECT_EQ(line.device().requestCount(1), c.sends);
        EXPECT_EQ(read->ErrorCode(), c.errorCode);
        if (c.errorCode == 0) {
            EXPECT_NEAR(read->Value().toDouble(), 7.25, 1e-3);
        }
        // A device that stopped answering is being disconnected; its answer ends that too.
        runFor(100ms);
        EXPECT_EQ(session->channel()->CommandsInProgressCount(), 0);
        line.device().clearScript();
    }
}

TEST_F(OnlineSessionTest, DeviceOfAnotherTypeIsRefusedAtOpen) {
    frame.device().identity(devices::sim::IdentityProfile::WrongDeviceType);
    EXPECT_THAT([&] { OnlineSession::open(frame.communication()); },
                testsupport::throwsComError(platform::com::E_FAIL));
    // Refused devices are disconnected before the open gives up.
    EXPECT_TRUE(frame.channel().connections().empty());
    EXPECT_EQ(frame.device().requestCount(1), 0);
}

TEST_F(OnlineSessionTest, NoDeviceAtTheAddressFailsTheOpenAndLeavesNothingOpen) {
    frame.device().setPollingAddress(5);
    EXPECT_THAT([&] { OnlineSession::open(frame.communication()); },
                testsupport::throwsComError(platform::com::E_FAIL));
    EXPECT_TRUE(frame.channel().connections().empty());
}

TEST_F(OnlineSessionTest, UnknownDDClassFailsTheOpen) {
    EXPECT_THAT([&] { OnlineSession::open(frame.communication(), "NoSuchDD.DDDataModel"); },
                testsupport::throwsComError(platform::com::kCannotCreateObject));
    EXPECT_TRUE(frame.channel().calls().empty());
}

TEST_F(OnlineSessionTest, CloseDisconnectsAndEndsTheSet) {
    auto session = OnlineSession::open(frame.communication());
    const std::weak_ptr<lib::CDDComponents> set = session->components();
    const std::weak_ptr<lib::CDDCommWrapper> channel = session->channel();
    session->close();
    EXPECT_TRUE(frame.channel().connections().empty());
    EXPECT_EQ(frame.channel().calls().back().kind, frame::HartChannel::Kind::Disconnect);
    EXPECT_EQ(session->components(), nullptr);
    EXPECT_EQ(session->kernel(), nullptr);
    EXPECT_FALSE(session->connected());
    session->close();
    session.reset();
    EXPECT_TRUE(set.expired());
    EXPECT_TRUE(channel.expired());
    EXPECT_EQ(frame.channel().pendingResponses(), 0u);
}

} // namespace
