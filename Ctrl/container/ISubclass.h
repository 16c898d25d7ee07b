#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>

namespace ctrl {

/// A client of the message hooks (MSubclass): it receives the messages it attached to, of the
/// windows it attached them on, and decides alone what becomes of them.
class ISubclass : public virtual platform::com::IUnknown {
public:
    /// Message `iMsg` of window `hwnd` with its two parameters; the answer is the message's
    /// result. Must not fail.
    virtual std::int32_t WindowProc(std::int32_t hwnd, std::int32_t iMsg, std::int32_t wParam,
                                    std::int32_t lParam) = 0;
};

} // namespace ctrl
