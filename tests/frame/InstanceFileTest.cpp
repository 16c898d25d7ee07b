// fdtframe --instance FILE: the DTM instance kept in a file across runs of the tool, edited
// offline, downloaded, uploaded into, exported and imported.
#include "frame/Commands.h"

#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/WholeFile.h"
#include "platform/fdt/IFdtContainer.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/FrameDtmTest.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

/// `text` with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

/// `text` with the line that starts with `start` ending in `end` instead.
std::string withLineEnd(std::string text, const std::string& start, const std::string& end) {
    const auto at = text.find("\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    if (at == std::string::npos)
        return text;
    const auto from = at + 1 + start.size();
    return text.replace(from, text.find('\n', from) - from, end);
}

/// `text` without its last `count` lines.
std::string withoutLastLines(const std::string& text, int count) {
    auto end = text.size() - 1;
    for (int k = 0; k < count; ++k)
        end = text.rfind('\n', end - 1);
    return text.substr(0, end + 1);
}

/// `text` without its first line.
std::string withoutFirstLine(const std::string& text) {
    return text.substr(text.find('\n') + 1);
}

class InstanceFileTest : public ::testing::Test {
protected:
    testsupport::FdtframeRun run(const std::filesystem::path& instance,
                                 std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--instance", instance.string()});
        return line.run(arguments);
    }
    /// The damping the instance's parameter document holds, as the document writes it.
    std::string damping(const std::filesystem::path& instance) {
        const auto shown = run(instance, {"parameters"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        const auto at = shown.out.find("name=\"pv_damping\"");
        const auto number = shown.out.find("number=\"", at);
        if (at == std::string::npos || number == std::string::npos)
            return "none";
        const auto from = number + 8;
        return shown.out.substr(from, shown.out.find('"', from) - from);
    }

    /// An instance that holds the device's configuration: both sections filled.
    std::filesystem::path uploadedInstance(const std::string& name) {
        const auto file = folder / name;
        const auto upload = run(file, {"upload"});
        EXPECT_EQ(upload.exitCode, 0) << upload.err;
        return file;
    }
    /// Each command on `file` fails with exit code 1 saying `reason`, and leaves the folder and
    /// the file as they were.
    void expectRefused(const std::filesystem::path& file,
                       const std::vector<std::vector<std::string>>& commands,
                       const std::string& reason) {
        const auto content = frame::readWholeFile(file);
        const auto before = testsupport::fileNames(folder);
        for (const auto& command : commands) {
            SCOPED_TRACE(::testing::PrintToString(command));
            const auto result = run(file, command);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_THAT(result.err, HasSubstr(reason));
            EXPECT_EQ(frame::readWholeFile(file), content);
            EXPECT_EQ(testsupport::fileNames(folder), before);
        }
    }

    testsupport::FdtframeLine line;
    std::filesystem::path folder = testsupport::makeTempDir("instances");
};

TEST_F(InstanceFileTest, OfflineEditIsDownloadedAndAnotherInstanceUploadsIt) {
    const auto pt = folder / "pt.dtm";
    // The data set starts as the device's configuration: the DD's defaults alone hold a unit
    // code the device refuses.
    ASSERT_EQ(run(pt, {"upload"}).exitCode, 0);
    const auto set = run(pt, {"set", "pv_damping=0.8"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_THAT(set.out, HasSubstr("pv_damping = 0.8"));
    EXPECT_TRUE(std::filesystem::exists(pt));
    EXPECT_NE(line.device().state().damping, 0.8f) << "an offline edit reaches no device";

    const auto download = run(pt, {"download"});
    ASSERT_EQ(download.exitCode, 0) << download.err;
    EXPECT_FLOAT_EQ(line.device().state().damping, 0.8f);

    const auto other = folder / "other.dtm";
    const auto upload = run(other, {"upload"});
    ASSERT_EQ(upload.exitCode, 0) << upload.err;
    EXPECT_THAT(upload.out, HasSubstr("pv_damping = 0.8"));
    EXPECT_EQ(damping(other), "0.8") << "the upload was saved with the instance";
}

TEST_F(InstanceFileTest, AnInstanceLoadedFromAnothersFileShowsItsValues) {
    const auto a = folder / "a.dtm";
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto b = folder / "b.dtm";
    std::filesystem::copy_file(a, b);
    EXPECT_EQ(damping(b), "2.5");
    ASSERT_EQ(run(b, {"set", "pv_damping=3.5"}).exitCode, 0);
    EXPECT_EQ(damping(b), "3.5");
    EXPECT_EQ(damping(a), "2.5") << "each instance keeps its own file";
    const auto fresh = folder / "new.dtm";
    ASSERT_EQ(run(fresh, {"new"}).exitCode, 0);
    EXPECT_NE(damping(fresh), "2.5") << "a new instance starts from the DD";
}

TEST_F(InstanceFileTest, ExportedDataImportedIntoAnotherInstanceGiveItTheValues) {
    const auto a = folder / "a.dtm";
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto exported = folder / "a.export";
    const auto exportRun = run(a, {"export", exported.string()});
    ASSERT_EQ(exportRun.exitCode, 0) << exportRun.err;
    ASSERT_TRUE(std::filesystem::exists(exported));

    const auto c = folder / "c.dtm";
    ASSERT_EQ(run(c, {"set", "pv_damping=7"}).exitCode, 0);
    const auto importRun = run(c, {"import", exported.string()});
    ASSERT_EQ(importRun.exitCode, 0) << importRun.err;
    EXPECT_EQ(damping(c), "2.5");
}

TEST_F(InstanceFileTest, AParameterDocumentOfOneInstanceIsWrittenIntoAnother) {
    const auto a = folder / "a.dtm";
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto document = run(a, {"parameters"});
    ASSERT_EQ(document.exitCode, 0) << document.err;
    const auto file = testsupport::writeFile(folder / "a.xml", document.out);

    const auto c = folder / "c.dtm";
    const auto written = run(c, {"set-parameters", file.string()});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(damping(c), "2.5");

    const auto broken = testsupport::writeFile(folder / "broken.xml", "<FDT/>");
    const auto before = frame::readWholeFile(c);
    const auto refused = run(c, {"set-parameters", broken.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("did not take the parameter document"));
    EXPECT_EQ(frame::readWholeFile(c), before);
}

TEST_F(InstanceFileTest, AnUnreadableFileFailsAndIsLeftAsItWas) {
    const struct {
        const char* name;
        std::string content;
        const char* says;
    } cases[] = {
        {"damaged", "PropertyBag 1\n\"DDCLASS\" = BSTR \"unterminated\n", "cannot read"},
        {"newer format",
         "PropertyBag 1\n\"PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSION\" = I2 2\n",
         "cannot load the instance"},
        {"too many items",
         "PropertyBag 1\n\"PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSION\" = I2 1\n"
         "\"FDTDATA_COUNT\" = I4 40000\n",
         "Cannot read persistent data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file =
            testsupport::writeFile(folder / (std::string(c.name) + ".dtm"), c.content);
        for (const auto& command : std::vector<std::vector<std::string>>{
                 {"parameters"}, {"set", "pv_damping=2.5"}, {"upload"}}) {
            const auto result = run(file, command);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_THAT(result.err, HasSubstr(c.says));
            EXPECT_THAT(result.err, HasSubstr(file.string()));
            EXPECT_EQ(frame::readWholeFile(file), c.content);
        }
    }
}

TEST_F(InstanceFileTest, CommandsThatChangeAStoredInstanceNeedItsFile) {
    const auto a = (folder / "a.dtm").string();
    const std::vector<std::vector<std::string>> usages = {
        {"set", "pv_damping=1"},
        {"--instance", a, "set"},
        {"--instance", a, "set", "pv_damping"},
        {"set-parameters", "doc.xml"},
        {"--instance", a, "set-parameters"},
        {"import", "data"},
        {"--instance", a, "import"},
        {"--instance", a, "export"},
        {"--instance", a, "parameters", "extra"},
        {"--instance"},
        {"--instance", a, "--instance", a, "parameters"},
    };
    for (const auto& arguments : usages) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        EXPECT_EQ(line.run(arguments).exitCode, 2);
    }
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_EQ(line.run({"--instance", a, "set", "no_such_variable=1"}).exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(a)) << "a failed command stores no new instance";
    for (const char* command : {"set", "parameters", "set-parameters", "export", "import"}) {
        const auto help = line.run({command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_THAT(help.out, HasSubstr(std::string("fdtframe ")));
        EXPECT_THAT(help.out, HasSubstr(command));
    }
}

TEST_F(InstanceFileTest, AMissingSourceFileFailsWithoutTouchingTheInstance) {
    const auto a = folder / "a.dtm";
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto before = frame::readWholeFile(a);
    for (const char* command : {"import", "set-parameters"}) {
        const auto result = run(a, {command, (folder / "missing").string()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr("cannot be opened"));
    }
    const auto notData = testsupport::writeFile(folder / "not-data", "no exported data");
    const auto result = run(a, {"import", notData.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("did not take the data"));
    EXPECT_EQ(frame::readWholeFile(a), before);
}

TEST_F(InstanceFileTest, ADamagedFileIsRefusedWithItsLineAndReasonAndNeverSavedOver) {
    const auto saved = frame::readWholeFile(uploadedInstance("saved.dtm"));
    ASSERT_THAT(saved, ::testing::StartsWith("# fdtframe instance: CRC-32 "));
    const auto old = withoutFirstLine(saved);
    // Each line ends with a line end: the count of line ends is the number of the last line.
    const std::string lastLine = std::to_string(std::count(old.begin(), old.end(), '\n'));
    using Damage = std::function<std::string(const std::string&)>;
    const struct {
        const char* damage;
        Damage apply;
        /// What a file saved with its checksum is refused for: any change shows.
        std::string checked;
        /// What it is refused for without the checksum line (written by hand, or by an older
        /// tool), when the damage shows at all: the layout tells.
        std::string unchecked;
    } cases[] = {
        {"no offline items counted",
         [](auto& text) { return withLineEnd(text, "\"FDTDATA_COUNT\" = I4 ", "0"); },
         "the file ends early or was changed", "Cannot read persistent data."},
        {"a negative count",
         [](auto& text) { return withLineEnd(text, "\"FDTONLINEDATA_COUNT\" = I4 ", "-1"); },
         "the file ends early or was changed", "Cannot read persistent data."},
        {"one bit of the version key's name",
         [](auto& text) { return replaced(text, "_VERSION\"", "_VERSIOF\""); },
         "line 1: the checksum does not match the content", "Cannot read persistent data."},
        {"cut at a line end", [](auto& text) { return withoutLastLines(text, 3); },
         "the file ends early or was changed", "Cannot read persistent data."},
        {"cut inside a line", [](auto& text) { return text.substr(0, text.size() - 10); },
         "the file ends early or was changed",
         "line " + lastLine + ": the file ends early, inside its last line"},
        {"one bit of a variable's name",
         [](auto& text) { return replaced(text, "pv_damping\"", "pv_dampino\""); },
         "line 1: the checksum does not match the content", ""},
        {"the checksum line cut", [](auto& text) { return text.substr(0, 30); },
         "ends early, inside its checksum line", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        for (const auto& [content, reason] :
             {std::pair{c.apply(saved), c.checked}, std::pair{c.apply(old), c.unchecked}}) {
            if (reason.empty())
                continue;
            const auto file = testsupport::writeFile(folder / "damaged.dtm", content);
            expectRefused(file, {{"parameters"}, {"set", "pv_damping=2.5"}, {"upload"}}, reason);
            std::filesystem::remove(file);
        }
    }
    // Without damage, a file without its checksum still loads, and gets one when it is saved.
    const auto unchecked = testsupport::writeFile(folder / "old.dtm", old);
    ASSERT_EQ(run(unchecked, {"set", "pv_damping=2.5"}).exitCode, 0);
    EXPECT_THAT(frame::readWholeFile(unchecked),
                ::testing::StartsWith("# fdtframe instance: CRC-32 "));
}

TEST_F(InstanceFileTest, WhatIsNoFileIsRefusedWithTheSystemsReason) {
    const auto directory = folder / "directory.dtm";
    std::filesystem::create_directory(directory);
    for (const auto& [instance, reason] :
         {std::pair<std::filesystem::path, std::string>{directory, "is a directory"},
          {"/dev/zero", "is no regular file"}}) {
        SCOPED_TRACE(instance.string());
        const auto result = run(instance, {"set", "pv_damping=2.5"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr(instance.string() + " " + reason));
        const auto compared = run(folder / "a.dtm", {"compare", instance.string()});
        // The first file is missing: compare finds no answer and names it.
        EXPECT_EQ(compared.exitCode, frame::kExitNotAnswered);
        EXPECT_THAT(compared.err,
                    HasSubstr("there is no instance file " + (folder / "a.dtm").string()));
        const auto other = folder / "other.dtm";
        ASSERT_EQ(run(other, {"set", "pv_damping=2"}).exitCode, 0);
        const auto comparedOther = run(other, {"compare", instance.string()});
        EXPECT_EQ(comparedOther.exitCode, frame::kExitNotAnswered);
        EXPECT_THAT(comparedOther.err, HasSubstr(instance.string() + " " + reason));
        std::filesystem::remove(other);
    }
    EXPECT_EQ(testsupport::fileNames(folder), std::vector<std::string>{"directory.dtm"});
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

TEST_F(InstanceFileTest, ARefusedDocumentSourceOrValueChangesAndSavesNothing) {
    const auto file = uploadedInstance("pt.dtm");
    const auto shown = run(file, {"parameters"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const auto& document = shown.out;
    const auto descriptor = "<fdt:StringData string=\"LINE 3 PRESSURE\"/>";
    const struct {
        const char* damage;
        std::string from;
        std::string to;
        std::string reason;
    } documents[] = {
        {"damping beyond its range", "number=\"0.4\"", "number=\"500\"",
         "VARIABLE pv_damping: the value '500' is outside the range 0 to 32"},
        {"damping beyond any number", "number=\"0.4\"", "number=\"1e400\"",
         "VARIABLE pv_damping: the value '1e400' is no number"},
        {"polling address beyond 63", "slaveAddress=\"0\"", "slaveAddress=\"99\"",
         "the slave address '99' is outside the range 0 to 63"},
        {"negative polling address", "slaveAddress=\"0\"", "slaveAddress=\"-1\"",
         "the slave address '-1' is outside the range 0 to 63"},
        {"a fraction for an integer", "number=\"700123\"", "number=\"1.5\"",
         "VARIABLE final_assembly_number: the value '1.5' is no whole number"},
        {"a number for a text", std::string("\"packedAscii\">") + descriptor,
         "\"float\"><fdt:NumberData number=\"2.5\"/>",
         "VARIABLE descriptor: the value '2.5' is no text"},
        {"characters packed ASCII lacks", descriptor,
         "<fdt:StringData string=\"\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC\"/>",
         "VARIABLE descriptor: the value '\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC' holds '\xC3\xA4'"},
        {"a tag of 25 characters", "fdt:tag=\"PT-101\"", "fdt:tag=\"ABCDEFGHIJKLMNOPQRSTUVWXY\"",
         "the tag 'ABCDEFGHIJKLMNOPQRSTUVWXY' is longer than its 8 characters"},
    };
    for (const auto& c : documents) {
        SCOPED_TRACE(c.damage);
        const auto bad =
            testsupport::writeFile(folder / "bad.xml", replaced(document, c.from, c.to));
        expectRefused(file, {{"set-parameters", bad.string()}}, c.reason);
    }
    const auto directory = folder / "directory.xml";
    std::filesystem::create_directory(directory);
    for (const auto& [source, reason] :
         {std::pair<std::string, std::string>{directory.string(), "is a directory"},
          {"/dev/zero", "is no regular file"},
          {(folder / "missing").string(), "cannot be opened: No such file or directory"}}) {
        SCOPED_TRACE(source);
        expectRefused(file, {{"set-parameters", source}, {"import", source}}, reason);
    }

    const auto content = frame::readWholeFile(file);
    const auto device = line.device().state();
    for (const auto& edit : {"descriptor=\xC3\xA4\xC3\xB6\xC3\xBC", "tag=TAG~{}"}) {
        const auto download = run(file, {"download", edit});
        EXPECT_EQ(download.exitCode, 2);
        EXPECT_THAT(download.err, HasSubstr("which HART packed ASCII cannot carry"));
    }
    EXPECT_EQ(line.device().state().descriptor, device.descriptor) << "nothing reached the device";
    EXPECT_EQ(line.device().state().tag, device.tag);
    EXPECT_EQ(frame::readWholeFile(file), content);
}

TEST_F(InstanceFileTest, AFailedUploadLeavesTheStoredInstanceAsItWas) {
    const auto file = uploadedInstance("pt.dtm");
    const auto content = frame::readWholeFile(file);
    line.device().busy(devices::sim::SimHartDevice::kForever);
    const auto upload = run(file, {"upload"});
    EXPECT_EQ(upload.exitCode, 1);
    EXPECT_THAT(upload.err, HasSubstr("is left as it was"));
    EXPECT_EQ(frame::readWholeFile(file), content);
    EXPECT_EQ(testsupport::fileNames(folder), std::vector<std::string>{"pt.dtm"});
}

TEST_F(InstanceFileTest, APlantedLinkIsNeverFollowedAndALinkedInstanceIsSavedAtItsTarget) {
    const auto store = folder / "store";
    std::filesystem::create_directory(store);
    const auto real = store / "real.dtm";
    ASSERT_EQ(run(real, {"set", "pv_damping=2.5"}).exitCode, 0);
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    const auto link = folder / "link.dtm";
    std::filesystem::create_symlink(real, link);
    const auto victim = testsupport::writeFile(folder / "victim", "not an instance");
    for (const auto& planted : {folder / "link.dtm.tmp", store / "real.dtm.tmp"})
        std::filesystem::create_symlink(victim, planted);
    const auto inFolder = testsupport::fileNames(folder);
    const auto inStore = testsupport::fileNames(store);

    const auto set = run(link, {"set", "pv_damping=3.5"});
    ASSERT_EQ(set.exitCode, 0) << set.err;

    EXPECT_EQ(frame::readWholeFile(victim), "not an instance");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(damping(real), "3.5");
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the file keeps its permissions";
    EXPECT_EQ(testsupport::fileNames(folder), inFolder);
    EXPECT_EQ(testsupport::fileNames(store), inStore);
}

TEST_F(InstanceFileTest, ACommandThatRunsNoStoredInstanceRefusesTheFile) {
    const auto a = folder / "a.dtm";
    for (const char* command : {"hart", "version", "info"}) {
        SCOPED_TRACE(command);
        const auto result = run(a, {command});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_THAT(result.err, HasSubstr("--instance " + a.string() + " is not used here"));
    }
    EXPECT_FALSE(std::filesystem::exists(a));
    // verify and document run the stored instance, and only read it.
    const auto missing = run(a, {"verify"});
    EXPECT_EQ(missing.exitCode, frame::kExitNotAnswered);
    EXPECT_THAT(missing.err, HasSubstr("there is no instance file"));
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto content = frame::readWholeFile(a);
    const auto verified = run(a, {"verify", "--set", "pv_damping=7"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(run(a, {"document", "1"}).exitCode, 0);
    EXPECT_EQ(frame::readWholeFile(a), content);
}

/// Two processes edit one instance file at the same moment, again and again, each its own
/// variable: every edit a run acknowledged (exit code 0) is in the file afterwards, the other
/// process's included.
TEST(InstanceFileLock, TwoProcessesSavingOneFileNeverLoseAnAcknowledgedEdit) {
    const auto folder = testsupport::makeTempDir("locked");
    const auto file = folder / "shared.dtm";
    // The message and the descriptor hold values once the device was read.
    ASSERT_EQ(testsupport::runFdtframe({"-q", "--instance", file.string(), "upload"}).exitCode, 0);
    const auto edit = [&](const std::string& assignment) {
        const pid_t child = ::fork();
        if (child == 0) {
            const auto result =
                testsupport::runFdtframe({"--instance", file.string(), "set", assignment});
            std::_Exit(result.exitCode);
        }
        return child;
    };
    const auto exitCodeOf = [](pid_t child) {
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        char alpha[16];
        char bravo[16];
        std::snprintf(alpha, sizeof alpha, "ALPHA %02d", round);
        std::snprintf(bravo, sizeof bravo, "BRAVO %02d", round);
        const pid_t first = edit(std::string("message=") + alpha);
        const pid_t second = edit(std::string("descriptor=") + bravo);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        EXPECT_EQ(exitCodeOf(first), 0);
        EXPECT_EQ(exitCodeOf(second), 0);
        const auto stored = frame::readWholeFile(file);
        EXPECT_THAT(stored, HasSubstr(alpha));
        EXPECT_THAT(stored, HasSubstr(bravo));
    }
    EXPECT_EQ(testsupport::fileNames(folder), std::vector<std::string>{"shared.dtm"});
}

class InstanceSaveRequestTest : public testsupport::FrameDtmTest {
protected:
    bool saveRequest() {
        return frameSide->container(frame::DtmInstance::kSystemTag)
            ->SaveRequest(frame::DtmInstance::kSystemTag);
    }
    std::filesystem::path folder = testsupport::makeTempDir("instances");
};

TEST_F(InstanceSaveRequestTest, TheFrameSavesTheInstanceWhenTheDtmAsksAndKeepsTheOldFileOnFailure) {
    const auto file = folder / "pt.dtm";
    frame::DtmInstance dtm(frameSide, err, "test: ", file);
    ASSERT_TRUE(dtm.open()) << err.str();
    EXPECT_FALSE(std::filesystem::exists(file));

    frameSide->setAnswer("SaveRequest", frame::FrameAnswer::Refuse);
    EXPECT_FALSE(saveRequest());
    EXPECT_FALSE(std::filesystem::exists(file)) << "a refused request saves nothing";

    frameSide->setAnswer("SaveRequest", frame::FrameAnswer::Normal);
    EXPECT_TRUE(saveRequest());
    const auto saved = frame::readWholeFile(file);
    EXPECT_THAT(saved, HasSubstr("\"DDCLASS\""));

    // The file cannot be replaced: the request fails and what was there stays.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    testsupport::writeFile(file / "kept", "kept");
    EXPECT_FALSE(saveRequest());
    EXPECT_THAT(err.str(), HasSubstr("cannot save the instance to"));
    EXPECT_EQ(frame::readWholeFile(file / "kept"), "kept");
    auto leftover = file;
    leftover += ".tmp";
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(dtm.finish(0), 1) << "the command fails when the instance cannot be saved";
}

} // namespace
