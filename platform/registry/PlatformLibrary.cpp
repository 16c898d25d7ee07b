#include "platform/registry/PlatformLibrary.h"

#include "platform/com/ComError.h"

#include <dlfcn.h>

namespace platform::registry {

namespace {

std::filesystem::path locate() {
    Dl_info info{};
    // Any address inside this library will do; the function itself is the one sure to be here.
    if (dladdr(reinterpret_cast<const void*>(&platformLibraryFolder), &info) == 0 ||
        !info.dli_fname || !*info.dli_fname)
        return {};
    std::error_code ec;
    auto file = std::filesystem::absolute(info.dli_fname, ec);
    if (!ec)
        file = std::filesystem::weakly_canonical(file, ec);
    if (ec)
        return {};
    return file.parent_path();
}

} // namespace

const std::filesystem::path& platformLibraryFolder() {
    static const std::filesystem::path folder = locate();
    if (folder.empty())
        throw platform::com::ComError(platform::com::E_FAIL, "platformLibraryFolder",
                                      "cannot find the folder of the platform library");
    return folder;
}

} // namespace platform::registry
