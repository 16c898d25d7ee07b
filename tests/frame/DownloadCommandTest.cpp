// fdtframe download: edits of the DTM's data set written to the simulated device through the
// DTM's FDT interfaces.
#include "frame/DownloadCommand.h"

#include "frame/Commands.h"
#include "frame/UploadCommand.h"
#include "platform/async/VirtualClock.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/FrameDtmTest.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

class DownloadCommandTest : public testsupport::FrameDtmTest {
protected:
    int download(const std::vector<frame::ParameterEdit>& edits) {
        return frame::changeDevice(frameSide, line.communication(), edits,
                                   frame::DtmInstance::Transfer::Download, out, err);
    }
    /// The write commands of the sample DD that the device received, in order.
    std::vector<int> writesSent() {
        std::vector<int> writes;
        for (const auto& request : line.device().requestLog())
            if (request.command == 6 || request.command == 17 || request.command == 18 ||
                request.command == 19 || request.command == 34 || request.command == 35 ||
                request.command == 44)
                writes.push_back(request.command);
        return writes;
    }
};

TEST_F(DownloadCommandTest, WritesTheEditsToTheDeviceAndAnUploadReadsThemBack) {
    EXPECT_EQ(download({{"pv_damping", "2.5"},
                        {"message", "SET BY THE FRAME"},
                        {"loop_current_mode", "disabled"}}),
              0)
        << err.str();
    const auto& device = line.device().state();
    EXPECT_FLOAT_EQ(device.damping, 2.5f);
    EXPECT_EQ(device.message.substr(0, 16), "SET BY THE FRAME");
    EXPECT_EQ(device.loopCurrentMode, 0);
    EXPECT_THAT(out.str(), HasSubstr("pv_damping = 2.5"));
    EXPECT_THAT(out.str(), HasSubstr("message = SET BY THE FRAME\n"));
    EXPECT_THAT(out.str(), HasSubstr("loop_current_mode = Disabled\n"));

    out.str("");
    EXPECT_EQ(frame::uploadDevice(frameSide, line.communication(), out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("\nmessage = SET BY THE FRAME\n"));
}

TEST_F(DownloadCommandTest, ABadNameOrValueIsRefusedBeforeAnythingIsWritten) {
    const struct {
        frame::ParameterEdit edit;
        const char* says;
    } cases[] = {
        {{"no_such_variable", "1"}, "has no variable 'no_such_variable'"},
        {{"pv_damping", "fast"}, "'fast' is no number for 'pv_damping'"},
        {{"pv_damping", "1e9"}, "'1e9' is out of the range of 'pv_damping'"},
        {{"pressure_unit", "furlongs"}, "'furlongs' is no entry of 'pressure_unit' ("},
        {{"final_assembly_number", "-1"}, "'-1' is no number from 0 on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        err.str("");
        EXPECT_EQ(download({{"pv_damping", "3.5"}, c.edit}), 2);
        EXPECT_THAT(err.str(), HasSubstr("fdtframe download: "));
        EXPECT_THAT(err.str(), HasSubstr(c.says));
        EXPECT_EQ(out.str(), "");
        EXPECT_TRUE(writesSent().empty());
        EXPECT_TRUE(frameSide->systemTags().empty()) << "the instance was released";
    }
}

TEST_F(DownloadCommandTest, AFailedDownloadSaysSoAndExitsWithOne) {
    line.device().setWriteProtect(true);
    EXPECT_EQ(download({{"pv_damping", "2.5"}}), 1);
    // The DTM's reason comes first, shown by the frame.
    EXPECT_THAT(err.str(), HasSubstr("error: Device is write protected\n"));
    EXPECT_THAT(err.str(),
                HasSubstr("fdtframe download: the DTM reports that the download failed\n"));
    EXPECT_EQ(out.str(), "");
    EXPECT_FLOAT_EQ(line.device().state().damping, 0.4f);
}

TEST_F(DownloadCommandTest, AFailedDownloadNamesTheValuesThatReachedTheDevice) {
    // The message is written after the damping; its command fails.
    line.device().forceCode(17, 7);
    EXPECT_EQ(download({{"pv_damping", "2.5"}, {"message", "NEVER WRITTEN"}}), 1);
    EXPECT_FLOAT_EQ(line.device().state().damping, 2.5f);
    EXPECT_THAT(err.str(), HasSubstr("fdtframe download: these values reached the device before "
                                     "the transfer failed:\n"));
    EXPECT_THAT(err.str(), HasSubstr("\n  Damping = 2.5 s\n"));
    EXPECT_THAT(err.str(), HasSubstr("\n  Tag = PT-101\n"));
    EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("  Message = ")));
}

TEST(DownloadTool, TakesOnlyNameValuePairs) {
    testsupport::SampleDDRegistry registry;
    platform::async::VirtualClock clock;
    for (const auto& arguments :
         {std::vector<std::string>{"download"}, {"download", "pv_damping"}, {"download", "=2.5"}}) {
        SCOPED_TRACE(arguments.back());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(frame::runFdtFrame(arguments, clock, out, err), 2);
        EXPECT_THAT(err.str(), HasSubstr("usage: fdtframe download NAME=VALUE..."));
    }
}

TEST(WriteTool, SendsTheChangedValueAndNoUnchangedOne) {
    testsupport::FdtframeLine line;
    const auto run = line.run({"--events", "-q", "write", "pv_damping=2.5"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "pv_damping = 2.5 s\n");
    EXPECT_FLOAT_EQ(line.device().state().damping, 2.5f);
    // The frame's log shows the write of the damping and of nothing else.
    EXPECT_THAT(run.err, HasSubstr("commandNumber=\\\"34\\\""));
    for (const char* write : {" 6", " 17", " 18", " 19", " 35", " 44"})
        EXPECT_THAT(run.err,
                    ::testing::Not(HasSubstr(std::string("commandNumber=\\\"") + write + "\\\"")))
            << write;
}

} // namespace
