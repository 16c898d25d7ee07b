// Whole-file replacements of the tool: what a planted link does to them.
#include "frame/WholeFile.h"

#include "platform/com/ComError.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using testsupport::failureOf;

mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST(ReplaceWholeFile, KeepsModeAndLinkAndNeverFollowsAPlantedName) {
    const auto folder = testsupport::makeTempDir("replace");
    const auto real = testsupport::writeFile(folder / "real.dtm", "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const auto link = folder / "link.dtm";
    std::filesystem::create_symlink("real.dtm", link);
    // Names a careless implementation would write through.
    const auto victim = testsupport::writeFile(folder / "victim", "victim");
    for (const char* planted : {"link.dtm.tmp", "real.dtm.tmp", ".real.dtm.tmp"})
        std::filesystem::create_symlink(victim, folder / planted);
    const auto before = testsupport::fileNames(folder);

    frame::replaceWholeFile(link, "new");

    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(frame::readWholeFile(real), "new");
    EXPECT_EQ(modeOf(real), 0640u);
    EXPECT_EQ(frame::readWholeFile(victim), "victim");
    EXPECT_EQ(testsupport::fileNames(folder), before) << "no temporary file is left";

    const auto fresh = folder / "fresh";
    frame::replaceWholeFile(fresh, "x");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), 0666u & ~mask);
}

TEST(ReplaceWholeFile, FailsWithoutLeavingAnythingBehind) {
    const auto folder = testsupport::makeTempDir("replace");
    const auto taken = folder / "taken";
    std::filesystem::create_directory(taken);
    const auto existing = testsupport::writeFile(folder / "existing", "theirs");
    const auto before = testsupport::fileNames(folder);

    EXPECT_THAT(failureOf([&] { frame::replaceWholeFile(taken, "x"); }),
                HasSubstr("is a directory"));
    EXPECT_THAT(
        failureOf([&] { frame::replaceWholeFile(existing, "mine", frame::Replace::OnlyNew); }),
        HasSubstr("was made by another process meanwhile"));
    EXPECT_THAT(failureOf([&] { frame::replaceWholeFile(folder / "no" / "folder", "x"); }),
                HasSubstr("cannot be written"));
    EXPECT_EQ(frame::readWholeFile(existing), "theirs");
    EXPECT_EQ(testsupport::fileNames(folder), before);
}

TEST(StagedFile, TheTargetChangesOnlyAtTheCommitAndADroppedOneLeavesNothing) {
    const auto folder = testsupport::makeTempDir("staged");
    const auto target = testsupport::writeFile(folder / "target", "old");
    const auto before = testsupport::fileNames(folder);
    {
        auto dropped = frame::stageWholeFile(target, "dropped");
        EXPECT_EQ(frame::readWholeFile(target), "old");
    }
    EXPECT_EQ(frame::readWholeFile(target), "old");
    EXPECT_EQ(testsupport::fileNames(folder), before) << "nothing is left beside the target";

    auto staged = frame::stageWholeFile(target, "new");
    EXPECT_EQ(frame::readWholeFile(target), "old");
    // A run that looks for what killed runs left finds it held, and leaves it alone.
    EXPECT_EQ(frame::removeStaleTemporaries(target, "new"), 0u);
    staged.commit();
    EXPECT_EQ(frame::readWholeFile(target), "new");
    EXPECT_EQ(testsupport::fileNames(folder), before);
}

} // namespace
