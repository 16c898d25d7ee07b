#pragma once

#include <cstdint>

/// The thread's shared state of the event dispatchers: the message-filter setting that every new
/// clsEventDispatcher takes over, and the count of dispatch steps running now, so that work which
/// must not start inside a nested wait can ask whether one is active. One set of values per
/// thread, shared by all instances on it.
namespace lib::modEventDispatcher {

/// The filter method new dispatchers take over; 0 until the business object stores its
/// configured one.
std::int32_t MessageFilterSetting() noexcept;
void SetMessageFilterSetting(std::int32_t filterMethod) noexcept;

/// The number of message-dispatcher steps running now on this thread, nested ones included.
std::int32_t GetDispatchDepth() noexcept;
void EnterDispatch() noexcept;
void LeaveDispatch() noexcept;

/// The modal level of the thread's message dispatcher. Raises ComError E_UNEXPECTED when no
/// message dispatcher is installed on the thread.
std::int32_t GetDispatchLevel();

/// Counts one dispatch step in the depth for as long as it lives, so that the depth drops back
/// also when the step raises: a depth left raised would make work that waits for it to reach 0
/// wait for ever.
class DispatchScope {
public:
    DispatchScope() noexcept { EnterDispatch(); }
    ~DispatchScope() { LeaveDispatch(); }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

/// For test fixtures, between tests: the filter setting and the depth return to 0.
void resetThreadState() noexcept;

} // namespace lib::modEventDispatcher
