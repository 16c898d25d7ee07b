#pragma once

#include "frame/SignalTakeover.h"

#include <string>

namespace frame {

/// While it lives, SIGINT, SIGTERM and SIGHUP ask the work under way (a transfer, the window of
/// `open`) to end instead of ending the process: the first one is noted (caught()), and the work
/// ends as its own end would (a transfer with the exchange under way, a window as its close
/// does), so that the instance can say and keep what the device took. A second one ends the
/// process at once, by that signal, for a user who will not wait. Only a signal left at its
/// default action is taken over (SignalTakeover): one the process ignores stays ignored, so that
/// a run under `nohup`, or a script's background job, goes to its end. The dispositions the
/// process had come back when it ends; outside it the signals do what they did before.
///
/// Made by the command that does the work, one at a time (a process has one disposition per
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
    /// A descriptor that becomes readable when a signal is caught, for a loop that sleeps until
    /// something happens (a window's event loop) to wake at once; read it empty once woken. -1
    /// when none could be made (the loop then learns of the signal at its next turn), or outside
    /// the life of a TransferInterrupts.
    static int wakeDescriptor() noexcept;

private:
    /// Forgets what was caught before. Made before the handlers take over, so that nothing they
    /// note is lost.
    struct Forget {
        Forget() noexcept;
    };
    /// The pipe of wakeDescriptor(): made before the handlers take over, and closed only once
    /// they have given the signals back.
    class WakePipe {
    public:
        WakePipe() noexcept;
        ~WakePipe();
        WakePipe(const WakePipe&) = delete;
        WakePipe& operator=(const WakePipe&) = delete;

    private:
        int m_ends[2] = {-1, -1};
    };

    Forget m_forget;
    WakePipe m_wake;
    SignalTakeover m_interrupt;
    SignalTakeover m_terminate;
    SignalTakeover m_hangUp;
};

} // namespace frame
