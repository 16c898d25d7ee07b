#pragma once

#include <filesystem>

namespace platform::registry {

/// The absolute folder that holds the platform shared library. All our libraries and plug-ins
/// are built into that one folder, and the default registry folder sits beside them, so files
/// named relative to it are found without installation or search paths.
/// Throws ComError E_FAIL when the dynamic loader cannot tell (never expected in practice).
const std::filesystem::path& platformLibraryFolder();

} // namespace platform::registry
