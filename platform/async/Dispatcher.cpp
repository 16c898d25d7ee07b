#include "platform/async/Dispatcher.h"

#include "platform/com/ComError.h"

#include <algorithm>
#include <utility>

namespace platform::async {

namespace {

thread_local Dispatcher* t_current = nullptr;
thread_local std::int32_t t_modalLevel = 0;

/// Counts one synchronous-wait step (or the pause after it) for as long as it lives, so that the
/// level drops back even when a handler throws out of the step.
class ModalStep {
public:
    ModalStep() noexcept { ++t_modalLevel; }
    ~ModalStep() { --t_modalLevel; }
    ModalStep(const ModalStep&) = delete;
    ModalStep& operator=(const ModalStep&) = delete;
};

} // namespace

Dispatcher::Dispatcher(Clock& clock) : m_clock(clock) {}

Dispatcher::~Dispatcher() {
    // A dispatcher that dies while still installed must not leave current() dangling.
    if (t_current == this)
        t_current = nullptr;
}

Dispatcher& Dispatcher::current() {
    if (!t_current)
        throw platform::com::ComError(platform::com::E_UNEXPECTED, "Dispatcher",
                                      "no dispatcher is installed on this thread");
    return *t_current;
}

void Dispatcher::resetThreadState() noexcept {
    t_current = nullptr;
    t_modalLevel = 0;
}

Dispatcher* Dispatcher::install(Dispatcher* dispatcher) noexcept {
    return std::exchange(t_current, dispatcher);
}

bool Dispatcher::Setup(std::int32_t /*filterMethod*/, std::int32_t /*watchedWindow*/) {
    return true;
}

void Dispatcher::DispatchStep() {
    const ModalStep step;
    runToolkitHook();
    deliverDue();
}

void Dispatcher::pauseBetweenSteps(std::chrono::milliseconds limit) {
    const ModalStep pause;
    waitForWork(limit);
}

std::int32_t Dispatcher::ModalLevel() const {
    return t_modalLevel;
}

void Dispatcher::processDue() {
    deliverDue();
}

void Dispatcher::runFor(std::chrono::milliseconds span) {
    const auto end = m_clock.now() + span;
    for (;;) {
        runToolkitHook();
        deliverDue();
        const auto now = m_clock.now();
        if (now >= end)
            return;
        waitForWork(std::min(kStepPause, end - now));
    }
}

bool Dispatcher::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = m_clock.now() + timeout;
    if (done())
        return true;
    for (;;) {
        runToolkitHook();
        deliverDue();
        if (done())
            return true;
        const auto now = m_clock.now();
        if (now >= end)
            return false;
        waitForWork(std::min(kStepPause, end - now));
    }
}

void Dispatcher::waitForWork(std::chrono::milliseconds limit) {
    if (m_clock.isVirtual()) {
        m_clock.sleep(limit);
        return;
    }
    auto pause = limit;
    if (const auto due = nextDue())
        pause = std::min(pause, *due - m_clock.now());
    if (pause.count() > 0)
        m_clock.pause(pause, m_toolkitWait);
}

void Dispatcher::setToolkitHook(std::function<void()> processToolkitEvents) {
    m_toolkitHook = std::move(processToolkitEvents);
}

void Dispatcher::setToolkitWait(Clock::EventWait waitForToolkitEvents) {
    m_toolkitWait = std::move(waitForToolkitEvents);
}

void Dispatcher::setQueueHook(std::function<void()> workQueued) {
    m_queueHook = std::move(workQueued);
}

std::optional<std::chrono::milliseconds> Dispatcher::nextDue() const {
    if (!m_signals.empty())
        return m_clock.now();
    if (!m_timers.empty())
        return m_timers.front().due;
    return std::nullopt;
}

void Dispatcher::postSignal(std::weak_ptr<Target> target, const platform::com::Variant& value) {
    m_signals.push_back(SignalEntry{m_nextSignal++, std::move(target), value});
    if (m_queueHook)
        m_queueHook();
}

namespace {
// Heap order: the entry due first (and, among equals, scheduled first) on top.
template <class Entry> bool fallsDueLater(const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
}
} // namespace

void Dispatcher::scheduleTimer(std::weak_ptr<Target> target, std::chrono::milliseconds due,
                               std::uint64_t generation) {
    m_timers.push_back(TimerEntry{due, m_nextTimer++, std::move(target), generation});
    std::push_heap(m_timers.begin(), m_timers.end(), fallsDueLater<TimerEntry>);
    if (m_queueHook)
        m_queueHook();
}

void Dispatcher::runToolkitHook() {
    if (m_toolkitHook)
        m_toolkitHook();
}

void Dispatcher::deliverDue() {
    // Only what was queued before the step began: a handler that posts again (or a timer that
    // reschedules itself) is served by the next step, so one step always ends. Nested steps
    // started by handlers take their own share from the same queues.
    const std::uint64_t signalLimit = m_nextSignal;
    while (!m_signals.empty() && m_signals.front().sequence < signalLimit) {
        SignalEntry entry = std::move(m_signals.front());
        m_signals.pop_front();
        if (const auto target = entry.target.lock())
            target->signalled(entry.value);
    }

    const auto now = m_clock.now();
    const std::uint64_t timerLimit = m_nextTimer;
    while (!m_timers.empty() && m_timers.front().due <= now &&
           m_timers.front().sequence < timerLimit) {
        std::pop_heap(m_timers.begin(), m_timers.end(), fallsDueLater<TimerEntry>);
        TimerEntry entry = std::move(m_timers.back());
        m_timers.pop_back();
        if (const auto target = entry.target.lock())
            target->timerDue(*this, entry.generation);
    }
}

} // namespace platform::async
