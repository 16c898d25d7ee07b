#pragma once

#include "platform/async/Clock.h"
#include "platform/com/Variant.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::async {

/// The message dispatcher of one thread: it holds the posted signals and the running timers of
/// the thread's asynchronizers and delivers them when they are due, on that thread, bound to one
/// Clock. Nothing here starts a thread or blocks, except the clock's pauses (waitForWork()).
///
/// Two ways to run it:
/// - DispatchStep(): one step of a synchronous wait ("step, pauseBetweenSteps(10 ms), repeat").
///   While it runs, and while the wait pauses between its steps, it counts in ModalLevel(), so
///   that work which must not start inside such a wait can refuse.
/// - processDue(), runFor(), runUntil(): the application's own loop. These are not waits and do
///   not count in ModalLevel(); a timer event from the main loop sees level 0.
///
/// The thread's dispatcher is reached through current(); ScopedDispatcher installs one (the
/// frame host a SystemClock one, tests a VirtualClock one through testsupport::VirtualTimeTest).
/// A dispatcher belongs to the thread that uses it; it is neither copied nor shared.
class Dispatcher {
public:
    /// The receiving side of timers and signals; Asynchronizer implements it. The dispatcher
    /// holds targets weakly: a target that is gone when its entry falls due is skipped.
    class Target {
    public:
        /// The timer entry scheduled with `generation` is due; the target decides whether that
        /// generation still runs and schedules its next entry itself.
        virtual void timerDue(Dispatcher& dispatcher, std::uint64_t generation) = 0;
        /// A signal posted with `value` is delivered.
        virtual void signalled(const platform::com::Variant& value) = 0;

    protected:
        ~Target() = default;
    };

    /// The longest pause between two turns of runFor() and runUntil(), as in a synchronous wait.
    static constexpr std::chrono::milliseconds kStepPause{10};

    /// A dispatcher whose timers run on `clock`; the clock must outlive it.
    explicit Dispatcher(Clock& clock);
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    /// The dispatcher installed on the calling thread by the innermost live ScopedDispatcher.
    /// Throws ComError E_UNEXPECTED when none is installed: running on real time by accident
    /// would make tests sleep, so there is no silent default.
    static Dispatcher& current();

    /// For test fixtures, between tests and outside any step: the thread's modal level returns
    /// to 0 and no dispatcher stays installed.
    static void resetThreadState() noexcept;

    /// Prepares message filtering for a wait. On Linux there are no window messages to filter:
    /// every step processes all pending work of the thread, so the filter method (0 to 4) and
    /// the watched window are accepted, ignored, and the answer is always true.
    bool Setup(std::int32_t filterMethod, std::int32_t watchedWindow);

    /// One step of a synchronous wait: runs the toolkit hook (if any), then delivers the signals
    /// posted before the step in posting order, then each timer that is due, once. Handlers may
    /// run nested steps. Counts in ModalLevel() for its duration, also when a handler throws;
    /// the exception propagates and what was not yet delivered stays for the next step.
    void DispatchStep();

    /// The pause of a synchronous wait between two of its steps: waitForWork(`limit`), counted in
    /// ModalLevel() as a step is. What the toolkit delivers during the pause (the user's input on
    /// the real clock) arrives inside the wait as it would in the wait's next step, so that a close
    /// or a click handled there sees the wait beneath it.
    void pauseBetweenSteps(std::chrono::milliseconds limit);

    /// The number of DispatchStep() and pauseBetweenSteps() calls active on this thread (nested
    /// ones included); 0 when no synchronous wait is dispatching or pausing. Per thread,
    /// whichever dispatcher is asked.
    std::int32_t ModalLevel() const;

    /// A main-loop turn: delivers what is due like DispatchStep() but neither counts in
    /// ModalLevel() nor runs the toolkit hook (the toolkit's own loop is the caller).
    void processDue();

    /// The application's loop for `span`: a turn (toolkit hook, then processDue()) now and after
    /// each pause of waitForWork(kStepPause), the last one exactly at the end. Under virtual time
    /// it returns at once, having advanced the clock by `span`.
    void runFor(std::chrono::milliseconds span);

    /// Turns as in runFor() until `done` answers true (asked first and after every turn) or
    /// `timeout` of clock time has passed; answers whether `done` became true. The clock stops
    /// at the turn that made `done` true, or at the timeout.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    /// One pause of a wait: ends when a turn has something to deliver (at once when a signal
    /// waits, else at the earliest timer's due time), when the toolkit has an event (see
    /// setToolkitWait()) or after `limit`, whichever comes first; never longer than `limit`.
    /// Under virtual time (Clock::isVirtual()) the clock advances by the whole `limit`, so that
    /// a loop which repeats its work at once still sees time pass.
    void waitForWork(std::chrono::milliseconds limit);

    /// Installs what a UI toolkit runs at the start of each DispatchStep() and each turn of
    /// runFor()/runUntil() to process its own pending events; an empty function removes it.
    void setToolkitHook(std::function<void()> processToolkitEvents);

    /// Installs how a pause waits for the toolkit's own events (see Clock::pause()), so that a
    /// pause ends when input arrives; an empty function removes it and pauses simply sleep.
    void setToolkitWait(Clock::EventWait waitForToolkitEvents);

    /// Installs what runs each time work is queued (a signal posted, a timer scheduled), so that
    /// a toolkit loop that sleeps between its own events can arrange a turn for it; an empty
    /// function removes it. It runs inside postSignal() and scheduleTimer() and must deliver
    /// nothing itself.
    void setQueueHook(std::function<void()> workQueued);

    /// The clock time at which a turn next has something to deliver: now when a signal waits,
    /// else the due time of the earliest timer (a stopped timer may still count until its
    /// entry is dropped); nullopt when nothing is queued.
    std::optional<std::chrono::milliseconds> nextDue() const;

    /// The clock this dispatcher's timers run on.
    Clock& clock() const { return m_clock; }

    /// Queues `value` for `target`; it is delivered by a later step, never inside this call.
    void postSignal(std::weak_ptr<Target> target, const platform::com::Variant& value);

    /// Makes `target` receive timerDue(generation) in the first step at or after `due` (clock
    /// time). A step delivers only entries scheduled before it began.
    void scheduleTimer(std::weak_ptr<Target> target, std::chrono::milliseconds due,
                       std::uint64_t generation);

private:
    friend class ScopedDispatcher;

    struct SignalEntry {
        std::uint64_t sequence;
        std::weak_ptr<Target> target;
        platform::com::Variant value;
    };
    struct TimerEntry {
        std::chrono::milliseconds due;
        std::uint64_t sequence; // orders timers due at the same time by scheduling
        std::weak_ptr<Target> target;
        std::uint64_t generation;
    };

    /// Makes `dispatcher` the thread's current one; answers the one it replaces.
    static Dispatcher* install(Dispatcher* dispatcher) noexcept;

    void deliverDue();
    void runToolkitHook();

    Clock& m_clock;
    std::deque<SignalEntry> m_signals;
    std::vector<TimerEntry> m_timers; // a min-heap on (due, sequence)
    std::uint64_t m_nextSignal = 0;
    std::uint64_t m_nextTimer = 0;
    std::function<void()> m_toolkitHook;
    Clock::EventWait m_toolkitWait;
    std::function<void()> m_queueHook;
};

} // namespace platform::async
