#pragma once

#include "platform/com/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::async {

class AsynchronizerEvents;

/// The source of deferred and periodic work: a timer that raises TimerEvent every interval until
/// stopped, and signals that come back later as SignalEvent on the same thread. Both travel
/// through the thread's Dispatcher::current(), looked up at each Start() and Signal().
///
/// - A signal never comes back inside the call that posts it; signals come back in posting
///   order, each once, also when the timer is stopped.
/// - A timer event falls due one interval after the previous one was taken, so a handler that
///   runs long gets one late event, not a burst of catch-up events.
/// - Events also arrive inside nested dispatch steps (a synchronous wait in some handler).
/// - After the Asynchronizer is destroyed no event reaches its handlers, pending signals
///   included. A sink set with setSink() is held weakly and is never called once it is gone.
///
/// Owned by value or by pointer by the object that handles its events; not copied or moved.
class Asynchronizer {
public:
    Asynchronizer();
    ~Asynchronizer();
    Asynchronizer(const Asynchronizer&) = delete;
    Asynchronizer& operator=(const Asynchronizer&) = delete;

    /// Starts the timer, or restarts it with the new interval: the first event comes
    /// `intervalMs` from now. Throws ComError E_INVALIDARG for an interval below 1 ms, and
    /// E_UNEXPECTED when no dispatcher is installed on the thread.
    void Start(std::int32_t intervalMs);

    /// Stops the timer: no timer event after this call, also none already due. Signals still
    /// come back. Stopping a stopped timer does nothing.
    void Stop();

    /// Posts `value` (copied); it comes back as one SignalEvent(value) in a later dispatch step.
    /// Throws ComError E_UNEXPECTED when no dispatcher is installed on the thread.
    void Signal(const platform::com::Variant& value);

    /// Sends both events to `sink`, held weakly; replaces earlier handlers.
    void setSink(std::weak_ptr<AsynchronizerEvents> sink);

    /// Sends the events to these functions (either may be empty); replaces earlier handlers.
    /// The functions are dropped with the Asynchronizer, so they may capture its owner's `this`
    /// when the owner holds the Asynchronizer.
    void setHandlers(std::function<void()> onTimer,
                     std::function<void(const platform::com::Variant&)> onSignal);

private:
    class Core;
    std::shared_ptr<Core> m_core;
};

} // namespace platform::async
