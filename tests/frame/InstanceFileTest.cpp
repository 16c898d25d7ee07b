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

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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
    EXPECT_NE(damping(folder / "new.dtm"), "2.5") << "a new instance starts from the DD";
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
