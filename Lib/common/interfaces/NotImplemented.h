#pragma once

#include "platform/com/ComError.h"

#include <string>
#include <string_view>

namespace lib {

/// Raises E_NOTIMPL for a member an implementer does not support, naming the member so that a
/// caller's trace shows which one it tried.
[[noreturn]] inline void raiseNotImplemented(std::string_view source, std::string_view member) {
    throw platform::com::ComError(platform::com::E_NOTIMPL, std::string(source),
                                  std::string(member) + " is not implemented");
}

} // namespace lib
