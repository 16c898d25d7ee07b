#pragma once

#include "Ctrl/PlatformNames.h"

#include <memory>
#include <string>
#include <string_view>

namespace lib {
class _Tools;
}

/// The display engine's shared procedures, used by the views, the container and its message
/// windows.
namespace ctrl::ToolsModule {

/// The business-object library's text object of this thread, created by its ProgID on first use
/// and kept for the life of the thread. Raises the class registry's ComError when it cannot be
/// created.
std::shared_ptr<lib::_Tools> ThreadTools();

/// The segment of the multi-language `Text` for `Language` (a two-letter code, with or without a
/// leading "|"); an empty `Language` means the library's default language, and with no default
/// either the pick of an empty language (the English text).
std::string GetLangText(std::string_view Text, std::string_view Language);

} // namespace ctrl::ToolsModule
