/*
 * Checks the timer events and posted signals of Asynchronizer under simulated time. A case sets a
 * sink or a pair of handlers, timer first and signal second, then starts a timer or posts signals.
 * Nothing is delivered until the fixture's clock and dispatcher are driven, through runFor or
 * single DispatchStep calls, so the counts are checked after those turns. Besides plain timing,
 * the cases cover late and throwing handlers, nested steps, and a sink or asynchronizer that ends
 * while events are still queued.
 */
#include "platform/async/Asynchronizer.h"

#include "platform/async/AsynchronizerEvents.h"
#include "platform/com/ComError.h"
#include "tests/support/VirtualTimeTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;
using platform::async::Asynchronizer;
using platform::async::AsynchronizerEvents;
using platform::com::Variant;

namespace {

// std::get throws if the value holds another type, so a signal that did not come back as a 32-bit
// integer fails the test.
int asInt(const Variant& value) {
    return std::get<std::int32_t>(value.storage());
}

/// Keeps what the asynchronizer told it.
class RecordingSink : public AsynchronizerEvents {
public:
    void TimerEvent() override { ++timerEvents; }
    void SignalEvent(const Variant& value) override { signals.push_back(asInt(value)); }
    int timerEvents = 0;
    std::vector<int> signals;
};

class AsynchronizerTest : public testsupport::VirtualTimeTest {
protected:
    // Runs after the members below are initialised, so the sink already exists when it is handed
    // over.
    AsynchronizerTest() { async.setSink(sink); }

    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    Asynchronizer async;
};

TEST_F(AsynchronizerTest, TimerFiresEachIntervalUntilStoppedAndRestarts) {
    async.Start(300);
    runFor(1000ms);
    // Due at 300, 600 and 900 ms; the next would come at 1200 ms.
    EXPECT_EQ(sink->timerEvents, 3);

    async.Stop();
    runFor(1000ms);
    EXPECT_EQ(sink->timerEvents, 3);

    async.Start(100);
    runFor(1000ms);
    // The 3 from before plus ten more, at 100 to 1000 ms after the restart.
    EXPECT_EQ(sink->timerEvents, 13);
}

TEST_F(AsynchronizerTest, RestartBeginsANewIntervalFromNow) {
    async.Start(300);
    runFor(200ms);
    async.Start(300); // the event due at 300 ms is dropped, the next comes at 500 ms
    runFor(290ms);
    // The clock stands at 490 ms here, past the first due time but short of the new one.
    EXPECT_EQ(sink->timerEvents, 0);
    runFor(10ms);
    EXPECT_EQ(sink->timerEvents, 1);
}

TEST_F(AsynchronizerTest, StopDropsAnEventThatIsAlreadyDue) {
    Asynchronizer first;
    // Stops the fixture's timer while that timer's own event is due in the same turn.
    first.setHandlers([&] { async.Stop(); }, nullptr);
    first.Start(100);
    async.Start(100); // due in the same step, after `first`
    runFor(100ms);
    EXPECT_EQ(sink->timerEvents, 0);
}

TEST_F(AsynchronizerTest, LongHandlerGetsOneLateEventNotABurst) {
    bool longRun = true;
    int events = 0;
    async.setHandlers(
        [&] {
            ++events;
            // exchange clears the flag, so only the first event takes long.
            if (std::exchange(longRun, false))
                clock.sleep(1000ms); // ten intervals pass inside the handler
        },
        nullptr);
    async.Start(100);
    runFor(100ms);
    EXPECT_EQ(events, 1);
    // The handler began at 100 ms and ended at 1100 ms. Two steps at that same time must bring one
    // late event and not the missed ones.
    dispatcher.DispatchStep();
    dispatcher.DispatchStep();
    EXPECT_EQ(events, 2);
    // The next interval counts from the late event, so one more event follows 100 ms later.
    runFor(100ms);
    EXPECT_EQ(events, 3);
}

TEST_F(AsynchronizerTest, TimerKeepsRunningAfterItsHandlerThrows) {
    int events = 0;
    async.setHandlers(
        [&] {
            if (++events == 1)
                throw std::runtime_error("first tick fails");
        },
        nullptr);
    async.Start(100);
    // The clock is moved by hand and the step called directly, so that the exception arrives
    // inside EXPECT_THROW.
    clock.advance(100ms);
    EXPECT_THROW(dispatcher.DispatchStep(), std::runtime_error);
    runFor(200ms);
    // The failed event at 100 ms counts too, followed by those at 200 and 300 ms.
    EXPECT_EQ(events, 3);
}

TEST_F(AsynchronizerTest, InvalidIntervalsAreRejected) {
    for (const int interval : {0, -1, -300}) {
        SCOPED_TRACE(interval);
        try {
            async.Start(interval);
            // Reached only when Start accepted the interval.
            ADD_FAILURE() << "no error";
        } catch (const platform::com::ComError& e) {
            EXPECT_EQ(e.number(), platform::com::E_INVALIDARG);
        }
    }
}

TEST_F(AsynchronizerTest, SignalsComeBackLaterInPostingOrder) {
    Asynchronizer other;
    std::vector<int> order;
    // The negative sign tells which object delivered: 2 posted through `other` is recorded as -2.
    other.setHandlers(nullptr, [&](const Variant& value) { order.push_back(-asInt(value)); });
    async.setHandlers(nullptr, [&](const Variant& value) { order.push_back(asInt(value)); });

    async.Signal(1);
    other.Signal(2);
    async.Signal(3);
    async.Signal(4);
    EXPECT_TRUE(order.empty()); // never inside the posting call
    dispatcher.DispatchStep();
    // One step delivers all four, in one order shared by both objects and not grouped by object.
    EXPECT_EQ(order, (std::vector<int>{1, -2, 3, 4}));
}

TEST_F(AsynchronizerTest, SignalPostedByAHandlerWaitsForTheNextStep) {
    int delivered = 0;
    async.setHandlers(nullptr, [&](const Variant&) {
        ++delivered;
        async.Signal(0); // a handler that always re-posts must not keep one step going
    });
    async.Signal(0);
    dispatcher.DispatchStep();
    // The signal posted during the step stays queued, so the step ends.
    EXPECT_EQ(delivered, 1);
    dispatcher.DispatchStep();
    EXPECT_EQ(delivered, 2);
}

TEST_F(AsynchronizerTest, SignalsComeBackAlsoAfterStop) {
    async.Start(100);
    async.Signal(7);
    async.Stop();
    runFor(500ms);
    // Stop cancels the timer only; a signal already posted is still delivered.
    EXPECT_EQ(sink->signals, (std::vector<int>{7}));
    EXPECT_EQ(sink->timerEvents, 0);
}

TEST_F(AsynchronizerTest, EventsArriveInsideNestedWaits) {
    // A timer event that waits synchronously still lets the other timer and signals through.
    Asynchronizer waiter;
    bool waited = false;
    waiter.setHandlers(
        [&] {
            // Only the first event waits; a later one returns at once.
            if (std::exchange(waited, true))
                return;
            // Posted inside the event, so it can only come back early through the nested steps
            // below.
            async.Signal(5);
            for (int i = 0; i < 50; ++i) { // 500 ms of "step, sleep 10 ms"
                dispatcher.DispatchStep();
                clock.sleep(10ms);
            }
        },
        nullptr);
    waiter.Start(1000);
    async.Start(200);
    runFor(1000ms); // the wait runs from 1000 to 1500 ms
    EXPECT_EQ(sink->signals, (std::vector<int>{5}));
    EXPECT_EQ(sink->timerEvents, 7); // at 200, 400, 600, 800, 1000, then 1200, 1400 in the wait
}

TEST_F(AsynchronizerTest, DestroyedAsynchronizerNeverCallsItsHandlers) {
    int calls = 0;
    {
        Asynchronizer doomed;
        doomed.setHandlers([&] { ++calls; }, [&](const Variant&) { ++calls; });
        doomed.Start(10);
        doomed.Signal(1);
        doomed.Signal(2);
    }
    // Long enough for the timer and both signals, all still pending when their owner was
    // destroyed.
    runFor(100ms);
    EXPECT_EQ(calls, 0);
}

TEST_F(AsynchronizerTest, GoneSinkIsNeverCalled) {
    async.Start(100);
    async.Signal(1);
    // Watches without owning, so expired() turns true only if the asynchronizer holds no shared
    // reference of its own.
    const std::weak_ptr<RecordingSink> watch = sink;
    sink.reset(); // the owner goes away: only a weak hold may be left
    EXPECT_TRUE(watch.expired());
    runFor(500ms); // and delivering to it must not touch freed memory
}

TEST_F(AsynchronizerTest, DestroyedInsideItsOwnHandlerDeliversNothingMore) {
    // An optional lets the handler destroy the object through reset while its event is running.
    std::optional<Asynchronizer> doomed(std::in_place);
    std::vector<int> seen;
    doomed->setHandlers(nullptr, [&](const Variant& value) {
        seen.push_back(asInt(value));
        doomed.reset();            // the owner ends in its own event...
        // This line still reads the lambda's captures after the owner is gone, so the running
        // handler must be kept alive until it returns.
        dispatcher.DispatchStep(); // ...and a nested step follows before it returns
    });
    doomed->Signal(1);
    doomed->Signal(2);
    doomed->Signal(3);
    // Signals 2 and 3 were queued before the end; neither the nested step nor these two may
    // deliver them.
    dispatcher.DispatchStep();
    dispatcher.DispatchStep();
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

} // namespace
