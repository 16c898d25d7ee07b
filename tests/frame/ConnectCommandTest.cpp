/*
 * Runs `fdtframe connect` against the simulated device and checks the exit code, the line on
 * stdout and the reason on stderr for each outcome. A connection prints the device's identity and
 * exits with 0, a device that is refused or does not answer gives 1, and a wrong option gives 2
 * with the usage. Tests that vary just the options go through the connect helper, while those that
 * change the device hold an FdtframeLine and reach the device through it.
 */
#include "frame/ConnectCommand.h"

#include "frame/Commands.h"
#include "frame/HartReplyText.h"

#include "tests/support/FdtframeRun.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using testing::HasSubstr;

testsupport::FdtframeRun connect(const std::vector<std::string>& arguments) {
    std::vector<std::string> line{"connect"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return testsupport::runFdtframe(line);
}

/// The command-0 reply of the simulated TPX-700, as `fdtframe hart 0` captured it.
const std::vector<std::uint8_t> kCapturedIdentityReply{
    0xFE, 0xE3, 0xA7, 0x05, 0x07, 0x03, 0x0C, 0x10, 0x00, 0x1A, 0x2B,
    0x3C, 0x05, 0x04, 0x00, 0x05, 0x00, 0x60, 0xF3, 0x60, 0xF3, 0x01};

TEST(ConnectCommand, PrintsTheIdentityTheDevicesCommandZeroReplyGives) {
    const auto decoded = frame::readCommandZeroIdentity(kCapturedIdentityReply);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text(),
              "manufacturer 0x60F3, expanded device type 0xE3A7, device id 0x1A2B3C");
    const auto run = connect({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The expected line is built from the captured reply, so the live device and the recording
    // must decode to the same identity.
    EXPECT_EQ(run.out, "connected to polling address 0: tag 'PT-101', " + decoded->text() + "\n");
    // `hart 0` reads the same reply the same way.
    const auto hart = testsupport::runFdtframe({"hart", "0"});
    EXPECT_THAT(hart.out, HasSubstr("expanded device type        0xE3A7 (58279)"));
    EXPECT_THAT(hart.out, HasSubstr("manufacturer id             0x60F3 (24819)"));
    EXPECT_THAT(hart.out, HasSubstr("device id                   0x1A2B3C"));
    // Eighteen bytes of zeros give no identity at all, instead of one made of zeros.
    EXPECT_FALSE(frame::readCommandZeroIdentity(std::vector<std::uint8_t>(18, 0)));
}

TEST(ConnectCommand, DeviceWithAnotherIdentityIsRefusedWithTheMessage) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--identity", "other"}, {"--identity=foreign-vendor"}}) {
        SCOPED_TRACE(arguments.back());
        const auto run = connect(arguments);
        EXPECT_EQ(run.exitCode, 1);
        // Nothing on stdout: the DTM's messages and the reason go to stderr.
        EXPECT_EQ(run.out, "");
        // The text stops at 0x so that it fits both identities.
        EXPECT_THAT(run.err, HasSubstr("the DTM asked for the device at polling address 0 with "
                                       "the tag 'PT-101'; a device answered: tag 'PT-101', "
                                       "manufacturer 0x"));
        EXPECT_THAT(run.err, HasSubstr("which the DTM did not take"));
    }
}

TEST(ConnectCommand, AnotherDeviceIsRefusedAtOnceWithoutRetries) {
    testsupport::FdtframeLine line;
    const auto instance = testsupport::makeTempDir("instances") / "pt.inst";
    ASSERT_EQ(line.run({"--instance", instance.string(), "upload"}).exitCode, 0);
    const struct {
        const char* name;
        const char* tag;
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        {"another device type", "PT-101", {"--identity", "other"}, "expanded device type 0xE3A8"},
        {"another tag at the address", "PT-999", {}, "has the tag 'PT-999', not 'PT-101'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The line, and with it the device, is shared by the rows, so each row sets the tag it
        // needs. The stored instance still asks for PT-101, which makes PT-999 the wrong device.
        line.device().setTag(c.tag);
        std::vector<std::string> arguments{"--events", "--instance", instance.string(), "connect"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto start = line.clock().now();
        const auto run = line.run(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, HasSubstr(c.says));
        EXPECT_LT(line.clock().now() - start, std::chrono::seconds(2));
        // --events logs the DTM's calls on the frame, so counting ConnectRequest( in stderr counts
        // the attempts. The search resumes one character after each hit; exactly one hit means the
        // DTM did not try again.
        std::size_t requests = 0;
        for (auto at = run.err.find("ConnectRequest("); at != std::string::npos;
             at = run.err.find("ConnectRequest(", at + 1))
            ++requests;
        EXPECT_EQ(requests, 1u);
    }
}

TEST(ConnectCommand, SaysWhatTheDeviceAnsweredAndWhatItDidNotAnswer) {
    const struct {
        const char* name;
        std::function<void(devices::sim::SimHartDevice&)> script;
        const char* says;
    } cases[] = {
        {"silent to command 13",
         [](auto& device) { device.silent(devices::sim::SimHartDevice::kForever, {13}); },
         "; a device answered: tag 'PT-101', manufacturer 0x60F3, expanded device type 0xE3A7, "
         "device id 0x1A2B3C; then it gave no answer to command 13\n"},
        {"a garbled answer to the connect",
         [](auto& device) { device.commError(0x10, devices::sim::SimHartDevice::kForever); },
         "; the device at polling address 0 answered with a communication error\n"},
        {"no device at the address", [](auto& device) { device.setPollingAddress(9); },
         "; no device answers at polling address 0; the simulated loop has a device at polling "
         "address 9\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new line for each row: a script changes the device for good, so a shared device would
        // carry the fault of one row into the next.
        testsupport::FdtframeLine line;
        c.script(line.device());
        const auto run = line.run({"connect"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr(c.says));
        // This phrase belongs to a device whose identity was refused. In the first row the device
        // gives the expected identity and then falls silent, so blaming its identity would be
        // wrong.
        EXPECT_THAT(run.err, testing::Not(HasSubstr("which the DTM did not take")));
    }
}

TEST(ConnectCommand, BadOptionShowsTheUsage) {
    // An unknown value, a missing value and a stray argument all end the same way.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--identity", "nobody"}, {"--identity"}, {"extra"}}) {
        const auto run = connect(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.err, HasSubstr("usage: fdtframe connect"));
    }
    EXPECT_THAT(connect({"--help"}).out, HasSubstr("--identity"));
}

} // namespace
