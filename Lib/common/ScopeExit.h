#pragma once

#include "platform/com/ComError.h"

#include <utility>

namespace lib {

/// Runs a release step when the scope ends, also when an error leaves it, unless `dismiss` was
/// called. The step runs with its own errors ignored: a destructor must not throw, and a failing
/// release must not hide the error that ended the scope.
template <class Release> class ScopeExit {
public:
    explicit ScopeExit(Release release) : m_release(std::move(release)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (m_active)
            platform::com::ignoreErrors(m_release);
    }
    /// The scope ended the ordinary way and did its own release.
    void dismiss() noexcept { m_active = false; }

private:
    Release m_release;
    bool m_active = true;
};

} // namespace lib
