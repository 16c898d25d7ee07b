#pragma once

#include <string>
#include <string_view>

namespace frame {

/// A text of the DTM as a console shows it: its CR LF line breaks as plain ones.
std::string consoleText(std::string_view text);

} // namespace frame
