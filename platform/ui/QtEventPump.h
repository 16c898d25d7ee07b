#pragma once

#include <QEventLoop>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace platform::async {
class Dispatcher;
}

namespace platform::ui {

/// Makes the thread's Dispatcher and Qt's event loop one pump, for as long as it lives:
/// - every dispatch step of a synchronous wait, and every turn of the dispatcher's own loop
///   (runFor, runUntil), first processes Qt's pending events, so windows repaint and take input
///   while the system waits;
/// - a pause of such a wait on real time ends as soon as Qt has an event, so input is handled
///   at once rather than at the next turn;
/// - while Qt's own loop runs (exec(), a context menu), the dispatcher's signals and timers are
///   delivered from it as main-loop turns when they fall due.
///
/// Qt's loop never delivers dispatcher work from inside a dispatcher turn (the turn delivers it
/// itself right after), so what a test drives with runFor() on a VirtualClock happens in the same
/// order on every run. Needs a QCoreApplication; one pump per dispatcher, created and ended on
/// its thread, ended before the dispatcher.
class QtEventPump {
public:
    explicit QtEventPump(platform::async::Dispatcher& dispatcher);
    ~QtEventPump();
    QtEventPump(const QtEventPump&) = delete;
    QtEventPump& operator=(const QtEventPump&) = delete;

private:
    void processToolkitEvents();
    void waitForToolkitEvents(std::chrono::milliseconds limit);
    void runQtEvents(QEventLoop::ProcessEventsFlags flags);
    void workQueued();
    void timerFired();
    void arm();

    platform::async::Dispatcher& m_dispatcher;
    std::unique_ptr<QTimer> m_timer;
    std::optional<std::chrono::milliseconds> m_armedFor; // the due time the timer waits for
    int m_turnDepth = 0;      // dispatcher turns processing Qt events right now
    int m_turnLoopLevel = -1; // Qt's loop level at which the innermost of them runs
    bool m_missed = false;    // the timer fired inside a turn and must be armed again
};

} // namespace platform::ui
