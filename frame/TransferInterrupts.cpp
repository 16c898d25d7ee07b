#include "frame/TransferInterrupts.h"

#include <unistd.h>

namespace frame {

namespace {

volatile std::sig_atomic_t g_caught = 0;

extern "C" void onInterrupt(int signal) {
    if (g_caught == 0) {
        g_caught = signal;
        return;
    }
    // The user insists: the process ends as the signal ends it. Both calls are safe in a
    // handler; the signal, blocked while its handler runs, comes as soon as it returns.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

TransferInterrupts::Forget::Forget() noexcept {
    g_caught = 0;
}

TransferInterrupts::TransferInterrupts()
    : m_interrupt(SIGINT, onInterrupt), m_terminate(SIGTERM, onInterrupt),
      m_hangUp(SIGHUP, onInterrupt) {}

TransferInterrupts::~TransferInterrupts() = default;

int TransferInterrupts::caught() noexcept {
    return g_caught;
}

std::string TransferInterrupts::name(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    }
    return "signal " + std::to_string(signal);
}

} // namespace frame
