#include "frame/MonitorCommand.h"

#include "frame/Commands.h"
#include "frame/FdtFrame.h"

#include "tests/support/SampleDD.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class MonitorCommandTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::SampleDDRegistry registry;
};

TEST_F(MonitorCommandTest, PrintsEachVariableAsItIsReadOrSaysWhyNot) {
    const struct {
        const char* name;
        std::vector<std::string> variables;
        std::function<void(devices::sim::SimHartDevice&)> script;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        // device_type is known from the connect; the others are read by the refresh loop.
        {"values",
         {"device_type", "Pressure_Value", "message"},
         {},
         0,
         "device_type = TPX-700\npressure_value = 42.500 kPa\nmessage = WATCHED\n",
         ""},
        {"device refuses the read",
         {"message"},
         [](auto& d) { d.forceCode(12, 6); },
         0,
         "message: not read (",
         ""},
        {"unknown name",
         {"message", "no_such_value"},
         {},
         2,
         "",
         "no variable named 'no_such_value'"},
        {"no device",
         {"message"},
         [](auto& d) { d.setPollingAddress(9); },
         1,
         "",
         "no device answered at polling address 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SimulatedFrameChannel line(clock);
        line.device().setPressure(42.5);
        line.device().state().message = "WATCHED";
        if (c.script)
            c.script(line.device());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(frame::monitorVariables(frame::FdtFrame::create(), line.communication(),
                                          c.variables, 30s, out, err),
                  c.exitCode);
        if (c.exitCode == 0)
            EXPECT_THAT(out.str(), ::testing::StartsWith(c.out));
        else
            EXPECT_EQ(out.str(), "");
        if (c.err.empty())
            EXPECT_EQ(err.str(), "");
        else
            EXPECT_THAT(err.str(), HasSubstr(c.err));
    }
}

TEST_F(MonitorCommandTest, RunsForItsTimeOrUntilStopped) {
    testsupport::SimulatedFrameChannel line(clock);
    std::ostringstream out;
    std::ostringstream err;
    const auto start = clock.now();
    const auto lines = [&] { return std::ranges::count(out.str(), '\n'); };
    EXPECT_EQ(frame::monitorVariables(frame::FdtFrame::create(), line.communication(),
                                      {"message", "final_assembly_number"}, 10min, out, err,
                                      [&] { return lines() == 2; }),
              0);
    EXPECT_LT(clock.now() - start, 10s);

    // Without anything left to read nothing more is printed: one line per change.
    out.str("");
    EXPECT_EQ(frame::monitorVariables(frame::FdtFrame::create(), line.communication(), {"message"},
                                      2min, out, err),
              0);
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(err.str(), "");
}

TEST_F(MonitorCommandTest, AMovingPressureGetsALineEachTimeItIsReadAgain) {
    testsupport::SimulatedFrameChannel line(clock);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(frame::monitorVariables(frame::FdtFrame::create(), line.communication(),
                                      {"pressure_value"}, 20s, out, err),
              0);
    EXPECT_EQ(err.str(), "");
    // The DD library's settings ask for dynamic values every 5 s: lines at the start (the read
    // of the unit brings a value too), then one each time the value has been read again.
    std::vector<std::string> lines;
    std::istringstream printed(out.str());
    for (std::string text; std::getline(printed, text);)
        lines.push_back(text);
    EXPECT_GE(lines.size(), 4u) << out.str();
    EXPECT_LE(lines.size(), 5u) << out.str();
    for (const auto& text : lines)
        EXPECT_THAT(text, ::testing::MatchesRegex("pressure_value = [0-9.]+ kPa"));
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
}

TEST_F(MonitorCommandTest, ToolTakesNamesAndAWholeNumberOfSeconds) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(frame::runFdtFrame({"monitor", "device_type", "--seconds", "2"}, clock, out, err), 0);
    EXPECT_EQ(out.str(), "device_type = TPX-700\n");
    EXPECT_EQ(err.str(), "");

    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"monitor"},
             {"monitor", "--seconds", "5"},
             {"monitor", "message", "--seconds"},
             {"monitor", "message", "--seconds", "0"},
             {"monitor", "message", "--seconds", "-3"},
             {"monitor", "message", "--seconds", "2.5"},
             {"monitor", "message", "--seconds", "99999999999"},
             {"monitor", "message", "--seconds", "1", "--seconds", "2"},
             {"monitor", "message", "--verbose"}}) {
        std::ostringstream usage;
        EXPECT_EQ(frame::runFdtFrame(arguments, clock, out, usage), 2);
        EXPECT_THAT(usage.str(), HasSubstr("usage: fdtframe monitor <variable name>..."));
    }
}

} // namespace
