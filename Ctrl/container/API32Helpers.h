#pragma once

#include "Ctrl/PlatformNames.h"

#include <cstdint>
#include <string>
#include <string_view>

/// Small window and system services of the control library.
namespace ctrl::API32Helpers {

/// Opens a help document with the viewer the desktop associates with it (no shell, no command
/// line). Only an existing regular file named exactly (no wildcards) with the extension ".html",
/// ".htm", ".pdf" or ".chm" is opened: these paths come from outside (the DD's information, the
/// container's callers). Answers whether a viewer took it; never fails.
bool ShellOpen(std::string_view FileName);

/// A new GUID as the container's invoke ids write it: its 16 bytes in memory order read as four
/// little-endian 32-bit numbers, each in upper-case hexadecimal without leading zeros, joined by
/// "-". "0-0-0-0" when no GUID can be made; never fails.
std::string CreateGuidString();

/// Keeps the window with handle `hWnd` above all others when `OnTop` is True (-1), and lets it
/// go behind others for any other value. A handle of no live top-level window does nothing.
void SetTopMost(std::int32_t hWnd, const Variant& OnTop);

} // namespace ctrl::API32Helpers
