#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace frame {

/// The whole content of `path`. Raises ComError E_FAIL naming the file when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

/// Replaces `path` by `content`: written to a temporary file beside it, then renamed over it, so
/// that a failed write never leaves a half-written file or destroys the old one. Raises ComError
/// E_FAIL naming the file when it cannot be written.
void replaceWholeFile(const std::filesystem::path& path, std::string_view content);

} // namespace frame
