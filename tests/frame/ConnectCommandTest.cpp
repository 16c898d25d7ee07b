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

TEST(ConnectCommand, PrintsTheDeviceItConnectedTo) {
    const auto run = connect({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "connected to polling address 0: tag 'PT-101', manufacturer 0x23, device "
                       "type 0xA7, device id 1715004\n");
}

TEST(ConnectCommand, DeviceWithAnotherIdentityIsRefusedWithTheMessage) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--identity", "other"}, {"--identity=foreign-vendor"}}) {
        SCOPED_TRACE(arguments.back());
        const auto run = connect(arguments);
        EXPECT_EQ(run.exitCode, 1);
        // Nothing on stdout: the DTM's messages and the reason go to stderr.
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr("the DTM asked for the device at polling address 0 with "
                                       "the tag 'PT-101'; a device answered: tag 'PT-101', "
                                       "manufacturer 0x"));
        EXPECT_THAT(run.err, HasSubstr("which the DTM did not take"));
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
