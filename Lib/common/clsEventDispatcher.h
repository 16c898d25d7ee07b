#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform::async {
class Dispatcher;
}

namespace lib {

/// One step of message processing for a synchronous wait: a loop that waits for a device reply
/// (or a queued job) creates one and calls DoDispatch() in every turn, so that timer events,
/// signals, frame calls and toolkit events keep flowing meanwhile. waitUntil() is that loop,
/// written once: every synchronous wait runs it, so that its pauses count as its steps do.
///
/// The steps run on the thread's message dispatcher (the pump) and count in the thread's
/// dispatch depth (modEventDispatcher::GetDispatchDepth) while they run, nested steps included.
/// When the pump's set-up answers false, or a caller switched UseMsgLoop off before the first
/// step, every step is one plain turn of the thread's event processing instead, which does not
/// count as a wait.
///
/// Made for one wait loop, on the thread that runs it; neither copied nor shared.
class clsEventDispatcher {
public:
    /// Takes over the thread's message-filter setting.
    clsEventDispatcher() noexcept;
    clsEventDispatcher(const clsEventDispatcher&) = delete;
    clsEventDispatcher& operator=(const clsEventDispatcher&) = delete;

    /// Whether steps go through the pump; false for good once the pump's set-up has failed.
    bool UseMsgLoop() const noexcept { return m_useMsgLoop; }
    void SetUseMsgLoop(bool use) noexcept { m_useMsgLoop = use; }
    /// The filter method and watched window handed to the pump's set-up; set them before the
    /// first step to take effect.
    std::int32_t FilterMethod() const noexcept { return m_filterMethod; }
    void SetFilterMethod(std::int32_t method) noexcept { m_filterMethod = method; }
    std::int32_t WatchedWindow() const noexcept { return m_watchedWindow; }
    void SetWatchedWindow(std::int32_t window) noexcept { m_watchedWindow = window; }

    /// Takes the thread's message dispatcher as the pump and sets it up, unless there is one
    /// already or UseMsgLoop is off; UseMsgLoop becomes the set-up's answer. Raises ComError
    /// E_UNEXPECTED when no message dispatcher is installed on the thread.
    void DoInitialize();
    /// One step of message processing (initialising first when needed). What the step's handlers
    /// raise reaches the caller; the dispatch depth is restored all the same.
    void DoDispatch();
    /// The loop of a synchronous wait (initialising first when needed): until `done` answers
    /// true, one step, `done` asked again, then the pause before the next step (until work is
    /// due, at most `pause`, never past the wait's end) and `afterPause`. Answers true once
    /// `done` does; false when `limit` (from the call on, without one no end) has passed before
    /// a step. What `done`, `afterPause` or a step raise reaches the caller.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds pause,
                   std::optional<std::chrono::milliseconds> limit = std::nullopt,
                   const std::function<void()>& afterPause = {});

private:
    /// The pause before the next step: until work is due, at most `limit`. Through the pump it
    /// counts like a step (in the dispatch depth and the modal level), so that what the toolkit
    /// delivers meanwhile (the user's input) runs inside the wait, as it would in a step; the
    /// plain way is a pause of the thread's loop that counts in neither.
    void DoPause(std::chrono::milliseconds limit);

    bool m_useMsgLoop = true;
    std::int32_t m_filterMethod = 0;
    std::int32_t m_watchedWindow = 0;
    /// The thread's dispatcher, borrowed: it is installed for the life of the thread's loop,
    /// which outlives every wait that runs inside it.
    platform::async::Dispatcher* m_pump = nullptr;
    bool m_initialised = false;
};

} // namespace lib
