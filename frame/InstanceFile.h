#pragma once

#include "frame/WholeFile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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
/// A save replaces only a file the user owns and may write, as an editor does; the temporary
/// files of saves that were killed before they were done are removed when the file is next
/// opened for writing.
///
/// open() takes an exclusive advisory lock (flock) on the file that lasts until close(): a
/// second process that opens the same file waits for it, so that no run loses the edit of
/// another. Each save moves the lock onto the file that replaced the old one (see
/// replaceWholeFile()), and a file that did not exist is only created when no other process
/// created it meanwhile. A read-only open takes no lock: saves replace the file whole.
class InstanceFile {
public:
    /// The first line of a saved instance, up to its checksum.
    static constexpr std::string_view kChecksumMark = "# fdtframe instance: CRC-32 ";

    enum class Access { ReadWrite, ReadOnly };

    /// `waiting` hears a message when open() has to wait for another process.
    InstanceFile(std::filesystem::path path, std::function<void(const std::string&)> waiting);

    /// Opens the file and, for ReadWrite, locks it, waiting while another process holds it, and
    /// removes the stale temporary files of earlier saves beside it.
    /// Answers false when the file does not exist (a new instance: the first save creates it).
    /// Raises ComError E_FAIL naming the file when it cannot be opened or locked.
    bool open(Access access);
    /// The stored instance. Raises ComError E_FAIL naming the file, the line and the reason when
    /// it cannot be read, its checksum does not match, it ends early or it is damaged.
    platform::com::PropertyBag load() const;
    /// Writes `bag` into the file with its checksum line. Raises ComError E_FAIL naming the file
    /// and the reason when it cannot (the old file stays as it was), also for a read-only open.
    void save(const platform::com::PropertyBag& bag);
    /// Raises ComError E_FAIL naming the file and the reason when save() would be refused: a
    /// read-only open, or a file of another user, read-only, or one the user may not write.
    void checkSavable() const;
    /// Releases the lock and the file.
    void close() noexcept;

    const std::filesystem::path& path() const noexcept { return m_path; }

    /// The file's text for `bag`: the checksum line and the bag's text form.
    static std::string textOf(const platform::com::PropertyBag& bag);
    /// The bag in a file's `text`; `origin` names it in errors. Checks the checksum line when the
    /// text has one, and the bag's content. Raises ComError E_FAIL naming the origin, the line
    /// and the reason.
    static platform::com::PropertyBag bagOf(std::string_view text, const std::string& origin);

private:
    std::filesystem::path m_path;
    std::function<void(const std::string&)> m_waiting;
    FileHandle m_file;
    Access m_access = Access::ReadOnly;
};

} // namespace frame
