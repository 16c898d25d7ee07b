#pragma once

namespace platform::async {

class Dispatcher;

/// Installs a dispatcher as the calling thread's Dispatcher::current() for its own lifetime and
/// puts back the one it replaced. The frame host installs one over a SystemClock in main();
/// tests get one over a VirtualClock from testsupport::VirtualTimeTest.
class ScopedDispatcher {
public:
    explicit ScopedDispatcher(Dispatcher& dispatcher) noexcept;
    ~ScopedDispatcher();
    ScopedDispatcher(const ScopedDispatcher&) = delete;
    ScopedDispatcher& operator=(const ScopedDispatcher&) = delete;

private:
    Dispatcher* m_previous;
};

} // namespace platform::async
