/*
 * Creates, writes, locks and deletes temporary files in a fresh directory and looks at the results
 * on disk. Names, permissions and contents are read back through the file system, and locks are
 * probed through a second descriptor. The last test looks up a library's folder and converts path
 * separators.
 */
#include "platform/win/Files.h"

#include "platform/com/ComError.h"
#include "platform/com/WholeFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <regex>

namespace {

using namespace platform::win;

TEST(Files, CreatesUniqueTempFilesAndDeletesThem) {
    const auto dir = testsupport::makeTempDir("temp");
    const auto first = createTempFile("doc", ".xml", dir);
    const auto second = createTempFile("doc", ".xml", dir);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), dir);
    EXPECT_EQ(first.extension(), ".xml");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(first.filename().string().rfind("doc", 0), 0u);
    EXPECT_TRUE(deleteFile(first));
    // The file is already gone: a second delete answers false and does not throw.
    EXPECT_FALSE(deleteFile(first));
    EXPECT_THROW(createTempFile("x", "", dir / "missing"), platform::com::ComError);
}

TEST(Files, TempFilesAreNamedInHexAndOnlyTheirOwnerReadsThem) {
    const auto dir = testsupport::makeTempDir("written");
    // The explicit length keeps the NUL in the string: 2 letters, the NUL and 7 letters make 10
    // bytes. Without it the text would end after "BM".
    const std::string bytes("BM\0picture", 10);
    const auto file = writeTempFile("TSY", ".BMP", bytes, dir);
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("TSY[0-9A-F]{8}\\.BMP")))
        << file;
    EXPECT_EQ(platform::com::readWholeFile(file), bytes);
    const auto permissions = std::filesystem::status(file).permissions();
    // The mask leaves the nine read, write and execute bits, of which just the owner's read and
    // write may be set.
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_THROW(writeTempFile("TSY", ".BMP", bytes, dir / "missing"), platform::com::ComError);
}

TEST(Files, AHeldTempFileStaysLockedUntilItIsDeleted) {
    const auto dir = testsupport::makeTempDir("held");
    // An flock lock belongs to the open file description, so a second open conflicts with the
    // holder even inside the same process.
    const auto lockedElsewhere = [](const std::filesystem::path& file) {
        const int other = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB makes a taken lock fail at once with EWOULDBLOCK; without it the test would wait
        // for itself. A lock won here ends with the close below.
        const bool locked = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(other);
        return locked;
    };
    const auto written = writeTempFile("TSY", ".BMP", "BM", dir, TempFileLock::Held);
    const auto created = createTempFile("TSY", ".BMP", dir, TempFileLock::Held);
    const auto plain = createTempFile("TSY", ".BMP", dir);
    EXPECT_TRUE(lockedElsewhere(written));
    EXPECT_TRUE(lockedElsewhere(created));
    EXPECT_FALSE(lockedElsewhere(plain));
    // Another file of the same name later is no longer held.
    EXPECT_TRUE(deleteFile(written));
    testsupport::writeFile(written, "BM");
    EXPECT_FALSE(lockedElsewhere(written));
}

TEST(Files, FindsTheFolderOfALoadedLibrary) {
    // The address of a function in the library is enough to identify the loaded module.
    const auto folder = moduleFolderOf(reinterpret_cast<const void*>(&tempFolder));
    EXPECT_TRUE(std::filesystem::exists(folder / "libtsyplatform.so"));
    EXPECT_EQ(toNativeSeparators("C:\\a\\b.xml"), "C:/a/b.xml");
}

} // namespace
