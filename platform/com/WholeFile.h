#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::com {

/// The most a whole-file read takes: instances, documents, registry and schema files hold some
/// hundred kilobytes; a limit keeps a wrong path (a device, a huge file) from exhausting memory.
inline constexpr std::uintmax_t kMaxWholeFileSize = std::uintmax_t{64} << 20;

/// The whole content of the regular file `path`. Raises ComError E_FAIL naming the file and the
/// reason when it cannot be opened or read (with the system's reason), is a directory, a device
/// or another special file, or holds more than `limit` bytes.
std::string readWholeFile(const std::filesystem::path& path,
                          std::uintmax_t limit = kMaxWholeFileSize);

/// The same for the file open as `descriptor`, read from its start without moving the
/// descriptor's position (it may be shared with a lock holder); `path` names it in errors.
std::string readWholeFile(int descriptor, const std::filesystem::path& path,
                          std::uintmax_t limit = kMaxWholeFileSize);

/// The content of the file, or nullopt where readWholeFile() fails: for readers to whom a
/// missing or unreadable file is one of the expected cases. Never throws.
std::optional<std::string> readWholeFileIfAny(const std::filesystem::path& path) noexcept;

} // namespace platform::com
