// The output of the tool on stdout and stderr: a failed write is kept, and nothing goes out
// after it.
#include "frame/DescriptorBuffer.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

TEST(DescriptorBuffer, WritesEverythingInOrderOrKeepsTheFirstFailure) {
    const auto path = testsupport::makeTempDir("descriptor") / "written";
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    {
        // This scope ends the stream and the buffer while the descriptor is still open.
        frame::DescriptorBuffer buffer(file, frame::DescriptorBuffer::Flush::Full);
        std::ostream stream(&buffer);
        // More than the buffer holds, around a piece that fits.
        stream << "first " << std::string(100000, 'x') << "\n" << std::string(10, 'y');
        stream << std::string(70000, 'z') << std::flush;
        EXPECT_TRUE(stream.good());
        EXPECT_EQ(buffer.failure(), 0);
    }
    ::close(file);
    // 6 bytes of "first ", 100000, 1 line break, 10 and 70000 make 170017; a lost or repeated
    // piece would change the size.
    EXPECT_EQ(std::filesystem::file_size(path), 170017u);

    // /dev/full can be opened like a file but fails writes with ENOSPC, as a full disk does.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const auto flush :
         {frame::DescriptorBuffer::Flush::Full, frame::DescriptorBuffer::Flush::Lines,
          frame::DescriptorBuffer::Flush::Always}) {
        // A buffer keeps its first failure, so each flush mode gets a new one.
        frame::DescriptorBuffer buffer(full, flush);
        std::ostream stream(&buffer);
        stream << "a line\n" << std::flush;
        EXPECT_TRUE(stream.bad());
        EXPECT_EQ(buffer.failure(), ENOSPC);
    }
    ::close(full);
}

TEST(DescriptorBuffer, AStreamTheProcessWasStartedWithoutFailsOnlyOnceSomethingIsWritten) {
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(nowhere, 0);
    // /dev/null would take the write, so the EBADF below can only come from the closed flag.
    frame::DescriptorBuffer buffer(nowhere, frame::DescriptorBuffer::Flush::Full, /*closed=*/true);
    std::ostream stream(&buffer);
    // A flush with nothing to write is no failure, so a run that prints nothing can do without the
    // stream.
    stream << std::flush;
    EXPECT_EQ(buffer.failure(), 0);
    stream << "a document" << std::flush;
    EXPECT_TRUE(stream.bad());
    EXPECT_EQ(buffer.failure(), EBADF);
    EXPECT_TRUE(buffer.closed());
    ::close(nowhere);
}

} // namespace
