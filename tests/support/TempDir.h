#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

/// A fresh, empty folder under GoogleTest's temporary folder, named after `name` and the running
/// test, so that tests never touch the user's files and never see each other's. Its path holds a
/// dot, a space and a non-ASCII letter.
std::filesystem::path makeTempDir(const std::string& name);

/// Writes `contents` to `path` (creating its folder) and answers the path.
std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& contents);

/// The names of what `folder` holds, sorted: a test sees that nothing was left behind.
std::vector<std::string> fileNames(const std::filesystem::path& folder);

} // namespace testsupport
