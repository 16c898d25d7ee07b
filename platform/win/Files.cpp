#include "platform/win/Files.h"

#include "platform/com/ComError.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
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

/// The descriptors of the temporary files the process holds locked (TempFileLock::Held), by
/// path: each is closed, and its lock given up, when deleteFile() removes its file.
class HeldFiles {
public:
    static HeldFiles& instance() {
        static HeldFiles held;
        return held;
    }

    /// Locks the new file open as `descriptor` and keeps it open; closes it when it cannot.
    void hold(const std::filesystem::path& path, int descriptor) {
        if (::flock(descriptor, LOCK_EX) != 0) {
            ::close(descriptor);
            return;
        }
        const std::lock_guard lock(m_mutex);
        if (const auto previous = m_descriptors.find(path); previous != m_descriptors.end())
            ::close(std::exchange(previous->second, descriptor));
        else
            m_descriptors.emplace(path, descriptor);
    }

    void release(const std::filesystem::path& path) noexcept {
        const std::lock_guard lock(m_mutex);
        if (const auto held = m_descriptors.find(path); held != m_descriptors.end()) {
            ::close(held->second);
            m_descriptors.erase(held);
        }
    }

private:
    std::mutex m_mutex;
    std::map<std::filesystem::path, int> m_descriptors;
};

/// Closes the new temporary file open as `descriptor`, or keeps it locked as `lock` asks.
void closeOrHold(const std::filesystem::path& path, int descriptor, TempFileLock lock) {
    if (lock == TempFileLock::Held)
        HeldFiles::instance().hold(path, descriptor);
    else
        ::close(descriptor);
}

} // namespace

std::filesystem::path createTempFile(std::string_view prefix, std::string_view extension,
                                     const std::filesystem::path& folder, TempFileLock lock) {
    auto [path, fd] = openNewTempFile(prefix, extension, folder);
    closeOrHold(path, fd, lock);
    return path;
}

std::filesystem::path writeTempFile(std::string_view prefix, std::string_view extension,
                                    std::string_view bytes, const std::filesystem::path& folder,
                                    TempFileLock lock) {
    auto [path, fd] = openNewTempFile(prefix, extension, folder);
    // Locked before anything is written: unlocked, a part of the file could pass for what a
    // killed process left.
    if (lock == TempFileLock::Held && ::flock(fd, LOCK_EX) != 0) {
        const int error = errno;
        ::close(fd);
        deleteFile(path);
        throw com::ComError(com::E_FAIL, "TempFiles",
                            "cannot lock " + path.string() + ": " + std::strerror(error));
    }
    int error = 0;
    for (std::size_t written = 0; written < bytes.size() && error == 0;) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count > 0)
            written += static_cast<std::size_t>(count);
        else if (count < 0 && errno != EINTR)
            error = errno;
    }
    if (error != 0) {
        ::close(fd);
        deleteFile(path);
        throw com::ComError(com::E_FAIL, "TempFiles",
                            "cannot write " + path.string() + ": " + std::strerror(error));
    }
    if (lock == TempFileLock::Held) {
        HeldFiles::instance().hold(path, fd);
    } else if (::close(fd) != 0) {
        error = errno;
        deleteFile(path);
        throw com::ComError(com::E_FAIL, "TempFiles",
                            "cannot write " + path.string() + ": " + std::strerror(error));
    }
    return path;
}

bool deleteFile(const std::filesystem::path& path) noexcept {
    std::error_code ec;
    const bool removed = std::filesystem::remove(path, ec) && !ec;
    // Removed first: the file is never there unlocked while the process still uses it.
    if (!ec)
        HeldFiles::instance().release(path);
    return removed;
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
