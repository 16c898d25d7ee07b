// `fdtframe compare`, `fdtframe verify` and `fdtframe document`: the offline checks of the DTM's
// data set and the documentation of its functions, through the tool on virtual time.
#include "frame/Commands.h"

#include "frame/WholeFile.h"
#include "platform/win/Files.h"
#include "tests/support/FrameToolTest.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <regex>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using DiagnosisCommandsTest = testsupport::FrameToolTest;

TEST_F(DiagnosisCommandsTest, CompareFindsTheSecondInstanceThroughTheFrame) {
    ASSERT_EQ(tool({"compare"}), 0) << err.str();
    EXPECT_EQ(out.str(), "equal\n");
    ASSERT_EQ(tool({"compare", "--set", "pv_damping=3", "--set", "pressure_unit=bar"}), 0)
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

    ASSERT_EQ(tool({"--instance", a, "compare", b}), 0) << err.str();
    EXPECT_EQ(out.str(), "different\nCOMPARE FAILED (VALUE): VARIABLE pv_damping\n");
    ASSERT_EQ(tool({"--instance", a, "compare", same}), 0) << err.str();
    EXPECT_EQ(out.str(), "equal\n");
    ASSERT_EQ(tool({"--instance", a, "compare", same, "--set", "pv_damping=3.5"}), 0) << err.str();
    EXPECT_EQ(out.str(), "different\nCOMPARE FAILED (VALUE): VARIABLE pv_damping\n");
    ASSERT_EQ(tool({"--instance", a, "compare", b, "--set", "pv_damping=2.5"}), 0) << err.str();
    EXPECT_EQ(out.str(), "equal\n");
    EXPECT_EQ(frame::readWholeFile(b), stored) << "the second instance is only read";

    const auto missing = (folder / "missing.dtm").string();
    EXPECT_EQ(tool({"--instance", a, "compare", missing}), 1);
    EXPECT_THAT(err.str(), HasSubstr("fdtframe compare: there is no instance file " + missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(tool({"compare", b}), 2) << "the first instance's file is needed";
    EXPECT_THAT(err.str(), HasSubstr("needs the first instance's --instance FILE"));
}

TEST_F(DiagnosisCommandsTest, VerifyReportsTheInvalidValuesOfItsMode) {
    const std::vector<std::string> invalid = {"--set", "pv_damping=50", "--set",
                                              "transfer_function=7"};
    const auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), invalid.begin(), invalid.end());
        return arguments;
    };
    ASSERT_EQ(tool({"verify"}), 0) << err.str();
    EXPECT_EQ(out.str(), "valid\n");
    ASSERT_EQ(tool(with({"verify"})), 0) << err.str();
    EXPECT_EQ(out.str(), "Variable : pv_damping - HAS INVALID VALUE\n"
                         "Variable : transfer_function - HAS INVALID VALUE\ninvalid\n");
    ASSERT_EQ(tool(with({"verify", "--mode", "1"})), 0) << err.str();
    EXPECT_EQ(out.str(), "Variable : pv_damping - HAS INVALID VALUE\ninvalid\n")
        << "the transfer function is read-only";
    ASSERT_EQ(tool(with({"verify", "--mode", "2"})), 0) << err.str();
    EXPECT_EQ(out.str(), "valid\n");
}

TEST_F(DiagnosisCommandsTest, DocumentPrintsTheDocumentsOfTheFunctions) {
    ASSERT_EQ(tool({"document", "1"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("<DocumentVariables fdt:name=\"Offline Parameters\">"));

    EXPECT_EQ(tool({"document", "64"}), 1) << "the device's functions need the device";
    EXPECT_THAT(err.str(), HasSubstr("fdtframe document: the DTM documents no function 64"));
    ASSERT_EQ(tool({"document", "--online", "64"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("<DocumentVariables fdt:name=\"Online Parameterize\">"));

    // The trend is the picture of the frame's stand-in view; the file ends with the run.
    ASSERT_EQ(tool({"document", "256"}), 0) << err.str();
    std::smatch picture;
    const auto text = out.str();
    ASSERT_TRUE(std::regex_search(text, picture, std::regex("path=\"([^\"]*)\"")));
    EXPECT_THAT(picture[1].str(), HasSubstr("TSY"));
    const auto path = std::regex_replace(picture[1].str(), std::regex("&#47;"), "/");
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_EQ(tool({"document"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("fdt:name=\"Offline Parameters\""));
    EXPECT_THAT(out.str(), HasSubstr("fdt:name=\"Process Trend\""));
    EXPECT_THAT(out.str(), Not(HasSubstr("fdt:name=\"Online Parameterize\"")));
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
    EXPECT_THAT(err.str(), HasSubstr("fdtframe compare: the DTM knows no variable named"));
    EXPECT_EQ(tool({"verify", "--set", "pressure_unit=furlong"}), 2);
    EXPECT_EQ(tool({"document", "--help"}), 0);
    EXPECT_THAT(out.str(), HasSubstr("usage: fdtframe document [--online] [FUNCTION-ID]"));
}

} // namespace
