#pragma once

#include <cstddef>
#include <string>

namespace platform::registry {

/// One problem found while loading registry files: which file, which line (1-based; 0 when it
/// concerns the file as a whole) and what is wrong. The rest of the file and the other files still
/// load, so a diagnostic is a warning to whoever set the registry up, not a failure of the caller.
struct RegistryDiagnostic {
    std::string file;
    std::size_t line = 0;
    std::string message;

    /// "file:line: message", the form compilers use, so editors can jump to the line.
    std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

} // namespace platform::registry
