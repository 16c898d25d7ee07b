#pragma once

#include "platform/com/ComError.h"

#include <string>

namespace testsupport {

/// What every member of a stub base does: raise E_NOTIMPL with the member's name.
[[noreturn]] inline void notImplemented(const char* member) {
    throw platform::com::ComError(platform::com::E_NOTIMPL, "stub",
                                  std::string(member) + " is not stubbed in this test");
}

} // namespace testsupport
