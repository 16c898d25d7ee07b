/*
 * Keeps the filter setting and the dispatch depth in thread-local variables, so reading and
 * writing them needs no lock and each thread starts from 0; the modal level is not stored but
 * asked of the platform's dispatcher at every call.
 */
#include "Lib/common/modEventDispatcher.h"

#include "platform/async/Dispatcher.h"

namespace lib::modEventDispatcher {

namespace {
thread_local std::int32_t t_messageFilterSetting = 0;
thread_local std::int32_t t_dispatchDepth = 0;
} // namespace

std::int32_t MessageFilterSetting() noexcept {
    return t_messageFilterSetting;
}

void SetMessageFilterSetting(std::int32_t filterMethod) noexcept {
    t_messageFilterSetting = filterMethod;
}

std::int32_t GetDispatchDepth() noexcept {
    return t_dispatchDepth;
}

// Needs a matching LeaveDispatch, which DispatchScope guarantees.
void EnterDispatch() noexcept {
    ++t_dispatchDepth;
}

void LeaveDispatch() noexcept {
    // Never below 0: an unbalanced leave must not make "no wait active" unreachable.
    if (t_dispatchDepth > 0)
        --t_dispatchDepth;
}

std::int32_t GetDispatchLevel() {
    return platform::async::Dispatcher::current().ModalLevel();
}

void resetThreadState() noexcept {
    t_messageFilterSetting = 0;
    t_dispatchDepth = 0;
}

} // namespace lib::modEventDispatcher
