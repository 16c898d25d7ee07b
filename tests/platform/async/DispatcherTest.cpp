/*
 * Checks how the dispatcher delivers queued signals and timers, and how it reports nesting,
 * waiting and new work. Asynchronizer objects queue the work with the thread's current dispatcher;
 * DispatchStep, processDue, runFor and runUntil then deliver it. A DispatchStep counts as a modal
 * level, a turn of the main loop does not. Time comes from a virtual clock or, in the pause test,
 * from one that moves by exactly each requested pause, so durations are compared without
 * tolerance. The last test sets up the thread's dispatcher itself.
 */
#include "platform/async/Dispatcher.h"

#include "platform/async/Asynchronizer.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"
#include "platform/com/ComError.h"
#include "tests/support/VirtualTimeTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;
using platform::async::Asynchronizer;
using platform::async::Dispatcher;
using platform::com::Variant;

namespace {

class DispatcherTest : public testsupport::VirtualTimeTest {};

TEST_F(DispatcherTest, NestedStepsCountInModalLevel) {
    Asynchronizer outer;
    Asynchronizer inner;
    std::vector<int> levels;
    inner.setHandlers(nullptr, [&](const Variant&) { levels.push_back(dispatcher.ModalLevel()); });
    // The outer handler records its level before and after the nested step, and the inner one
    // records in between.
    outer.setHandlers(nullptr, [&](const Variant&) {
        levels.push_back(dispatcher.ModalLevel());
        inner.Signal(1);
        dispatcher.DispatchStep(); // a synchronous wait inside an event
        levels.push_back(dispatcher.ModalLevel());
    });

    outer.Signal(1);
    EXPECT_EQ(dispatcher.ModalLevel(), 0);
    dispatcher.DispatchStep();
    // 1 in the outer event, 2 in the inner one, and 1 again once the nested step has returned.
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(dispatcher.ModalLevel(), 0);
}

TEST_F(DispatcherTest, MainLoopTurnsAreNotModal) {
    // A timer event from the application's own loop must see level 0, or work that waits for
    // "no synchronous wait active" would never start.
    Asynchronizer timer;
    std::vector<int> levels;
    timer.setHandlers([&] { levels.push_back(dispatcher.ModalLevel()); }, nullptr);
    timer.Start(100);
    runFor(100ms);
    // The second event, at 200 ms, is delivered by a direct processDue instead of a loop turn;
    // both must see level 0.
    clock.advance(100ms);
    dispatcher.processDue();
    EXPECT_EQ(levels, (std::vector<int>{0, 0}));
}

TEST_F(DispatcherTest, ModalLevelDropsBackWhenAStepRaisesAndNothingIsLost) {
    Asynchronizer thrower;
    thrower.setHandlers(nullptr, [](const Variant&) { throw std::runtime_error("boom"); });
    Asynchronizer async;
    std::vector<int> delivered;
    async.setHandlers(nullptr, [&](const Variant& value) {
        const int n = std::get<std::int32_t>(value.storage());
        delivered.push_back(n);
        if (n == 1) {
            // Queued ahead of signal 2, so the nested step raises first. The exception then leaves
            // this handler and the outer step as well.
            thrower.Signal(0);
            async.Signal(2);
            dispatcher.DispatchStep(); // raises before it reaches 2
        }
    });
    async.Signal(1);

    EXPECT_THROW(dispatcher.DispatchStep(), std::runtime_error);
    // Two steps were active when the exception passed, and both levels must be taken back.
    EXPECT_EQ(dispatcher.ModalLevel(), 0);
    EXPECT_EQ(delivered, (std::vector<int>{1}));
    // Signal 2 stayed in the queue through the exception and comes with the next step.
    dispatcher.DispatchStep();
    EXPECT_EQ(delivered, (std::vector<int>{1, 2}));
}

TEST_F(DispatcherTest, SetupAcceptsEveryFilterMethod) {
    for (const int method : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(method);
        EXPECT_TRUE(dispatcher.Setup(method, 0));
    }
    // A second argument other than 0 is accepted too.
    EXPECT_TRUE(dispatcher.Setup(1, 0x1234));
}

TEST_F(DispatcherTest, ToolkitHookRunsInStepsAndLoopTurnsButNotInProcessDue) {
    int toolkitTurns = 0;
    dispatcher.setToolkitHook([&] { ++toolkitTurns; });
    dispatcher.DispatchStep();
    EXPECT_EQ(toolkitTurns, 1);
    dispatcher.processDue();
    EXPECT_EQ(toolkitTurns, 1);
    runFor(30ms); // turns at 0, 10, 20 and 30 ms
    // The one turn from the direct step plus the four of runFor.
    EXPECT_EQ(toolkitTurns, 5);
    // A null hook switches the calls off.
    dispatcher.setToolkitHook(nullptr);
    dispatcher.DispatchStep();
    EXPECT_EQ(toolkitTurns, 5);
}

TEST_F(DispatcherTest, TwentySecondWaitRunsInstantlyAndDeterministically) {
    // The shape of a synchronous command wait: one step, a 10 ms sleep, until done or given up.
    Asynchronizer sweep;
    std::vector<std::chrono::milliseconds> sweeps;
    sweep.setHandlers([&] { sweeps.push_back(clock.now()); }, nullptr);
    const auto start = clock.now();
    sweep.Start(2000);

    int steps = 0;
    // The time is tested before each step, so the last step runs at 19,990 ms.
    while (clock.now() - start < 20s) {
        dispatcher.DispatchStep();
        clock.sleep(10ms);
        ++steps;
    }

    // 20,000 ms in sleeps of 10 ms.
    EXPECT_EQ(steps, 2000);
    EXPECT_EQ(clock.now() - start, 20s);
    ASSERT_EQ(sweeps.size(), 9u); // at 2 s, 4 s, ... 18 s; the one at 20 s is after the loop
    // Index 0 stands for 2 s and index 8 for 18 s, so no sweep may be even one step late.
    for (std::size_t i = 0; i < sweeps.size(); ++i)
        EXPECT_EQ(sweeps[i] - start, std::chrono::seconds(2 * (i + 1)));
}

TEST_F(DispatcherTest, RunUntilStopsWhenDoneOrAtTheTimeout) {
    Asynchronizer async;
    bool done = false;
    async.setHandlers([&] { done = true; }, nullptr);
    async.Start(250);
    const auto start = clock.now();
    EXPECT_TRUE(dispatcher.runUntil([&] { return done; }, 5s));
    // The wait ends at the very time the timer falls due and does not run on towards 5 s.
    EXPECT_EQ(clock.now() - start, 250ms);

    EXPECT_FALSE(dispatcher.runUntil([] { return false; }, 1234ms));
    // 1234 ms is no multiple of 10 ms, so the last pause has to be cut short to end exactly at the
    // limit.
    EXPECT_EQ(clock.now() - start, 250ms + 1234ms);
}

/// A real clock's pauses without the waiting: time moves by exactly what each pause asks.
class PauseRecordingClock final : public platform::async::Clock {
public:
    std::chrono::milliseconds now() const override { return m_now; }
    // A negative duration counts as zero, so time never runs backwards.
    void sleep(std::chrono::milliseconds duration) override { m_now += std::max(duration, 0ms); }
    double localNow() const override { return 0.0; }

private:
    std::chrono::milliseconds m_now{1000};
};

TEST(DispatcherPauseTest, APauseLastsUntilWorkIsDueAndNeverBeyondItsLimit) {
    // The order of these three matters: the dispatcher refers to the clock and the installer to
    // the dispatcher, and they are destroyed in reverse.
    PauseRecordingClock clock;
    Dispatcher dispatcher{clock};
    platform::async::ScopedDispatcher installed{dispatcher};
    const auto start = clock.now();
    dispatcher.waitForWork(7ms); // nothing queued: the whole limit
    EXPECT_EQ(clock.now() - start, 7ms);

    Asynchronizer async;
    bool fired = false;
    async.setHandlers([&] { fired = true; }, nullptr);
    async.Signal(1);
    dispatcher.waitForWork(10ms); // a signal waits: no pause at all
    EXPECT_EQ(clock.now() - start, 7ms);
    // Takes the waiting signal out of the queue, which would otherwise keep later pauses at zero.
    // It has no signal handler, so `fired` stays false.
    dispatcher.processDue();

    // A wait for a reply due in 3 ms ends then, not at the next 10 ms step.
    async.Start(3);
    EXPECT_TRUE(dispatcher.runUntil([&] { return fired; }, 1s));
    // The 7 ms of the first pause plus the 3 ms of the timer.
    EXPECT_EQ(clock.now() - start, 10ms);
}

TEST_F(DispatcherTest, UnderVirtualTimeAPauseIsAWholeStepEvenWithWorkWaiting) {
    Asynchronizer async;
    async.setHandlers(nullptr, [](const Variant&) {});
    async.Signal(1);
    const auto start = clock.now();
    // Unlike the clock above, virtual time moves the full 10 ms although a signal is queued.
    dispatcher.waitForWork(10ms);
    EXPECT_EQ(clock.now() - start, 10ms);
}

TEST_F(DispatcherTest, TellsAToolkitLoopWhenWorkIsQueuedAndWhenItFallsDue) {
    int queued = 0;
    dispatcher.setQueueHook([&] { ++queued; });
    // With an empty queue there is no due time at all.
    EXPECT_EQ(dispatcher.nextDue(), std::nullopt);

    Asynchronizer async;
    async.Start(300);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(dispatcher.nextDue(), clock.now() + 300ms);
    async.Signal(1);
    EXPECT_EQ(queued, 2);
    EXPECT_EQ(dispatcher.nextDue(), clock.now()); // a waiting signal is due at once

    // Delivers the signal only. No time has passed, so the timer is still 300 ms away.
    dispatcher.processDue();
    EXPECT_EQ(dispatcher.nextDue(), clock.now() + 300ms);
    runFor(300ms); // the timer's event schedules its next one
    // One call each for Start, for Signal and for the timer queuing its next event.
    EXPECT_EQ(queued, 3);
    // An empty function removes the hook, so the signal after it is not counted.
    dispatcher.setQueueHook({});
    async.Signal(2);
    EXPECT_EQ(queued, 3);
}

TEST(DispatcherCurrent, FailsLoudlyWithoutAnInstalledDispatcherAndRestoresNestedOnes) {
    // Clears what earlier code on this thread may have left installed, so that the first checks
    // really run without a dispatcher.
    Dispatcher::resetThreadState();
    EXPECT_THROW(Dispatcher::current(), platform::com::ComError);
    // Without a current dispatcher there is no queue to post to, so this raises instead of losing
    // the signal.
    EXPECT_THROW(Asynchronizer().Signal(1), platform::com::ComError);

    platform::async::VirtualClock clock;
    Dispatcher outer(clock);
    Dispatcher inner(clock);
    {
        const platform::async::ScopedDispatcher installOuter(outer);
        {
            const platform::async::ScopedDispatcher installInner(inner);
            EXPECT_EQ(&Dispatcher::current(), &inner);
        }
        // Leaving the inner scope brings back the dispatcher installed before it, not an empty
        // state.
        EXPECT_EQ(&Dispatcher::current(), &outer);
    }
    EXPECT_THROW(Dispatcher::current(), platform::com::ComError);
}

} // namespace
