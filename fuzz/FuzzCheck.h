#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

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

} // namespace fuzzcheck
