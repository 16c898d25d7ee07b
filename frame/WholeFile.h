#pragma once

#include "platform/com/WholeFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

/// The tool reads files as the libraries do: whole, regular files only, within a size limit.
using platform::com::readWholeFile;

/// An open file descriptor that closes itself; empty (-1) by default.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int descriptor) noexcept : m_descriptor(descriptor) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const noexcept { return m_descriptor; }
    explicit operator bool() const noexcept { return m_descriptor >= 0; }
    /// Closes the descriptor held (releasing its locks) and holds `descriptor` instead.
    void reset(int descriptor = -1) noexcept;

private:
    int m_descriptor = -1;
};

/// The whole content of the file open as `descriptor`, read from its start; `path` names it in
/// errors. Raises ComError E_FAIL as the path form of readWholeFile() does.
inline std::string readWholeFile(const FileHandle& descriptor, const std::filesystem::path& path,
                                 std::uintmax_t limit = platform::com::kMaxWholeFileSize) {
    return platform::com::readWholeFile(descriptor.get(), path, limit);
}

/// The file `path` names once its symbolic links are followed: the path itself when it is no
/// link, the path a link points at even when nothing is there yet (so that a write creates it).
/// Raises ComError E_FAIL for a chain of links that does not end.
std::filesystem::path linkTarget(const std::filesystem::path& path);

/// True when `a` and `b` name the same file: the same device and inode once their links are
/// followed (hard links to one file included), or, where either is not there yet, the same path
/// once links are followed, even a link to a file that does not exist yet.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

/// True when the file open as `descriptor` is the file `path` names once its links are followed.
bool sameFile(int descriptor, const std::filesystem::path& path);

/// The standard stream of the process that writes into the file `path` names once its links are
/// followed: "stderr" when stderr does (so that the caller knows not to report there), else
/// "stdout" when stdout does; nullopt when neither does.
std::optional<std::string> standardOutputInto(const std::filesystem::path& path);
/// The standard stream of the process that writes into the file open as `descriptor`, as the
/// path form answers.
std::optional<std::string> standardOutputInto(int descriptor);

/// What every file of one kind that the tool writes holds at one place (the signature of its
/// format, say), so that a temporary file that a killed write of that kind left behind can be
/// told from a file of the user's under the same name.
struct FileMark {
    std::string text;
    std::size_t at = 0;
};

/// The mark of a picture file of the format the extension `extension` names (".png", ".bmp",
/// ".emf", in any case): its format's signature. Nullopt for another format.
std::optional<FileMark> pictureMark(std::string_view extension);

/// How replaceWholeFile() treats a file that is already there.
enum class Replace {
    Always,
    /// Only a file that does not exist is written: one that appeared meanwhile (another process
    /// made it) makes the write fail, and stays as it is.
    OnlyNew,
};

/// The new content of a file, written beside it and put in its place only by commit(), so that
/// a command writes its output file only once it knows it succeeded: until then the file stays
/// as it was, and a StagedFile dropped uncommitted removes what it wrote. Made by
/// stageWholeFile() or stageFolderEntry().
class StagedFile {
public:
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    /// Removes the temporary file when the content was not put in place.
    ~StagedFile();

    /// Renames the temporary file over the target and syncs its folder. Answers the new file,
    /// open for reading; with `lock` it holds an exclusive advisory lock (flock) on it, taken
    /// before it replaced the old one. Raises ComError E_FAIL naming the file and the reason
    /// when it cannot (the temporary file is removed, the old file stays); a second call raises
    /// as well.
    FileHandle commit(bool lock = false);
    /// The file the content is for, its links followed where they were.
    const std::filesystem::path& target() const noexcept { return m_target; }

private:
    friend StagedFile stageWholeFile(const std::filesystem::path& path, std::string_view content,
                                     Replace mode, const std::optional<FileMark>& own);
    friend StagedFile stageFolderEntry(const std::filesystem::path& path, std::string_view content,
                                       const std::optional<FileMark>& own);
    StagedFile(std::filesystem::path target, std::filesystem::path temporary, FileHandle handle,
               Replace mode);
    /// The file `target`, which is no link once `followed` (links were followed to it); without
    /// `followed`, a link there is replaced itself, never read or followed.
    static StagedFile stage(const std::filesystem::path& target, bool followed,
                            std::string_view content, Replace mode,
                            const std::optional<FileMark>& own);
    /// Removes the temporary file, if one is still there.
    void discard() noexcept;

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    FileHandle m_handle;
    Replace m_mode = Replace::Always;
};

/// Writes `content` for the file `path` names, to be put in its place by StagedFile::commit():
/// a reader sees the old or the new file whole, never a part, and a failure or a crash never
/// destroys the old one. The content goes into a temporary file made exclusively under a unique
/// name beside the target (never opened through a link planted there) and is synced to the disk;
/// the commit renames it over the target. A symbolic link stays a link: its target is replaced.
/// The new file keeps the old one's permissions (and its owner where the process may set it); a
/// new file has those of a file the process creates. Hard links to the old file keep the old
/// content.
///
/// As an editor does, a file that is there is only replaced when it is the user's own and the
/// user may write it (see checkReplaceable()); with Replace::OnlyNew, only when there is none.
///
/// The temporary file ("." NAME ".fdtframe-save." and six letters or digits) is locked from
/// before anything is written into it until it is committed or dropped, so that
/// removeStaleTemporaries() leaves it alone; one removed before it was locked is made anew.
/// Raises ComError E_FAIL naming the file and the reason when it cannot be written; no temporary
/// file is left behind then.
///
/// With `own`, the mark every file of this kind holds, the temporary files that such writes of
/// killed runs left beside the target are removed first (removeStaleTemporaries()).
StagedFile stageWholeFile(const std::filesystem::path& path, std::string_view content,
                          Replace mode = Replace::Always,
                          const std::optional<FileMark>& own = std::nullopt);

/// stageWholeFile() for a file written into a folder that others may write to: a symbolic link
/// at `path` is replaced by the new file itself, never followed, so that a link planted there
/// cannot make the write land outside the folder (nor the removal of `own`'s temporary files
/// look into another).
StagedFile stageFolderEntry(const std::filesystem::path& path, std::string_view content,
                            const std::optional<FileMark>& own = std::nullopt);

/// Replaces the file `path` names by `content` at once: stageWholeFile() and its commit.
FileHandle replaceWholeFile(const std::filesystem::path& path, std::string_view content,
                            Replace mode = Replace::Always, bool lock = false);

/// stageFolderEntry() and its commit.
void replaceFolderEntry(const std::filesystem::path& path, std::string_view content);

/// Raises ComError E_FAIL naming the file and the reason when replaceWholeFile() would refuse to
/// write the file `path` names: a file of another user, a read-only file, one the process may
/// not write, or no regular file; and, file or not, a folder that is none or that takes no new
/// file from the process, where the new content cannot be written beside it.
void checkReplaceable(const std::filesystem::path& path);

/// Removes the temporary files replaceWholeFile() left beside the file `path` names when its
/// process ended before it was done (killed, say). The temporary files bear a name no user
/// gives (".NAME.fdtframe-save." and six letters or digits); one is removed only when it is
/// besides that a regular file of the user's own, under no other name, that no process holds
/// locked, and that holds the mark `own` (which every file the caller saves holds), or is empty
/// (its save was killed before it wrote anything): anything else of that name is the user's and
/// stays. Answers how many it removed; what it cannot examine or remove it leaves alone.
std::size_t removeStaleTemporaries(const std::filesystem::path& path, const FileMark& own);

/// Reads `count` bytes of the file open as `descriptor` from the offset `at` into `into`; false
/// when the file ends before or cannot be read.
bool readAt(int descriptor, void* into, std::size_t count, std::uintmax_t at);

/// Removes the file `candidate`, which a process of the user's made under a name no user gives,
/// when that process ended before it removed it (killed, say): only a regular file of the user's
/// own, under no other name, that no process holds locked (a process that uses such a file holds
/// it locked), and whose content `left` takes for what such a process writes, given the open
/// file and its size once locked; anything else stays. A link is never followed. True when it
/// removed the file; what it cannot examine or remove it leaves alone.
bool removeIfLeftBehind(const std::filesystem::path& candidate,
                        const std::function<bool(int descriptor, std::uintmax_t size)>& left);

} // namespace frame
