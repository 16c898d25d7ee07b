/*
 * Counts open scopes on a shared guard: with two open, the first to end leaves 1, and the second
 * reaches 0 and starts the replay.
 */
#include "Lib/kernel/clsEntranceObj.h"

#include "Lib/kernel/clsSecureKernel.h"

#include <utility>

namespace lib {

clsEntranceObj::~clsEntranceObj() {
    end();
}

void clsEntranceObj::Init(std::shared_ptr<clsSecureKernel> guard) {
    end();
    m_guard = std::move(guard);
    if (m_guard)
        m_guard->SetEntranceCounter(m_guard->EntranceCounter() + 1);
}

void clsEntranceObj::end() noexcept {
    if (!m_guard)
        return;
    // The local reference keeps the guard alive through the replay, after the member has let go of
    // it.
    const auto guard = std::move(m_guard);
    m_guard.reset();
    guard->SetEntranceCounter(guard->EntranceCounter() - 1);
    if (guard->EntranceCounter() <= 0)
        guard->DoBufferedActions();
}

} // namespace lib
