/*
 * Checks the `hart` command of fdtframe by its exit code, stdout and stderr. The command-line
 * tests go through hart(), which runs the tool in-process on a virtual clock and string streams.
 * The exchange test calls sendHartCommand directly, on a simulated channel whose device is
 * scripted before the request goes out. Exit code 0 stands for an answer from the device, 1 for an
 * exchange without one and 2 for input that cannot be sent.
 */
#include "frame/HartCommand.h"

#include "frame/Commands.h"

#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include "platform/async/VirtualClock.h"

#include <gmock/gmock.h>

#include <functional>
#include <sstream>

namespace {

struct Run {
    int exitCode;
    std::string out;
    std::string err;
};

Run hart(const std::vector<std::string>& arguments) {
    platform::async::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    std::vector<std::string> line{"hart"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const int code = frame::runFdtFrame(line, clock, out, err);
    return {code, out.str(), err.str()};
}

TEST(HartCommand, PrintsTheAnswerAndTheDecodedFields) {
    // Request bytes may come as several arguments or as one text with blanks. Command 31 carries
    // an extended command number in its first two data bytes, so 02 00 is shown as command 512
    // (0x0200). An answer with a response code other than 0, here 64 or 5, is still an answer and
    // exits with 0.
    const struct {
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {{"0"},
         "data (22 bytes): FE E3 A7 05 07 03 0C 10 00 1A 2B 3C 05 04 00 05 00 60 F3 60 F3 01"},
        {{"0"}, "expanded device type        0xE3A7 (58279)"},
        {{"1"}, "primary variable            250 kPa"},
        {{"2"}, "percent of range            25 %"},
        {{"3"}, "tertiary variable           31 \u00B0C"},
        {{"13"}, "tag                         PT-101"},
        {{"48"}, "analog channel fixed        0x00"},
        {{"512"}, "country code                DE"},
        {{"31", "02", "00"}, "command 512, request 02 00"},
        {{"99"}, "response code: 64 (command not implemented)\ndevice status: 0x00\ndata: none"},
        {{"18", "20 14 94"}, "response code: 5 (too few data bytes received)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto run = hart(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    }
}

TEST(HartCommand, BadInputIsAClearErrorWithExitCodeTwo) {
    // The 512 digits make 256 bytes, one more than the 255 that a frame carries.
    const struct {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{}, "usage: fdtframe hart"},
        {{"x"}, "'x' is no command number"},
        {{"70000"}, "'70000' is no command number"},
        {{"-1"}, "'-1' is no command number"},
        {{"1", "0G"}, "'0G' is no hexadecimal byte text"},
        {{"1", "ABC"}, "odd number of hexadecimal digits"},
        {{"1", std::string(512, 'A')}, "a HART frame carries 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto run = hart(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

class HartExchangeTest : public testsupport::VirtualTimeTest {};

TEST_F(HartExchangeTest, AnExchangeWithoutTheDevicesAnswerExitsWithOne) {
    // Each script makes the exchange fail in its own way: a garbled reply, or a device moved to
    // polling address 9, where the request does not reach it.
    const struct {
        const char* name;
        std::function<void(devices::sim::SimHartDevice&)> script;
        const char* says;
    } cases[] = {
        {"garbled frame", [](auto& d) { d.commError(0x10, 1, {1}); }, "communication error"},
        {"no device", [](auto& d) { d.setPollingAddress(9); }, "No device answers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SimulatedFrameChannel line(clock);
        c.script(line.device());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(frame::sendHartCommand(line.communication(), 1, 1, {}, out, err), 1);
        EXPECT_THAT(err.str(), ::testing::HasSubstr(c.says));
        // A failed exchange leaves stdout empty, so a caller never reads part of an answer.
        EXPECT_EQ(out.str(), "");
    }
}

} // namespace
