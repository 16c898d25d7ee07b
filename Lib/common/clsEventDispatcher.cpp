#include "Lib/common/clsEventDispatcher.h"

#include "Lib/common/modEventDispatcher.h"
#include "platform/async/Dispatcher.h"

#include <chrono>

namespace lib {

using platform::async::Dispatcher;

clsEventDispatcher::clsEventDispatcher() noexcept
    : m_filterMethod(modEventDispatcher::MessageFilterSetting()) {}

void clsEventDispatcher::DoInitialize() {
    if (!m_pump && m_useMsgLoop) {
        m_pump = &Dispatcher::current();
        m_useMsgLoop = m_pump->Setup(m_filterMethod, m_watchedWindow);
    }
    m_initialised = true;
}

void clsEventDispatcher::DoDispatch() {
    if (!m_initialised)
        DoInitialize();
    if (m_useMsgLoop && m_pump) {
        const modEventDispatcher::DispatchScope step;
        m_pump->DispatchStep();
        return;
    }
    // The plain way: one turn of the thread's own loop (toolkit events, then what is due),
    // which is not a wait and so counts neither in the depth nor in the modal level.
    Dispatcher::current().runFor(std::chrono::milliseconds{0});
}

void clsEventDispatcher::DoPause(std::chrono::milliseconds limit) {
    if (!m_initialised)
        DoInitialize();
    if (m_useMsgLoop && m_pump) {
        const modEventDispatcher::DispatchScope pause;
        m_pump->pauseBetweenSteps(limit);
        return;
    }
    Dispatcher::current().waitForWork(limit);
}

} // namespace lib
