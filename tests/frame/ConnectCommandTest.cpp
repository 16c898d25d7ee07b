#include "frame/ConnectCommand.h"

#include "frame/Commands.h"

#include "tests/support/FdtframeRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

testsupport::FdtframeRun connect(const std::vector<std::string>& arguments) {
    std::vector<std::string> line{"connect"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return testsupport::runFdtframe(line);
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
