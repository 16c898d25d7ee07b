#include "frame/UploadCommand.h"

#include "frame/Commands.h"
#include "frame/FdtFrame.h"

#include "Lib/database/CDDComponents.h"
#include "platform/emul/EmulatorEngine.h"
#include "tests/support/RecordingBuiltinLib.h"
#include "tests/support/SampleDD.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>

#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace {

using ::testing::HasSubstr;

class UploadCommandTest : public testsupport::VirtualTimeTest {
protected:
    /// The DD's upload hooks run on a builtin library; this one records their calls.
    void provideBuiltins() {
        builtins.emplace(std::string(lib::CDDComponents::BuiltinLibClass), [this] {
            return platform::com::ObjectPtr(
                std::make_shared<testsupport::RecordingBuiltinLib>(script));
        });
    }
    int upload() { return frame::uploadDevice(frameSide, line.communication(), out, err); }
    /// The percentages of the progress lines, in order.
    std::vector<int> progressShown() const {
        std::vector<int> percents;
        const std::regex pattern("Load from Device: ([0-9]+)%");
        const std::string text = err.str();
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            percents.push_back(std::stoi((*it)[1]));
        return percents;
    }

    testsupport::SampleDDRegistry registry;
    std::shared_ptr<testsupport::RecordingBuiltinLib::Script> script =
        std::make_shared<testsupport::RecordingBuiltinLib::Script>();
    std::optional<testsupport::ScopedClassRegistration> builtins;
    testsupport::SimulatedFrameChannel line{clock};
    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(UploadCommandTest, PrintsTheUploadedVariablesWithUnitsAfterTheProgress) {
    provideBuiltins();
    line.device().state().message = "UPLOADED BY THE FRAME";
    line.device().state().upperRangeValue = 750.0;

    EXPECT_EQ(upload(), 0);

    const std::string printed = out.str();
    EXPECT_THAT(printed, HasSubstr("\nmessage = UPLOADED BY THE FRAME\n"));
    EXPECT_THAT(printed, HasSubstr("\nupper_range_value = 750.000 kPa\n"));
    EXPECT_THAT(printed, HasSubstr("\npressure_unit = kPa\n"));
    EXPECT_THAT(printed, ::testing::StartsWith("tag = PT-101\n"));
    EXPECT_THAT(printed, HasSubstr("\nlongTag = PT-101 feed line pressure\n")); // no padding

    const auto percents = progressShown();
    ASSERT_GE(percents.size(), 5u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GT(percents.front(), 0);
    EXPECT_LE(percents.back(), 100);
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
}

TEST_F(UploadCommandTest, SaysWhyNothingWasUploaded) {
    const struct {
        const char* name;
        bool builtins;
        std::function<void(devices::sim::SimHartDevice&)> script;
        std::string err;
    } cases[] = {
        {"no device at the address", true, [](auto& d) { d.setPollingAddress(9); },
         "fdtframe upload: no device answered at polling address 0"},
        {"a builtin library that cannot be created for the DD's hooks",
         false,
         {},
         "fdtframe upload: cannot create 'TSYHKV_H__301Lib.CDDBuiltinLib'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        err.str("");
        builtins.reset();
        if (c.builtins)
            provideBuiltins();
        else
            builtins.emplace(std::string(lib::CDDComponents::BuiltinLibClass),
                             [] { return platform::com::ObjectPtr(); });
        testsupport::SimulatedFrameChannel device(clock);
        if (c.script)
            c.script(device.device());
        EXPECT_EQ(frame::uploadDevice(frameSide, device.communication(), out, err), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_THAT(err.str(), HasSubstr(c.err));
    }
}

TEST_F(UploadCommandTest, RunsTheDDsUploadHooksOnTheLibrarysOwnBuiltins) {
    line.device().state().upperRangeValue = 750.0;
    EXPECT_EQ(upload(), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("\nupper_range_value = 750.000 kPa\n"));
}

TEST_F(UploadCommandTest, AnUploadThatMissesAVariableFailsButShowsWhatItRead) {
    using namespace std::chrono_literals;
    using devices::sim::SimHartDevice;
    provideBuiltins();
    // Every command the upload reads with, but command 0: the connect gets through.
    const devices::sim::CommandFilter reads{1,  2,   3,   12,  13,  14,  15,  16, 20,
                                            48, 105, 130, 134, 136, 140, 150, 512};
    const struct {
        const char* name;
        std::function<void(SimHartDevice&)> script;
        const char* shown;
    } cases[] = {
        {"one command garbled for ever",
         [](SimHartDevice& d) { d.commError(0x10, SimHartDevice::kForever, {12}); },
         "\nmessage: not read ("},
        {"busy for ever", [&](SimHartDevice& d) { d.busyFor(10min, reads); },
         "\nmessage: not read (Device is busy)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        err.str("");
        testsupport::SimulatedFrameChannel device(clock);
        c.script(device.device());
        EXPECT_EQ(frame::uploadDevice(frame::FdtFrame::create(), device.communication(), out, err),
                  1);
        EXPECT_THAT(out.str(), HasSubstr(c.shown));
        EXPECT_THAT(out.str(), HasSubstr("\nmanufacturer_id = ")) << "read at the connect";
        EXPECT_THAT(err.str(), HasSubstr("variable(s) not read from the device"));
    }
}

TEST_F(UploadCommandTest, ToolTakesOnlyTheEmulateOption) {
    for (const auto& arguments :
         {std::vector<std::string>{"upload", "extra"}, {"upload", "--emulate", "--emulate"}}) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(frame::runFdtFrame(arguments, clock, out, err), 2);
        EXPECT_THAT(err.str(), HasSubstr("usage: fdtframe upload [--emulate]"));
    }
}

TEST_F(UploadCommandTest, EmulatedUploadNeverAsksTheFramesChannel) {
    line.device().state().message = "UPLOADED BY THE EMULATOR";
    EXPECT_EQ(frame::uploadEmulated(frameSide, line.sharedLoop(), out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("UPLOADED BY THE EMULATOR"));
    EXPECT_TRUE(line.channel().calls().empty());
    EXPECT_FALSE(line.device().requestLog().empty()) << "the emulator asked the device";
    EXPECT_EQ(platform::emul::EmulatorEngine::device(), nullptr) << "put back as it was";
    // The registry is as before: a DTM built now talks to the frame again.
    EXPECT_EQ(upload(), 0) << err.str();
    EXPECT_FALSE(line.channel().calls().empty());
}

TEST_F(UploadCommandTest, ToolUploadsThroughTheEmulator) {
    EXPECT_EQ(frame::runFdtFrame({"upload", "--emulate"}, clock, out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("\nmanufacturer_id = "));
}

TEST_F(UploadCommandTest, SendsEachCommandAsOftenAsConnectCheckAndUploadNeedIt) {
    EXPECT_EQ(upload(), 0) << err.str();
    std::map<int, int> sent;
    for (const auto& request : line.device().requestLog())
        ++sent[request.command];
    // Command 0, three times: the frame looks for the device before it answers the
    // ConnectRequest; the identity check of the connect compares the device's identity with the
    // DD's; and the upload reads the identity variables of its menu again, since it marks every
    // menu variable unavailable before it reads (so does everything below read "again").
    // Command 130 (scaling settings), three times: the sample DD bases the attributes of its
    // scaled values on "scaling_mode", so each time that variable has just been marked
    // unavailable and something computes those attributes, the kernel reads it from the
    // device: after the identity check's read of the polling address (its relations), while the
    // upload marks the menu's variables one by one (the scaled unit's validity), and after it
    // has marked all of them (the polling address again).
    // Commands 7 and 13, twice: the polling address and the tag, read by the identity check and
    // again by the address look-up the upload starts with.
    // Commands 1 and 14, twice: the DD's pre-upload method reads a sensor limit (14) with its
    // unit (1) before the upload marks the menu unavailable; the upload reads both again.
    // Command 132, twice: one request per display line, each with its own index.
    // Command 150, three times: one request per page of the device information, each the
    // transaction of other variables.
    const std::map<int, int> expected = {{0, 3},   {1, 2},   {3, 1},   {7, 2},   {12, 1},  {13, 2},
                                         {14, 2},  {15, 1},  {16, 1},  {20, 1},  {105, 1}, {130, 3},
                                         {132, 2}, {134, 1}, {140, 1}, {150, 3}, {512, 1}};
    EXPECT_EQ(sent, expected);
}

} // namespace
