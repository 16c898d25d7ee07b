#include "frame/InstanceFile.h"

#include "frame/InstanceReader.h"

#include "platform/com/ComError.h"
#include "platform/com/HexDigits.h"
#include "platform/com/PropertyBag.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace frame {

namespace {

/// A file replaced this often while open() waited for it is given up on: something rewrites it
/// without end.
constexpr int kMaxReopens = 1000;
constexpr std::string_view kChecksumTail = " bytes below";
/// The first line of a file saved without the checksum line: the bag's own.
constexpr std::string_view kUncheckedFirstLine = "PropertyBag 1";
/// Exported data start with the length of the bag's text in this many bytes.
constexpr std::size_t kExportedLengthBytes = 4;

constexpr std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

/// The longest checksum line there is: the mark, eight hex digits and a length.
constexpr std::size_t kMaxChecksumLine = 128;
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

/// The CRC-32 of zip and PNG: any change of one bit, and any cut, changes it. `crc` is the CRC
/// of the bytes before `bytes`, so that a text is taken piece by piece.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0) {
    static constexpr auto table = crcTable();
    std::uint32_t c = crc ^ 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string hex8(std::uint32_t value) {
    std::string text;
    for (int shift = 28; shift >= 0; shift -= 4)
        text += platform::com::upperHexDigit(value >> shift);
    return text;
}

[[noreturn]] void damaged(const std::string& origin, std::size_t line, const std::string& what) {
    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                  origin + ", line " + std::to_string(line) + ": " + what);
}

[[noreturn]] void unreadable(const std::filesystem::path& path, const std::string& problem) {
    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                  "the file " + path.string() + " " + problem);
}

template <class T> bool readNumber(std::string_view& text, T& value, int base) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool skip(std::string_view& text, std::string_view word) {
    if (!text.starts_with(word))
        return false;
    text.remove_prefix(word.size());
    return true;
}

/// The text of an instance, read piece by piece: a file open as a descriptor, or a text in
/// memory.
class TextSource {
public:
    /// The regular file open as `descriptor`; `path` names it in errors.
    TextSource(int descriptor, const std::filesystem::path& path)
        : m_descriptor(descriptor), m_path(path) {
        struct stat status {};
        if (::fstat(descriptor, &status) != 0)
            unreadable(path, "cannot be read: " + std::string(std::strerror(errno)));
        if (S_ISDIR(status.st_mode))
            unreadable(path, "is a directory");
        if (!S_ISREG(status.st_mode))
            unreadable(path, "is no regular file (a device, a pipe or a socket)");
        if (static_cast<std::uintmax_t>(status.st_size) > platform::com::kMaxWholeFileSize)
            unreadable(path, "is larger than the " +
                                 std::to_string(platform::com::kMaxWholeFileSize) +
                                 " bytes a file may have here");
        m_size = static_cast<std::uint64_t>(status.st_size);
    }
    explicit TextSource(std::string_view text) : m_text(text), m_size(text.size()) {}

    std::uint64_t size() const noexcept { return m_size; }

    /// The text from `offset` on.
    TextSource from(std::uint64_t offset) const {
        TextSource rest = *this;
        offset = std::min(offset, m_size);
        rest.m_base += offset;
        rest.m_size -= offset;
        return rest;
    }

    /// Up to `size` bytes from `offset` on into `into`; fewer only at the end of the text.
    std::size_t read(std::uint64_t offset, char* into, std::size_t size) const {
        if (offset >= m_size)
            return 0;
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_size - offset));
        offset += m_base;
        if (m_descriptor < 0) {
            std::memcpy(into, m_text.data() + offset, size);
            return size;
        }
        std::size_t got = 0;
        while (got < size) {
            const auto read =
                ::pread(m_descriptor, into + got, size - got, static_cast<off_t>(offset + got));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0)
                unreadable(m_path, "cannot be read: " + std::string(std::strerror(errno)));
            if (read == 0)
                break;
            got += static_cast<std::size_t>(read);
        }
        return got;
    }

    /// Hands the text from `offset` on to `take`, piece by piece.
    template <class Take> void scan(std::uint64_t offset, Take take) const {
        std::vector<char> piece(kPieceBytes);
        for (std::size_t got; (got = read(offset, piece.data(), piece.size())) > 0; offset += got)
            take(std::string_view(piece.data(), got));
    }

private:
    int m_descriptor = -1;
    std::filesystem::path m_path;
    std::string_view m_text;
    /// Where the text starts in the file or the memory, and its length from there.
    std::uint64_t m_base = 0;
    std::uint64_t m_size = 0;
};

/// The lines of a TextSource, one at a time, each at most as long as the reader asks.
class LineScanner {
public:
    explicit LineScanner(const TextSource& source) : m_source(source), m_piece(kPieceBytes) {}

    /// The next line without its line end, of at most `limit` bytes: `whole` is false when the
    /// line goes on beyond them; `terminated` is false when the text ends inside it (it has no
    /// line end). Valid until the next call. nullopt at the end of the text.
    std::optional<std::string_view> next(std::size_t limit, bool& whole, bool& terminated) {
        m_line.clear();
        whole = true;
        terminated = true;
        bool any = false;
        for (;;) {
            if (m_begin == m_end) {
                m_begin = 0;
                m_end = m_source.read(m_offset, m_piece.data(), m_piece.size());
                m_offset += m_end;
                if (m_end == 0) {
                    if (!any)
                        return std::nullopt;
                    terminated = false;
                    return std::string_view(m_line);
                }
            }
            any = true;
            const char* start = m_piece.data() + m_begin;
            const std::size_t available = m_end - m_begin;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
            const std::size_t length =
                newline ? static_cast<std::size_t>(newline - start) : available;
            if (m_line.size() + length > limit) {
                const auto taken = limit - m_line.size();
                m_line.append(start, taken);
                m_begin += taken;
                whole = false;
                return std::string_view(m_line);
            }
            if (newline && m_line.empty()) {
                m_begin += length + 1;
                return std::string_view(start, length);
            }
            m_line.append(start, length);
            m_begin += length;
            if (newline) {
                ++m_begin;
                return std::string_view(m_line);
            }
        }
    }

private:
    const TextSource& m_source;
    std::vector<char> m_piece;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::uint64_t m_offset = 0;
    std::string m_line;
};

/// The number of the last line of the text from `offset` on, counted from `firstLine`: one more
/// than its line ends.
std::size_t lastLineFrom(const TextSource& source, std::uint64_t offset, std::size_t firstLine) {
    std::size_t line = firstLine;
    source.scan(offset, [&](std::string_view piece) {
        line += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    });
    return line;
}

/// Checks the text after the checksum line against the line's CRC and length.
void checkChecksum(const TextSource& source, const std::string& origin) {
    LineScanner scanner(source);
    bool whole = false;
    bool terminated = false;
    const auto first = scanner.next(kMaxChecksumLine, whole, terminated);
    if (!first || (whole && !terminated))
        damaged(origin, 1, "the file ends early, inside its checksum line");
    std::string_view line = *first;
    const std::uint64_t bodyStart = line.size() + 1;
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    line.remove_prefix(InstanceFile::kChecksumMark.size());
    std::uint32_t crc = 0;
    std::uint64_t length = 0;
    if (!whole || line.size() < 8 || !readNumber(line, crc, 16) || !skip(line, " of the ") ||
        !readNumber(line, length, 10) || !skip(line, kChecksumTail) || !line.empty())
        damaged(origin, 1, "the checksum line is damaged");
    const std::uint64_t bodySize = source.size() - bodyStart;
    if (bodySize != length)
        damaged(origin, lastLineFrom(source, bodyStart, 1),
                std::string(bodySize < length ? "the file ends early or was changed"
                                              : "the file was changed or has more appended") +
                    ": it holds " + std::to_string(bodySize) + " bytes where its checksum " +
                    "line counts " + std::to_string(length));
    std::uint32_t computed = 0;
    source.scan(bodyStart, [&](std::string_view piece) { computed = crc32(piece, computed); });
    if (computed != crc)
        damaged(origin, 1,
                "the checksum does not match the content: the file was changed or damaged "
                "after it was saved");
}

/// Checks the first and the last line of a text without the checksum line: it starts as the
/// bag's text does, and it ends with a line end.
void checkUnchecked(const TextSource& source, const std::string& origin) {
    LineScanner scanner(source);
    bool whole = false;
    bool terminated = false;
    std::string_view first = scanner.next(kMaxChecksumLine, whole, terminated).value_or("");
    if (first.starts_with("\xEF\xBB\xBF"))
        first.remove_prefix(3);
    if (first.ends_with('\r'))
        first.remove_suffix(1);
    // Any other first line is a damaged checksum line: taking the file for an old one would
    // skip the check.
    if (!whole || first != kUncheckedFirstLine)
        damaged(origin, 1,
                "the first line is neither the checksum line nor \"" +
                    std::string(kUncheckedFirstLine) + "\": the file is damaged");
    // Every line of a saved instance ends with a line end: one without it was cut.
    char last = '\n';
    source.read(source.size() - 1, &last, 1);
    if (last != '\n')
        damaged(origin, lastLineFrom(source, 0, 1), "the file ends early, inside its last line");
}

/// The checked bag of the instance `source` holds; `origin` names it in errors.
platform::com::PropertyBag readInstance(const TextSource& source, const std::string& origin,
                                        std::vector<std::size_t>& lines) {
    char start[InstanceFile::kChecksumMark.size()] = {};
    const auto got = source.read(0, start, sizeof start);
    if (std::string_view(start, got) == InstanceFile::kChecksumMark)
        checkChecksum(source, origin);
    else if (source.size() > 0)
        checkUnchecked(source, origin);
    // The checksum line is a comment to the bag's reader, so its line numbers stay the file's.
    InstanceReader reader(origin);
    LineScanner scanner(source);
    bool whole = false;
    bool terminated = false;
    while (const auto line = scanner.next(InstanceReader::kMaxLineBytes, whole, terminated))
        reader.line(*line, whole);
    return reader.finish(lines);
}

} // namespace

InstanceFile::InstanceFile(std::filesystem::path path,
                           std::function<void(const std::string&)> waiting)
    : m_path(std::move(path)), m_waiting(std::move(waiting)) {}

bool InstanceFile::open(Access access) {
    m_access = access;
    m_savedText.clear();
    // A run that writes the file excludes every other; runs that only read it exclude only one
    // that writes.
    const int lockMode = access == Access::ReadWrite ? LOCK_EX : LOCK_SH;
    bool toldWaiting = false;
    for (int attempt = 0; attempt < kMaxReopens; ++attempt) {
        FileHandle handle(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!handle) {
            if (errno == ENOENT) {
                m_file.reset();
                if (access == Access::ReadWrite)
                    removeStaleTemporaries(m_path, FileMark{std::string(kChecksumMark)});
                return false;
            }
            throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                          "the file " + m_path.string() +
                                              " cannot be opened: " + std::strerror(errno));
        }
        if (::flock(handle.get(), lockMode | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                              "the file " + m_path.string() +
                                                  " cannot be locked: " + std::strerror(errno));
            if (!toldWaiting && m_waiting)
                m_waiting("waiting for " + m_path.string() + ", which another process is using");
            toldWaiting = true;
            int locked;
            do
                locked = ::flock(handle.get(), lockMode);
            while (locked != 0 && errno == EINTR);
            if (locked != 0)
                throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                              "the file " + m_path.string() +
                                                  " cannot be locked: " + std::strerror(errno));
        }
        // The holder may have replaced the file while this process waited: the lock is only
        // good on the file the path names now.
        if (sameFile(handle.get(), m_path)) {
            m_file = std::move(handle);
            // Whoever saves this file holds its lock: what a save left beside it now is of a
            // run that ended before it was done.
            if (access == Access::ReadWrite)
                removeStaleTemporaries(m_path, FileMark{std::string(kChecksumMark)});
            return true;
        }
    }
    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                  "the file " + m_path.string() +
                                      " is replaced again and again by another process");
}

platform::com::PropertyBag InstanceFile::load(std::vector<std::size_t>& lines) const {
    if (!m_file)
        throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                      "the file " + m_path.string() + " is not open");
    return readInstance(TextSource(m_file.get(), m_path), m_path.string(), lines);
}

void InstanceFile::save(const platform::com::PropertyBag& bag) {
    if (m_access == Access::ReadOnly)
        throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                      "the file " + m_path.string() + " is opened read-only");
    auto text = textOf(bag);
    // The DTM asks for a save whenever its data set is marked changed, also when nothing it
    // holds changed since the last: the file holding that already, it is not written again.
    if (m_file && text == m_savedText && sameFile(m_file.get(), m_path))
        return;
    // A file the next run would refuse is not written: the old one stays, and loads.
    try {
        bagOf(text, "the instance to be saved");
    } catch (const platform::com::ComError& error) {
        throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                      "the file " + m_path.string() +
                                          " is not replaced: it could not be loaded again (" +
                                          error.description() + ")");
    }
    // Without a file open no other process has one either, as far as this process knows: it may
    // only create the file, never replace one that another process made meanwhile.
    m_file = replaceWholeFile(m_path, text, m_file ? Replace::Always : Replace::OnlyNew,
                              /*lock=*/true);
    m_savedText = std::move(text);
}

void InstanceFile::checkSavable() const {
    if (m_access == Access::ReadOnly)
        throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                      "the file " + m_path.string() + " is opened read-only");
    checkReplaceable(m_path);
}

void InstanceFile::close() noexcept {
    m_file.reset();
    m_savedText.clear();
}

std::string InstanceFile::textOf(const platform::com::PropertyBag& bag) {
    const std::string body = bag.toText();
    return checksumLine(body) + body;
}

std::string InstanceFile::checksumLine(std::string_view body) {
    return std::string(kChecksumMark) + hex8(crc32(body)) + " of the " +
           std::to_string(body.size()) + std::string(kChecksumTail) + "\n";
}

platform::com::PropertyBag InstanceFile::readExported(const std::filesystem::path& path,
                                                      std::vector<std::size_t>& lines) {
    // Not blocking, so that a FIFO given as the file fails instead of waiting for a writer.
    const FileHandle handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!handle)
        unreadable(path, "cannot be opened: " + std::string(std::strerror(errno)));
    const TextSource file(handle.get(), path);
    unsigned char length[kExportedLengthBytes] = {};
    const auto got = file.read(0, reinterpret_cast<char*>(length), sizeof length);
    const std::uint64_t counted = std::uint64_t{length[0]} | std::uint64_t{length[1]} << 8 |
                                  std::uint64_t{length[2]} << 16 | std::uint64_t{length[3]} << 24;
    if (got < sizeof length || counted != file.size() - sizeof length)
        unreadable(path, "holds no data that `export` writes: " +
                             (got < sizeof length
                                  ? std::string("it ends before the length they start with")
                                  : "they count " + std::to_string(counted) + " bytes where " +
                                        std::to_string(file.size() - sizeof length) + " follow"));
    return readInstance(file.from(sizeof length), path.string(), lines);
}

FileMark InstanceFile::exportMark() {
    return FileMark{std::string(kUncheckedFirstLine) + "\n", kExportedLengthBytes};
}

platform::com::PropertyBag InstanceFile::bagOf(std::string_view text, const std::string& origin,
                                               std::vector<std::size_t>* lines) {
    std::vector<std::size_t> entryLines;
    auto bag = readInstance(TextSource(text), origin, entryLines);
    if (lines)
        *lines = std::move(entryLines);
    return bag;
}

} // namespace frame
