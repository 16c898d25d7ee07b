#pragma once

#include "frame/WholeFile.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::com {
class PropertyBag;
}

namespace frame {

/// The file a DTM instance is kept in between runs of the tool, as a frame keeps its project:
/// the instance's property bag in its text form, after a first line that holds a checksum of the
/// rest and its length:
///
///     # fdtframe instance: CRC-32 1A2B3C4D of the 5120 bytes below
///     PropertyBag 1
///     ...
///
/// so that a file changed or cut after it was saved is refused instead of loaded with values
/// missing (and then saved that way). A file without that line (written by hand or by an older
/// tool) is still read when it starts with the bag's own first line, and gets the checksum line
/// when it is saved; any other first line is a damaged checksum line. Either way the bag must
/// hold what the DTM saves, whole (checkInstanceContent()).
///
/// A file is read piece by piece, never whole: its checksum first, then its bag line by line
/// (InstanceReader), so that a file of many megabytes costs no more memory than the data set it
/// may hold, and one that holds more is refused with the line where it does.
///
/// A save replaces only a file the user owns and may write, as an editor does; the temporary
/// files of saves that were killed before they were done are removed when the file is next
/// opened for writing (removeStaleTemporaries(): only files of the program's own naming that
/// start as a saved instance does, or are empty, and that no process holds).
///
/// open() takes an advisory lock (flock) on the file that lasts until close(): an exclusive one
/// to write it, a shared one to read it, so that a run that writes the file waits for every
/// other run on it, one that reads it waits only for one that writes, and none loses the edit of
/// another or reads a file while another run works on what it will save. Each save moves the
/// lock onto the file that replaced the old one (see replaceWholeFile()), and a file that did not
/// exist is only created when no other process created it meanwhile.
class InstanceFile {
public:
    /// The first line of a saved instance, up to its checksum.
    static constexpr std::string_view kChecksumMark = "# fdtframe instance: CRC-32 ";

    enum class Access { ReadWrite, ReadOnly };

    /// `waiting` hears a message when open() has to wait for another process.
    InstanceFile(std::filesystem::path path, std::function<void(const std::string&)> waiting);

    /// Opens the file and locks it (exclusively for ReadWrite, shared for ReadOnly), waiting
    /// while another process holds a lock that excludes it; for ReadWrite removes the stale
    /// temporary files of earlier saves beside it. Answers false when the file does not exist (a
    /// new instance: the first save creates it). Raises ComError E_FAIL naming the file when it
    /// cannot be opened or locked.
    bool open(Access access);
    /// The stored instance; `lines` gets the line of each of its entries, in the order of its
    /// names(). Raises ComError E_FAIL naming the file, the line and the reason when it cannot be
    /// read, its checksum does not match, it ends early, it is damaged or it holds more than an
    /// instance may (see InstanceReader).
    platform::com::PropertyBag load(std::vector<std::size_t>& lines) const;
    /// Writes `bag` into the file with its checksum line. Raises ComError E_FAIL naming the file
    /// and the reason when it cannot (the old file stays as it was), also for a read-only open
    /// and for a bag whose file would be refused when it is loaded again.
    void save(const platform::com::PropertyBag& bag);
    /// Raises ComError E_FAIL naming the file and the reason when save() would be refused: a
    /// read-only open, or a file of another user, read-only, or one the user may not write.
    void checkSavable() const;
    /// Releases the lock and the file.
    void close() noexcept;

    const std::filesystem::path& path() const noexcept { return m_path; }
    /// The file open and locked since open(); -1 when none is.
    int descriptor() const noexcept { return m_file.get(); }

    /// The file's text for `bag`: the checksum line and the bag's text form.
    static std::string textOf(const platform::com::PropertyBag& bag);
    /// The checksum line, with its line end, of a file whose text after it is `body`.
    static std::string checksumLine(std::string_view body);
    /// The bag of the data `export` writes into the file `path` (a four-byte little-endian
    /// length and the bag's text of that length), read and checked as load() reads an instance,
    /// piece by piece; `lines` as load() fills it. Raises ComError E_FAIL as load() does, and
    /// naming the file when it cannot be opened or holds no such data.
    static platform::com::PropertyBag readExported(const std::filesystem::path& path,
                                                   std::vector<std::size_t>& lines);
    /// What every file of exported data holds where the bag's text starts: a write of it
    /// that was killed is known by it (stageWholeFile()).
    static FileMark exportMark();
    /// The bag in a file's `text`; `origin` names it in errors. Checks the checksum line when the
    /// text has one, and the bag's content, as load() does. Raises ComError E_FAIL naming the
    /// origin, the line and the reason. With `lines`, it gets the line of each entry.
    static platform::com::PropertyBag bagOf(std::string_view text, const std::string& origin,
                                            std::vector<std::size_t>* lines = nullptr);

private:
    std::filesystem::path m_path;
    std::function<void(const std::string&)> m_waiting;
    FileHandle m_file;
    Access m_access = Access::ReadOnly;
    /// What the last save() wrote into the file it holds open; empty before that.
    std::string m_savedText;
};

} // namespace frame
