#include "frame/SignalTakeover.h"

namespace frame {

SignalTakeover::SignalTakeover(int signal, void (*handler)(int), int flags) : m_signal(signal) {
    if (::sigaction(signal, nullptr, &m_previous) != 0 || (m_previous.sa_flags & SA_SIGINFO) != 0 ||
        m_previous.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    m_taken = ::sigaction(signal, &action, &m_previous) == 0;
}

SignalTakeover::~SignalTakeover() {
    if (m_taken)
        ::sigaction(m_signal, &m_previous, nullptr);
}

} // namespace frame
