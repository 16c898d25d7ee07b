// `fdtframe functions` and `fdtframe invoke`: the DTM's function list and the start of one
// function, through the tool on virtual time.
#include "frame/FunctionsCommand.h"

#include "frame/Commands.h"
#include "frame/InvokeCommand.h"

#include "tests/support/FrameToolTest.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using FunctionsCommandTest = testsupport::FrameToolTest;

TEST_F(FunctionsCommandTest, PrintsTheListForTheConnectionAndRole) {
    ASSERT_EQ(tool({"functions"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("<DtmFunctions><StandardFunction functionId=\"1\""));
    EXPECT_THAT(out.str(), HasSubstr("functionId=\"4096\""));
    EXPECT_THAT(out.str(), Not(HasSubstr("Online Functions")));

    ASSERT_EQ(tool({"functions", "--online"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("name=\"Online Functions\""));
    EXPECT_THAT(out.str(), HasSubstr("functionId=\"-2\""));

    ASSERT_EQ(tool({"functions", "--role", "observer"}), 0) << err.str();
    EXPECT_THAT(out.str(),
                HasSubstr("appId:applicationId=\"fdtOfflineParameterize\" name=\"Offline "
                          "Parameters\" help=\"\" printable=\"1\" enabled=\"0\""));
}

TEST_F(FunctionsCommandTest, InvokePrintsWhatTheFrameWasAsked) {
    // A function with a user interface is the frame's to open as a control, not to start.
    EXPECT_EQ(tool({"invoke", "256"}), 1);
    EXPECT_THAT(err.str(), HasSubstr("function 256 (Trend) has a user interface"));
    EXPECT_EQ(out.str(), "");

    ASSERT_EQ(tool({"invoke", "-2"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("[DTM-1] IDtmEvents.OnInvokedFunctionFinished(\""));
    EXPECT_THAT(out.str(), HasSubstr("\", true)\n"));

    EXPECT_EQ(tool({"invoke", "99999"}), 1);
    EXPECT_THAT(err.str(), HasSubstr("fdtframe invoke: the DTM lists no function 99999"));
    EXPECT_THAT(out.str(), Not(HasSubstr("OpenActiveXControlRequest")));
}

TEST_F(FunctionsCommandTest, BadArgumentsAreUsageErrors) {
    const struct {
        std::vector<std::string> arguments;
        const char* usage;
    } cases[] = {
        {{"functions", "--role", "boss"}, "usage: fdtframe functions"},
        {{"functions", "--role"}, "usage: fdtframe functions"},
        {{"functions", "--online", "--online"}, "usage: fdtframe functions"},
        {{"functions", "x"}, "usage: fdtframe functions"},
        {{"invoke"}, "usage: fdtframe invoke"},
        {{"invoke", "trend"}, "usage: fdtframe invoke"},
        {{"invoke", "1", "2"}, "usage: fdtframe invoke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(tool(c.arguments), 2);
        EXPECT_THAT(err.str(), HasSubstr(c.usage));
    }
    EXPECT_EQ(tool({"invoke", "--help"}), 0);
    EXPECT_THAT(out.str(), HasSubstr("usage: fdtframe invoke FUNCTION-ID"));
    EXPECT_EQ(tool({"functions", "--help"}), 0);
    EXPECT_THAT(out.str(), HasSubstr("--role"));
}

} // namespace
