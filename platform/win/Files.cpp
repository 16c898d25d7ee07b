#include "platform/win/Files.h"

#include "platform/com/ComError.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>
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

namespace {

/// A new file of a unique name in `folder` (the temporary folder when empty): `prefix`, eight
/// random hexadecimal digits and `extension`, created exclusively and never through a link, so
/// that no other process can have made or planted it first, readable and writable by its owner
/// alone. Answers the path and the open descriptor.
std::pair<std::filesystem::path, int> openNewTempFile(std::string_view prefix,
                                                      std::string_view extension,
                                                      const std::filesystem::path& folder) {
    constexpr int kAttempts = 100;
    const auto base = folder.empty() ? tempFolder() : folder;
    thread_local std::mt19937 random{std::random_device{}()};
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(random()));
        auto path = base / (std::string(prefix) + digits + std::string(extension));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd >= 0)
            return {std::move(path), fd};
        error = errno;
        if (error != EEXIST)
            break;
    }
    throw com::ComError(com::E_FAIL, "TempFiles",
                        "cannot create a temporary file in " + base.string() + ": " +
                            std::strerror(error));
}

} // namespace

std::filesystem::path createTempFile(std::string_view prefix, std::string_view extension,
                                     const std::filesystem::path& folder) {
    auto [path, fd] = openNewTempFile(prefix, extension, folder);
    ::close(fd);
    return path;
}

std::filesystem::path writeTempFile(std::string_view prefix, std::string_view extension,
                                    std::string_view bytes, const std::filesystem::path& folder) {
    auto [path, fd] = openNewTempFile(prefix, extension, folder);
    int error = 0;
    for (std::size_t written = 0; written < bytes.size() && error == 0;) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count > 0)
            written += static_cast<std::size_t>(count);
        else if (count < 0 && errno != EINTR)
            error = errno;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        deleteFile(path);
        throw com::ComError(com::E_FAIL, "TempFiles",
                            "cannot write " + path.string() + ": " + std::strerror(error));
    }
    return path;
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
