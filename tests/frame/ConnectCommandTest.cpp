#include "frame/ConnectCommand.h"

#include "frame/Commands.h"

#include "platform/async/VirtualClock.h"
#include "tests/support/SampleDD.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using testing::HasSubstr;

struct Run {
    int exitCode;
    std::string out;
    std::string err;
};

Run connect(const std::vector<std::string>& arguments) {
    testsupport::SampleDDRegistry registry;
    platform::async::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    std::vector<std::string> line{"connect"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const int code = frame::runFdtFrame(line, clock, out, err);
    return {code, out.str(), err.str()};
}

TEST(ConnectCommand, PrintsEveryOnlineStateUpToConnected) {
    const auto run = connect({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1 DTMOnlineStateNotConnected\n"
                       "20 DTMOnlineStateConnecting\n"
                       "21 DTMOnlineStateCheckConnection\n"
                       "100 DTMOnlineStateConnected\n"
                       "connected\n");
}

TEST(ConnectCommand, DeviceWithAnotherIdentityIsRefusedWithTheMessage) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--identity", "other"}, {"--identity=foreign-vendor"}}) {
        SCOPED_TRACE(arguments.back());
        const auto run = connect(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.out, HasSubstr("21 DTMOnlineStateCheckConnection\n"
                                       "message: could not establish a connection\n"
                                       "The connected device does not match to the current DTM.\n"
                                       "Check failed for follwing items:\n"));
        EXPECT_THAT(run.out, HasSubstr("[!]"));
        EXPECT_THAT(run.out, HasSubstr("3 DTMOnlineStateWrongDevice\n"
                                       "10 DTMOnlineStatePrepareDisonnect\n"
                                       "11 DTMOnlineStateDisconnecting\n"
                                       "1 DTMOnlineStateNotConnected\n"
                                       "not connected\n"));
        EXPECT_THAT(run.out, testing::Not(HasSubstr("100 ")));
    }
}

TEST(ConnectCommand, BadOptionShowsTheUsage) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--identity", "nobody"}, {"--identity"}, {"extra"}}) {
        const auto run = connect(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.err, HasSubstr("usage: fdtframe connect"));
    }
    EXPECT_THAT(connect({"--help"}).out, HasSubstr("--identity"));
}

} // namespace
