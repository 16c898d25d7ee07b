#include "Ctrl/container/ViewKey.h"

#include "Ctrl/PlatformNames.h"

#include <vector>

namespace ctrl {

std::string MakeViewKey(std::string_view HartName, std::string_view progId, bool errorTrap) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = progId.find('.', start);
        parts.push_back(progId.substr(start, dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // An empty ProgID splits into no parts at all, as the runtime's Split answers it.
    if (progId.empty())
        parts.clear();

    std::string key(HartName);
    for (std::size_t i = 0; i < 2; ++i) {
        if (i >= parts.size()) {
            if (!errorTrap)
                throw ComError(kSubscriptOutOfRange, "ctrlGUIContainer",
                               "the ProgID '" + std::string(progId) + "' has no part " +
                                   std::to_string(i + 1) + " for a view key");
            continue;
        }
        key += '_';
        key += parts[i];
    }
    const auto first = key.find_first_not_of('_');
    return first == std::string::npos ? std::string() : key.substr(first);
}

} // namespace ctrl
