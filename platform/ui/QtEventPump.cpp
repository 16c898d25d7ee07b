#include "platform/ui/QtEventPump.h"

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <utility>

namespace platform::ui {

QtEventPump::QtEventPump(platform::async::Dispatcher& dispatcher)
    : m_dispatcher(dispatcher), m_timer(std::make_unique<QTimer>()) {
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { timerFired(); });
    m_dispatcher.setToolkitHook([this] { processToolkitEvents(); });
    m_dispatcher.setToolkitWait(
        [this](std::chrono::milliseconds limit) { waitForToolkitEvents(limit); });
    m_dispatcher.setQueueHook([this] { workQueued(); });
    arm();
}

QtEventPump::~QtEventPump() {
    m_dispatcher.setToolkitHook({});
    m_dispatcher.setToolkitWait({});
    m_dispatcher.setQueueHook({});
}

void QtEventPump::processToolkitEvents() {
    runQtEvents(QEventLoop::AllEvents);
}

void QtEventPump::waitForToolkitEvents(std::chrono::milliseconds limit) {
    // Qt sleeps until its next event; this timer's event ends the sleep at the limit. What
    // arrives meanwhile is processed as in a turn.
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    limitTimer.setTimerType(Qt::PreciseTimer);
    const auto longest = std::chrono::milliseconds{std::numeric_limits<int>::max()};
    limitTimer.start(static_cast<int>(std::min(limit, longest).count()));
    runQtEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtEventPump::runQtEvents(QEventLoop::ProcessEventsFlags flags) {
    // Remember Qt's loop level: a timer event at this level comes from this very call and is
    // left to the turn; one from a loop that an event handler opened inside it is not.
    const int outerLevel = std::exchange(m_turnLoopLevel, QThread::currentThread()->loopLevel());
    ++m_turnDepth;
    QCoreApplication::processEvents(flags);
    --m_turnDepth;
    m_turnLoopLevel = outerLevel;
    if (m_missed) {
        m_missed = false;
        m_armedFor.reset();
        arm();
    }
}

void QtEventPump::workQueued() {
    const auto due = m_dispatcher.nextDue();
    if (due && (!m_armedFor || *due < *m_armedFor))
        arm();
}

void QtEventPump::arm() {
    const auto due = m_dispatcher.nextDue();
    if (!due) {
        m_timer->stop();
        m_armedFor.reset();
        return;
    }
    const auto wait = std::max(std::chrono::milliseconds{0}, *due - m_dispatcher.clock().now());
    const auto limit = std::chrono::milliseconds{std::numeric_limits<int>::max()};
    m_armedFor = due;
    m_timer->start(static_cast<int>(std::min(wait, limit).count()));
}

void QtEventPump::timerFired() {
    m_armedFor.reset();
    if (m_turnDepth > 0 && QThread::currentThread()->loopLevel() == m_turnLoopLevel) {
        m_missed = true;
        return;
    }
    platform::com::trapErrors([&] { m_dispatcher.processDue(); },
                              [](const platform::com::ComError& error) {
                                  qWarning("deferred work failed: %s", error.what());
                              });
    arm();
}

} // namespace platform::ui
