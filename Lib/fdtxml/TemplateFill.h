#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace lib {

/// One placeholder of a template ("$(TAG)") and the text that takes its place.
using TemplateValue = std::pair<std::string_view, std::string_view>;

/// `text` with every occurrence of each placeholder replaced by its value, in one pass from left
/// to right. A value is never searched again, so a value that holds a placeholder (a DD label
/// "$(DATE)", a system tag "$(ID)") stays as it is and cannot change the document around it.
/// Where two placeholders start at the same place the longer one wins.
std::string FillTemplate(std::string_view text, std::initializer_list<TemplateValue> values);

} // namespace lib
