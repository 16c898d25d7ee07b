#include "frame/InstanceFile.h"

#include "frame/InstanceContent.h"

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

/// The CRC-32 of zip and PNG: any change of one bit, and any cut, changes it.
std::uint32_t crc32(std::string_view bytes) {
    static constexpr auto table = crcTable();
    std::uint32_t c = 0xFFFFFFFFu;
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

/// Checks the text after the checksum line against the line's CRC and length.
void checkChecksum(std::string_view text, const std::string& origin) {
    const auto lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos)
        damaged(origin, 1, "the file ends early, inside its checksum line");
    std::string_view line = text.substr(0, lineEnd);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    const std::string_view body = text.substr(lineEnd + 1);
    line.remove_prefix(InstanceFile::kChecksumMark.size());
    std::uint32_t crc = 0;
    std::uint64_t length = 0;
    if (line.size() < 8 || !readNumber(line, crc, 16) || !skip(line, " of the ") ||
        !readNumber(line, length, 10) || !skip(line, kChecksumTail) || !line.empty())
        damaged(origin, 1, "the checksum line is damaged");
    if (body.size() != length)
        damaged(origin, 1 + static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')),
                std::string(body.size() < length ? "the file ends early or was changed"
                                                 : "the file was changed or has more appended") +
                    ": it holds " + std::to_string(body.size()) + " bytes where its checksum " +
                    "line counts " + std::to_string(length));
    if (crc32(body) != crc)
        damaged(origin, 1,
                "the checksum does not match the content: the file was changed or damaged "
                "after it was saved");
}

} // namespace

InstanceFile::InstanceFile(std::filesystem::path path,
                           std::function<void(const std::string&)> waiting)
    : m_path(std::move(path)), m_waiting(std::move(waiting)) {}

bool InstanceFile::open(Access access) {
    m_access = access;
    bool toldWaiting = false;
    for (int attempt = 0; attempt < kMaxReopens; ++attempt) {
        FileHandle handle(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!handle) {
            if (errno == ENOENT) {
                m_file.reset();
                if (access == Access::ReadWrite)
                    removeStaleTemporaries(m_path);
                return false;
            }
            throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                          "the file " + m_path.string() +
                                              " cannot be opened: " + std::strerror(errno));
        }
        if (access == Access::ReadOnly) {
            m_file = std::move(handle);
            return true;
        }
        if (::flock(handle.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                              "the file " + m_path.string() +
                                                  " cannot be locked: " + std::strerror(errno));
            if (!toldWaiting && m_waiting)
                m_waiting("waiting for " + m_path.string() + ", which another process is using");
            toldWaiting = true;
            int locked;
            do
                locked = ::flock(handle.get(), LOCK_EX);
            while (locked != 0 && errno == EINTR);
            if (locked != 0)
                throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                              "the file " + m_path.string() +
                                                  " cannot be locked: " + std::strerror(errno));
        }
        // The holder may have replaced the file while this process waited: the lock is only
        // good on the file the path names now.
        struct stat held {};
        struct stat named {};
        if (::fstat(handle.get(), &held) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_file = std::move(handle);
            // Whoever saves this file holds its lock: what a save left beside it now is of a
            // run that ended before it was done.
            removeStaleTemporaries(m_path);
            return true;
        }
    }
    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                  "the file " + m_path.string() +
                                      " is replaced again and again by another process");
}

platform::com::PropertyBag InstanceFile::load() const {
    if (!m_file)
        throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                      "the file " + m_path.string() + " is not open");
    return bagOf(readWholeFile(m_file, m_path), m_path.string());
}

void InstanceFile::save(const platform::com::PropertyBag& bag) {
    if (m_access == Access::ReadOnly)
        throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                      "the file " + m_path.string() + " is opened read-only");
    // Without a file open no other process has one either, as far as this process knows: it may
    // only create the file, never replace one that another process made meanwhile.
    m_file = replaceWholeFile(m_path, textOf(bag), m_file ? Replace::Always : Replace::OnlyNew,
                              /*lock=*/true);
}

void InstanceFile::checkSavable() const {
    if (m_access == Access::ReadOnly)
        throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                      "the file " + m_path.string() + " is opened read-only");
    checkReplaceable(m_path);
}

void InstanceFile::close() noexcept {
    m_file.reset();
}

std::string InstanceFile::textOf(const platform::com::PropertyBag& bag) {
    const std::string body = bag.toText();
    return std::string(kChecksumMark) + hex8(crc32(body)) + " of the " +
           std::to_string(body.size()) + std::string(kChecksumTail) + "\n" + body;
}

platform::com::PropertyBag InstanceFile::bagOf(std::string_view text, const std::string& origin) {
    if (text.starts_with(kChecksumMark)) {
        checkChecksum(text, origin);
    } else if (!text.empty()) {
        // A file without the checksum line starts as the bag's text does. Any other first line
        // is a damaged checksum line: taking the file for an old one would skip the check.
        std::string_view first = text.substr(0, text.find('\n'));
        if (first.starts_with("\xEF\xBB\xBF"))
            first.remove_prefix(3);
        if (first.ends_with('\r'))
            first.remove_suffix(1);
        if (first != kUncheckedFirstLine)
            damaged(origin, 1,
                    "the first line is neither the checksum line nor \"" +
                        std::string(kUncheckedFirstLine) + "\": the file is damaged");
        // Every line of a saved instance ends with a line end: one without it was cut.
        if (text.back() != '\n')
            damaged(origin,
                    1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
                    "the file ends early, inside its last line");
    }
    // The checksum line is a comment to the bag's reader, so its line numbers stay the file's.
    std::vector<std::size_t> lines;
    auto bag = platform::com::PropertyBag::fromText(text, origin, &lines);
    checkInstanceContent(bag, lines, origin);
    return bag;
}

} // namespace frame
