#include "platform/async/Asynchronizer.h"

#include "platform/async/AsynchronizerEvents.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"

#include <string>
#include <utility>

namespace platform::async {

using platform::com::ComError;
using platform::com::Variant;

namespace {

struct Handlers {
    std::function<void()> onTimer;
    std::function<void(const Variant&)> onSignal;
};

} // namespace

/// The part the dispatcher's queues point at (weakly): it dies with the Asynchronizer, so
/// entries still queued for it are skipped. A handler set is shared with each call in progress,
/// so replacing the handlers inside a handler does not destroy the function that is running.
class Asynchronizer::Core final : public Dispatcher::Target,
                                  public std::enable_shared_from_this<Core> {
public:
    void start(std::chrono::milliseconds interval) {
        Dispatcher& dispatcher = Dispatcher::current();
        m_interval = interval;
        m_running = true;
        // A new generation makes the entry of an earlier start stale.
        dispatcher.scheduleTimer(weak_from_this(), dispatcher.clock().now() + interval,
                                 ++m_generation);
    }

    void stop() {
        if (!m_running)
            return;
        m_running = false;
        ++m_generation;
    }

    /// The owner is going: no handler may run from here on, even if a handler of this very
    /// Asynchronizer (which keeps the core alive while it runs) starts a nested step.
    void detach() {
        stop();
        m_handlers.reset();
    }

    void signal(const Variant& value) { Dispatcher::current().postSignal(weak_from_this(), value); }

    void setHandlers(std::shared_ptr<const Handlers> handlers) { m_handlers = std::move(handlers); }

    void timerDue(Dispatcher& dispatcher, std::uint64_t generation) override {
        if (!m_running || generation != m_generation)
            return;
        // Due again one interval after now, not after the missed due time: no catch-up bursts.
        // Scheduled before the handler runs, so the timer keeps going if the handler throws,
        // and nested steps inside the handler see it.
        dispatcher.scheduleTimer(weak_from_this(), dispatcher.clock().now() + m_interval,
                                 m_generation);
        const auto handlers = m_handlers;
        if (handlers && handlers->onTimer)
            handlers->onTimer();
    }

    void signalled(const Variant& value) override {
        const auto handlers = m_handlers;
        if (handlers && handlers->onSignal)
            handlers->onSignal(value);
    }

private:
    std::shared_ptr<const Handlers> m_handlers;
    std::chrono::milliseconds m_interval{0};
    std::uint64_t m_generation = 0;
    bool m_running = false;
};

Asynchronizer::Asynchronizer() : m_core(std::make_shared<Core>()) {}

Asynchronizer::~Asynchronizer() {
    m_core->detach();
}

void Asynchronizer::Start(std::int32_t intervalMs) {
    // A zero interval would fall due in every step and never let the loop rest.
    if (intervalMs < 1)
        throw ComError(platform::com::E_INVALIDARG, "Asynchronizer",
                       "timer interval must be at least 1 ms, not " + std::to_string(intervalMs));
    m_core->start(std::chrono::milliseconds(intervalMs));
}

void Asynchronizer::Stop() {
    m_core->stop();
}

void Asynchronizer::Signal(const Variant& value) {
    m_core->signal(value);
}

void Asynchronizer::setSink(std::weak_ptr<AsynchronizerEvents> sink) {
    auto onTimer = [sink] {
        if (const auto events = sink.lock())
            events->TimerEvent();
    };
    auto onSignal = [sink](const Variant& value) {
        if (const auto events = sink.lock())
            events->SignalEvent(value);
    };
    m_core->setHandlers(
        std::make_shared<const Handlers>(Handlers{std::move(onTimer), std::move(onSignal)}));
}

void Asynchronizer::setHandlers(std::function<void()> onTimer,
                                std::function<void(const Variant&)> onSignal) {
    m_core->setHandlers(
        std::make_shared<const Handlers>(Handlers{std::move(onTimer), std::move(onSignal)}));
}

} // namespace platform::async
