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

void install(int signal, struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &previous);
}

} // namespace

TransferInterrupts::TransferInterrupts() {
    g_caught = 0;
    install(SIGINT, m_interrupt);
    install(SIGTERM, m_terminate);
    install(SIGHUP, m_hangUp);
}

TransferInterrupts::~TransferInterrupts() {
    ::sigaction(SIGINT, &m_interrupt, nullptr);
    ::sigaction(SIGTERM, &m_terminate, nullptr);
    ::sigaction(SIGHUP, &m_hangUp, nullptr);
}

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
