#pragma once

#include <csignal>
#include <cstddef>
#include <utility>
#include <vector>

namespace testsupport {

/// Ignores the signals `numbers` while it lives, as `nohup` (SIGHUP) or a shell starting a
/// script's background job (SIGINT) leaves them to the process.
class IgnoredSignals {
public:
    explicit IgnoredSignals(std::vector<int> numbers) : m_signals(std::move(numbers)) {
        for (const int signal : m_signals)
            m_previous.push_back(std::signal(signal, SIG_IGN));
    }
    ~IgnoredSignals() {
        for (std::size_t i = 0; i < m_signals.size(); ++i)
            std::signal(m_signals[i], m_previous[i]);
    }
    IgnoredSignals(const IgnoredSignals&) = delete;
    IgnoredSignals& operator=(const IgnoredSignals&) = delete;

private:
    std::vector<int> m_signals;
    std::vector<void (*)(int)> m_previous;
};

} // namespace testsupport
