/*
 * Checks the dispatcher that keeps events running while a synchronous call waits. A step delivers
 * pending timer ticks and signals to handlers, and during that step two counters of the thread,
 * depth and level, tell how many waits are nested. The handlers here record both counters, so each
 * test can compare what was seen inside a wait with the zeros that must remain after it. Time is
 * virtual, so durations are exact.
 */
#include "Lib/common/clsEventDispatcher.h"

#include "tests/support/ComErrorMatchers.h"
#include "tests/support/EventPauseClock.h"
#include "tests/support/VirtualTimeTest.h"

#include "Lib/common/modEventDispatcher.h"
#include "platform/async/Asynchronizer.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/com/ComError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using lib::clsEventDispatcher;
using platform::com::ComError;
using platform::com::Variant;
using testsupport::throwsComError;
namespace mod = lib::modEventDispatcher;

// The counters and the filter setting belong to the thread and outlive a single test, so they are
// reset both before and after each one.
class clsEventDispatcherTest : public testsupport::VirtualTimeTest {
protected:
    clsEventDispatcherTest() { mod::resetThreadState(); }
    ~clsEventDispatcherTest() override { mod::resetThreadState(); }

    // The two counters as a handler found them. The defaulted comparison lets a test compare a
    // whole vector of records at once.
    struct Seen {
        int depth;
        int level;
        bool operator==(const Seen&) const = default;
    };
    void note() { seen.push_back({mod::GetDispatchDepth(), mod::GetDispatchLevel()}); }

    platform::async::Asynchronizer async;
    std::vector<Seen> seen;
};

// Signal 1 is handled in the outer step at {1, 1}. Its handler sends signal 2, and the inner step
// handles that at {2, 2}. Only the value 1 starts another wait, so the nesting ends there.
TEST_F(clsEventDispatcherTest, NestedWaitsCountTheirStepsAndLeaveNothingBehind) {
    // The outer wait's step runs a handler that starts a synchronous command, whose own wait
    // dispatches again.
    async.setHandlers(nullptr, [&](const Variant& value) {
        note();
        if (value.toInt32() == 1) {
            // Must come before the inner DoDispatch, which would otherwise have no signal to
            // deliver.
            async.Signal(Variant(2));
            clsEventDispatcher inner;
            inner.DoDispatch();
        }
    });
    async.Signal(Variant(1));
    clsEventDispatcher outer;
    outer.DoDispatch();

    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(seen, (std::vector<Seen>{{1, 1}, {2, 2}}));
    EXPECT_EQ(mod::GetDispatchDepth(), 0);
    EXPECT_EQ(mod::GetDispatchLevel(), 0);
}

// The error is raised two steps deep and passes through both DoDispatch calls to the caller. Each
// must undo its own count on the way out, or later waits on this thread would start from a wrong
// depth.
TEST_F(clsEventDispatcherTest, AStepThatRaisesStillRestoresTheDepth) {
    async.setHandlers(nullptr, [&](const Variant& value) {
        if (value.toInt32() == 1) {
            async.Signal(Variant(2));
            clsEventDispatcher inner;
            inner.DoDispatch();
        } else {
            note();
            throw ComError(platform::com::E_FAIL, "test", "handler fails");
        }
    });
    async.Signal(Variant(1));
    clsEventDispatcher outer;

    EXPECT_THAT([&] { outer.DoDispatch(); }, throwsComError(platform::com::E_FAIL));
    EXPECT_EQ(seen, (std::vector<Seen>{{2, 2}}));
    EXPECT_EQ(mod::GetDispatchDepth(), 0);
    EXPECT_EQ(mod::GetDispatchLevel(), 0);
}

// The filter setting is read at construction, so a dispatcher that already exists keeps 0 when the
// thread's setting becomes 3.
TEST_F(clsEventDispatcherTest, ANewDispatcherTakesTheThreadsFilterSetting) {
    const clsEventDispatcher before;
    mod::SetMessageFilterSetting(3);
    const clsEventDispatcher after;

    EXPECT_EQ(before.FilterMethod(), 0);
    EXPECT_EQ(after.FilterMethod(), 3);
    EXPECT_EQ(after.WatchedWindow(), 0);
    EXPECT_TRUE(after.UseMsgLoop());
}

// The handlers still run, but neither counter rises. The second step shows that the choice
// survives the first one.
TEST_F(clsEventDispatcherTest, WithoutTheMessageLoopEveryStepIsPlainEventProcessing) {
    async.setHandlers(nullptr, [&](const Variant&) { note(); });
    clsEventDispatcher dispatcher;
    dispatcher.SetUseMsgLoop(false);

    for (int step = 0; step < 2; ++step) {
        async.Signal(Variant(step));
        dispatcher.DoDispatch();
    }

    EXPECT_FALSE(dispatcher.UseMsgLoop()) << "initialising must not switch the pump back on";
    EXPECT_EQ(seen, (std::vector<Seen>{{0, 0}, {0, 0}}));
}

TEST_F(clsEventDispatcherTest, InputArrivingWhileAWaitPausesSeesTheWait) {
    // The user's input that the toolkit delivers between two steps of a synchronous wait is
    // handled inside that wait, as in its steps. A wait without the message loop pauses as the
    // thread's own loop does, which counts in neither.
    testsupport::EventPauseClock time{clock};
    platform::async::Dispatcher pump{time};
    const platform::async::ScopedDispatcher installed{pump};
    // Runs whenever the pump pauses, which makes it stand for input that arrives between two
    // steps.
    pump.setToolkitWait([&](std::chrono::milliseconds) { note(); });
    for (const bool useMsgLoop : {true, false}) {
        int pauses = 0;
        clsEventDispatcher wait;
        wait.SetUseMsgLoop(useMsgLoop);
        // The test fails at first, so there is one pause, after which the last argument raises the
        // count and ends the wait. Each wait therefore leaves one record. There is no time limit.
        EXPECT_TRUE(wait.waitUntil([&] { return pauses == 1; }, std::chrono::milliseconds{10},
                                   std::nullopt, [&] { ++pauses; }));
    }

    EXPECT_EQ(seen, (std::vector<Seen>{{1, 1}, {0, 0}}));
    EXPECT_EQ(mod::GetDispatchDepth(), 0);
    EXPECT_EQ(mod::GetDispatchLevel(), 0);
}

// Ticks come every 100 ms, so the third arrives at 300 ms, well within the limit of 1 s. The
// second wait can never succeed and returns false after its 250 ms, at 300 + 250 = 550 ms.
TEST_F(clsEventDispatcherTest, AWaitEndsWhenItsTestHoldsOrItsTimeIsUp) {
    using namespace std::chrono_literals;
    const auto start = clock.now();
    async.setHandlers([&] { note(); }, nullptr);
    async.Start(100);
    clsEventDispatcher wait;
    EXPECT_TRUE(wait.waitUntil([&] { return seen.size() == 3; }, 10ms, 1s));
    EXPECT_EQ(clock.now() - start, 300ms) << "the step after the third tick ends it";
    EXPECT_EQ(seen, (std::vector<Seen>(3, Seen{1, 1})));
    EXPECT_FALSE(wait.waitUntil([] { return false; }, 10ms, 250ms));
    EXPECT_EQ(clock.now() - start, 550ms) << "no step once its time is up";
    async.Stop();
}

// Uses no fixture and clears the thread's dispatcher, so none is installed. Creating a
// clsEventDispatcher still works, and the error comes with the first step. The level cannot be
// read then either, while the depth can and stays 0.
TEST(clsEventDispatcher, WithoutAMessageDispatcherTheFirstStepRaises) {
    platform::async::Dispatcher::resetThreadState();
    clsEventDispatcher dispatcher;
    EXPECT_THAT([&] { dispatcher.DoDispatch(); }, throwsComError(platform::com::E_UNEXPECTED));
    EXPECT_THAT([] { mod::GetDispatchLevel(); }, throwsComError(platform::com::E_UNEXPECTED));
    EXPECT_EQ(mod::GetDispatchDepth(), 0);
}

} // namespace
