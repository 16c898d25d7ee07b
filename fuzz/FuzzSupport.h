#pragma once

#include "platform/com/ComError.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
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

/// A folder of this process for the files a target must go through, in memory when the system
/// offers a memory file system (a target writes its files on every run). Made on first use and
/// removed with what it holds when the process ends, so that no run leaves files behind.
inline const std::filesystem::path& scratchFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::error_code ec;
            const auto base = std::filesystem::is_directory("/dev/shm", ec)
                                  ? std::filesystem::path("/dev/shm")
                                  : std::filesystem::temp_directory_path();
            std::string name = (base / "fuzz.XXXXXX").string();
            if (::mkdtemp(name.data()) == nullptr) {
                std::perror("no scratch folder for the fuzz target");
                std::abort();
            }
            path = name;
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

} // namespace fuzzsupport
