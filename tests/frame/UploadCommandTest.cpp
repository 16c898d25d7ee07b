#include "frame/UploadCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"

#include "Lib/database/CDDComponents.h"
#include "Lib/dtm/clsFDT12BusinessObject.h"
#include "platform/emul/EmulatorEngine.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/FrameDtmTest.h"
#include "tests/support/RecordingBuiltinLib.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace {

using ::testing::HasSubstr;

class UploadCommandTest : public testsupport::FrameDtmTest {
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
        const std::regex pattern("Upload Data from Device: ([0-9]+)%");
        const std::string text = err.str();
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            percents.push_back(std::stoi((*it)[1]));
        return percents;
    }

    std::shared_ptr<testsupport::RecordingBuiltinLib::Script> script =
        std::make_shared<testsupport::RecordingBuiltinLib::Script>();
    std::optional<testsupport::ScopedClassRegistration> builtins;
};

TEST_F(UploadCommandTest, PrintsTheUploadedVariablesWithUnitsAfterTheProgress) {
    line.device().state().message = "UPLOADED BY THE FRAME";
    line.device().state().upperRangeValue = 750.0;

    EXPECT_EQ(upload(), 0) << err.str();

    const std::string printed = out.str();
    EXPECT_THAT(printed, HasSubstr("\nmessage = UPLOADED BY THE FRAME\n"));
    EXPECT_THAT(printed, HasSubstr("\nupper_range_value = 750 kPa\n"));
    EXPECT_THAT(printed, HasSubstr("\npressure_unit = kPa\n"));
    EXPECT_THAT(printed, ::testing::StartsWith("tag = PT-101\n"));
    // The device's parameters only: the DTM's own items stay out.
    EXPECT_THAT(printed, Not(HasSubstr("__TSY__")));
    EXPECT_THAT(printed, Not(HasSubstr("TSYsingleStorage")));

    // The frame shows the DTM's progress each time it moves, up to the end.
    const auto percents = progressShown();
    ASSERT_GE(percents.size(), 5u);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
}

TEST_F(UploadCommandTest, RunsTheDtmThroughItsStatesAndReportsUnderTheFramesLock) {
    // The DTM's state at every turn of the frame's loop, and the DTM itself, kept past its
    // release to see the state it ends in.
    std::vector<std::int32_t> states;
    std::shared_ptr<platform::fdt::IDtm> dtm;
    dispatcher.setToolkitHook([&] {
        if (!dtm)
            dtm = frameSide->dtm(frame::DtmInstance::kSystemTag);
        const auto business = std::dynamic_pointer_cast<lib::clsFDT12BusinessObject>(dtm);
        if (business && (states.empty() || states.back() != business->DtmState()))
            states.push_back(business->DtmState());
    });
    EXPECT_EQ(upload(), 0) << err.str();
    dispatcher.setToolkitHook({});

    // Connecting (8) and connected (7) after the channel was set (10); releasing the channel
    // (6), disconnected (10), released (5).
    EXPECT_EQ(states, (std::vector<std::int32_t>{10, 8, 7, 6, 10, 5}));
    ASSERT_TRUE(dtm);
    EXPECT_EQ(std::dynamic_pointer_cast<lib::clsFDT12BusinessObject>(dtm)->DtmState(), 11);
    // The upload holds the frame's lock on the data set, asks the frame to save what it read,
    // gives the lock back and then reports its end; the channel is released before the DTM.
    const auto members = frameSide->log().members();
    const auto at = [&](const char* member, std::ptrdiff_t from = 0) {
        return std::find(members.begin() + from, members.end(), member) - members.begin();
    };
    const auto save = at("SaveRequest", at("LockDataSet"));
    const auto finished = at("OnUploadFinished", at("UnlockDataSet", save));
    ASSERT_LT(finished, static_cast<std::ptrdiff_t>(members.size()));
    EXPECT_EQ(frameSide->log().callsOf("OnUploadFinished").front().arguments.back(), "true");
    EXPECT_LT(at("OnPreparedToReleaseCommunication", finished),
              at("OnPreparedToRelease", finished));
    EXPECT_FALSE(frameSide->lockHolder(frame::DtmInstance::kSystemTag)) << "given back";
}

TEST_F(UploadCommandTest, SaysWhyNothingWasUploaded) {
    const struct {
        const char* name;
        bool builtins;
        std::function<void(devices::sim::SimHartDevice&)> script;
        std::string err;
    } cases[] = {
        {"no device at the address", true, [](auto& d) { d.setPollingAddress(9); },
         "fdtframe upload: the DTM could not connect to the device: the DTM asked for the device "
         "at polling address 0 with the tag 'PT-101'; no device answers at polling address 0; the "
         "simulated loop has a device at polling address 9\n"},
        {"a builtin library that cannot be created for the DD's hooks",
         false,
         {},
         "fdtframe upload: the DTM reports that the upload failed\n"},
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
        EXPECT_THAT(err.str(), HasSubstr(c.err)) << err.str();
    }
}

TEST_F(UploadCommandTest, AnUploadThatCannotReadTheDeviceFailsAndPrintsNothing) {
    line.device().commError(0x10, devices::sim::SimHartDevice::kForever, {12});
    EXPECT_EQ(upload(), 1);
    EXPECT_EQ(out.str(), "") << "the data set is as it was: nothing of the device to show";
    EXPECT_THAT(err.str(), HasSubstr("DTM: Upload Failed!"));
    EXPECT_THAT(err.str(), HasSubstr("fdtframe upload: the DTM reports that the upload failed\n"));
}

TEST_F(UploadCommandTest, ToolTakesOnlyTheEmulateOption) {
    for (const auto& arguments :
         {std::vector<std::string>{"upload", "extra"}, {"upload", "--emulate", "--emulate"}}) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(frame::runFdtFrame(arguments, clock, out, err), 2);
        EXPECT_THAT(err.str(), HasSubstr("usage: fdtframe upload [--all] [--emulate]"));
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
    // Command 130 (scaling settings), twice: the sample DD bases the attributes of its scaled
    // values on "scaling_mode", so the kernel reads it again when those attributes are computed
    // after the variable was marked unavailable.
    // Commands 7 and 13, twice: the polling address and the tag, read by the identity check and
    // again by the address look-up the upload starts with.
    // Command 38, once: a successful upload resets the device's configuration-changed flag.
    // Command 132, twice: one request per display line, each with its own index.
    // Command 150, three times: one request per page of the device information, each the
    // transaction of other variables.
    const std::map<int, int> expected = {
        {0, 3},  {1, 1},  {3, 1},   {7, 2},   {12, 1},  {13, 2},  {14, 1},  {15, 1},  {16, 1},
        {20, 1}, {38, 1}, {105, 1}, {130, 2}, {132, 2}, {134, 1}, {140, 1}, {150, 3}, {512, 1}};
    EXPECT_EQ(sent, expected);
}

/// An upload reads the whole device before it saves: a file it cannot save is refused before
/// anything is sent, whether the file exists or not.
TEST(UploadCommand, AnInstanceFileThatCannotBeSavedIsRefusedBeforeTheDeviceIsAsked) {
    const auto folder = testsupport::makeTempDir("unsaved");
    const auto locked = folder / "locked";
    std::filesystem::create_directory(locked);
    const auto stored = locked / "stored.dtm";
    testsupport::FdtframeLine line;
    ASSERT_EQ(line.run({"--instance", stored.string(), "new"}).exitCode, 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    struct Case {
        std::filesystem::path file;
        std::string reason;
    };
    std::vector<Case> cases = {
        {folder / "missing" / "pt.dtm",
         "its folder " + (folder / "missing").string() + " does not exist"},
    };
    // The permissions of the folder hold for a user without privileges only.
    if (::geteuid() != 0)
        for (const auto& file : {locked / "new.dtm", stored})
            cases.push_back(
                {file, "no new file can be made in " + locked.string() + ": Permission denied"});
    // A download without values of its own saves a new instance, as an upload saves every one.
    for (const auto& c : cases)
        for (const std::string command : {"upload", "download"}) {
            SCOPED_TRACE(command + " " + c.file.string());
            if (command == "download" && std::filesystem::exists(c.file))
                continue;
            const auto before = line.device().requestLog().size();
            const auto run = line.run({"--instance", c.file.string(), command});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_THAT(run.err,
                        HasSubstr("fdtframe " + command + ": cannot save the instance to " +
                                  c.file.string() + ": the file " + c.file.string() +
                                  " cannot be written: " + c.reason));
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(line.device().requestLog().size(), before) << "nothing was sent";
        }
    ::chmod(locked.c_str(), 0755);
}

} // namespace
