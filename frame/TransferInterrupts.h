#pragma once

#include "frame/SignalTakeover.h"

#include <string>

namespace frame {

/// While it lives, SIGINT, SIGTERM and SIGHUP ask the transfer under way to end instead of ending
/// the process: the first one is noted (caught()), and the transfer ends with the exchange under
/// way, so that the instance can say and keep what the device took. A second one ends the
/// process at once, by that signal, for a user who will not wait. Only a signal left at its
/// default action is taken over (SignalTakeover): one the process ignores stays ignored, so that
/// a run under `nohup`, or a script's background job, goes to its end. The dispositions the
/// process had come back when it ends; outside it the signals do what they did before.
///
/// Made by the instance that transfers, one at a time (a process has one disposition per
/// signal).
class TransferInterrupts {
public:
    TransferInterrupts();
    ~TransferInterrupts();
    TransferInterrupts(const TransferInterrupts&) = delete;
    TransferInterrupts& operator=(const TransferInterrupts&) = delete;

    /// The first signal caught since this began; 0 while none was.
    static int caught() noexcept;
    /// "SIGINT", "SIGTERM", "SIGHUP", or the number of another signal.
    static std::string name(int signal);

private:
    /// Forgets what was caught before. Made before the handlers take over, so that nothing they
    /// note is lost.
    struct Forget {
        Forget() noexcept;
    };

    Forget m_forget;
    SignalTakeover m_interrupt;
    SignalTakeover m_terminate;
    SignalTakeover m_hangUp;
};

} // namespace frame
