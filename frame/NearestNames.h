#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frame {

/// Up to three of `known` that are nearest to `name`, taken as a misspelling of one of them,
/// nearest first; none when nothing is near. Case is ignored.
std::vector<std::string> nearestNames(std::string_view name, const std::vector<std::string>& known);

/// " (did you mean A or B?)" for the nearest names of `known`, or nothing when there are none.
std::string didYouMean(std::string_view name, const std::vector<std::string>& known);

} // namespace frame
