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

// Returns the permission bits together with the set-id and sticky bits, but without the file type.
// stat follows links, so for a link this is the mode of the file it leads to. If stat fails, the
// expectation reports it and the zeroed status yields 0.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST(ReplaceWholeFile, KeepsModeAndLinkAndNeverFollowsAPlantedName) {
    const auto folder = testsupport::makeTempDir("replace");
    const auto real = testsupport::writeFile(folder / "real.dtm", "old");
    // Set explicitly because the mode of a newly made file depends on the umask; 0640 makes it
    // visible if the replacement does not take over the old file's mode.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const auto link = folder / "link.dtm";
    // The relative target is resolved against the folder that holds the link, not against the
    // working directory.
    std::filesystem::create_symlink("real.dtm", link);
    // Names a careless implementation would write through.
    const auto victim = testsupport::writeFile(folder / "victim", "victim");
    // All three links lead to the same victim, so writing through any one of them would change its
    // text.
    for (const char* planted : {"link.dtm.tmp", "real.dtm.tmp", ".real.dtm.tmp"})
        std::filesystem::create_symlink(victim, folder / planted);
    // Taken after the links are planted, so the later comparison also demands that they are still
    // there.
    const auto before = testsupport::fileNames(folder);

    frame::replaceWholeFile(link, "new");

    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(frame::readWholeFile(real), "new");
    EXPECT_EQ(modeOf(real), 0640u);
    EXPECT_EQ(frame::readWholeFile(victim), "victim");
    EXPECT_EQ(testsupport::fileNames(folder), before) << "no temporary file is left";

    // Without an old file there is no mode to keep, so the process's umask decides.
    const auto fresh = folder / "fresh";
    frame::replaceWholeFile(fresh, "x");
    // The umask can only be read by setting it, so it is set to 0 and put back at once. That has
    // to come after the write, which must run under the real mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022, for example, this is 0644.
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
    // The file exists before the call, so OnlyNew must refuse it and leave its text alone.
    EXPECT_THAT(
        failureOf([&] { frame::replaceWholeFile(existing, "mine", frame::Replace::OnlyNew); }),
        HasSubstr("was made by another process meanwhile"));
    // The parent folder "no" does not exist, so there is no place to write to.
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
        // Goes out of scope without a commit, which must remove whatever was staged.
        auto dropped = frame::stageWholeFile(target, "dropped");
        EXPECT_EQ(frame::readWholeFile(target), "old");
    }
    EXPECT_EQ(frame::readWholeFile(target), "old");
    EXPECT_EQ(testsupport::fileNames(folder), before) << "nothing is left beside the target";

    auto staged = frame::stageWholeFile(target, "new");
    EXPECT_EQ(frame::readWholeFile(target), "old");
    // A run that looks for what killed runs left finds it held, and leaves it alone.
    EXPECT_EQ(frame::removeStaleTemporaries(target, frame::FileMark{"new"}), 0u);
    staged.commit();
    EXPECT_EQ(frame::readWholeFile(target), "new");
    EXPECT_EQ(testsupport::fileNames(folder), before);
}

TEST(StagedFile, AKilledWriteOfAPictureIsKnownByItsFormatsSignature) {
    const auto folder = testsupport::makeTempDir("pictures");
    // The length 4 keeps the zero bytes, which would otherwise end the string. 4 + 36 bytes put "
    // EMF" at offset 40, where a metafile header has its signature.
    const std::string emf = std::string("\x01\0\0\0", 4) + std::string(36, '\x7f') + " EMF";
    const struct {
        const char* target;
        std::string picture;
    } cases[] = {
        {"shot.PNG", "\x89PNG\r\n\x1a\n and the rest"},
        {"function256.bmp", "BM and the rest"},
        {"function256.emf", emf + " and the rest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto target = folder / c.target;
        const auto stem = "." + std::string(c.target) + ".fdtframe-save.";
        const auto killed = testsupport::writeFile(folder / (stem + "K1lled"), c.picture);
        // The same name, but another kind of picture, or text.
        const bool metafile = target.extension() == ".emf";
        // For the PNG and BMP targets the other file holds "BM" only at its end, so a signature
        // must be compared at its own position and not searched for.
        const auto other =
            testsupport::writeFile(folder / (stem + "Other1"), metafile ? "BM" : emf + "BM");
        const auto notes = testsupport::writeFile(folder / (stem + "N0tes1"), "my notes\n");
        const auto mark = frame::pictureMark(target.extension().string());
        // The loop below dereferences the mark, so the test has to stop here if there is none.
        ASSERT_TRUE(mark);
        // A file of the user's that differs from the picture in one byte of the signature.
        std::vector<std::filesystem::path> lookAlikes;
        // Covers each byte of the signature in turn, beginning at the mark's offset in the file.
        for (std::size_t at = mark->at; at < mark->at + mark->text.size(); ++at) {
            auto lookAlike = c.picture;
            ++lookAlike[at];
            // Two digits keep the ending at six characters, as in "K1lled": offset 0 gives
            // "Byte00" and offset 40 would give "Byte40".
            lookAlikes.push_back(testsupport::writeFile(
                folder / (stem + "Byte" + std::to_string(at / 10) + std::to_string(at % 10)),
                lookAlike));
        }
        // Saving the same target with the mark must clear the killed run's file and spare those
        // that differ in even one signature byte.
        frame::stageFolderEntry(target, c.picture, mark).commit();
        EXPECT_FALSE(std::filesystem::exists(killed));
        EXPECT_TRUE(std::filesystem::exists(other));
        EXPECT_TRUE(std::filesystem::exists(notes));
        for (const auto& lookAlike : lookAlikes)
            EXPECT_TRUE(std::filesystem::exists(lookAlike)) << lookAlike;
    }
    // An extension without a known signature gives no mark.
    EXPECT_FALSE(frame::pictureMark(".gif"));
    EXPECT_FALSE(frame::pictureMark(""));
}

} // namespace
