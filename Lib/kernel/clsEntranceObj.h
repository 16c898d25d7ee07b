#pragma once

#include <memory>

namespace lib {

class clsSecureKernel;

/// An entrance scope on a clsSecureKernel: Init raises the guard's entrance counter, the end of
/// the scope lowers it and, when it reaches 0, replays the calls the guard held back.
class clsEntranceObj {
public:
    clsEntranceObj() = default;
    ~clsEntranceObj();
    clsEntranceObj(const clsEntranceObj&) = delete;
    clsEntranceObj& operator=(const clsEntranceObj&) = delete;

    /// Opens the scope on `guard` (nullptr opens none). A scope opened before on this object is
    /// ended first, so every raise of a counter is matched by exactly one lowering.
    void Init(std::shared_ptr<clsSecureKernel> guard);

private:
    void end() noexcept;

    std::shared_ptr<clsSecureKernel> m_guard;
};

} // namespace lib
