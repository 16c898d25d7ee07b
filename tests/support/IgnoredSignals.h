#pragma once

#include <csignal>
#include <cstddef>
#include <utility>
#include <vector>

namespace testsupport {

/// Gives the signals `numbers` the disposition `handler` while it lives, and restores what they
/// had before.
class SignalDispositions {
public:
    SignalDispositions(std::vector<int> numbers, void (*handler)(int))
        : m_signals(std::move(numbers)) {
        for (const int signal : m_signals)
            m_previous.push_back(std::signal(signal, handler));
    }
    ~SignalDispositions() {
        for (std::size_t i = 0; i < m_signals.size(); ++i)
            std::signal(m_signals[i], m_previous[i]);
    }
    SignalDispositions(const SignalDispositions&) = delete;
    SignalDispositions& operator=(const SignalDispositions&) = delete;

private:
    std::vector<int> m_signals;
    std::vector<void (*)(int)> m_previous;
};

/// Ignores the signals `numbers` while it lives, as `nohup` (SIGHUP) or a shell starting a
/// script's background job (SIGINT) leaves them to the process.
class IgnoredSignals : public SignalDispositions {
public:
    explicit IgnoredSignals(std::vector<int> numbers)
        : SignalDispositions(std::move(numbers), SIG_IGN) {}
};

/// The signals a user sends to end a run (SIGINT, SIGTERM, SIGHUP) at their default while it
/// lives: for tests of what a signal does, which must not depend on how the suite was started
/// (from a background job or under `nohup`, some of them arrive ignored).
class DefaultEndSignals : public SignalDispositions {
public:
    DefaultEndSignals() : SignalDispositions({SIGINT, SIGTERM, SIGHUP}, SIG_DFL) {}
};

} // namespace testsupport
