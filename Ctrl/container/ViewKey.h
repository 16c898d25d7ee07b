#pragma once

#include <string>
#include <string_view>

namespace ctrl {

/// The key that names a view's control, its tab and its entries in the container's collections:
/// `HartName`, then "_" and each of the first two "."-separated parts of `progId`, without
/// leading "_". With `errorTrap` a part that is missing is left out ("abc" gives
/// HartName + "_abc", an empty ProgID HartName alone); without it a missing part raises
/// ComError kSubscriptOutOfRange.
std::string MakeViewKey(std::string_view HartName, std::string_view progId, bool errorTrap);

} // namespace ctrl
