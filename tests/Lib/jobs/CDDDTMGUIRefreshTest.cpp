// The GUI bridge's refresh loop on a real online set: the sample DD's component set, connected
// through the frame host's HART channel to the simulated device.
#include "Lib/jobs/CDDDTMGUI.h"

#include "tests/Lib/jobs/GuiBridgeFixture.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/common/clsEventDispatcher.h"
#include "Lib/database/CDDComponents.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "tests/support/OnlineSession.h"
#include "tests/support/SampleDD.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/SimulatedFrameChannel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr double kSecond = 1.0 / 86'400;

/// The set's bridge, counting the events of its refresh timer.
class CountingBridge : public lib::CDDDTMGUI {
public:
    int ticks = 0;
    int signals = 0;

protected:
    void m_tmrAsynchronizer_TimerEvent() override {
        ++ticks;
        CDDDTMGUI::m_tmrAsynchronizer_TimerEvent();
    }
    void m_tmrAsynchronizer_SignalEvent(const Variant& value) override {
        ++signals;
        CDDDTMGUI::m_tmrAsynchronizer_SignalEvent(value);
    }
};

/// A container whose views show the objects the test names; keeps the last value shown of each
/// variable as text, and every value it was shown.
class View : public guibridgetest::Container {
public:
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> shown;

    void ShowObject(const platform::hart::WorkerDBEntry& object) override {
        Container::ShowObject(object);
        if (object.ObjectDefinition().Kind() != DDObjectKind::Variable)
            return;
        const auto& name = object.ObjectDefinition().Name();
        values[name] = object.MakeVariable().Value().toString();
        shown[name].push_back(values[name]);
    }
    /// Read-in-progress signals (code 2 without signal object) received.
    int progressSignals() const {
        return static_cast<int>(std::count_if(lifeSignals.begin(), lifeSignals.end(),
                                              [](const auto& call) { return call.code == 2; }));
    }
};

DDObjectRef variable(const std::string& name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}

class RefreshLoopTest : public testsupport::VirtualTimeTest {
protected:
    RefreshLoopTest() {
        lib::GuiBridgeThreadState::reset();
        session = testsupport::OnlineSession::open(line.communication());
        bridge = std::dynamic_pointer_cast<CountingBridge>(session->components()->DDGUI());
        // The largest number of commands in progress that any turn of the loop saw.
        dispatcher.setToolkitHook([this] {
            if (const auto channel = session ? session->channel() : nullptr)
                mostInProgress = std::max<int>(mostInProgress, channel->CommandsInProgressCount());
        });
        line.device().clearLog();
    }
    ~RefreshLoopTest() override {
        dispatcher.setToolkitHook({});
        session.reset();
        lib::GuiBridgeThreadState::reset();
    }

    /// Gives the variable a time stamp `seconds` from now, leaving it unavailable.
    void stamp(const std::string& name, double seconds) {
        const auto workerDB = session->components()->DDWorkerDB();
        auto entry = workerDB->ReadObject(variable(name));
        ASSERT_TRUE(entry) << name;
        ASSERT_FALSE(entry->MakeVariable().Available()) << name;
        entry->MakeVariable().SetTimeStamp(clock.localNow() + seconds * kSecond);
        workerDB->WriteObject(*entry);
    }
    bool available(const std::string& name) {
        const auto entry = session->components()->DDWorkerDB()->ReadObject(variable(name));
        return entry && entry->MakeVariable().Available();
    }
    /// The commands the device was asked for since the session was opened, in order.
    std::vector<int> requested() {
        std::vector<int> commands;
        for (const auto& request : line.device().requestLog())
            commands.push_back(request.command);
        return commands;
    }
    /// Runs the loop until the view has been asked for its objects `count` times in all.
    void runUntilCollected(int count) {
        ASSERT_TRUE(dispatcher.runUntil([&] { return view->collectCount >= count; }, 5s));
    }

    testsupport::SampleDDRegistry registry;
    testsupport::ScopedClassRegistration countingBridge{
        std::string(lib::CDDComponents::DTMGUIClass),
        [] { return platform::com::ObjectPtr(std::make_shared<CountingBridge>()); }};
    testsupport::SimulatedFrameChannel line{clock};
    std::unique_ptr<testsupport::OnlineSession> session;
    std::shared_ptr<CountingBridge> bridge;
    std::shared_ptr<View> view = std::make_shared<View>();
    int mostInProgress = 0;
};

TEST_F(RefreshLoopTest, ReadsOneVariableAtATimeOldestFirstAndShowsTheValues) {
    ASSERT_TRUE(bridge);
    // Each variable comes with a command of its own, and the device takes its time to answer,
    // so a second read started early would be seen in progress beside the first.
    stamp("final_assembly_number", -55);
    stamp("message", -59);
    stamp("sensor_serial_number", -59);
    line.device().delay(500ms);
    line.device().state().message = "REFRESHED VALUE";
    view->shows = {variable("final_assembly_number"), variable("message")};
    view->observes = {variable("sensor_serial_number")};
    bridge->RegisterCtrl(view);
    bridge->ObservedDataChangeEvent();

    runFor(5s);

    // Oldest first; of two equally old ones the first in the set.
    EXPECT_THAT(requested(), ElementsAre(12, 14, 16));
    EXPECT_EQ(mostInProgress, 1);
    EXPECT_THAT(view->values["message"], testing::StartsWith("REFRESHED VALUE"));
    for (const char* name : {"final_assembly_number", "message", "sensor_serial_number"}) {
        EXPECT_TRUE(available(name)) << name;
        EXPECT_TRUE(view->values.contains(name)) << name;
    }
    // Every read spans ticks, and each of them told the view that its object is being read.
    EXPECT_GE(view->progressSignals(), 3);
}

TEST_F(RefreshLoopTest, NothingStartsUnderAUILockOrInsideASynchronousWait) {
    ASSERT_TRUE(bridge);
    const struct {
        const char* name;
        const char* variable;
        int command;
        std::function<void()> hold;
    } cases[] = {
        {"UI lock", "message", 12,
         [&] {
             const auto lock = bridge->SetUILock();
             runFor(3s);
             bridge->ReleaseUILock(lock);
         }},
        {"synchronous wait", "final_assembly_number", 16,
         [&] {
             lib::clsEventDispatcher wait;
             for (int step = 0; step < 300; ++step) {
                 wait.DoDispatch();
                 clock.sleep(10ms);
             }
         }},
    };
    bridge->RegisterCtrl(view);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->shows = {variable(c.variable)};
        // The tick that collected the view's objects has posted the signal that starts the read:
        // it arrives while the lock is held or the wait dispatches.
        runUntilCollected(view->collectCount + 1);
        c.hold();
        EXPECT_THAT(requested(), IsEmpty());
        EXPECT_FALSE(available(c.variable));

        runFor(1s);
        EXPECT_THAT(requested(), ElementsAre(c.command));
        EXPECT_TRUE(available(c.variable));
        line.device().clearLog();
    }
}

TEST_F(RefreshLoopTest, AMinuteWithNothingToReadCostsNoReadAndNoBusyLoop) {
    ASSERT_TRUE(bridge);
    const struct {
        const char* name;
        std::function<void()> setUp;
        std::vector<DDObjectRef> shows;
        int collections; ///< the view is asked once a second, and only with nothing left
    } cases[] = {
        // Not read before its time: the loop must wait for it without spinning.
        {"time stamp in the future", [&] { stamp("message", 120); }, {variable("message")}, 0},
        // Settled at the first look: local, not a variable, unknown to the DD.
        {"nothing readable",
         [] {},
         {variable("fixed_current_value"), DDObjectRef("unit_setup_menu", DDObjectKind::Menu),
          variable("no_such_variable")},
         60},
    };
    bridge->RegisterCtrl(view);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        view->shows = c.shows;
        bridge->ObservedDataChangeEvent();
        runFor(1s);
        bridge->ticks = 0;
        bridge->signals = 0;
        const int collected = view->collectCount;

        runFor(60s);

        EXPECT_THAT(requested(), IsEmpty());
        EXPECT_NEAR(view->collectCount - collected, c.collections, 1);
        EXPECT_GE(bridge->ticks, 290);
        EXPECT_LE(bridge->signals, bridge->ticks);
    }
}

TEST_F(RefreshLoopTest, ADynamicValueIsReadAgainEachTimeItsAvailabilityTimeRunsOut) {
    ASSERT_TRUE(bridge);
    session->components()->DDWorkerDB()->WriteValue(variable("__TSY__DynAvailTime"), Variant(5));
    view->shows = {variable("pressure_value")};
    bridge->RegisterCtrl(view);
    bridge->ticks = 0;
    bridge->signals = 0;

    runFor(60s);

    // Read once (after its unit), then again each time the value has been known for longer
    // than 5 s: never earlier, and no later than the next collection after that.
    const auto& log = line.device().requestLog();
    ASSERT_FALSE(log.empty());
    std::vector<std::chrono::milliseconds> reads;
    for (const auto& request : log)
        if (request.command == log.back().command)
            reads.push_back(request.at);
    ASSERT_GE(reads.size(), 8u);
    EXPECT_LT(reads.front() - log.front().at, 1s);
    for (std::size_t i = 1; i < reads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(reads[i] - reads[i - 1], 5s);
        EXPECT_LE(reads[i] - reads[i - 1], 8s);
    }
    // The device's pressure moves: each read shows the view a new value.
    auto values = view->shown["pressure_value"];
    values.erase(std::unique(values.begin(), values.end()), values.end());
    EXPECT_GE(values.size(), reads.size());
    EXPECT_LE(bridge->signals, bridge->ticks) << "waiting for a value to expire costs no spin";
}

TEST_F(RefreshLoopTest, WithoutDeviceEveryReadEndsAtOnceAndTheLoopGoesOn) {
    ASSERT_TRUE(bridge);
    // Disconnected, the channel answers from the data set: each read ends before its start
    // returns, and the loop must not wait for that end.
    ASSERT_TRUE(session->channel()->DisConnect());
    ASSERT_TRUE(dispatcher.runUntil([&] { return !session->connected(); }, 5s));
    line.device().clearLog();
    view->shows = {variable("message"), variable("final_assembly_number"),
                   variable("sensor_serial_number")};
    bridge->RegisterCtrl(view);

    runFor(2s);

    EXPECT_THAT(requested(), IsEmpty());
    for (const char* name : {"message", "final_assembly_number", "sensor_serial_number"})
        EXPECT_TRUE(available(name)) << name;
}

TEST_F(RefreshLoopTest, WithoutDeviceAnExpiredValueCostsNoSpin) {
    ASSERT_TRUE(bridge);
    // Read from the device, then the device goes: the data set answers every later read, and
    // each answer counts as new for the value's availability time, not as stale at once.
    const auto db = session->components()->DDWorkerDB();
    db->WriteValue(variable("__TSY__DynAvailTime"), Variant(5));
    ASSERT_TRUE(session->kernel()->ReadVariable(variable("pressure_value")));
    ASSERT_TRUE(session->channel()->DisConnect());
    ASSERT_TRUE(dispatcher.runUntil([&] { return !session->connected(); }, 5s));
    line.device().clearLog();
    view->shows = {variable("pressure_value")};
    bridge->RegisterCtrl(view);
    bridge->ticks = 0;
    bridge->signals = 0;

    runFor(60s);

    EXPECT_THAT(requested(), IsEmpty());
    EXPECT_TRUE(available("pressure_value"));
    EXPECT_GE(bridge->ticks, 290);
    EXPECT_LE(bridge->signals, bridge->ticks);
}

} // namespace
