// fdtframe download: edits of the DTM's data set written to the simulated device through the
// DTM's FDT interfaces.
#include "frame/DownloadCommand.h"

#include "Lib/common/interfaces/IMessageObject.h"
#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/HartChannel.h"
#include "frame/HartDocuments.h"
#include "frame/InstanceFile.h"
#include "frame/ParameterDocument.h"
#include "frame/ParameterEdits.h"
#include "frame/UploadCommand.h"
#include "frame/WholeFile.h"
#include "platform/async/VirtualClock.h"
#include "platform/com/PropertyBag.h"
#include "platform/fdt/IDtm.h"
#include "tests/support/ConfiguredDevice.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/FrameDtmTest.h"
#include "tests/support/HandEditedFile.h"
#include "tests/support/IgnoredSignals.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/StoredVariable.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ::testing::HasSubstr;

class DownloadCommandTest : public testsupport::FrameDtmTest {
protected:
    // As the tool does, the frame acknowledges the DD's questions before and after a download.
    DownloadCommandTest() {
        frameSide->setDialogFallback(frame::DialogAnswer{"buttonOk", std::nullopt});
    }

    /// The instance file `file` holds the damping of 3 s that the device took, no longer marked
    /// to be written, and the message that it did not take, still marked.
    static void expectDampingWrittenMessageMarked(const std::filesystem::path& file) {
        const auto damping = testsupport::storedVariable(file, "FDTDATA", "pv_damping");
        ASSERT_TRUE(damping);
        EXPECT_EQ(damping->value, "R8 3");
        EXPECT_FALSE(damping->marked);
        const auto message = testsupport::storedVariable(file, "FDTDATA", "message");
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->marked) << "still to be written";
    }
    /// The commands the device received after the last request of `command`, in order.
    std::vector<int> requestsAfter(int command) {
        std::vector<int> after;
        for (const auto& request : line.device().requestLog()) {
            if (request.command == command)
                after.clear();
            else
                after.push_back(request.command);
        }
        return after;
    }
    /// What the DTM may read as it lets a connection go, whatever it did before: where it finds
    /// the device next (loop configuration, the device's own address and tag).
    const std::vector<int> kReleaseReads{7, 130, 13};
    /// The signal tests send what a user sends, whatever the suite was started with.
    const testsupport::DefaultEndSignals defaultSignals;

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
        {{"no_such_variable", "1"}, "has no parameter named 'no_such_variable'"},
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

/// A name the DD does not have is refused before the DTM gets the channel: the device is not
/// even asked who it is. A name that holds no value before the device is read is the DD's all
/// the same.
TEST_F(DownloadCommandTest, AnUnknownNameIsRefusedBeforeTheDeviceIsAsked) {
    for (const auto kind :
         {frame::DtmInstance::Transfer::Download, frame::DtmInstance::Transfer::WriteChanges}) {
        SCOPED_TRACE(static_cast<int>(kind));
        err.str("");
        EXPECT_EQ(frame::changeDevice(frameSide, line.communication(),
                                      {{"pv_damping", "3.5"}, {"pv_dampin", "1"}}, kind, out, err),
                  2);
        EXPECT_THAT(err.str(),
                    HasSubstr("no parameter named 'pv_dampin' (did you mean pv_damping?)"));
        EXPECT_TRUE(line.device().requestLog().empty());
    }
    EXPECT_EQ(download({{"sensor_serial_number", "1"}}), 2);
    EXPECT_THAT(err.str(), HasSubstr("'sensor_serial_number' is read-only"));
}

TEST_F(DownloadCommandTest, AFailedDownloadSaysSoAndExitsWithOne) {
    line.device().setWriteProtect(true);
    EXPECT_EQ(download({{"pv_damping", "2.5"}}), 1);
    // The DTM's reason comes first, shown by the frame.
    EXPECT_THAT(err.str(), HasSubstr("DTM: Device is write protected\n"));
    EXPECT_THAT(err.str(),
                HasSubstr("fdtframe download: the DTM reports that the download failed\n"));
    EXPECT_EQ(out.str(), "");
    EXPECT_FLOAT_EQ(line.device().state().damping, 0.4f);
}

TEST_F(DownloadCommandTest, AFailedDownloadNamesOnlyTheValuesTheDeviceTook) {
    // The message is written after the damping; its command fails.
    line.device().forceCode(17, 7);
    EXPECT_EQ(download({{"pv_damping", "2.5"}, {"message", "NEVER WRITTEN"}}), 1);
    EXPECT_FLOAT_EQ(line.device().state().damping, 2.5f);
    EXPECT_THAT(err.str(), HasSubstr("fdtframe download: these values reached the device "
                                     "(the device took them):\n"));
    EXPECT_THAT(err.str(), HasSubstr("\n  Damping = 2.5 s\n"));
    EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("  Message = ")));
}

TEST_F(DownloadCommandTest, AWriteTheDeviceNeverAnsweredIsNotNamedAsWritten) {
    line.device().silent(devices::sim::SimHartDevice::kForever, {18});
    EXPECT_EQ(download({{"descriptor", "NEWDESC"}}), 1);
    EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("  Descriptor = NEWDESC")));
    EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("  Tag = ")));
    EXPECT_EQ(line.device().state().descriptor.substr(0, 7), "LINE 3 ");
}

TEST_F(DownloadCommandTest, ADeviceThatFallsSilentDuringATransferIsNamedSoNotAsNeverConnected) {
    for (const auto kind :
         {frame::DtmInstance::Transfer::Download, frame::DtmInstance::Transfer::WriteChanges,
          frame::DtmInstance::Transfer::Upload}) {
        SCOPED_TRACE(static_cast<int>(kind));
        err.str("");
        line.device().clearScript();
        frame::DtmInstance dtm(frameSide, err, "test: ");
        ASSERT_TRUE(dtm.open(line.communication())) << err.str();
        ASSERT_TRUE(dtm.connect()) << err.str();
        frame::applyEdits(dtm, {{"pv_damping", "2.5"}});
        line.device().silent();
        EXPECT_FALSE(dtm.transfer(kind));
        EXPECT_THAT(err.str(), ::testing::ContainsRegex("test: the device stopped answering "
                                                        "during the (download|write|upload): it "
                                                        "gave no answer to command [0-9]+ \\(tag "
                                                        "'PT-101', "));
        EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("could not connect")));
        EXPECT_TRUE(dtm.close());
    }
}

TEST_F(DownloadCommandTest, ARequestTheFramesSchemasRefuseEndsTheDownloadBeforeAnyFurtherCommand) {
    // A frame whose schemas take no command 34, the write of the damping.
    const auto schemas = testsupport::makeTempDir("schemas without command 34");
    for (const auto& file : std::filesystem::directory_iterator(frame::installedSchemaFolder()))
        std::filesystem::copy_file(file.path(), schemas / file.path().filename());
    const auto hart = schemas / "FDTHARTCommunicationSchema.xml";
    auto text = frame::readWholeFile(hart);
    const auto at = text.find("<AttributeType name=\"commandNumber\"");
    ASSERT_NE(at, std::string::npos);
    std::string numbers;
    for (int number = 0; number < 256; ++number)
        if (number != 34)
            numbers += (numbers.empty() ? "" : " ") + std::to_string(number);
    text.replace(at, text.find("/>", at) + 2 - at,
                 "<AttributeType name=\"commandNumber\" dt:type=\"enumeration\" dt:values=\"" +
                     numbers + "\"/>");
    testsupport::writeFile(hart, text);
    frameSide->settings().schemaPath = schemas.string();

    EXPECT_EQ(download({{"pv_damping", "2.5"}}), 1);
    EXPECT_EQ(line.device().requestCount(34), 0);
    EXPECT_FLOAT_EQ(line.device().state().damping, 0.4f);
    const auto& calls = line.channel().calls();
    const auto refused = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
        return call.document.find("commandNumber=\"34\"") != std::string::npos;
    });
    ASSERT_NE(refused, calls.end()) << err.str();
    EXPECT_TRUE(std::none_of(refused + 1, calls.end(), [](const auto& call) {
        return call.kind == frame::HartChannel::Kind::Transaction;
    })) << "no request after the refused one";
    EXPECT_THAT(err.str(), HasSubstr("fdtframe: TransactionRequest of DTM-1: the document is "
                                     "refused: "));
    EXPECT_THAT(err.str(), HasSubstr("fdtframe download: the frame ended the communication with "
                                     "the device: it refuses the DTM's DataExchangeRequest ("));
    EXPECT_THAT(err.str(), HasSubstr("the DTM reports that the download failed"));
}

TEST_F(DownloadCommandTest, AWriteWhoseAnswerIsLostMayHaveReachedTheDevice) {
    // The device takes the damping, but its answer comes after the DTM stopped waiting for it;
    // one step aside, the device never hears the request. A download has the device take other
    // values before; a write sends the damping alone.
    using Transfer = frame::DtmInstance::Transfer;
    for (const auto kind : {Transfer::Download, Transfer::WriteChanges}) {
        for (const bool heard : {true, false}) {
            SCOPED_TRACE(heard ? "answer lost" : "request lost");
            SCOPED_TRACE(kind == Transfer::Download ? "download" : "write");
            err.str("");
            line.device().state() = devices::sim::DeviceState{};
            line.device().clearScript();
            if (heard)
                line.device().delay(std::chrono::minutes(1), {34});
            else
                line.device().silent(devices::sim::SimHartDevice::kForever, {34});
            EXPECT_EQ(frame::changeDevice(frameSide, line.communication(), {{"pv_damping", "2.5"}},
                                          kind, out, err),
                      1);
            EXPECT_FLOAT_EQ(line.device().state().damping, heard ? 2.5f : 0.4f);
            EXPECT_THAT(err.str(), HasSubstr("Damping (pv_damping) = 2.5 s: the device gave no "
                                             "answer to its write: it may have taken it"));
            EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("  Damping = ")))
                << "not among the values the device took";
            const std::string silence =
                "the device gave no answer to command 34, which may have reached it all the same";
            if (kind == Transfer::Download) {
                EXPECT_THAT(err.str(), HasSubstr("the device took them):\n"));
                EXPECT_THAT(err.str(), HasSubstr("\n" + silence + "\n"));
            } else {
                EXPECT_THAT(err.str(), HasSubstr("fdtframe write: no value is known to have "
                                                 "reached the device; " +
                                                 silence + "\n"));
            }
        }
    }
}

/// Whatever starts a write, the frame hears from the DTM which values the device took: a write
/// the device refuses part-way leaves them in the instance file, no longer marked to be written,
/// and names them.
TEST_F(DownloadCommandTest, AWriteStartedElsewhereKeepsWhatTheDeviceTookInTheFile) {
    const auto file = testsupport::makeTempDir("write elsewhere") / "pt.dtm";
    {
        frame::DtmInstance dtm(frameSide, err, "test: ", file);
        ASSERT_TRUE(dtm.open(line.communication())) << err.str();
        ASSERT_TRUE(dtm.transfer(frame::DtmInstance::Transfer::Upload)) << err.str();
        ASSERT_EQ(dtm.finish(frame::kExitDone), frame::kExitDone) << err.str();
    }
    // The message goes out after the damping; the device refuses its command.
    line.device().forceCode(17, 7);
    err.str("");
    frame::DtmInstance dtm(frameSide, err, "test: ", file);
    ASSERT_TRUE(dtm.open(line.communication())) << err.str();
    frame::applyEdits(dtm, {{"pv_damping", "3"}, {"message", "NEVER WRITTEN"}});
    dtm.markChanged();
    EXPECT_FALSE(dtm.transfer(frame::DtmInstance::Transfer::WriteChanges));
    EXPECT_EQ(dtm.finish(frame::kExitFailed), frame::kExitFailed);
    EXPECT_FLOAT_EQ(line.device().state().damping, 3.0f);
    EXPECT_THAT(err.str(), HasSubstr("test: these values reached the device (the device took "
                                     "them):\n  Damping = 3.0 s\n"));
    expectDampingWrittenMessageMarked(file);
}

/// The frame's channel to the device of a line that raises `signals`, one after the other, once
/// the device has taken the first request for `command`: the user's Ctrl-C (or a termination or
/// hang-up) coming while the DTM waits for the answer.
class SignallingChannel : public frame::HartChannel {
public:
    SignallingChannel(std::shared_ptr<devices::sim::SimHartLoop> loop, int command,
                      std::vector<int> signals)
        : HartChannel(std::move(loop)), m_command(command), m_signals(std::move(signals)) {}

    bool TransactionRequest(const std::string& invokeId,
                            const std::string& fieldbusFrame) override {
        const bool taken = HartChannel::TransactionRequest(invokeId, fieldbusFrame);
        if (taken && frame::parseDataExchangeRequest(fieldbusFrame).commandNumber == m_command &&
            !std::exchange(m_raised, true))
            for (const int signal : m_signals)
                std::raise(signal);
        return taken;
    }

private:
    int m_command;
    std::vector<int> m_signals;
    bool m_raised = false;
};

/// The frame's channel to the device of a line on which the request for `command` never reaches
/// the device: `instead` runs in its place (the frame loses the link, or releases the instance's
/// communication), and the request stays unanswered.
class InterruptedChannel : public frame::HartChannel {
public:
    InterruptedChannel(std::shared_ptr<devices::sim::SimHartLoop> loop, int command,
                       std::function<void(InterruptedChannel&)> instead)
        : HartChannel(std::move(loop)), m_command(command), m_instead(std::move(instead)) {}

    bool TransactionRequest(const std::string& invokeId,
                            const std::string& fieldbusFrame) override {
        if (frame::parseDataExchangeRequest(fieldbusFrame).commandNumber != m_command ||
            std::exchange(m_interrupted, true))
            return HartChannel::TransactionRequest(invokeId, fieldbusFrame);
        m_instead(*this);
        return true;
    }

private:
    int m_command;
    std::function<void(InterruptedChannel&)> m_instead;
    bool m_interrupted = false;
};

/// A signal after the device took the first of two writes: the second is not sent, the instance
/// file holds the first as written and the second still marked, the command says which and exits
/// with 128 + the signal. Afterwards the signal does what it did before.
TEST_F(DownloadCommandTest, ASignalDuringAWriteEndsItAndKeepsWhatTheDeviceTook) {
    const struct {
        int signal;
        const char* name;
        int exitCode;
    } cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 129}};
    const auto folder = testsupport::makeTempDir("interrupted");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / (std::string(c.name) + ".dtm");
        line.device().state() = devices::sim::DeviceState{};
        ASSERT_EQ(frame::uploadDevice(frameSide, line.communication(), out, err, file), 0)
            << err.str();
        line.device().clearLog();
        err.str("");
        const auto channel =
            std::make_shared<SignallingChannel>(line.sharedLoop(), 34, std::vector<int>{c.signal});
        EXPECT_EQ(frame::changeDevice(frameSide, channel,
                                      {{"pv_damping", "3"}, {"message", "NEVER SENT"}},
                                      frame::DtmInstance::Transfer::WriteChanges, out, err, file),
                  c.exitCode)
            << err.str();
        EXPECT_FLOAT_EQ(line.device().state().damping, 3.0f);
        EXPECT_EQ(line.device().requestCount(17), 0) << "the second write is not sent";
        EXPECT_THAT(requestsAfter(34), ::testing::Each(::testing::AnyOfArray(kReleaseReads)))
            << "nor anything else of the write";
        EXPECT_THAT(err.str(), HasSubstr("fdtframe write: interrupted by " + std::string(c.name) +
                                         ": the write ends with the exchange under way, and "
                                         "nothing more is sent\n"));
        EXPECT_THAT(err.str(), HasSubstr("the device took them):\n  Damping = 3.0 s\n"));
        EXPECT_THAT(err.str(), HasSubstr(": the values the device took are no longer marked to be "
                                         "written, the others still are (message)\n"));
        expectDampingWrittenMessageMarked(file);
        struct sigaction now {};
        ASSERT_EQ(::sigaction(c.signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "outside a transfer the signal ends the process";
    }
}

/// An upload interrupted while it reads: nothing more is asked of the device, and the instance
/// file stays as it was.
TEST_F(DownloadCommandTest, ASignalDuringAnUploadLeavesTheFileAsItWas) {
    const auto file = testsupport::makeTempDir("upload interrupted") / "pt.dtm";
    ASSERT_EQ(frame::uploadDevice(frameSide, line.communication(), out, err, file), 0) << err.str();
    const auto saved = frame::readWholeFile(file);
    line.device().clearLog();
    err.str("");
    // Command 15 reads the range, in the midst of the upload.
    const auto channel =
        std::make_shared<SignallingChannel>(line.sharedLoop(), 15, std::vector<int>{SIGINT});
    EXPECT_EQ(frame::uploadDevice(frameSide, channel, out, err, file), 130) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("fdtframe upload: interrupted by SIGINT: the upload ends with "
                                     "the exchange under way, and nothing more is sent\n"));
    EXPECT_THAT(requestsAfter(15), ::testing::Each(::testing::AnyOfArray(kReleaseReads)));
    EXPECT_EQ(frame::readWholeFile(file), saved);
}

/// A transfer interrupted as the scaling goes out: the device took every value of that command,
/// the scaled range it carried beside the new scaling included, and each is named.
TEST_F(DownloadCommandTest, AnInterruptedTransferNamesEveryValueTheLastAnsweredCommandCarried) {
    for (const auto kind :
         {frame::DtmInstance::Transfer::Download, frame::DtmInstance::Transfer::WriteChanges}) {
        const auto file = testsupport::makeTempDir("scaling interrupted") / "pt.dtm";
        line.device().state() = testsupport::configured();
        line.device().state().scalingMode = 0;
        ASSERT_EQ(frame::uploadDevice(frameSide, line.communication(), out, err, file), 0)
            << err.str();
        err.str("");
        const auto channel =
            std::make_shared<SignallingChannel>(line.sharedLoop(), 131, std::vector<int>{SIGINT});
        EXPECT_EQ(frame::changeDevice(frameSide, channel, {{"scaling_mode", "Linear"}}, kind, out,
                                      err, file),
                  130);
        EXPECT_EQ(line.device().state().scalingMode, 1);
        EXPECT_THAT(err.str(), HasSubstr("  Scaling = Linear\n  Scaled unit = m\n  Scaled upper "
                                         "value = 50.000 m\n  Scaled lower value = 5.000 m\n"));
    }
}

/// A write or download that ends part-way - by a signal after the device took the damping
/// (command 34), before the descriptor (command 18) is sent, by the device refusing command 18,
/// by the device falling silent there, by the frame losing the link or releasing the instance's
/// communication there - leaves the instance's record of the device with what the device
/// answered only: the damping it took, the descriptor it still holds. The data set keeps the
/// descriptor marked, so that the next write sends it, and that alone.
TEST_F(DownloadCommandTest, ATransferEndedPartWayRecordsOnlyWhatTheDeviceAnswered) {
    using Transfer = frame::DtmInstance::Transfer;
    enum class Fault { Signal, Refused, Silent, LinkLost, Released };
    const struct {
        const char* name;
        Transfer kind;
        Fault fault;
        int exitCode;
    } cases[] = {
        {"write, SIGINT", Transfer::WriteChanges, Fault::Signal, 130},
        {"download, SIGINT", Transfer::Download, Fault::Signal, 130},
        {"write, 18 refused", Transfer::WriteChanges, Fault::Refused, 1},
        {"download, 18 refused", Transfer::Download, Fault::Refused, 1},
        {"write, 18 unanswered", Transfer::WriteChanges, Fault::Silent, 1},
        {"download, 18 unanswered", Transfer::Download, Fault::Silent, 1},
        {"write, link lost at 18", Transfer::WriteChanges, Fault::LinkLost, 1},
        {"download, link lost at 18", Transfer::Download, Fault::LinkLost, 1},
        {"write, released at 18", Transfer::WriteChanges, Fault::Released, 1},
        {"download, released at 18", Transfer::Download, Fault::Released, 1},
    };
    const auto folder = testsupport::makeTempDir("ended part-way");
    const auto recorded = [](const std::filesystem::path& file) {
        return testsupport::storedVariables(file, "FDTONLINEDATA");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / (std::string(c.name) + ".dtm");
        line.device().clearScript();
        line.device().state() = testsupport::configured();
        ASSERT_EQ(frame::uploadDevice(frameSide, line.communication(), out, err, file), 0)
            << err.str();
        const auto before = recorded(file);
        ASSERT_TRUE(before.contains("descriptor"));
        line.device().clearLog();
        err.str("");
        auto channel = line.communication();
        if (c.fault == Fault::Signal)
            channel = std::make_shared<SignallingChannel>(line.sharedLoop(), 34,
                                                          std::vector<int>{SIGINT});
        else if (c.fault == Fault::Refused)
            line.device().forceCode(18, 7);
        else if (c.fault == Fault::Silent)
            line.device().silent(devices::sim::SimHartDevice::kForever, {18});
        else if (c.fault == Fault::LinkLost)
            channel = std::make_shared<InterruptedChannel>(
                line.sharedLoop(), 18, [](InterruptedChannel& link) {
                    for (const auto& reference : link.connections())
                        link.loseConnection(reference);
                });
        else
            channel = std::make_shared<InterruptedChannel>(
                line.sharedLoop(), 18, [this](InterruptedChannel&) {
                    frameSide->dtm(frame::DtmInstance::kSystemTag)->PrepareToReleaseCommunication();
                });
        EXPECT_EQ(frame::changeDevice(frameSide, channel,
                                      {{"pv_damping", "3"}, {"descriptor", "INTDESC"}}, c.kind, out,
                                      err, file),
                  c.exitCode)
            << err.str();
        EXPECT_FLOAT_EQ(line.device().state().damping, 3.0f);
        EXPECT_EQ(line.device().state().descriptor, testsupport::configured().descriptor);
        if (c.fault == Fault::Signal) {
            EXPECT_EQ(line.device().requestCount(18), 0) << "the descriptor is not sent";
        }

        const auto after = recorded(file);
        ASSERT_TRUE(after.contains("pv_damping"));
        EXPECT_EQ(after.at("pv_damping").value, "R4 3") << "the device took it";
        ASSERT_TRUE(after.contains("descriptor")) << "the earlier entry stays";
        EXPECT_EQ(after.at("descriptor").value, before.at("descriptor").value);
        EXPECT_FALSE(after.at("descriptor").marked);
        EXPECT_GE(after.size(), before.size());
        // Whatever else the record changed, the device answered it: an upload reads it so. (Two
        // uploads tell which values the device changes by itself: those are left out, as is
        // the status whose configuration-changed bit the next reader clears.)
        line.device().clearScript();
        const auto check = [&](const char* name) {
            const auto upload = folder / (std::string(c.name) + name);
            EXPECT_EQ(frame::uploadDevice(frameSide, line.communication(), out, err, upload), 0)
                << err.str();
            return recorded(upload);
        };
        const auto device = check(".check");
        const auto again = check(".again");
        for (const auto& [name, entry] : after) {
            const auto was = before.find(name);
            if ((was != before.end() && was->second.value == entry.value) ||
                name == "device_status")
                continue;
            const auto held = device.find(name);
            const auto heldAgain = again.find(name);
            if (held != device.end() && heldAgain != again.end() &&
                held->second.value != heldAgain->second.value)
                continue;
            ASSERT_NE(held, device.end()) << name;
            EXPECT_EQ(entry.value, held->second.value) << name;
        }

        // The data set: the damping as written, the descriptor still to be written; the next
        // write sends that alone, and the record then holds it.
        const auto damping = testsupport::storedVariable(file, "FDTDATA", "pv_damping");
        ASSERT_TRUE(damping);
        EXPECT_FALSE(damping->marked);
        const auto descriptor = testsupport::storedVariable(file, "FDTDATA", "descriptor");
        ASSERT_TRUE(descriptor);
        EXPECT_TRUE(descriptor->marked);
        EXPECT_EQ(descriptor->value, "BSTR \"INTDESC         \"");
        line.device().clearLog();
        err.str("");
        EXPECT_EQ(frame::changeDevice(frameSide, line.communication(), {}, Transfer::WriteChanges,
                                      out, err, file),
                  0)
            << err.str();
        EXPECT_EQ(line.device().requestCount(18), 1);
        EXPECT_EQ(line.device().requestCount(34), 0);
        EXPECT_EQ(line.device().state().descriptor.substr(0, 7), "INTDESC");
        EXPECT_EQ(recorded(file).at("descriptor").value, descriptor->value);
    }
}

/// A user who does not wait for the exchange under way ends the process with a second signal.
TEST_F(DownloadCommandTest, ASecondSignalDuringATransferEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto channel = std::make_shared<SignallingChannel>(line.sharedLoop(), 34,
                                                             std::vector<int>{SIGINT, SIGINT});
    EXPECT_EXIT(
        {
            frame::changeDevice(frameSide, channel, {{"pv_damping", "3"}},
                                frame::DtmInstance::Transfer::WriteChanges, out, err);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

/// Signals the process ignores (a run under `nohup`, a script's background job) stay ignored:
/// the write goes to its end, and the instance file keeps every value as the device's. The one
/// left at its default action still interrupts.
TEST_F(DownloadCommandTest, AnIgnoredSignalLeavesTheTransferToItsEnd) {
    const auto file = testsupport::makeTempDir("ignored") / "pt.dtm";
    line.device().state() = testsupport::configured();
    ASSERT_EQ(frame::uploadDevice(frameSide, line.communication(), out, err, file), 0) << err.str();
    const testsupport::IgnoredSignals ignored({SIGINT, SIGHUP});
    err.str("");
    out.str("");
    const auto channel = std::make_shared<SignallingChannel>(line.sharedLoop(), 34,
                                                             std::vector<int>{SIGINT, SIGHUP});
    EXPECT_EQ(
        frame::changeDevice(frameSide, channel,
                            {{"pv_damping", "3"}, {"message", "ALL SENT"}, {"descriptor", "NOHUP"}},
                            frame::DtmInstance::Transfer::WriteChanges, out, err, file),
        0)
        << err.str();
    EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("interrupted")));
    EXPECT_THAT(out.str(), HasSubstr("message = ALL SENT\n"));
    const auto& device = line.device().state();
    EXPECT_FLOAT_EQ(device.damping, 3.0f);
    EXPECT_EQ(device.message.substr(0, 8), "ALL SENT");
    EXPECT_EQ(device.descriptor.substr(0, 5), "NOHUP");
    for (const char* name : {"pv_damping", "message", "descriptor"}) {
        const auto stored = testsupport::storedVariable(file, "FDTDATA", name);
        ASSERT_TRUE(stored) << name;
        EXPECT_FALSE(stored->marked) << name;
    }
    for (const int signal : {SIGINT, SIGHUP}) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << "ignored still: " << signal;
    }

    // SIGTERM, left at its default action, still ends the write with the exchange under way.
    err.str("");
    const auto terminated = std::make_shared<SignallingChannel>(
        line.sharedLoop(), 34, std::vector<int>{SIGINT, SIGHUP, SIGTERM});
    EXPECT_EQ(frame::changeDevice(frameSide, terminated,
                                  {{"pv_damping", "4"}, {"message", "NOT SENT"}},
                                  frame::DtmInstance::Transfer::WriteChanges, out, err, file),
              128 + SIGTERM)
        << err.str();
    EXPECT_THAT(err.str(), HasSubstr("fdtframe write: interrupted by SIGTERM: "));
    EXPECT_EQ(line.device().state().message.substr(0, 8), "ALL SENT");
}

/// A signal after the device answered the last request of a write, before the instance is
/// saved: the run ends as one during the write does, once the file holds what the device took
/// as written; it says so and exits with 128 + the signal.
TEST_F(DownloadCommandTest, ASignalAfterTheLastAnswerWaitsForTheSaveOfWhatTheDeviceTook) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    const auto folder = testsupport::makeTempDir("late signal");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / (std::string(c.name) + ".dtm");
        line.device().state() = testsupport::configured();
        ASSERT_EQ(frame::uploadDevice(frameSide, line.communication(), out, err, file), 0)
            << err.str();
        err.str("");
        frame::DtmInstance dtm(frameSide, err, "test: ", file);
        ASSERT_TRUE(dtm.open(line.communication())) << err.str();
        frame::applyEdits(dtm, {{"pv_damping", "3"}, {"message", "TAKEN"}});
        dtm.markChanged();
        ASSERT_TRUE(dtm.keepEdits("the edits"));
        ASSERT_TRUE(dtm.transfer(frame::DtmInstance::Transfer::WriteChanges)) << err.str();
        std::raise(c.signal);
        EXPECT_EQ(dtm.finish(frame::kExitDone), 128 + c.signal);
        EXPECT_THAT(err.str(), HasSubstr("test: interrupted by " + std::string(c.name) +
                                         ": the write had ended already\n"
                                         "test: these values reached the device (the device "
                                         "took them):\n"));
        EXPECT_THAT(err.str(), HasSubstr("\n  Damping = 3.0 s\n"));
        EXPECT_THAT(err.str(), HasSubstr("test: saved the instance in " + file.string() +
                                         ": the values the device took are no longer marked to "
                                         "be written, and no other is\n"));
        for (const char* name : {"pv_damping", "message"}) {
            const auto stored = testsupport::storedVariable(file, "FDTDATA", name);
            ASSERT_TRUE(stored) << name;
            EXPECT_FALSE(stored->marked) << name;
        }
        EXPECT_EQ(testsupport::storedVariable(file, "FDTDATA", "pv_damping")->value, "R8 3");
        struct sigaction now {};
        ASSERT_EQ(::sigaction(c.signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "once saved, the signal ends the process";
    }
}

/// A user who does not wait for the save ends the process with a second signal.
TEST_F(DownloadCommandTest, ASecondSignalBeforeTheSaveEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            frame::DtmInstance dtm(frameSide, err, "test: ");
            if (dtm.open(line.communication())) {
                frame::applyEdits(dtm, {{"pv_damping", "3"}});
                if (dtm.transfer(frame::DtmInstance::Transfer::WriteChanges)) {
                    std::raise(SIGINT);
                    std::raise(SIGINT);
                }
            }
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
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
    for (const char* write : {"6", "17", "18", "19", "35", "44"})
        EXPECT_THAT(run.err,
                    ::testing::Not(HasSubstr(std::string("commandNumber=\\\"") + write + "\\\"")))
            << write;
}

} // namespace

namespace {

using ::testing::Not;

/// Runs of the tool on instance files of a scratch folder, against one simulated device.
class InstanceWriteTest : public ::testing::Test {
protected:
    testsupport::FdtframeRun run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--instance", file.string()});
        return line.run(arguments);
    }
    /// The instance file's record of the offline variable `name`: its value as stored, and
    /// whether it is marked to be written.
    std::pair<std::string, bool> stored(const std::string& name) {
        const auto variable = testsupport::storedVariable(file, "FDTDATA", name);
        return variable ? std::make_pair(variable->value, variable->marked)
                        : std::make_pair(std::string("none"), false);
    }
    /// The value of `name` in the instance file's record of the device; "none" when it holds
    /// no value of it the device gave or took.
    std::string recorded(const std::string& name) {
        const auto variable = testsupport::storedVariable(file, "FDTONLINEDATA", name);
        return variable && variable->available ? variable->value : std::string("none");
    }
    /// The number of device values the instance file keeps.
    std::string storedOnlineCount() {
        const auto text = frame::readWholeFile(file);
        const auto at = text.find("ONLINEDATA_COUNT\" = ");
        return at == std::string::npos ? "none" : text.substr(at, text.find('\n', at) - at);
    }

    /// Replaces each `stored` of the instance file by `edited` (testsupport::handEdit()).
    void handEdit(const std::string& stored, const std::string& edited) {
        testsupport::handEdit(file, stored, edited);
    }

    /// Sets the stored value of the offline variable `name` to `data` ("I2 999") by hand.
    void handEditValue(const std::string& name, const std::string& data) {
        testsupport::handEditValue(file, name, data);
    }

    /// A new instance file of the configured device, in which the stored value of the offline
    /// variable `name` is then set to `data` by hand.
    void uploadHandEdited(const std::string& name, const std::string& data) {
        std::filesystem::remove(file);
        line.device().state() = testsupport::configured();
        ASSERT_EQ(run({"upload"}).exitCode, 0);
        handEditValue(name, data);
    }

    /// Marks the offline variable `name` to be written by hand.
    void handMark(const std::string& name) {
        const auto text = frame::readWholeFile(file);
        const auto at = text.find("= BSTR \"TSY\u2020" + name + "\u2020Attrs\u2020\"\n");
        ASSERT_NE(at, std::string::npos) << name;
        const auto marks = text.find("TBWr\u20200", at);
        ASSERT_NE(marks, std::string::npos) << name;
        const auto start = text.rfind('\n', marks) + 1;
        const auto stored = text.substr(start, text.find('\n', marks) - start);
        auto edited = stored;
        edited.replace(marks - start, std::string("TBWr\u20200").size(), "TBWr\u20201");
        handEdit(stored, edited);
    }

    /// The write commands of the sample DD.
    static constexpr int kWrites[] = {6, 17, 18, 19, 34, 35, 44};
    /// Where the registry names the library of the control library's message object.
    static constexpr const char* kMessageObjectServerKey =
        "HKEY_CLASSES_ROOT\\CLSID\\{5E0C7A3D-2B8F-4C61-9A4E-7D13F6B2C845}\\InprocServer32";

    testsupport::FdtframeLine line;
    // After the line's own: the DTM's messages go through the control library's message object.
    testsupport::SampleDDRegistry registry{
        testsupport::installedRegistryKeys("TSYHKV_H__301Ctrl.reg")};
    std::filesystem::path file = testsupport::makeTempDir("instances") / "pt.inst";
};

TEST_F(InstanceWriteTest, AValueTheDdOrTheDeviceRefusesIsNotWrittenAndStaysMarked) {
    const char* const rangeOrder = "Lower range value must be below upper range value";
    const struct {
        const char* name;
        std::vector<std::string> edit;    // offline, before the command
        std::vector<std::string> command; // with its own edits
        bool deviceRefuses;               // the device answers the write "in write protect mode"
        const char* variable;             // refused, and still marked to be written afterwards
        const char* label;
        const char* reason;
        int commandNumber; // of the refused value's write
    } cases[] = {
        {"set + write, the DD's check",
         {"set", "lower_range_value=900", "upper_range_value=100"},
         {"write"},
         false,
         "upper_range_value",
         "Upper range value",
         rangeOrder,
         35},
        {"set + download, the DD's check",
         {"set", "upper_range_value=-5"},
         {"download"},
         false,
         "upper_range_value",
         "Upper range value",
         rangeOrder,
         35},
        {"download NAME=VALUE, the DD's check",
         {},
         {"download", "upper_range_value=-5"},
         false,
         "upper_range_value",
         "Upper range value",
         rangeOrder,
         35},
        {"set + write, a text the DD's check refuses",
         {"set", "country_code=\xC3\x84\xC3\x96"},
         {"write"},
         false,
         "country_code",
         "Country code",
         "Country code must be two capital letters",
         513},
        {"download NAME=VALUE, a text the DD's check refuses",
         {},
         {"download", "country_code=de"},
         false,
         "country_code",
         "Country code",
         "Country code must be two capital letters",
         513},
        {"set + write, the device",
         {"set", "pv_damping=2.5"},
         {"write"},
         true,
         "pv_damping",
         "Damping",
         "In write protect mode",
         34},
        {"download NAME=VALUE, the device",
         {},
         {"download", "pv_damping=2.5"},
         true,
         "pv_damping",
         "Damping",
         "In write protect mode",
         34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        line.device().clearScript();
        ASSERT_EQ(run({"upload"}).exitCode, 0);
        if (!c.edit.empty()) {
            ASSERT_EQ(run(c.edit).exitCode, 0);
        }
        const auto before = line.device().state();
        if (c.deviceRefuses)
            line.device().forceCode(c.commandNumber, 7);
        line.device().clearLog();
        auto arguments = c.command;
        arguments.insert(arguments.begin(), "--events");
        const auto result = run(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        if (c.deviceRefuses) {
            // The DTM's message names the value it did not write and why.
            EXPECT_THAT(result.err, HasSubstr(") = "));
            EXPECT_THAT(result.err, HasSubstr(": not written"));
            EXPECT_EQ(line.device().requestCount(c.commandNumber), 1);
        } else {
            // The DD's check, which needs no device, refuses the data set before the device is
            // asked anything; the DTM's verification names the value.
            EXPECT_THAT(result.err, HasSubstr("Variable : " + std::string(c.variable) +
                                              " - HAS INVALID VALUE"));
            EXPECT_TRUE(line.device().requestLog().empty());
        }
        // Either way the frame hears of no write of the value.
        EXPECT_THAT(result.err,
                    Not(HasSubstr(std::string("AuditTrailVariableEvent fdt:name=\\\"") + c.label)));
        EXPECT_EQ(line.device().state().upperRangeValue, before.upperRangeValue);
        EXPECT_EQ(line.device().state().lowerRangeValue, before.lowerRangeValue);
        EXPECT_EQ(line.device().state().damping, before.damping);
        EXPECT_TRUE(stored(c.variable).second) << "still marked to be written";
    }
}

TEST_F(InstanceWriteTest, AValueTheDeviceSetsToTheNearestItCanIsWhatTheInstanceHolds) {
    // The device sets its damping in steps of 0.1 s: 2.55 s, put into the file by hand, is taken
    // as 2.5 s with response code 8 ("set to nearest possible value"). The write sends it when
    // it is marked to be written, the download whatever it is.
    for (const char* command : {"download", "write"}) {
        SCOPED_TRACE(command);
        std::filesystem::remove(file);
        line.device().state() = devices::sim::DeviceState{};
        ASSERT_EQ(run({"upload"}).exitCode, 0);
        const bool write = std::string_view(command) == "write";
        if (write) {
            ASSERT_EQ(run({"set", "pv_damping=1"}).exitCode, 0);
        }
        // As uploaded, a 4-byte float; as set, a double.
        handEditValue("pv_damping", write ? "R8 2.55" : "R4 2.55");
        const auto result = run({command});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_FLOAT_EQ(line.device().state().damping, 2.5f);
        EXPECT_THAT(result.err, HasSubstr("Write damping: the device took it and answered: "
                                          "Warning: set to nearest possible value; it holds "
                                          "Damping (pv_damping) = 2.5 s, not 2.55 s as sent"));
        EXPECT_EQ(stored("pv_damping"), std::make_pair(std::string("R4 2.5"), false));
        EXPECT_EQ(recorded("pv_damping"), "R4 2.5");
        const auto held = run({"parameters"});
        ASSERT_EQ(held.exitCode, 0) << held.err;
        const frame::ParameterDocument document(held.out);
        const auto* damping = document.find("pv_damping");
        ASSERT_TRUE(damping);
        EXPECT_EQ(damping->value, "2.5");
    }
}

TEST_F(InstanceWriteTest, AValueTheDeviceTookIsNoChangeAnyMoreWhenAnotherOneIsRefused) {
    // The message is written after the damping; the device refuses its command.
    for (const char* command : {"write", "download"}) {
        SCOPED_TRACE(command);
        std::filesystem::remove(file);
        line.device().state() = devices::sim::DeviceState{};
        ASSERT_EQ(run({"upload"}).exitCode, 0);
        line.device().forceCode(17, 7);
        const auto refused = run({command, "pv_damping=3", "message=NEVER WRITTEN"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_THAT(refused.err, HasSubstr("\n  Damping = 3.0 s\n"));
        EXPECT_THAT(refused.err, HasSubstr("saved the instance in " + file.string() +
                                           ": the values the device took are no longer marked "
                                           "to be written, the others still are"));
        EXPECT_EQ(stored("pv_damping"), std::make_pair(std::string("R8 3"), false));
        EXPECT_EQ(recorded("pv_damping"), "R4 3");
        EXPECT_TRUE(stored("message").second) << "still marked to be written";
    }
    // The next write sends what is still to be written, and nothing the device took.
    line.device().clearScript();
    line.device().clearLog();
    const auto again = run({"write"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(line.device().requestCount(34), 0);
    EXPECT_EQ(line.device().requestCount(17), 1);
    EXPECT_EQ(line.device().state().message.substr(0, 13), "NEVER WRITTEN");
}

TEST_F(InstanceWriteTest, ACancelledDownloadLeavesTheFileAsTheMessageSays) {
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    const auto onlineBefore = storedOnlineCount();
    const auto result = run({"--dialogs", "cancel", "download", "pv_damping=1.5"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("-> buttonCancel"));
    EXPECT_THAT(result.err, HasSubstr("the instance file " + file.string() +
                                      " holds the new value of pv_damping, still marked to be "
                                      "written; the download changed nothing else in it"));
    EXPECT_EQ(stored("pv_damping"), std::make_pair(std::string("R8 1.5"), true));
    EXPECT_EQ(storedOnlineCount(), onlineBefore);
    EXPECT_NE(line.device().state().damping, 1.5f);
    // Without edits of its own, a cancelled write leaves the file as it was, and says so.
    const auto content = frame::readWholeFile(file);
    const auto write = run({"--dialogs", "cancel", "write"});
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_THAT(write.err, HasSubstr("the instance file " + file.string() + " is left as it was"));
    EXPECT_EQ(frame::readWholeFile(file), content);
}

TEST_F(InstanceWriteTest, AStoredValueItsVariableCannotTakeIsRefusedBeforeAnythingIsWritten) {
    // A value set offline, then changed by hand in the file (with the checksum made anew), so
    // that a write sends it as well as a download. The DTM's verification of the writable
    // configuration names it before the device is asked anything; a date, which it leaves out
    // unless the user changed it, too, with the reason the parameter document gives.
    const std::string invalid = " - HAS INVALID VALUE";
    const struct {
        const char* variable;
        const char* set;
        std::string stored; // as the file holds the value set
        std::string edited;
        std::string says;
    } cases[] = {
        {"tag", "tag=NEWTAG", "NEWTAG", "NEWT\xEF\xBF\xBE", "Variable : tag" + invalid},
        {"descriptor", "descriptor=LOWER", "LOWER", "LOW\xC3\xA4R",
         "Variable : descriptor" + invalid},
        {"pv_damping", "pv_damping=3.5", "R8 3.5", "R8 99", "Variable : pv_damping" + invalid},
        // 30 March 2024, then 30 February, as HART keeps a date: day, month, year since 1900.
        {"date", "date=2024-03-30", "I4 " + std::to_string((30 << 16) | (3 << 8) | 124),
         "I4 " + std::to_string((30 << 16) | (2 << 8) | 124),
         "VARIABLE date: the value '30.2.2024' is no calendar date\nVariable : date" + invalid},
    };
    for (const auto& c : cases)
        for (const char* command : {"download", "write"}) {
            SCOPED_TRACE(std::string(c.variable) + " " + command);
            std::filesystem::remove(file);
            ASSERT_EQ(run({"upload"}).exitCode, 0);
            ASSERT_EQ(run({"set", c.set}).exitCode, 0);
            handEdit(c.stored, c.edited);
            const auto content = frame::readWholeFile(file);
            const auto device = line.device().state();
            const auto sent = line.device().requestLog().size();
            const auto result = run({command});
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_THAT(result.err, HasSubstr(c.says));
            for (auto request =
                     line.device().requestLog().begin() + static_cast<std::ptrdiff_t>(sent);
                 request != line.device().requestLog().end(); ++request)
                EXPECT_THAT(kWrites, Not(::testing::Contains(request->command)))
                    << "command " << request->command << " was sent";
            EXPECT_EQ(line.device().state().tag, device.tag);
            EXPECT_EQ(line.device().state().descriptor, device.descriptor);
            EXPECT_EQ(line.device().state().damping, device.damping);
            EXPECT_EQ(frame::readWholeFile(file), content);
        }
}

/// A value written by hand into the file that its variable cannot take is refused by `set` given
/// again, with the reason, whatever rule it breaks: the DTM judges a value equal to the one it
/// holds as `verify` judges it, rather than take it for no change. `write` names `set` as what
/// mends it, and a value it can take does.
TEST_F(InstanceWriteTest, SetRefusesAValueItsVariableCannotTakeAlsoWhenTheFileHoldsItAlready) {
    const std::string longDescriptor = "ABCDEFGHIJKLMNOPQRSTU";                            // 21
    const std::string longMessage = "THE MESSAGE OF THIS DEVICE IS LONGER THAN ITS FIELD"; // 51
    const std::string longTag = "PT-101 feed line pressure, north loop, second section.";  // 55
    const struct {
        const char* variable;
        std::string held;  // as the file stores it, edited by hand
        std::string given; // the same value, as `set` is given it
        std::string says;
        const char* mend; // a value it can take
    } cases[] = {
        {"descriptor", "BSTR \"" + longDescriptor + "\"", longDescriptor,
         "VARIABLE descriptor: the value '" + longDescriptor + "' is longer than its 16 characters",
         "LINE 4"},
        {"message", "BSTR \"" + longMessage + "\"", longMessage,
         "VARIABLE message: the value '" + longMessage + "' is longer than its 32 characters",
         "A SHORT ONE"},
        {"longTag", "BSTR \"" + longTag + "\"", longTag,
         "VARIABLE longTag: the value '" + longTag + "' is longer than its 32 characters",
         "PT-101"},
        {"country_code", "BSTR \"FRANCE\"", "FRANCE",
         "VARIABLE country_code: the value 'FRANCE' is longer than its 2 characters", "FR"},
        {"final_assembly_number", "I4 16777216", "16777216",
         "VARIABLE final_assembly_number: the value '16777216' does not fit its 3 bytes (0 to "
         "16777215)",
         "16777215"},
        {"display_mode", "I4 99", "99", "'99' is no entry of 'display_mode'", "PV"},
        {"pv_damping", "R4 99", "99",
         "VARIABLE pv_damping: the value '99' is outside the range 0 to 32 s", "3"},
        {"pv_damping", "R4 -1", "-1.0",
         "VARIABLE pv_damping: the value '-1' is outside the range 0 to 32 s", "0"},
        {"descriptor", "BSTR \"LOW~R\"", "low~r",
         "VARIABLE descriptor: the value 'LOW~R' holds '~', which HART packed ASCII cannot carry",
         "LOWER"},
        {"longTag", "BSTR \"FEED \xE2\x82\xAC\"", "FEED \xE2\x82\xAC",
         "holds '\xE2\x82\xAC', which a HART text (Latin-1) cannot carry", "FEED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        ASSERT_NO_FATAL_FAILURE(uploadHandEdited(c.variable, c.held));
        const auto content = frame::readWholeFile(file);
        const auto refused = run({"set", std::string(c.variable) + "=" + c.given});
        EXPECT_EQ(refused.exitCode, 2) << refused.err;
        EXPECT_THAT(refused.err, HasSubstr(c.says));
        EXPECT_TRUE(frame::readWholeFile(file) == content) << "the file changed";

        const auto written = run({"write"});
        EXPECT_EQ(written.exitCode, 1) << written.err;
        EXPECT_THAT(written.err, HasSubstr(std::string("(`set` mends ") + c.variable + ")"));
        const auto mended = run({"set", std::string(c.variable) + "=" + c.mend});
        EXPECT_EQ(mended.exitCode, 0) << mended.err;
        EXPECT_EQ(run({"verify"}).out, "valid\n");
    }

    // The value held given again, one its variable can take, is no fault.
    std::filesystem::remove(file);
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    handEditValue("pv_damping", "R4 2.5");
    const auto same = run({"set", "pv_damping=2.5"});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(same.out, "pv_damping = 2.5 s\n");
}

/// `write` and `download` given the value held by hand that its variable cannot take refuse it
/// as `set` does, before anything is sent; so does the DTM for a parameter document that gives
/// it. A document that hands every value back (the instance's own) gives none that is equal: it
/// is taken, so that a frame's copy with one value mended mends it.
TEST_F(InstanceWriteTest, AValueHeldByHandThatItsVariableCannotTakeIsRefusedByEveryEdit) {
    const struct {
        const char* variable;
        const char* held;
        const char* given;
        const char* says;
        const char* stand;     // a value it takes, that the document of the edit carries
        const char* standText; // and as the document writes it
        const char* heldText;  // and the value held as a document writes it
    } cases[] = {
        {"descriptor", "BSTR \"ABCDEFGHIJKLMNOPQRSTU\"", "ABCDEFGHIJKLMNOPQRSTU",
         "is longer than its 16 characters", "XYZZY", "string=\"XYZZY\"",
         "string=\"ABCDEFGHIJKLMNOPQRSTU\""},
        {"final_assembly_number", "I4 16777216", "16777216", "does not fit its 3 bytes", "4242",
         "number=\"4242\"", "number=\"16777216\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        ASSERT_NO_FATAL_FAILURE(uploadHandEdited(c.variable, c.held));
        const auto content = frame::readWholeFile(file);
        for (const char* command : {"write", "download"}) {
            SCOPED_TRACE(command);
            line.device().clearLog();
            const auto refused = run({command, std::string(c.variable) + "=" + c.given});
            EXPECT_EQ(refused.exitCode, 2) << refused.err;
            EXPECT_THAT(refused.err, HasSubstr(c.says));
            EXPECT_TRUE(line.device().requestLog().empty());
            EXPECT_TRUE(frame::readWholeFile(file) == content) << "the file changed";
        }

        const auto shown = run({"parameters"});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        auto edit = frame::ParameterDocument(shown.out).changed({{c.variable, c.stand}});
        const auto at = edit.find(c.standText);
        ASSERT_NE(at, std::string::npos) << edit;
        edit.replace(at, std::string(c.standText).size(), c.heldText);
        const auto document = testsupport::writeFile(file.parent_path() / "edit.xml", edit);
        const auto given = run({"set-parameters", document.string()});
        EXPECT_EQ(given.exitCode, 1) << given.err;
        EXPECT_THAT(given.err, HasSubstr(c.says));
        EXPECT_TRUE(frame::readWholeFile(file) == content) << "the file changed";

        const auto copy = testsupport::writeFile(file.parent_path() / "copy.xml", shown.out);
        const auto handedBack = run({"set-parameters", copy.string()});
        EXPECT_EQ(handedBack.exitCode, 0) << handedBack.err;
        EXPECT_EQ(run({"verify"}).exitCode, 1);
    }
}

TEST_F(InstanceWriteTest, TheDevicesOwnValueOfAVariableTheDdHoldsInvalidRefusesNothing) {
    // With scaling off the device reports its scaled unit as 250 ("not used"), which is no
    // entry of the DD's list; the DD holds the variable invalid then.
    line.device().state().scaledUnit = 250;
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    const auto verified = run({"verify"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(verified.out, "valid\n");
    for (const auto& [command, damping] : {std::pair{"write", 2.0f}, {"download", 3.0f}}) {
        SCOPED_TRACE(command);
        const auto sent = run({command, "pv_damping=" + std::to_string(static_cast<int>(damping))});
        EXPECT_EQ(sent.exitCode, 0) << sent.err;
        EXPECT_EQ(line.device().state().damping, damping);
        EXPECT_EQ(line.device().state().scaledUnit, 250);
    }

    // A value written by hand is checked as ever: with scaling on, the scaled unit is the
    // user's to choose, and 999 is none the DD offers.
    ASSERT_EQ(run({"set", "scaling_mode=Linear", "scaled_unit=m"}).exitCode, 0);
    handEditValue("scaled_unit", "I2 999");
    const auto refused = run({"verify"});
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_THAT(refused.out, HasSubstr("scaled_unit - HAS INVALID VALUE"));
    for (const char* command : {"write", "download"}) {
        SCOPED_TRACE(command);
        const auto requests = line.device().requestLog().size();
        EXPECT_EQ(run({command}).exitCode, 1);
        for (auto request =
                 line.device().requestLog().begin() + static_cast<std::ptrdiff_t>(requests);
             request != line.device().requestLog().end(); ++request)
            EXPECT_THAT(kWrites, Not(::testing::Contains(request->command)))
                << "command " << request->command << " was sent";
        EXPECT_EQ(line.device().state().scalingMode, 0);
    }
}

/// The scaled range set while scaling was on stays the user's change when scaling is turned off:
/// the DD no longer uses it, and it goes out with the write command of scaling itself.
TEST_F(InstanceWriteTest, AValueTheDdNoLongerUsesGoesOutWithTheChangeThatCarriesIt) {
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    ASSERT_EQ(run({"set", "scaling_mode=Linear", "scaled_upper=50"}).exitCode, 0);
    ASSERT_EQ(run({"set", "scaling_mode=Off"}).exitCode, 0);
    const auto verified = run({"verify"});
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
    const auto written = run({"write"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(line.device().state().scalingMode, 0);
    EXPECT_EQ(line.device().state().scaledUpper, 50.0f);
}

/// A data set that a download or a write would refuse, in part or after others were written,
/// for a reason that needs no device: `verify`, `download` and `write` refuse it alike, the two
/// before the first request, each naming the variable and the same reason, and the refusal says
/// what mends it.
TEST_F(InstanceWriteTest,
       ADataSetRefusedForAReasonThatNeedsNoDeviceIsRefusedAlikeBeforeAnyRequest) {
    const char* const rangeOrder = "Lower range value must be below upper range value";
    const std::string notUsed = "the change cannot be written: it is not valid with the other "
                                "values of the data set";
    // 30 February 2024, as HART keeps a date: day, month, year since 1900.
    const auto noDate = "I4 " + std::to_string((30 << 16) | (2 << 8) | 124);
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> sets;
        std::pair<std::string, std::string> handEdit; // variable and stored value, or none
        bool markedByHand;                            // the hand edit marks it to be written
        std::vector<std::string> edits;               // of the command itself
        const char* variable;                         // named as refused
        std::string reason;                           // shown by all three
        const char* mends;                            // the hint of download and write
    } cases[] = {
        {"range order after a unit change",
         {{"set", "pressure_unit=bar", "upper_range_value=-1"}},
         {},
         false,
         {},
         "upper_range_value",
         rangeOrder,
         "`set` mends upper_range_value"},
        {"range order alone",
         {{"set", "upper_range_value=200"}, {"set", "lower_range_value=250"}},
         {},
         false,
         {},
         "upper_range_value",
         rangeOrder,
         "`set` mends upper_range_value"},
        {"a character packed ASCII lacks",
         {},
         {"descriptor", "BSTR \"LINE~3 PRESSURE \""},
         false,
         {},
         "descriptor",
         "VARIABLE descriptor: the value 'LINE~3 PRESSURE ' holds '~', which HART packed ASCII "
         "cannot carry",
         "`set` mends descriptor"},
        {"a damping out of its range",
         {},
         {"pv_damping", "R4 99"},
         false,
         {},
         "pv_damping",
         "VARIABLE pv_damping: the value '99' is outside the range 0 to 32 s",
         "`set` mends pv_damping"},
        {"a date no calendar has, with a new tag",
         {{"set", "tag=PT-102"}},
         {"date", noDate},
         false,
         {},
         "date",
         "VARIABLE date: the value '30.2.2024' is no calendar date",
         "`set` mends date"},
        {"a read-only value out of its list",
         {},
         {"alarm_selection", "I4 7"},
         false,
         {},
         "alarm_selection",
         "VARIABLE alarm_selection: the value '7' is no entry of its enumeration",
         "an upload mends alarm_selection"},
        {"write protection out of its list",
         {},
         {"write_protect", "I4 7"},
         false,
         {},
         "write_protect",
         "VARIABLE write_protect: the value '7' is no entry of its enumeration",
         "an upload mends write_protect"},
        {"a transfer function out of its list",
         {},
         {"transfer_function", "I4 9"},
         false,
         {},
         "transfer_function",
         "VARIABLE transfer_function: the value '9' is no entry of its enumeration",
         "an upload mends transfer_function"},
        {"a scaled unit out of its list while scaling is off",
         {},
         {"scaled_unit", "I4 999"},
         false,
         {},
         "scaled_unit",
         "VARIABLE scaled_unit: the value '999' is no entry of its enumeration; it is not valid "
         "with the other values of the data set",
         "an upload mends scaled_unit"},
        {"a read-only value of its list, marked to be written",
         {},
         {"alarm_selection", "I4 1"},
         true,
         {},
         "alarm_selection",
         "VARIABLE alarm_selection: the change cannot be written: it is read-only",
         "an upload mends alarm_selection"},
        {"the scaled range set while scaling is off",
         {{"set", "scaled_upper=33"}},
         {},
         false,
         {},
         "scaled_upper",
         "VARIABLE scaled_upper: " + notUsed,
         "an upload mends scaled_upper"},
        {"the scaled range given with a damping, scaling off",
         {},
         {},
         false,
         {"scaled_upper=50", "pv_damping=3"},
         "scaled_upper",
         "VARIABLE scaled_upper: " + notUsed,
         "an upload mends scaled_upper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        line.device().state() = devices::sim::DeviceState{};
        ASSERT_EQ(run({"upload"}).exitCode, 0);
        for (const auto& set : c.sets)
            ASSERT_EQ(run(set).exitCode, 0);
        if (!c.handEdit.first.empty())
            handEditValue(c.handEdit.first, c.handEdit.second);
        if (c.markedByHand)
            handMark(c.handEdit.first);
        const auto named = "Variable : " + std::string(c.variable) + " - HAS INVALID VALUE";
        std::vector<std::string> verify{"verify"};
        for (const auto& edit : c.edits)
            verify.insert(verify.end(), {"--set", edit});
        const auto verified = run(verify);
        EXPECT_EQ(verified.exitCode, 1) << verified.err;
        EXPECT_THAT(verified.out, HasSubstr(c.reason + "\n" + named + "\n"));
        for (const char* command : {"download", "write"}) {
            SCOPED_TRACE(command);
            line.device().clearLog();
            std::vector<std::string> arguments{command};
            arguments.insert(arguments.end(), c.edits.begin(), c.edits.end());
            const auto refused = run(arguments);
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_THAT(refused.err, HasSubstr(c.reason + "\n" + named));
            EXPECT_THAT(refused.err, HasSubstr(std::string("nothing was sent (") + c.mends + ")"));
            EXPECT_TRUE(line.device().requestLog().empty()) << refused.err;
        }
        const devices::sim::DeviceState factory;
        EXPECT_EQ(line.device().state().pressureUnit, factory.pressureUnit);
        EXPECT_EQ(line.device().state().tag, factory.tag);
        EXPECT_EQ(line.device().state().damping, factory.damping);
        EXPECT_EQ(line.device().state().scaledUpper, factory.scaledUpper);
    }
}

TEST_F(InstanceWriteTest, AnUploadNamesEachEditNotYetWrittenThatItReplaces) {
    // Told also when the frame cancels every question.
    for (const auto& dialogs : std::vector<std::vector<std::string>>{{}, {"--dialogs", "cancel"}}) {
        SCOPED_TRACE(::testing::PrintToString(dialogs));
        std::filesystem::remove(file);
        ASSERT_EQ(run({"upload"}).exitCode, 0);
        ASSERT_EQ(run({"set", "pv_damping=7", "longTag=MY EDIT"}).exitCode, 0);
        // A read or a compare after an upload replaces them only in the DTM's copy, and says
        // so: what it shows or compares is the device's value.
        const auto read = run({"read", "pv_damping"});
        EXPECT_THAT(read.err, HasSubstr("(longTag, pv_damping) stay in the instance file"));
        EXPECT_THAT(read.err, HasSubstr("fdtframe read: Damping (pv_damping) = 7.0 s, not yet "
                                        "written to the device, stays in the instance file and is "
                                        "not shown: the read shows the device's value 0.4 s\n"));
        EXPECT_EQ(read.out, "pv_damping = 0.4 s\n");
        const auto compared = run({"compare-online", "--upload"});
        EXPECT_THAT(compared.err,
                    HasSubstr("fdtframe compare-online: Damping (pv_damping) = 7.0 s, not yet "
                              "written to the device, stays in the instance file and is not "
                              "compared: the upload took the device's value 0.4 s\n"));
        for (const auto& said : {read.err, compared.err})
            EXPECT_THAT(said, Not(HasSubstr("is replaced")));
        EXPECT_TRUE(stored("pv_damping").second);
        auto arguments = dialogs;
        arguments.push_back("upload");
        const auto uploaded = run(arguments);
        EXPECT_EQ(uploaded.exitCode, 0) << uploaded.err;
        EXPECT_THAT(uploaded.err, HasSubstr("Damping (pv_damping) = 7.0 s, not yet written to the "
                                            "device, is replaced by the device's value 0.4 s"));
        EXPECT_THAT(uploaded.err,
                    HasSubstr("(longTag) = MY EDIT, not yet written to the device, is replaced by "
                              "the device's value PT-101 feed line pressure"));
        EXPECT_THAT(uploaded.out, HasSubstr("pv_damping = 0.4 s\n"));
        EXPECT_EQ(stored("pv_damping").second, false);
        // Nothing left to lose: the next upload names nothing.
        const auto again = run({"upload"});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_THAT(again.err, Not(HasSubstr("not yet written")));
    }
}

TEST_F(InstanceWriteTest, AnImportNamesEachEditNotYetWrittenThatItReplaces) {
    // Data exported from an upload of a device as it comes from the factory, imported into an
    // upload of a configured one that holds two edits not yet written.
    const auto data = file.parent_path() / "factory.data";
    const auto factory = file.parent_path() / "factory.inst";
    ASSERT_EQ(line.run({"--instance", factory.string(), "upload"}).exitCode, 0);
    ASSERT_EQ(line.run({"--instance", factory.string(), "export", data.string()}).exitCode, 0);
    line.device().state() = testsupport::configured();
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    ASSERT_EQ(run({"set", "message=PENDMSG", "pv_damping=7"}).exitCode, 0);
    const auto imported = run({"import", data.string()});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_THAT(imported.err, HasSubstr("Message (message) = PENDMSG, not yet written to the "
                                        "device, is replaced by the imported value TPX-700 "
                                        "SAMPLE DEVICE\n"));
    EXPECT_THAT(imported.err, HasSubstr("Damping (pv_damping) = 7.0 s, not yet written to the "
                                        "device, is replaced by the imported value 0.4 s\n"));
    // What it replaced that was no change of the user's is not named.
    EXPECT_THAT(imported.err, Not(HasSubstr("(descriptor)")));
    EXPECT_EQ(stored("pv_damping"), std::make_pair(std::string("R4 0.4"), true));
}

TEST_F(InstanceWriteTest, AReadOnlyValueMarkedByHandIsNamedAndNeverSent) {
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    // The alarm selection (a jumper of the device, read-only) set to "Low" in the file, marked
    // to be written, its checksum made anew.
    handEditValue("alarm_selection", "I4 1");
    handMark("alarm_selection");
    ASSERT_EQ(stored("alarm_selection"), std::make_pair(std::string("I4 1"), true));
    for (const char* command : {"write", "download"}) {
        SCOPED_TRACE(command);
        line.device().clearLog();
        const auto result = run({command});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr("VARIABLE alarm_selection: the change cannot be "
                                          "written: it is read-only"));
        EXPECT_TRUE(line.device().requestLog().empty()) << result.err;
        EXPECT_EQ(line.device().state().alarmSelection, 0);
        EXPECT_EQ(stored("alarm_selection"), std::make_pair(std::string("I4 1"), true));
    }
}

TEST_F(InstanceWriteTest, AConnectRequestTheFrameRefusesConnectsNothing) {
    // A tag no XML document carries, saved by a version that let it through, and the device
    // that took it as far as packed ASCII goes.
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    line.device().setTag("NEWT?");
    handEdit("\"PT-101  \"", "\"NEWT\xEF\xBF\xBE  \"");
    const auto sent = line.device().requestLog().size();
    const auto result = run({"connect"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "") << result.err;
    EXPECT_THAT(result.err,
                HasSubstr("fdtframe: ConnectRequest of DTM-1: the document is refused: "));
    EXPECT_THAT(result.err, HasSubstr("; the frame refuses the ConnectRequest: "));
    EXPECT_EQ(line.device().requestLog().size(), sent) << "the device was not asked";
}

TEST_F(InstanceWriteTest, EveryDialogReachesTheFrameWhateverBecomesOfTheControlLibrary) {
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    const auto folder = file.parent_path();
    const auto damaged = testsupport::writeFile(folder / "libdamaged.so", "");
    const std::string question =
        "dialog: Before download: Loop should be removed from automatic control -> ";
    const struct {
        const char* library;
        std::filesystem::path server;
        std::vector<std::string> command;
        int exitCode;
        const char* answer;
        float damping;
    } cases[] = {
        {"missing",
         folder / "libmissing.so",
         {"--dialogs", "cancel", "download", "pv_damping=2.5"},
         1,
         "buttonCancel",
         0.4f},
        {"damaged", damaged, {"download", "pv_damping=2.5"}, 0, "buttonOk", 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        // The message object's class comes from the library the registry names, however much
        // of the library this process has loaded already.
        const testsupport::ScopedClassRemoval unloaded{std::string(lib::kMessageObjectProgID)};
        const testsupport::SampleDDRegistry elsewhere{
            testsupport::installedRegistryKeys("TSYHKV_H__301Ctrl.reg") + "\r\n[" +
            kMessageObjectServerKey + "]\r\n@=\"" + c.server.string() + "\"\r\n"};
        const auto result = run(c.command);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_THAT(result.err, HasSubstr(question + c.answer));
        EXPECT_FLOAT_EQ(line.device().state().damping, c.damping);
        if (c.server == damaged) {
            EXPECT_THAT(result.err, HasSubstr("cannot load '" + damaged.string() + "'"));
            EXPECT_THAT(result.err, Not(HasSubstr("Cancelled by user")));
        }
    }
    // An edit cancelled at the DD's prompt is named by the prompt, not by the damaged library,
    // which is named once.
    const testsupport::ScopedClassRemoval unloaded{std::string(lib::kMessageObjectProgID)};
    const testsupport::SampleDDRegistry elsewhere{
        testsupport::installedRegistryKeys("TSYHKV_H__301Ctrl.reg") + "\r\n[" +
        kMessageObjectServerKey + "]\r\n@=\"" + damaged.string() + "\"\r\n"};
    const auto content = frame::readWholeFile(file);
    const auto cancelled = run({"--dialogs", "cancel", "set", "upper_range_value=800"});
    EXPECT_EQ(cancelled.exitCode, 1);
    EXPECT_THAT(cancelled.err,
                HasSubstr("fdtframe set: the edits were cancelled at a dialog of the DTM (Loop to "
                          "manual: Loop should be removed from automatic control); nothing was "
                          "changed\n"));
    const auto loadFailure = "cannot load '" + damaged.string() + "'";
    EXPECT_EQ(cancelled.err.find(loadFailure), cancelled.err.rfind(loadFailure)) << cancelled.err;
    EXPECT_EQ(frame::readWholeFile(file), content);
}

TEST_F(InstanceWriteTest, ATagChangedOfflineIsWrittenToTheDevice) {
    for (const char* command : {"write", "download"}) {
        SCOPED_TRACE(command);
        std::filesystem::remove(file);
        line.device().setTag("PT-101");
        ASSERT_EQ(run({"upload"}).exitCode, 0);
        ASSERT_EQ(run({"set", "tag=PT-102"}).exitCode, 0);
        EXPECT_TRUE(stored("tag").second);
        const auto result = run({command});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(line.device().state().tag, "PT-102");
        EXPECT_FALSE(stored("tag").second);
        // The device is found by its new tag from now on.
        const auto connect = run({"connect"});
        EXPECT_EQ(connect.exitCode, 0) << connect.err;
        EXPECT_THAT(connect.out, HasSubstr("tag 'PT-102'"));
    }
}

/// A new instance holds the DD's defaults: its download sends them whole, the scaling
/// configuration included, and the device holds afterwards what the instance holds.
TEST_F(InstanceWriteTest, ANewInstanceDownloadsAndTheDeviceHoldsItsValues) {
    // The device holds other values before, so that each one read back is the download's.
    auto& device = line.device().state();
    device.scalingMode = 1;
    device.scaledUnit = 45; // m
    device.scaledUpper = 5.0f;
    device.scaledLower = 1.0f;
    device.damping = 3.0f;
    device.upperRangeValue = 500.0;
    device.lowerRangeValue = 10.0;
    device.descriptor = "OTHER TEXT";
    device.finalAssemblyNumber = 42;
    device.displayDecimals = 4;
    device.displayContrast = 3;
    device.displayLines = {1, 2};
    device.burstCommand = 3;
    // What the DD lets a download write; the transfer function, say, is the device's own.
    const std::vector<std::string> names = {
        "scaling_mode",      "scaled_unit",      "scaled_upper",
        "scaled_lower",      "pv_damping",       "upper_range_value",
        "lower_range_value", "descriptor",       "final_assembly_number",
        "display_decimals",  "display_contrast", "display_line1_var",
        "display_line2_var", "burst_mode_select"};
    const auto deviceLines = [&] {
        std::vector<std::string> read = {"read"};
        read.insert(read.end(), names.begin(), names.end());
        const auto result = run(read);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> lines;
        std::istringstream text(result.out);
        for (std::string each; std::getline(text, each);)
            lines.push_back(each);
        return lines;
    };

    ASSERT_EQ(run({"new"}).exitCode, 0);
    const auto parameters = run({"parameters"});
    ASSERT_EQ(parameters.exitCode, 0) << parameters.err;
    const frame::ParameterDocument instance(parameters.out);
    std::vector<std::string> instanceLines;
    for (const auto& name : names) {
        const auto* variable = instance.find(name);
        ASSERT_NE(variable, nullptr) << name << " has no value in a new instance";
        instanceLines.push_back(variable->line());
    }
    const auto before = deviceLines();
    ASSERT_EQ(before.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_NE(before[i], instanceLines[i]) << "the device holds " << names[i] << " already";

    const auto download = run({"download"});
    EXPECT_EQ(download.exitCode, 0) << download.err;
    EXPECT_THAT(download.err, Not(HasSubstr("not written")));
    EXPECT_EQ(deviceLines(), instanceLines);
    // Scaling is off, and the unit the device took with its range is the first the DD lists.
    EXPECT_EQ(device.scaledUnit, 57);
    EXPECT_FLOAT_EQ(device.scaledUpper, 100.0f);
    EXPECT_FLOAT_EQ(device.scaledLower, 0.0f);
}

} // namespace

namespace {

/// A download that succeeds records what the device took and gave, not the rest of the data set:
/// a value the DD lets no download write (the access code a new instance holds empty, the
/// transfer function) never went to the device.
TEST_F(InstanceWriteTest, ADownloadRecordsOnlyWhatTheDeviceTookOrGave) {
    line.device().state() = testsupport::configured();
    ASSERT_EQ(run({"new"}).exitCode, 0);
    const auto download = run({"download"});
    ASSERT_EQ(download.exitCode, 0) << download.err;
    const auto record = testsupport::storedVariables(file, "FDTONLINEDATA");
    const auto uploaded = file.parent_path() / "uploaded.inst";
    ASSERT_EQ(line.run({"--instance", uploaded.string(), "upload"}).exitCode, 0);
    const auto device = testsupport::storedVariables(uploaded, "FDTONLINEDATA");
    ASSERT_GT(record.size(), 3u);
    for (const auto& [name, entry] : record) {
        // What the device changes as it is written and read.
        if (name == "config_change_counter" || name == "device_status")
            continue;
        const auto held = device.find(name);
        ASSERT_NE(held, device.end()) << name << " is not the device's";
        EXPECT_EQ(entry.value, held->second.value) << name;
    }
}

TEST_F(InstanceWriteTest, APollingAddressAndLongTagChangedOfflineAreWrittenToTheDevice) {
    const std::string longTag = "FEED LINE 7 NORTH";
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> edits; // offline, one run each
        std::vector<std::string> command;
    } cases[] = {
        {"set + write", {{"set", "polling_address=5", "longTag=" + longTag}}, {"write"}},
        {"set + download", {{"set", "polling_address=5", "longTag=" + longTag}}, {"download"}},
        {"download NAME=VALUE", {}, {"download", "polling_address=5", "longTag=" + longTag}},
        // A later offline edit of something else leaves the address and long tag to be written.
        {"set, set again + write",
         {{"set", "polling_address=5", "longTag=" + longTag}, {"set", "pv_damping=1.5"}},
         {"write"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        line.device().setPollingAddress(0);
        line.device().state().longTag = "PT-101 feed line pressure";
        ASSERT_EQ(run({"upload"}).exitCode, 0);
        for (const auto& edit : c.edits)
            ASSERT_EQ(run(edit).exitCode, 0);
        if (!c.edits.empty()) {
            EXPECT_EQ(stored("polling_address"), std::make_pair(std::string("I2 5"), true));
            EXPECT_TRUE(stored("longTag").second);
        }
        const auto result = run(c.command);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The DTM found the device where it was and moved it.
        EXPECT_EQ(line.device().state().pollingAddress, 5);
        EXPECT_EQ(line.device().state().longTag.substr(0, longTag.size()), longTag);
        EXPECT_EQ(stored("polling_address"), std::make_pair(std::string("I2 5"), false));
        EXPECT_FALSE(stored("longTag").second);
        // From now on the instance finds the device at its new address, and reads back the
        // long tag it holds.
        const auto connect = run({"connect"});
        EXPECT_EQ(connect.exitCode, 0) << connect.err;
        EXPECT_THAT(connect.out, HasSubstr("connected to polling address 5: tag 'PT-101'"));
        const auto read = run({"read", "longTag"});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.out, "longTag = " + longTag + "\n");
    }
}

TEST_F(InstanceWriteTest, AnAddressOrTagTheDeviceHoldsAlreadyIsWhereTheDtmLooksNext) {
    // A device that started afresh (each run of the tool starts its simulated device with the
    // factory settings) is no longer where the instance wrote it to be.
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    ASSERT_EQ(run({"write", "polling_address=5", "tag=PT-102"}).exitCode, 0);
    line.device().setPollingAddress(0);
    line.device().setTag("PT-101");
    const auto lost = run({"connect"});
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_THAT(lost.err, HasSubstr("no device answers at polling address 5; the simulated loop "
                                    "has a device at polling address 0"));
    // Set back to what the device holds, the instance finds it there and writes the values.
    ASSERT_EQ(run({"set", "polling_address=0", "tag=PT-101"}).exitCode, 0);
    const auto write = run({"write"});
    EXPECT_EQ(write.exitCode, 0) << write.err;
    EXPECT_FALSE(stored("polling_address").second);
    EXPECT_FALSE(stored("tag").second);
    const auto connect = run({"connect"});
    EXPECT_EQ(connect.exitCode, 0) << connect.err;
    EXPECT_THAT(connect.out, HasSubstr("connected to polling address 0: tag 'PT-101'"));

    // A device that holds neither is another device: refused at once, nothing written.
    ASSERT_EQ(run({"set", "tag=PT-103"}).exitCode, 0);
    line.device().setTag("PT-999");
    line.device().clearLog();
    const auto start = line.clock().now();
    const auto other = run({"write"});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_THAT(other.err, HasSubstr("the DTM asked for the device at polling address 0 with the "
                                     "tag 'PT-101': the device at polling address 0 has the tag "
                                     "'PT-999', not 'PT-101'; at polling address 0 with the tag "
                                     "'PT-103': the device at polling address 0 has the tag "
                                     "'PT-999', not 'PT-103'"));
    EXPECT_LT(line.clock().now() - start, std::chrono::seconds(2));
    EXPECT_EQ(line.device().requestCount(18), 0);
    EXPECT_TRUE(stored("tag").second);
}

} // namespace
