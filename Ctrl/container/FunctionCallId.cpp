#include "Ctrl/container/FunctionCallId.h"

#include "Ctrl/PlatformNames.h"
#include "platform/com/Variant.h"

#include <limits>

namespace ctrl {

std::optional<std::int32_t> functionIdOf(std::string document) {
    for (char& c : document)
        if (c == '\'')
            c = '"';
    const auto name = document.find("func:functionId");
    if (name == std::string::npos)
        return std::nullopt;
    const auto equals = document.find('=', name);
    const auto open = equals == std::string::npos ? equals : document.find('"', equals);
    const auto close = open == std::string::npos ? open : document.find('"', open + 1);
    if (close == std::string::npos || close == open + 1)
        return std::nullopt;
    const double value = platform::com::roundHalfEven(
        platform::com::leadingNumber(document.substr(open + 1, close - open - 1)));
    if (!(value >= std::numeric_limits<std::int32_t>::min() &&
          value <= std::numeric_limits<std::int32_t>::max()))
        throw ComError(platform::com::kOverflow, "ctrlGUIContainer",
                       "the function id of the function call is beyond 32 bits");
    return static_cast<std::int32_t>(value);
}

} // namespace ctrl
