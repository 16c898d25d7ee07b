#pragma once

#include "platform/com/ComError.h"

#include <utility>

namespace platform::com {

/// Runs a release step when the scope ends, also when an error leaves it, so that a failing
/// data model or device exchange cannot leave a recursion mark, the object under computation, a
/// silenced error handler or an open audit transaction behind. Errors of the release step are
/// dropped: the error that is leaving the scope is the one the caller must see.
template <class Release> class ScopeExit {
public:
    explicit ScopeExit(Release release) : m_release(std::move(release)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (m_active)
            ignoreErrors(m_release);
    }
    void dismiss() noexcept { m_active = false; }

private:
    Release m_release;
    bool m_active = true;
};

} // namespace platform::com
