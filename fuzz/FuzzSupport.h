#pragma once

#include "platform/com/ComError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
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

/// Runs `step`; a ComError it raises must carry one of the `documented` numbers. Answers the
/// error, if any, for further checks.
template <class Step>
std::optional<platform::com::ComError>
onlyDocumentedErrors(std::initializer_list<platform::com::HRESULT> documented, Step step) {
    try {
        step();
        return std::nullopt;
    } catch (const platform::com::ComError& error) {
        check(std::find(documented.begin(), documented.end(), error.number()) != documented.end());
        return error;
    }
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
