#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::win {

/// The file services the libraries use beside whole-file reads (platform/com/WholeFile.h):
/// wildcard existence tests, temporary files and the folder of a loaded library. Paths may use "\"
/// as well as "/" as separator, since stored configuration still carries the Windows form.

/// `path` with every "\" turned into "/".
std::string toNativeSeparators(std::string_view path);

/// True when at least one file or folder matches `path`. "*" and "?" in the last component match
/// as in a directory search ("*.*" also matches names without a dot). A path that cannot be
/// searched gives false. Never throws.
bool fileExistsMatching(std::string_view path) noexcept;

/// The folder for temporary files.
std::filesystem::path tempFolder();

/// Whether a new temporary file is held locked while the process uses it.
enum class TempFileLock {
    None,
    /// The process holds an exclusive advisory lock (flock) on the file from its creation until
    /// deleteFile() removes it or the process ends: another process that finds the file unlocked
    /// knows that the one that made it ended without removing it (it was killed, say).
    Held,
};

/// Creates a new empty file with a unique name in `folder` (the temporary folder when empty),
/// created exclusively and not through a link, so that no other process can have made or planted
/// it first, readable and writable by its owner only; its name is `prefix`, eight random
/// hexadecimal digits (capitals) and `extension` (with its dot). Throws ComError(E_FAIL) when it
/// cannot.
std::filesystem::path createTempFile(std::string_view prefix, std::string_view extension,
                                     const std::filesystem::path& folder = {},
                                     TempFileLock lock = TempFileLock::None);

/// Creates a new file as createTempFile does and writes `bytes` into it through the handle that
/// created it, so that they land in that very file. Throws ComError(E_FAIL) when it cannot; a
/// file whose writing failed is removed again.
std::filesystem::path writeTempFile(std::string_view prefix, std::string_view extension,
                                    std::string_view bytes,
                                    const std::filesystem::path& folder = {},
                                    TempFileLock lock = TempFileLock::None);

/// Removes a file, and gives up the lock the process held on it (TempFileLock::Held); false when
/// it did not exist or could not be removed. Never throws.
bool deleteFile(const std::filesystem::path& path) noexcept;

/// The folder of the loaded library (or executable) that contains `address`, e.g. the address of
/// a function of that library; empty when it cannot be found.
std::filesystem::path moduleFolderOf(const void* address);

} // namespace platform::win
