// `fdtframe compare`, `fdtframe verify` and `fdtframe document`: the offline checks of the DTM's
// data set and the documentation of its functions, through the tool on virtual time.
#include "frame/Commands.h"

#include "frame/WholeFile.h"
#include "platform/win/Files.h"
#include "tests/support/FrameToolTest.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using DiagnosisCommandsTest = testsupport::FrameToolTest;

TEST_F(DiagnosisCommandsTest, CompareFindsTheSecondInstanceThroughTheFrame) {
    ASSERT_EQ(tool({"compare"}), 0) << err.str();
    EXPECT_EQ(out.str(), "equal\n");
    ASSERT_EQ(tool({"compare", "--set", "pv_damping=3", "--set", "pressure_unit=bar"}), 1)
        << err.str();
    EXPECT_EQ(out.str(), "different\nCOMPARE FAILED (VALUE): VARIABLE pressure_unit\n")
        << "the first difference in the compare menu";
}

TEST_F(DiagnosisCommandsTest, CompareTakesTheSecondInstanceFromItsFile) {
    const auto folder = testsupport::makeTempDir("compare");
    const auto a = (folder / "a.dtm").string();
    const auto b = (folder / "b.dtm").string();
    const auto same = (folder / "same.dtm").string();
    ASSERT_EQ(tool({"--instance", a, "set", "pv_damping=2.5"}), 0) << err.str();
    ASSERT_EQ(tool({"--instance", b, "set", "pv_damping=3.5"}), 0) << err.str();
    std::filesystem::copy_file(a, same);
    const auto stored = frame::readWholeFile(b);

    ASSERT_EQ(tool({"--instance", a, "compare", b}), 1) << err.str();
    EXPECT_EQ(out.str(), "different\nCOMPARE FAILED (VALUE): VARIABLE pv_damping\n");
    ASSERT_EQ(tool({"--instance", a, "compare", same}), 0) << err.str();
    EXPECT_EQ(out.str(), "equal\n");
    ASSERT_EQ(tool({"--instance", a, "compare", same, "--set", "pv_damping=3.5"}), 1) << err.str();
    EXPECT_EQ(out.str(), "different\nCOMPARE FAILED (VALUE): VARIABLE pv_damping\n");
    ASSERT_EQ(tool({"--instance", a, "compare", b, "--set", "pv_damping=2.5"}), 0) << err.str();
    EXPECT_EQ(out.str(), "equal\n");
    EXPECT_EQ(frame::readWholeFile(b), stored) << "the second instance is only read";

    const auto missing = (folder / "missing.dtm").string();
    EXPECT_EQ(tool({"--instance", a, "compare", missing}), frame::kExitNotAnswered);
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(), HasSubstr("fdtframe compare: there is no instance file " + missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(tool({"compare", b}), 2) << "the first instance's file is needed";
    EXPECT_THAT(err.str(), HasSubstr("needs the first instance's --instance FILE"));
}

TEST_F(DiagnosisCommandsTest, VerifyAnswersWhetherTheDataSetIsValid) {
    ASSERT_EQ(tool({"verify"}), 0) << err.str();
    EXPECT_EQ(out.str(), "valid\n");
    ASSERT_EQ(tool({"verify", "--mode", "2", "--set", "pv_damping=5"}), 0) << err.str();
    EXPECT_EQ(out.str(), "valid\n");
    // The DTM's parameter document refuses a value out of range before the DTM verifies.
    EXPECT_EQ(tool({"verify", "--set", "pv_damping=50"}), 2);
    EXPECT_THAT(err.str(), HasSubstr("'50' is out of the range of 'pv_damping'"));
    EXPECT_EQ(out.str(), "");
}

TEST_F(DiagnosisCommandsTest, DocumentPrintsTheDocumentsOfTheFunctions) {
    ASSERT_EQ(tool({"document", "1"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("<DocumentVariables fdt:name=\"Offline Parameters\">"));

    EXPECT_EQ(tool({"document", "64"}), 1) << "the device's functions need the device";
    EXPECT_THAT(err.str(), HasSubstr("fdtframe document: the DTM documents no function 64"));
    ASSERT_EQ(tool({"document", "--online", "64"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("<DocumentVariables fdt:name=\"Online Parameterize\">"));

    // The trend's documentation is a picture only the DTM's own view draws: nothing to print.
    EXPECT_EQ(tool({"document", "256"}), 1);
    EXPECT_EQ(out.str(), "");

    // Without an id, the list of what it can document; with --all, one document of them all.
    ASSERT_EQ(tool({"document"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("1 Offline Parameters\n"));
    EXPECT_THAT(out.str(), Not(HasSubstr("Online Parameterize")));
    ASSERT_EQ(tool({"document", "--all"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("<fdtframe-documents><function id=\"1\""));
}

TEST_F(DiagnosisCommandsTest, BadArgumentsAreUsageErrors) {
    const struct {
        std::vector<std::string> arguments;
        const char* usage;
    } cases[] = {
        {{"compare", "pv_damping=3"}, "usage: fdtframe compare"},
        {{"compare", "--set"}, "usage: fdtframe compare"},
        {{"compare", "--set", "=3"}, "usage: fdtframe compare"},
        {{"verify", "--mode", "3"}, "usage: fdtframe verify"},
        {{"verify", "--mode", "1", "--mode", "2"}, "usage: fdtframe verify"},
        {{"verify", "--set", "novalue"}, "usage: fdtframe verify"},
        {{"document", "trend"}, "usage: fdtframe document"},
        {{"document", "1", "2"}, "usage: fdtframe document"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.arguments.back());
        EXPECT_EQ(tool(bad.arguments), 2);
        EXPECT_THAT(err.str(), HasSubstr(bad.usage));
    }
    EXPECT_EQ(tool({"compare", "--set", "no_such_variable=1"}), 2);
    EXPECT_THAT(err.str(), HasSubstr("fdtframe compare: the DTM's parameter document has no "
                                     "variable 'no_such_variable'"));
    EXPECT_EQ(tool({"verify", "--set", "pressure_unit=furlong"}), 2);
    EXPECT_EQ(tool({"document", "--help"}), 0);
    EXPECT_THAT(out.str(), HasSubstr("usage: fdtframe document [--online] [FUNCTION-ID | --all]"));
}

} // namespace
