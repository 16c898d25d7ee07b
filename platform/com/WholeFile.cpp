#include "platform/com/WholeFile.h"

#include "platform/com/ComError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace platform::com {

namespace {

[[noreturn]] void readError(const std::filesystem::path& path, const std::string& problem) {
    throw ComError(E_FAIL, "WholeFile", "the file " + path.string() + " " + problem);
}

std::string systemReason(int error) {
    return std::strerror(error);
}

/// Closes the descriptor this file opened itself.
class OwnDescriptor {
public:
    explicit OwnDescriptor(int descriptor) noexcept : m_descriptor(descriptor) {}
    ~OwnDescriptor() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    OwnDescriptor(const OwnDescriptor&) = delete;
    OwnDescriptor& operator=(const OwnDescriptor&) = delete;
    int get() const noexcept { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace

std::string readWholeFile(const std::filesystem::path& path, std::uintmax_t limit) {
    // Not blocking, so that a FIFO given as the file fails below instead of waiting for a writer.
    const OwnDescriptor handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (handle.get() < 0)
        readError(path, "cannot be opened: " + systemReason(errno));
    return readWholeFile(handle.get(), path, limit);
}

std::string readWholeFile(int descriptor, const std::filesystem::path& path, std::uintmax_t limit) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        readError(path, "cannot be read: " + systemReason(errno));
    // What is no regular file fails with a clear message instead of blocking, growing without
    // end or aborting the reader.
    if (S_ISDIR(status.st_mode))
        readError(path, "is a directory");
    if (!S_ISREG(status.st_mode))
        readError(path, "is no regular file (a device, a pipe or a socket)");
    const auto tooLarge = [&] {
        readError(path,
                  "is larger than the " + std::to_string(limit) + " bytes a file may have here");
    };
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        tooLarge();
    // Read straight into the text, one byte more than the file holds so that its end shows
    // at once; a file that grows meanwhile is read on in steps of kStep.
    constexpr std::size_t kStep = 64 * 1024;
    std::string content;
    std::size_t size = 0;
    content.resize(static_cast<std::size_t>(status.st_size) + 1);
    for (;;) {
        if (content.size() == size)
            content.resize(size + kStep);
        const auto got = ::pread(descriptor, content.data() + size, content.size() - size,
                                 static_cast<off_t>(size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            readError(path, "cannot be read: " + systemReason(errno));
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
        // The file may grow while it is read.
        if (size > limit)
            tooLarge();
    }
    content.resize(size);
    return content;
}

std::optional<std::string> readWholeFileIfAny(const std::filesystem::path& path) noexcept {
    // A file that is not there is the case its readers expect most: it costs no error.
    const OwnDescriptor handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (handle.get() < 0)
        return std::nullopt;
    try {
        return readWholeFile(handle.get(), path);
    } catch (const std::exception&) {
        // A ComError for what the file is, or bad_alloc: either way there is no content.
        return std::nullopt;
    }
}

} // namespace platform::com
