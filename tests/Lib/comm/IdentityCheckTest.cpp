// Connecting the library's own component set on the sample DD to the simulated device: the
// identity check with command 0 accepts the device the DD describes and refuses every other.
#include "Lib/comm/CDDCommWrapper.h"

#include "Lib/common/interfaces/OnlineStates.h"
#include "devices/sim/DeviceIdentity.h"
#include "devices/sim/SimHartDevice.h"
#include "frame/FdtFrame.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/SampleOnlineSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

using devices::sim::IdentityProfile;
using testing::ElementsAre;
using testing::HasSubstr;
using namespace std::chrono_literals;

class IdentityCheckTest : public SampleOnlineSetTest {
protected:
    IdentityCheckTest() {
        gui()->SetMessageControl(messages);
        business->online = set;
        channel()->SetFDTModelProvider(business);
        channel()->SetOnlineStateListener([this](std::int32_t state) { stored.push_back(state); });
    }

    /// Connects as the job engine does: Connect, IsConnecting until the answer, then the check;
    /// the device's log keeps what was sent.
    bool connect() {
        if (!channel()->Connect())
            return false;
        dispatcher.runUntil([&] { return !channel()->IsConnecting(); }, 5s);
        const bool accepted = channel()->CheckConnection();
        runFor(100ms);
        return accepted;
    }

    std::shared_ptr<RecordingGuiBridge> messages = std::make_shared<RecordingGuiBridge>();
    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    std::shared_ptr<BusinessObjectDouble> business = addBusinessObjectDouble(*frameSide, "PT-101");
    std::vector<std::int32_t> stored;
};

TEST_F(IdentityCheckTest, DeviceTheDDDescribesIsAccepted) {
    const platform::hart::DDObjectRef pressure("pressure_value",
                                               platform::hart::DDObjectKind::Variable);
    set->DDWorkerDB()->SetVariableAvailable(pressure, true);
    EXPECT_TRUE(connect());
    // The data set's own setting refreshes it on connect: what it showed is gone.
    EXPECT_FALSE(set->DDWorkerDB()->ReadObject(pressure)->MakeVariable().Available());
    EXPECT_THAT(stored, ElementsAre(20, 21, 100));
    EXPECT_EQ(channel()->GetCheckConnectionState(), lib::ccsChecked);
    EXPECT_FALSE(channel()->Emulate());
    // One from the frame, which looks for the device, one of the identity check.
    EXPECT_EQ(frame.device().requestCount(0), 2);
    EXPECT_TRUE(messages->userMessages.empty());
    EXPECT_THAT(business->dtmStates, ElementsAre(8, 7));
    // The data set's configured number of reconnect attempts.
    EXPECT_EQ(channel()->ReconnectRetryCounter(), 2);
    std::int32_t address = -1;
    std::string tag;
    std::string longAddress;
    channel()->GetAddressInformation(address, tag, longAddress);
    EXPECT_EQ(address, 0);
    // As the device sends it: packed text padded with blanks.
    EXPECT_EQ(tag, frame.device().state().tag + "  ");
    EXPECT_FALSE(longAddress.empty());
}

TEST_F(IdentityCheckTest, DeviceWithAnotherIdentityIsRefusedAndNeverUsed) {
    const struct {
        IdentityProfile profile;
        const char* failedField; ///< the label whose lines end with " [!]"
    } cases[] = {
        {IdentityProfile::WrongDeviceType, "Device type"},
        {IdentityProfile::ForeignVendor, "Device type"},
        {IdentityProfile::WrongRevision, "Device revision"},
        {IdentityProfile::Hart6Revision, "Universal revision"},
        {IdentityProfile::BadHardware, "Hardware revision"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failedField);
        frame.device().identity(c.profile);
        stored.clear();
        messages->userMessages.clear();
        EXPECT_FALSE(connect());
        EXPECT_THAT(stored, ElementsAre(20, 21, 3, 10, 11, 1));
        EXPECT_EQ(channel()->GetCheckConnectionState(), lib::ccsWrongDevice);
        EXPECT_TRUE(channel()->Emulate());
        EXPECT_FALSE(channel()->CheckConnection());
        EXPECT_TRUE(channel()->DisconnectRequested());
        EXPECT_FALSE(channel()->ReconnectTimerRunning());
        EXPECT_EQ(business->dtmStates.back(), 10);

        ASSERT_EQ(messages->userMessages.size(), 1u);
        const auto& message = messages->userMessages[0];
        EXPECT_EQ(message.title, "could not establish a connection");
        EXPECT_THAT(message.prompt,
                    testing::StartsWith("The connected device does not match to the current "
                                        "DTM.\r\nCheck failed for follwing items:\r\n\t"));
        // The failed field's lines end with the mark.
        const auto field = message.prompt.find(std::string("\r\n\t") + c.failedField + ":");
        ASSERT_NE(field, std::string::npos);
        auto end = field + 3;
        while ((end = message.prompt.find("\r\n\t", end)) != std::string::npos &&
               message.prompt.compare(end, 4, "\r\n\t\t") == 0)
            ++end;
        const auto block = message.prompt.substr(field, end == std::string::npos ? std::string::npos
                                                                                 : end - field);
        EXPECT_THAT(block, testing::EndsWith(" [!]"));
        EXPECT_THAT(block, HasSubstr("EXPECTED: "));
        // Nothing was sent to the refused device after its identity.
        EXPECT_EQ(frame.device().requestCount(1), 0);
        // Refused devices stay refused; the next case connects anew.
        channel()->SetDisconnectRequested(false);
    }
}

TEST_F(IdentityCheckTest, IdentityReadWithoutUsableAnswerMeansNoDevice) {
    const struct {
        const char* name;
        std::function<void(devices::sim::SimHartDevice&)> script;
    } cases[] = {
        {"communication error", [](auto& d) { d.commError(0x08, 1, {0}); }},
        {"silent", [](auto& d) { d.silent(devices::sim::SimHartDevice::kForever, {0}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stored.clear();
        ASSERT_TRUE(channel()->Connect());
        dispatcher.runUntil([&] { return !channel()->IsConnecting(); }, 5s);
        c.script(frame.device());
        EXPECT_FALSE(channel()->CheckConnection());
        runFor(100ms);
        // Never taken for the device: the DD's own values would have passed the check.
        EXPECT_THAT(stored, ElementsAre(20, 21, 2, 10, 11, 1));
        EXPECT_NE(channel()->GetCheckConnectionState(), lib::ccsChecked);
        EXPECT_TRUE(channel()->Emulate());
        frame.device().clearScript();
        channel()->SetDisconnectRequested(true); // no reconnect into the next case
        runFor(6s);
    }
}

TEST_F(IdentityCheckTest, MismatchMessageListsEveryComparedField) {
    frame.device().identity(IdentityProfile::WrongDeviceType);
    connect();
    ASSERT_EQ(messages->userMessages.size(), 1u);
    const auto& prompt = messages->userMessages[0].prompt;
    EXPECT_THAT(prompt, HasSubstr("\r\n\tDevice type:\r\n\t\tDEVICE: 58280"));
    EXPECT_THAT(prompt, HasSubstr("\r\n\t\tEXPECTED: 58279 (TPX-700) [!]"));
    EXPECT_THAT(prompt,
                HasSubstr("\r\n\tUniversal revision:\r\n\t\tDEVICE: 7\r\n\t\tEXPECTED: 7..7"));
    // A field without allowed values shows the device's value alone.
    EXPECT_THAT(prompt, HasSubstr("\r\n\tSoftware revision:\r\n\t\tDEVICE: 12"));
    EXPECT_THAT(prompt,
                testing::Not(HasSubstr("Software revision:\r\n\t\tDEVICE: 12\r\n\t\tEXPECTED")));
    EXPECT_THAT(prompt, HasSubstr("Hardware revision:\r\n\t\tDEVICE: 2\r\n\t\tEXPECTED: >1"));
}

TEST_F(IdentityCheckTest, AcceptedDeviceIsUsedAndDisconnectedOnRequest) {
    ASSERT_TRUE(connect());
    stored.clear();
    EXPECT_TRUE(channel()->DisConnect());
    runFor(100ms);
    EXPECT_THAT(stored, ElementsAre(10, 11, 1));
    EXPECT_TRUE(channel()->Emulate());
    EXPECT_TRUE(frame.channel().connections().empty());
    // A new connect checks the identity again.
    stored.clear();
    EXPECT_TRUE(connect());
    EXPECT_THAT(stored, ElementsAre(20, 21, 100));
    EXPECT_EQ(frame.device().requestCount(0), 4);
}

TEST_F(IdentityCheckTest, DeviceThatStopsAnsweringIsReconnectedAndCheckedAgain) {
    ASSERT_TRUE(connect());
    stored.clear();
    frame.device().silent();
    set->DDKernelExtension()->ReadVariable(
        platform::hart::DDObjectRef("pressure_value", platform::hart::DDObjectKind::Variable));
    EXPECT_THAT(stored, ElementsAre(2, 10, 11));
    frame.device().clearScript();
    runFor(6s);
    EXPECT_THAT(stored, ElementsAre(2, 10, 11, 1, 20, 21, 100));
    EXPECT_EQ(channel()->GetCheckConnectionState(), lib::ccsChecked);
    EXPECT_EQ(frame.device().requestCount(0), 4); // two connects, two identity checks
}

TEST_F(IdentityCheckTest, ConnectionSettingsTravelBetweenTheDataSets) {
    // The offline data set holds the persisted address settings.
    const auto offline = std::make_shared<lib::CDDComponents>();
    offline->SetDataModelClass("SamplePT7.DDDataModel");
    offline->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
    offline->SetCommWrapperClass(std::string(lib::CDDCommWrapper::ProgID));
    offline->Initialize(true);
    business->offline = offline;
    const platform::hart::DDObjectRef tag("tag", platform::hart::DDObjectKind::Variable);
    const auto tagIn = [&](const std::shared_ptr<lib::CDDComponents>& dataSet) {
        return dataSet->DDWorkerDB()->ReadObject(tag)->MakeVariable().Value().toString();
    };
    const auto deviceTag = frame.device().state().tag;
    offline->DDWorkerDB()->WriteValue(tag, platform::com::Variant(deviceTag));
    set->DDWorkerDB()->WriteValue(tag, platform::com::Variant("OTHER"));

    ASSERT_TRUE(connect());
    // The connect asked for the device under the offline set's tag.
    EXPECT_THAT(frame.channel().calls().front().document,
                HasSubstr("fdt:tag=\"" + deviceTag + "\""));
    // The disconnect copies the device's values back into the offline set, over a stale copy
    // but never over a change the user made there that still waits to be written.
    offline->DDWorkerDB()->WriteValue(tag, platform::com::Variant("STALE"));
    offline->DDWorkerDB()->SetVariableToBeWritten(tag, false);
    channel()->DisConnect();
    runFor(100ms);
    // (as the device sends it: packed text padded with blanks)
    EXPECT_EQ(tagIn(offline), deviceTag + "  ");

    ASSERT_TRUE(connect());
    offline->DDWorkerDB()->WriteValue(tag, platform::com::Variant("PT-102"));
    offline->DDWorkerDB()->SetVariableToBeWritten(tag, true);
    channel()->DisConnect();
    runFor(100ms);
    EXPECT_EQ(tagIn(offline), "PT-102");
    offline->PrepareTermination();
}

} // namespace
} // namespace testsupport
