#include "frame/TransferInterrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace frame {

namespace {

volatile std::sig_atomic_t g_caught = 0;
/// The ends of the wake pipe; -1 while there is none.
volatile std::sig_atomic_t g_wakeRead = -1;
volatile std::sig_atomic_t g_wakeWrite = -1;

extern "C" void onInterrupt(int signal) {
    if (g_caught == 0) {
        g_caught = signal;
        // write() is safe in a handler; errno belongs to the code the signal interrupted.
        if (const int wake = g_wakeWrite; wake >= 0) {
            const int saved = errno;
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(wake, &byte, 1);
            errno = saved;
        }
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

TransferInterrupts::WakePipe::WakePipe() noexcept {
    if (::pipe2(m_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_ends[0] = m_ends[1] = -1;
        return;
    }
    g_wakeRead = m_ends[0];
    g_wakeWrite = m_ends[1];
}

TransferInterrupts::WakePipe::~WakePipe() {
    g_wakeWrite = -1;
    g_wakeRead = -1;
    for (const int end : m_ends)
        if (end >= 0)
            ::close(end);
}

TransferInterrupts::TransferInterrupts()
    : m_interrupt(SIGINT, onInterrupt), m_terminate(SIGTERM, onInterrupt),
      m_hangUp(SIGHUP, onInterrupt) {}

TransferInterrupts::~TransferInterrupts() = default;

int TransferInterrupts::caught() noexcept {
    return g_caught;
}

int TransferInterrupts::wakeDescriptor() noexcept {
    return g_wakeRead;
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
