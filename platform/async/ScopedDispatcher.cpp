#include "platform/async/ScopedDispatcher.h"

#include "platform/async/Dispatcher.h"

namespace platform::async {

ScopedDispatcher::ScopedDispatcher(Dispatcher& dispatcher) noexcept
    : m_previous(Dispatcher::install(&dispatcher)) {}

ScopedDispatcher::~ScopedDispatcher() {
    Dispatcher::install(m_previous);
}

} // namespace platform::async
