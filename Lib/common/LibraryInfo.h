#pragma once

#include <string>

namespace lib {

/// Name and version of the business-object library, as the frame host prints them.
struct LibraryInfo {
    static std::string name();
    static std::string version();
    /// The company that makes the library, as its version information names it.
    static std::string vendor();
};

} // namespace lib
