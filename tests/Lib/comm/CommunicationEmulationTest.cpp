// The command channel of the sample DD's online set with the outside emulator: in mode 1 the
// emulator stand-in answers every exchange (from the simulated device, or with the names and
// values it was given), in mode 2 it is handed every exchange the device has answered.
#include "Lib/comm/CDDCommWrapper.h"

#include "Lib/comm/CDDCommEmulatorData.h"
#include "frame/EmulatedLoop.h"
#include "platform/emul/CommunicationData.h"
#include "platform/emul/EmulatorEngine.h"
#include "platform/emul/EmulatorInfo.h"
#include "tests/support/SampleOnlineSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::com::Variant;
using platform::emul::CommunicationData;
using platform::emul::EmulatorEngine;

// Gives the registry text that sets the emulator mode. The dword takes eight hex digits, seven of
// them written here, so mode must be a single digit: 2 becomes 00000002.
std::string emulatorMode(int mode) {
    return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\Emulator]\n\"Mode\"=dword:0000000" +
           std::to_string(mode) + "\n";
}

/// An emulated device that hands each record to a test's function.
class ScriptedEmulator : public platform::emul::EmulatedDevice {
public:
    explicit ScriptedEmulator(std::function<void(CommunicationData&)> answer)
        : m_answer(std::move(answer)) {}
    void answer(CommunicationData& record) override { m_answer(record); }

private:
    std::function<void(CommunicationData&)> m_answer;
};

// The mode is a template argument because the base fixture needs the registry text in its
// constructor and the test framework creates fixtures without arguments.
template <int Mode> class EmulatedSet : public testsupport::SampleOnlineSetTest {
protected:
    EmulatedSet() : SampleOnlineSetTest(emulatorMode(Mode)) {}
    // The emulator's device is thread state and outlives the fixture, so without this reset the
    // next test on the thread would start with this one's device.
    void TearDown() override { EmulatorEngine::resetThreadState(); }

    void answerFromTheDevice() {
        EmulatorEngine::setDevice(std::make_shared<frame::EmulatedLoop>(frame.sharedLoop()));
    }
    // Clears the availability first so that the read calls for a fresh exchange and is not met
    // from the value already stored.
    void readAnew(const std::string& name) {
        workerDB()->SetVariableAvailable(variableRef(name), false);
        kernel()->ReadVariable(variableRef(name));
    }
    double value(const std::string& name) { return stored(name).Value().toDouble(); }
};

using EmulatorModeOne = EmulatedSet<1>;
using EmulatorModeTwo = EmulatedSet<2>;

// Takes one connection through its whole life, from connect over a read and a write to disconnect,
// while the simulated device answers through the emulator. The device's own count of command 17
// shows that the write reached it.
TEST_F(EmulatorModeOne, TheEmulatorAnswersConnectCommandsAndDisconnectWithoutTheFrame) {
    ASSERT_EQ(channel()->EmulatorMode(), 1);
    answerFromTheDevice();
    ASSERT_TRUE(connect());
    EXPECT_EQ(channel()->GetOnlineState(), 100);

    device().setTag("EMULATED");
    readAnew("tag");
    EXPECT_EQ(stored("tag").Value().toString(), "EMULATED");
    EXPECT_EQ(commandsSent(), (std::vector<int>{13}));
    EXPECT_EQ(channel()->LastResult(), 0);
    EXPECT_EQ(channel()->CommandsInProgressCount(), 0);

    kernel()->WriteVariable(variableRef("message"), Variant(std::string("THROUGH EMULATOR")));
    EXPECT_EQ(device().requestCount(17), 1);

    EXPECT_TRUE(channel()->DisConnect());
    runFor(std::chrono::seconds(1));
    EXPECT_EQ(channel()->GetOnlineState(), 1);
    EXPECT_TRUE(frame.channel().calls().empty()) << "nothing went through the frame's channel";
}

TEST_F(EmulatorModeOne, DynamicReplyValuesMoveByTheirUnit) {
    answerFromTheDevice();
    ASSERT_TRUE(connect());
    readAnew("loop_current");
    // From now on the emulator answers with the values it is handed.
    EmulatorEngine::setDevice(nullptr);
    // Each draw shifts the result around the middle: 0.5 adds nothing, 0.0 takes 2 from the
    // current and 5 from the percentage, and 0.99 adds 1.96 and 4.9. Starting at 12 with a draw of
    // 0.0, the current is expected at 12 + 0.2 * 12 - 2 = 12.4.
    const struct { double r; } draws[] = {{0.5}, {0.0}, {0.99}};
    for (const auto& draw : draws) {
        SCOPED_TRACE(draw.r);
        channel()->SetRandomSource([&] { return draw.r; });
        // Both values are taken before the read because the expectation builds on them, and
        // reading loop_current alone renews percent_of_range as well.
        const double current = value("loop_current");
        const double percent = value("percent_of_range");
        readAnew("loop_current");
        EXPECT_NEAR(value("loop_current"),
                    current + 0.2 * ((20 - current) + 4) + 4 * (draw.r - 0.5), 1e-4);
        EXPECT_NEAR(value("percent_of_range"),
                    percent + 0.2 * (100 - percent) + 10 * (draw.r - 0.5), 1e-4);
    }
}

// The reply holds status bytes alone. 88 has its top bit set, which in HART marks a communication
// error, so it goes to the second status byte and the response code stays 0.
TEST_F(EmulatorModeOne, AReplyWithACommunicationErrorGivesItsStatusBytes) {
    answerFromTheDevice();
    ASSERT_TRUE(connect());
    EmulatorEngine::setDevice(std::make_shared<ScriptedEmulator>(
        [](CommunicationData& record) { record.SetResponseData("88 40"); }));
    readAnew("message");
    const auto status = channel()->LastStatus();
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0x88);
    EXPECT_EQ(status[2], 0x40);
    EXPECT_EQ(channel()->CommandsInProgressCount(), 0);
}

TEST_F(EmulatorModeOne, AnExchangeTheEmulatorNeverAnswersTimesOut) {
    answerFromTheDevice();
    ASSERT_TRUE(connect());
    // Throwing leaves the record without a reply, so the exchange can end only by failing; the
    // count of commands in progress must still return to 0.
    EmulatorEngine::setDevice(std::make_shared<ScriptedEmulator>([](CommunicationData&) {
        throw platform::com::ComError(platform::com::E_FAIL, "test", "silent");
    }));
    readAnew("message");
    EXPECT_NE(channel()->LastResult(), 0);
    EXPECT_EQ(channel()->CommandsInProgressCount(), 0);
}

TEST_F(EmulatorModeTwo, EveryAnsweredExchangeIsHandedToTheEmulatorToo) {
    struct Handed {
        int command;
        std::string responseData;
        std::vector<std::string> replyNames;
    };
    std::vector<Handed> handed;
    EmulatorEngine::setDevice(std::make_shared<ScriptedEmulator>([&](CommunicationData& record) {
        Handed h{record.Command(), record.ResponseData(), {}};
        for (const auto& entry : *record.ResponseInfo())
            h.replyNames.push_back(entry.name);
        handed.push_back(h);
        record.SetResponseInfo(record.ResponseInfo());
        record.SetResponseType(1);
    }));
    ASSERT_TRUE(connect());
    // Drops whatever connecting handed over, so that the count of one below covers the tag read
    // alone.
    handed.clear();

    device().setTag("DEVICE01");
    readAnew("tag");
    EXPECT_EQ(commandsSent(), (std::vector<int>{13})) << "the device answered";
    EXPECT_EQ(stored("tag").Value().toString(), "DEVICE01");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].command, 13);
    // The two status bytes come first among the reply entries, so the tag is the third.
    EXPECT_EQ(handed[0].replyNames.at(2), "tag");
    // The reply bytes encoded anew from the reply variables: status bytes, then the packed tag.
    EXPECT_GE(handed[0].responseData.size(), 3u * 2 - 1);
    EXPECT_EQ(channel()->CommandsInProgressCount(), 0);
    EXPECT_FALSE(frame.channel().calls().empty());
}

TEST(CDDCommEmulatorData, KeepsTheLongAddressAsANumberAndStartsWithEmptyLists) {
    lib::CDDCommEmulatorData data;
    EXPECT_EQ(data.RequestInfo()->Count(), 0);
    EXPECT_EQ(data.ResponseInfo()->Count(), 0);
    EXPECT_EQ(data.Callback(), nullptr);
    data.SetLongAddr("0042");
    EXPECT_EQ(data.LongAddr(), "42");
    // A refused text throws and leaves the earlier address in place.
    EXPECT_THROW(data.SetLongAddr("26E1000001"), platform::com::ComError);
    EXPECT_EQ(data.LongAddr(), "42");
}

} // namespace
