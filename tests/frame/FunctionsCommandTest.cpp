// `fdtframe functions` and `fdtframe invoke`: the DTM's function list and the start of one
// function, through the tool on virtual time.
#include "frame/FunctionsCommand.h"

#include "frame/Commands.h"
#include "frame/InvokeCommand.h"

#include "platform/com/WholeFile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/FrameToolTest.h"

#include <gmock/gmock.h>

#include <sstream>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using FunctionsCommandTest = testsupport::FrameToolTest;

// The first two runs differ only by --online, so the Online Functions group and function -2 are
// checked as depending on the connection and not on the role.
TEST_F(FunctionsCommandTest, PrintsTheListForTheConnectionAndRole) {
    ASSERT_EQ(tool({"functions"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("<DtmFunctions><StandardFunction functionId=\"1\""));
    EXPECT_THAT(out.str(), HasSubstr("functionId=\"4096\""));
    EXPECT_THAT(out.str(), Not(HasSubstr("Online Functions")));

    ASSERT_EQ(tool({"functions", "--online"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("name=\"Online Functions\""));
    EXPECT_THAT(out.str(), HasSubstr("functionId=\"-2\""));

    // The observer's list keeps the Offline Parameters entry and marks it enabled="0", so this
    // role greys an entry out instead of dropping it.
    ASSERT_EQ(tool({"functions", "--role", "observer"}), 0) << err.str();
    EXPECT_THAT(out.str(),
                HasSubstr("appId:applicationId=\"fdtOfflineParameterize\" name=\"Offline "
                          "Parameters\" help=\"\" printable=\"1\" enabled=\"0\""));
}

TEST_F(FunctionsCommandTest, EveryFunctionWithAUserInterfaceNamesAControlWithAGuid) {
    // The control library's registry file as the installed registry folder holds it.
    const auto file = platform::registry::Registry::configuredFolder() / "TSYHKV_H__301Ctrl.reg";
    // A folder without the file gives an empty optional. The assertion ends the test there, before
    // *text is read.
    const auto text = platform::com::readWholeFileIfAny(file);
    ASSERT_TRUE(text) << file;
    // The object needs a name: a temporary would be destroyed at the semicolon, before the tool
    // runs below.
    const platform::registry::ScopedRegistry withControls(
        platform::registry::Registry::current()->overlaid(*text, "TSYHKV_H__301Ctrl.reg"));

    ASSERT_EQ(tool({"functions", "--online", "--controls"}), 0) << err.str();
    // One line holds the function id, the control's name and its GUID without braces, parted by
    // tabs. The newline in the expected text pins the GUID as the last field.
    EXPECT_THAT(out.str(), HasSubstr("64\tTSYHKV_H__301Ctrl.ctrlGUIContainer\t"
                                     "44F95750-8E46-4691-AB71-0A5A8EA7AB03\n"));
    EXPECT_THAT(out.str(), HasSubstr("4096\tTSYHKV_H__301Ctrl.ctrlAbout\t"
                                     "E4B1C8B2-35E1-424D-BAF3-B6A87E4D8630\n"));
    std::istringstream lines(out.str());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        SCOPED_TRACE(line);
        EXPECT_THAT(line, Not(HasSubstr("\t-")));
        // A search backwards from position 0 can match only at position 0, so this tests how the
        // line starts: "-2" at the front gives 0 and fails, while a dash further in gives npos.
        EXPECT_EQ(line.rfind("-", 0), std::string::npos)
            << "refresh and reconnect have no user interface";
    }
    // Without a lower bound an empty output would pass, since the loop would then check nothing.
    EXPECT_GE(count, 10);
}

TEST_F(FunctionsCommandTest, InvokePrintsWhatTheFrameWasAsked) {
    // A function with a user interface is the frame's to open as a control, not to start.
    EXPECT_EQ(tool({"invoke", "256"}), 1);
    EXPECT_THAT(err.str(), HasSubstr("function 256 (Trend) has a user interface"));
    EXPECT_EQ(out.str(), "");

    ASSERT_EQ(tool({"invoke", "-2"}), 0) << err.str();
    // The invoke id between the quotes is not fixed here, so the call is matched in two pieces,
    // one up to the opening quote and one from the closing quote on.
    EXPECT_THAT(out.str(), HasSubstr("[DTM-1] IDtmEvents.OnInvokedFunctionFinished(\""));
    EXPECT_THAT(out.str(), HasSubstr("\", true)\n"));

    // The list of a connected DTM offers refresh, not reconnect; a frame may ask for a
    // reconnect all the same, and the DTM disconnects and connects again.
    ASSERT_EQ(tool({"invoke", "-1"}), 0) << err.str();
    // The position found becomes the start of the next search, which makes the order part of the
    // check: a connect written before the disconnect does not count.
    const auto disconnect = out.str().find("IFdtCommunication.DisconnectRequest(");
    EXPECT_NE(disconnect, std::string::npos) << out.str();
    EXPECT_NE(out.str().find("IFdtCommunication.ConnectRequest(", disconnect), std::string::npos);
    EXPECT_THAT(out.str(), HasSubstr("\", true)\n"));

    // An id that is a number but not in the list exits with 1, like a function that cannot be
    // started. Exit code 2 is kept for arguments that cannot be read, as the next test shows.
    EXPECT_EQ(tool({"invoke", "99999"}), 1);
    EXPECT_THAT(err.str(), HasSubstr("fdtframe invoke: the DTM lists no function 99999"));
    EXPECT_THAT(out.str(), Not(HasSubstr("OpenActiveXControlRequest")));
}

// The cases cover an unknown role, an option without its value, a repeated option, a stray word, a
// missing id, an id that is no number and one argument too many.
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
    // Asking for help is a success: it exits with 0 and the usage text goes to out, where the
    // errors above write it to err.
    EXPECT_EQ(tool({"invoke", "--help"}), 0);
    EXPECT_THAT(out.str(), HasSubstr("usage: fdtframe invoke FUNCTION-ID"));
    EXPECT_EQ(tool({"functions", "--help"}), 0);
    EXPECT_THAT(out.str(), HasSubstr("--role"));
}

} // namespace
