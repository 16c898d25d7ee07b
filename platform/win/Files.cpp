#include "platform/win/Files.h"

#include "platform/com/ComError.h"

#include <dlfcn.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace platform::win {

std::string toNativeSeparators(std::string_view path) {
    std::string result(path);
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) noexcept {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return std::nullopt;
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool fileExistsMatching(std::string_view path) noexcept {
    try {
        const std::string native = toNativeSeparators(path);
        if (native.empty())
            return false;
        const auto slash = native.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
        std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
        std::error_code ec;
        if (pattern.find_first_of("*?") == std::string::npos)
            return !pattern.empty() && std::filesystem::exists(native, ec);
        if (folder.find_first_of("*?") != std::string::npos)
            return false; // a directory search takes wildcards in the last component only
        if (pattern == "*.*")
            pattern = "*";
        // Brackets are no wildcards in a directory search: escape them for fnmatch.
        std::string escaped;
        escaped.reserve(pattern.size());
        for (const char c : pattern) {
            if (c == '[' || c == ']')
                escaped += '\\';
            escaped += c;
        }
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (fnmatch(escaped.c_str(), it->path().filename().c_str(), 0) == 0)
                return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

std::filesystem::path tempFolder() {
    std::error_code ec;
    auto folder = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : folder;
}

std::filesystem::path createTempFile(std::string_view prefix, std::string_view extension,
                                     const std::filesystem::path& folder) {
    const auto base = folder.empty() ? tempFolder() : folder;
    std::string templ = (base / (std::string(prefix) + "XXXXXX")).string() + std::string(extension);
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    const int fd = mkstemps(buffer.data(), static_cast<int>(extension.size()));
    if (fd < 0) {
        throw com::ComError(com::E_FAIL, "TempFiles",
                            "cannot create a temporary file in " + base.string() + ": " +
                                std::strerror(errno));
    }
    ::close(fd);
    return std::filesystem::path(buffer.data());
}

bool deleteFile(const std::filesystem::path& path) noexcept {
    std::error_code ec;
    return std::filesystem::remove(path, ec) && !ec;
}

std::filesystem::path moduleFolderOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code ec;
    auto file = std::filesystem::canonical(info.dli_fname, ec);
    if (ec)
        file = std::filesystem::absolute(info.dli_fname, ec);
    return file.parent_path();
}

} // namespace platform::win
