// Whole-file reads: what a careless path does to them.
#include "platform/com/WholeFile.h"

#include "platform/com/ComError.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using platform::com::readWholeFile;
using platform::com::readWholeFileIfAny;
using ::testing::HasSubstr;
using testsupport::failureOf;

TEST(ReadWholeFile, ReadsEveryByte) {
    const auto folder = testsupport::makeTempDir("bytes");
    const auto file = testsupport::writeFile(folder / "a.bin", std::string("x\0y", 3));
    EXPECT_EQ(readWholeFile(file), std::string("x\0y", 3));
    EXPECT_EQ(readWholeFileIfAny(file), std::string("x\0y", 3));
    EXPECT_EQ(readWholeFile(testsupport::writeFile(folder / "empty", "")), "");
}

TEST(ReadWholeFile, ReadsAFileLongerThanItsSizeSaid) {
    // The system tells a size of 0 for its own files, which hold more when they are read: the
    // read goes on to the end, and the limit still holds.
    const std::filesystem::path status = "/proc/self/status";
    const auto text = readWholeFile(status);
    EXPECT_THAT(text, HasSubstr("Name:"));
    EXPECT_EQ(text.back(), '\n');
    EXPECT_THAT(readWholeFileIfAny(status).value_or(""), HasSubstr("Name:"));
    EXPECT_THAT(failureOf([&] { readWholeFile(status, 10); }), HasSubstr("is larger than the 10"));
}

TEST(ReadWholeFile, RefusesWhatIsNoRegularFileOrTooLarge) {
    const auto folder = testsupport::makeTempDir("read");
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto big = testsupport::writeFile(folder / "big", std::string(100, 'x'));
    const struct {
        std::filesystem::path path;
        std::uintmax_t limit;
        const char* says;
    } cases[] = {
        {folder / "missing", 1000, "cannot be opened: No such file or directory"},
        {folder, 1000, "is a directory"},
        {"/dev/zero", 1000, "is no regular file"},
        {fifo, 1000, "is no regular file"},
        {big, 99, "is larger than the 99 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto failure = failureOf([&] { readWholeFile(c.path, c.limit); });
        EXPECT_THAT(failure, HasSubstr(c.path.string()));
        EXPECT_THAT(failure, HasSubstr(c.says));
    }
    EXPECT_EQ(readWholeFile(big, 100), std::string(100, 'x'));
    // Readers to whom a missing file is expected get nothing instead of an error.
    for (const auto& path : {folder / "missing", folder, fifo})
        EXPECT_EQ(readWholeFileIfAny(path), std::nullopt) << path;
}

} // namespace
