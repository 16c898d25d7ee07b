#pragma once

#include <csignal>

namespace frame {

/// While it lives, `handler` takes the place of a signal's default action; the disposition the
/// signal had comes back when it ends. A signal the process does not leave at its default action
/// is not taken over: one it ignores (as `nohup` leaves SIGHUP, and a shell SIGINT for the
/// background job of a script) stays ignored, and one another handler takes stays with it, as
/// whoever started the process decided.
class SignalTakeover {
public:
    /// `flags` are those of the handler's sigaction (SA_RESTART, say).
    SignalTakeover(int signal, void (*handler)(int), int flags = 0);
    ~SignalTakeover();
    SignalTakeover(const SignalTakeover&) = delete;
    SignalTakeover& operator=(const SignalTakeover&) = delete;

private:
    int m_signal;
    bool m_taken = false;
    struct sigaction m_previous {};
};

} // namespace frame
