#pragma once

#include "platform/com/CaseFold.h"

#include <string_view>

namespace platform::registry {

/// Orders names without regard to case, the way registry key and value names and ProgIDs compare
/// ("Software" and "SOFTWARE" are one key), using the case folding of the keyed collections.
/// Transparent, so that sorted containers can be searched with a std::string_view.
struct CaseInsensitiveLess {
    using is_transparent = void;

    static int compare(std::string_view a, std::string_view b) noexcept {
        return platform::com::compareIgnoringCase(a, b);
    }
    static bool equal(std::string_view a, std::string_view b) noexcept {
        return platform::com::equalsIgnoringCase(a, b);
    }
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return compare(a, b) < 0;
    }
};

} // namespace platform::registry
