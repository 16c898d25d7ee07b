#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fuzzsupport {

/// Stops the fuzzer with a finding when a property does not hold, naming the line that checks
/// it, so that the report says which property broke and not only that one did. (The builtins
/// stand in for std::source_location, which clang 14 cannot build with this standard library.)
inline void check(bool condition, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
    if (condition)
        return;
    std::fprintf(stderr, "property violated at %s:%d\n", file, line);
    std::abort();
}

/// Where targets that must go through files keep them: memory when the system offers a
/// memory file system, since a target writes its files on every run.
inline std::filesystem::path scratchFolder() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec))
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

} // namespace fuzzsupport
