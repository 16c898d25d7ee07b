#include "frame/WholeFile.h"

#include "platform/com/ComError.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace frame {

namespace {

/// Links followed before a chain counts as a loop; the system gives up after as many.
constexpr int kMaxLinks = 40;

[[noreturn]] void fileError(const std::filesystem::path& path, const std::string& problem) {
    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                  "the file " + path.string() + " " + problem);
}

std::string systemReason(int error) {
    return std::strerror(error);
}

/// Refuses what is no regular file, so that a directory or a device given by mistake fails
/// with a clear message instead of blocking, growing without end or aborting the tool.
void checkRegular(const struct stat& status, const std::filesystem::path& path) {
    if (S_ISDIR(status.st_mode))
        fileError(path, "is a directory");
    if (!S_ISREG(status.st_mode))
        fileError(path, "is no regular file (a device, a pipe or a socket)");
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

/// What an editor does with a file it is asked to save over: one of another user is not replaced
/// (the new file would be this user's, and the other one would lose theirs), a read-only one is
/// not written.
void checkReplaceable(const struct stat& status, const std::filesystem::path& path) {
    if (status.st_uid != ::geteuid())
        fileError(path, "belongs to another user (uid " + std::to_string(status.st_uid) +
                            "): it is not replaced");
    if ((status.st_mode & S_IWUSR) == 0)
        fileError(path, "is read-only (mode " + modeText(status.st_mode) + "): it is not replaced");
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        fileError(path, "cannot be written: " + systemReason(errno));
}

/// What the name of a temporary file of replaceWholeFile() holds after the target's: a word no
/// user gives a file of theirs, and six letters or digits that make it unique.
constexpr std::string_view kTemporaryMark = "fdtframe-save.";
constexpr std::size_t kTemporaryUnique = 6;
/// Temporary files made for one save before it gives up: each was removed before it was locked.
constexpr int kMaxTemporaryAttempts = 100;

/// The stem of the temporary files beside `target`: ".NAME.fdtframe-save.".
std::string temporaryStem(const std::filesystem::path& target) {
    return "." + target.filename().string() + "." + std::string(kTemporaryMark);
}

/// True for a name replaceWholeFile() gives its temporary file, after the stem.
bool isTemporaryName(std::string_view name, std::string_view stem) {
    if (name.size() != stem.size() + kTemporaryUnique || !name.starts_with(stem))
        return false;
    for (const char c : name.substr(stem.size()))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

/// True when the file open as `descriptor` holds `mark` at the offset `at`.
bool holdsAt(int descriptor, std::string_view mark, std::size_t at) {
    std::string start(mark.size(), '\0');
    return readAt(descriptor, start.data(), start.size(), at) && start == mark;
}

void writeAll(int descriptor, std::string_view content) {
    while (!content.empty()) {
        const auto written = ::write(descriptor, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

/// Makes the folder's entries durable: the rename of a replaced file, the entry of a new one.
void syncFolder(const std::filesystem::path& folder) {
    const FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle && ::fsync(handle.get()) != 0 && errno != EINVAL)
        throw std::system_error(errno, std::generic_category());
}

/// removeStaleTemporaries() beside `target` itself, whose links were followed already or are not
/// to be followed.
std::size_t removeStaleBeside(const std::filesystem::path& target, const FileMark& own) {
    std::size_t removed = 0;
    if (own.text.empty())
        return removed;
    const auto folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::string stem = temporaryStem(target);
    std::error_code ec;
    for (std::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const auto& candidate = entry->path();
        if (!isTemporaryName(candidate.filename().string(), stem))
            continue;
        // Empty, it is one whose save was killed before it wrote anything: a save writes only
        // once it holds the lock, which this process holds now. Else it starts as the files of
        // the program's saves do.
        removed += removeIfLeftBehind(candidate, [&](int descriptor, std::uintmax_t size) {
            return size == 0 || holdsAt(descriptor, own.text, own.at);
        });
    }
    return removed;
}

/// The permissions of a file the process creates: 0666 less its umask.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

FileHandle::~FileHandle() {
    reset();
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other)
        reset(std::exchange(other.m_descriptor, -1));
    return *this;
}

void FileHandle::reset(int descriptor) noexcept {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = descriptor;
}

StagedFile::StagedFile(std::filesystem::path target, std::filesystem::path temporary,
                       FileHandle handle, Replace mode)
    : m_target(std::move(target)), m_temporary(std::move(temporary)), m_handle(std::move(handle)),
      m_mode(mode) {}

// The temporary file is the new object's alone: a moved-from path is not promised to be empty,
// and the moved-from object would remove the file when it ends.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_target(std::move(other.m_target)), m_temporary(std::exchange(other.m_temporary, {})),
      m_handle(std::move(other.m_handle)), m_mode(other.m_mode) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        discard();
        m_target = std::move(other.m_target);
        m_temporary = std::exchange(other.m_temporary, {});
        m_handle = std::move(other.m_handle);
        m_mode = other.m_mode;
    }
    return *this;
}

StagedFile::~StagedFile() {
    discard();
}

void StagedFile::discard() noexcept {
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_handle.reset();
}

StagedFile StagedFile::stage(const std::filesystem::path& target, bool followed,
                             std::string_view content, Replace mode,
                             const std::optional<FileMark>& own) {
    const auto folder = target.has_parent_path() ? target.parent_path() : ".";
    // What a killed run of the same kind left is of no use to anyone; the target is where links
    // led already, or the folder's own entry.
    if (own)
        removeStaleBeside(target, *own);
    struct stat old {};
    const bool existed = followed ? ::stat(target.c_str(), &old) == 0
                                  : ::lstat(target.c_str(), &old) == 0 && !S_ISLNK(old.st_mode);
    if (existed)
        checkRegular(old, target);
    if (existed && mode == Replace::OnlyNew)
        fileError(target, "was made by another process meanwhile; it is left as it is");
    if (existed)
        checkReplaceable(old, target);

    // Locked while it is written and until it is put in place, so that removeStaleTemporaries()
    // takes only the ones of processes that ended before they were done; it also keeps the lock
    // when it takes the old file's place, so that no other process can take it between the
    // two. Until the lock is taken the new file is empty and unlocked, as one a killed save
    // left: another process may remove it then, and a new one is made.
    FileHandle handle;
    std::filesystem::path temporary;
    for (int attempt = 0; !handle; ++attempt) {
        // mkostemp creates with O_EXCL: a name that exists, a planted link included, is never
        // opened.
        std::string name = (folder / (temporaryStem(target) + "XXXXXX")).string();
        handle.reset(::mkostemp(name.data(), O_CLOEXEC));
        if (!handle)
            fileError(target, "cannot be written: no temporary file in " + folder.string() + ": " +
                                  systemReason(errno));
        temporary = name;
        if (::flock(handle.get(), LOCK_EX) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            fileError(target, "cannot be written: " + systemReason(error));
        }
        if (!sameFile(handle.get(), temporary)) {
            handle.reset();
            if (attempt == kMaxTemporaryAttempts)
                fileError(target, "cannot be written: its temporary files in " + folder.string() +
                                      " are removed as soon as they are made");
        }
    }
    StagedFile staged(target, temporary, std::move(handle), mode);
    try {
        const int descriptor = staged.m_handle.get();
        writeAll(descriptor, content);
        if (::fchmod(descriptor, existed ? (old.st_mode & 07777) : newFileMode()) != 0)
            throw std::system_error(errno, std::generic_category());
        // Only a privileged process may give a file away; the others keep their own ownership.
        if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(descriptor, old.st_uid, old.st_gid) != 0) {
            // The file becomes the process's own: still readable and writable by its user.
        }
        if (::fsync(descriptor) != 0)
            throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error& error) {
        fileError(target, "cannot be written: " + error.code().message());
    }
    return staged;
}

FileHandle StagedFile::commit(bool lock) {
    if (m_temporary.empty())
        fileError(m_target, "cannot be written: its new content was put in place or dropped");
    const auto folder = m_target.has_parent_path() ? m_target.parent_path() : ".";
    const int renamed = m_mode == Replace::OnlyNew
                            ? ::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_target.c_str(),
                                          RENAME_NOREPLACE)
                            : ::rename(m_temporary.c_str(), m_target.c_str());
    if (renamed != 0) {
        const int error = errno;
        discard();
        if (error == EEXIST)
            fileError(m_target, "was made by another process meanwhile; it is left as it is");
        fileError(m_target, "cannot be written: " + systemReason(error));
    }
    m_temporary.clear();
    auto handle = std::move(m_handle);
    if (!lock)
        ::flock(handle.get(), LOCK_UN);
    try {
        syncFolder(folder);
    } catch (const std::system_error& error) {
        fileError(m_target,
                  "was written, but its folder cannot be synced: " + error.code().message());
    }
    return handle;
}

StagedFile stageWholeFile(const std::filesystem::path& path, std::string_view content, Replace mode,
                          const std::optional<FileMark>& own) {
    return StagedFile::stage(linkTarget(path), /*followed=*/true, content, mode, own);
}

StagedFile stageFolderEntry(const std::filesystem::path& path, std::string_view content,
                            const std::optional<FileMark>& own) {
    return StagedFile::stage(path, /*followed=*/false, content, Replace::Always, own);
}

std::optional<FileMark> pictureMark(std::string_view extension) {
    std::string format(extension);
    for (char& c : format)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (format == ".png")
        return FileMark{"\x89PNG\r\n\x1a\n", 0};
    if (format == ".bmp")
        return FileMark{"BM", 0};
    // An enhanced metafile's header record carries its signature after its bounds and frame.
    if (format == ".emf")
        return FileMark{" EMF", 40};
    return std::nullopt;
}

std::filesystem::path linkTarget(const std::filesystem::path& path) {
    auto current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec)))
            return current;
        auto next = std::filesystem::read_symlink(current, ec);
        if (ec)
            fileError(current, "is a link that cannot be read: " + ec.message());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    fileError(path, "is a chain of links that does not end");
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Each is taken where its links lead, also a link to a file that is not there yet.
    std::filesystem::path left;
    std::filesystem::path right;
    if (!platform::com::ignoreErrors([&] {
            left = linkTarget(a);
            right = linkTarget(b);
        }))
        return false;
    struct stat leftStatus {};
    struct stat rightStatus {};
    if (::stat(left.c_str(), &leftStatus) == 0 && ::stat(right.c_str(), &rightStatus) == 0)
        return leftStatus.st_dev == rightStatus.st_dev && leftStatus.st_ino == rightStatus.st_ino;
    std::error_code ec;
    const auto leftPath =
        std::filesystem::weakly_canonical(std::filesystem::absolute(left, ec), ec);
    if (ec)
        return false;
    const auto rightPath =
        std::filesystem::weakly_canonical(std::filesystem::absolute(right, ec), ec);
    return !ec && leftPath == rightPath;
}

bool sameFile(int descriptor, const std::filesystem::path& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

namespace {

/// The standard stream of the process that writes into the file `file` describes: stderr
/// first, so that the caller knows not to report there.
std::optional<std::string> standardOutputOnto(const struct stat& file) {
    for (const auto& [output, name] :
         {std::pair{STDERR_FILENO, "stderr"}, std::pair{STDOUT_FILENO, "stdout"}}) {
        struct stat written {};
        if (::fstat(output, &written) == 0 && written.st_dev == file.st_dev &&
            written.st_ino == file.st_ino)
            return name;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> standardOutputInto(const std::filesystem::path& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0)
        return std::nullopt;
    return standardOutputOnto(named);
}

std::optional<std::string> standardOutputInto(int descriptor) {
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0)
        return std::nullopt;
    return standardOutputOnto(opened);
}

FileHandle replaceWholeFile(const std::filesystem::path& path, std::string_view content,
                            Replace mode, bool lock) {
    return stageWholeFile(path, content, mode).commit(lock);
}

void replaceFolderEntry(const std::filesystem::path& path, std::string_view content) {
    stageFolderEntry(path, content).commit();
}

void checkReplaceable(const std::filesystem::path& path) {
    const auto target = linkTarget(path);
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        checkRegular(status, target);
        checkReplaceable(status, target);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        fileError(target, "cannot be examined: " + systemReason(errno));
    }
    // The new content is written beside the file, which a folder that takes no new file
    // refuses, and so does one that is not there.
    const auto folder = target.has_parent_path() ? target.parent_path() : ".";
    struct stat place {};
    if (::stat(folder.c_str(), &place) != 0)
        fileError(target, "cannot be written: its folder " + folder.string() + " " +
                              (errno == ENOENT ? std::string("does not exist")
                                               : "cannot be examined: " + systemReason(errno)));
    if (!S_ISDIR(place.st_mode))
        fileError(target, "cannot be written: " + folder.string() + " is no folder");
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        fileError(target, "cannot be written: no new file can be made in " + folder.string() +
                              ": " + systemReason(errno));
}

bool removeIfLeftBehind(const std::filesystem::path& candidate,
                        const std::function<bool(int descriptor, std::uintmax_t size)>& left) {
    // Never through a link, never another user's file, never one with a name elsewhere (a copy
    // the user linked), never one a process still holds, never one whose content is not the
    // caller's own.
    const FileHandle handle(
        ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat held {};
    if (!handle || ::fstat(handle.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
        held.st_uid != ::geteuid() || held.st_nlink != 1 ||
        ::flock(handle.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // Judged as it is once locked: what a process wrote before it let go of the file is all.
    struct stat locked {};
    if (::fstat(handle.get(), &locked) != 0 ||
        !left(handle.get(), static_cast<std::uintmax_t>(locked.st_size)))
        return false;
    // The name must still stand for the file that was found unlocked.
    struct stat named {};
    return ::lstat(candidate.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino && ::unlink(candidate.c_str()) == 0;
}

bool readAt(int descriptor, void* into, std::size_t count, std::uintmax_t at) {
    auto* bytes = static_cast<char*>(into);
    for (std::size_t got = 0; got < count;) {
        const auto read =
            ::pread(descriptor, bytes + got, count - got, static_cast<off_t>(at + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        got += static_cast<std::size_t>(read);
    }
    return true;
}

std::size_t removeStaleTemporaries(const std::filesystem::path& path, const FileMark& own) {
    std::filesystem::path target;
    if (!platform::com::ignoreErrors([&] { target = linkTarget(path); }))
        return 0;
    return removeStaleBeside(target, own);
}

} // namespace frame
