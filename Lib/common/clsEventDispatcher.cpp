/*
 * Drives a synchronous wait by alternating steps, which process what is due, with pauses, which
 * sleep until work arrives. Whichever of the step, pause or wait runs first does the set-up. After
 * that the loop flag and the pump pointer together choose, at each call, between the pump and the
 * thread's plain loop.
 */
#include "Lib/common/clsEventDispatcher.h"

#include "Lib/common/modEventDispatcher.h"
#include "platform/async/Dispatcher.h"

#include <algorithm>
#include <chrono>

namespace lib {

using platform::async::Dispatcher;

clsEventDispatcher::clsEventDispatcher() noexcept
    : m_filterMethod(modEventDispatcher::MessageFilterSetting()) {}

void clsEventDispatcher::DoInitialize() {
    if (!m_pump && m_useMsgLoop) {
        m_pump = &Dispatcher::current();
        // A false answer clears the flag but leaves the pointer set, so a later call does not
        // repeat the set-up and the steps must test both.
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

bool clsEventDispatcher::waitUntil(const std::function<bool()>& done,
                                   std::chrono::milliseconds pause,
                                   std::optional<std::chrono::milliseconds> limit,
                                   const std::function<void()>& afterPause) {
    if (!m_initialised)
        DoInitialize();
    auto& clock = Dispatcher::current().clock();
    std::optional<std::chrono::milliseconds> end;
    if (limit)
        end = clock.now() + *limit;
    while (!done()) {
        const auto now = clock.now();
        // With a limit of 0 the condition is asked once and the wait fails without a step.
        if (end && now >= *end)
            return false;
        DoDispatch();
        // The step may just have met the condition; without this second question a finished wait
        // would still sleep through a pause.
        if (done())
            return true;
        DoPause(end ? std::min(pause, *end - now) : pause);
        if (afterPause)
            afterPause();
    }
    return true;
}

} // namespace lib
