// The command channel's online state machine and connection-check states on a data set held in
// a map, with the frame's channel to the simulated device.
#include "Lib/comm/CDDCommWrapper.h"

#include "Lib/common/interfaces/OnlineStates.h"
#include "frame/FdtFrame.h"
#include "platform/com/ClassRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/Lib/comm/CommTestSet.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/ChannelSet.h"
#include "tests/support/SdkDoubles.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace testsupport {
namespace {

using lib::CDDCommWrapper;
using namespace platform::hart;
using platform::com::Variant;
using testing::ElementsAre;
using namespace std::chrono_literals;

class OnlineStateTest : public VirtualTimeTest {
protected:
    OnlineStateTest() {
        set->kernel->db = set->db;
        for (const auto& [name, value] : std::vector<std::pair<std::string, Variant>>{
                 {"__TSY__OnlineMode", Variant(0)},
                 {"__TSY__LASTCOMMUNICATIONSTATUS", Variant(100)},
                 {"__TSY__DTMOnlineState", Variant(0)},
                 {"polling_address", Variant(0)},
                 {"tag", Variant(frame.device().state().tag)}})
            set->db->add(variable(name, ddvTInteger, 2, value));
        set->channel = std::dynamic_pointer_cast<CDDCommWrapper>(
            platform::com::CreateObject(CDDCommWrapper::ProgID));
        channel = set->channel;
        channel->SetComponentModel(set);
        channel->SetFDTModelProvider(business);
        channel->SetSdkManager(sdk);
        channel->SetOnlineStateListener([this](std::int32_t state) { stored.push_back(state); });
        channel->Initialize();
    }
    ~OnlineStateTest() override { channel->SetComponentModel(nullptr); }

    std::int32_t state() { return channel->GetOnlineState(); }
    /// Puts the stored state to `value` directly, as if the channel had got there.
    void storeDirectly(std::int32_t value) {
        set->db->WriteValue(DDObjectRef("__TSY__DTMOnlineState", DDObjectKind::Variable),
                            Variant(value));
    }
    /// Given the frame's channel and connected, the identity check passed (the map data set
    /// has no command 0 to check with).
    void connect() {
        channel->SetFDTCommunication(frame.communication());
        ASSERT_TRUE(channel->Connect());
        dispatcher.runUntil([&] { return !channel->IsConnecting(); }, 5s);
        ASSERT_TRUE(channel->CheckConnection());
        ASSERT_EQ(state(), 100);
        stored.clear();
        sdk->states.clear();
        business->dtmStates.clear();
        frameSide->log().clear();
    }

    platform::registry::ScopedRegistry registry{
        platform::registry::Registry::loadFromText("Windows Registry Editor Version 5.00\r\n")};
    SimulatedFrameChannel frame{clock};
    std::shared_ptr<ChannelSet> set = std::make_shared<ChannelSet>();
    /// The frame's side of the instance: its container hears the channel's notices.
    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    std::shared_ptr<BusinessObjectDouble> business = addBusinessObjectDouble(*frameSide, "PT-101");
    std::shared_ptr<RecordingSdkManager> sdk = std::make_shared<RecordingSdkManager>();
    std::shared_ptr<CDDCommWrapper> channel;
    std::vector<std::int32_t> stored;
};

TEST_F(OnlineStateTest, TransitionTableAcceptsExactlyTheListedSourceStates) {
    const std::vector<std::int32_t> states = {0, 1, 2, 3, 10, 11, 20, 21, 100};
    const std::map<std::int32_t, std::set<std::int32_t>> allowed = {{0, {1}},
                                                                    {1, {0, 11, 20, 21, 100}},
                                                                    {2, {1, 20, 21, 100}},
                                                                    {3, {21}},
                                                                    {10, {2, 3, 20, 21, 100}},
                                                                    {11, {10}},
                                                                    {20, {1}},
                                                                    {21, {20}},
                                                                    {100, {11, 21}},
                                                                    {5, {}},
                                                                    {50, {}},
                                                                    {101, {}},
                                                                    {-1, {}}};
    // The frame's channel is set, so state 0 is no release of the channel.
    channel->SetFDTCommunication(frame.communication());
    for (const auto& [target, sources] : allowed)
        for (const auto from : states) {
            SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(target));
            storeDirectly(from);
            stored.clear();
            sdk->states.clear();
            const bool result = channel->RequestOnlineState(target);
            ASSERT_FALSE(stored.empty());
            if (sources.count(from) > 0) {
                EXPECT_EQ(stored.front(), target);
            } else {
                // Refused: the unchanged state is stored and announced once more.
                EXPECT_FALSE(result);
                EXPECT_THAT(stored, ElementsAre(from));
                EXPECT_THAT(sdk->states, ElementsAre(from));
            }
            runFor(10ms);
        }
}

TEST_F(OnlineStateTest, CheckStateTableAcceptsExactlyTheListedSources) {
    // The path from the initial state to each state.
    const std::map<std::int32_t, std::vector<std::int32_t>> paths = {{-1, {}},
                                                                     {0, {0}},
                                                                     {1, {0, 1}},
                                                                     {2, {0, 1, 2}},
                                                                     {3, {0, 1, 2, 3}},
                                                                     {4, {0, 1, 2, 3, 4}},
                                                                     {5, {0, 1, 2, 3, 5}},
                                                                     {6, {0, 1, 6}}};
    const std::map<std::int32_t, std::set<std::int32_t>> accepted = {
        {0, {-1, 1, 4, 5, 6}}, {1, {0, 5, 6}}, {2, {1, 4}}, {3, {2}}, {4, {3}}, {5, {3}},
        {6, {1, 2, 3, 4}},     {-1, {}},       {7, {}}};
    for (const auto& [target, sources] : accepted)
        for (const auto& [from, path] : paths) {
            SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(target));
            CDDCommWrapper fresh;
            for (const auto step : path)
                ASSERT_TRUE(fresh.SetCheckConnectionState(step));
            const bool expected = sources.count(from) > 0;
            EXPECT_EQ(fresh.SetCheckConnectionState(target), expected);
            EXPECT_EQ(fresh.GetCheckConnectionState(), expected ? target : from);
        }
}

TEST_F(OnlineStateTest, ConnectPassesConnectingAndCheckToConnected) {
    channel->SetFDTCommunication(frame.communication());
    EXPECT_THAT(stored, ElementsAre(1));
    EXPECT_EQ(channel->ReconnectRetryCounter(), 2);
    stored.clear();

    ASSERT_TRUE(channel->Connect());
    EXPECT_THAT(stored, ElementsAre(20));
    EXPECT_EQ(channel->GetCheckConnectionState(), lib::ccsConnecting);
    EXPECT_TRUE(channel->IsConnecting());
    dispatcher.runUntil([&] { return !channel->IsConnecting(); }, 5s);
    EXPECT_THAT(stored, ElementsAre(20, 21));
    EXPECT_EQ(channel->GetCheckConnectionState(), lib::ccsCheckRequest);
    EXPECT_TRUE(channel->CheckConnection());
    EXPECT_THAT(stored, ElementsAre(20, 21, 100));
    EXPECT_FALSE(channel->Emulate());

    // The short address as digits alone, the tag as the data set has it.
    const auto& request = frame.channel().calls().front();
    EXPECT_THAT(request.document, testing::HasSubstr("shortAddress=\"0\""));
    EXPECT_THAT(request.document, testing::HasSubstr(frame.device().state().tag));
    EXPECT_THAT(business->dtmStates, ElementsAre(8, 7));
    // The manager hears every state but the one the identity check reaches.
    EXPECT_THAT(sdk->states, ElementsAre(1, 20, 21));
    // The frame hears of each change of state class: 0 to 1, 1 to 2, 2 to 3.
    EXPECT_EQ(frameSide->log().count("OnFunctionChanged"), 3u);

    // Connect while connected sends nothing more.
    EXPECT_TRUE(channel->Connect());
    EXPECT_EQ(frame.channel().calls().size(), 1u);
}

TEST_F(OnlineStateTest, ConnectAnsweredWithErrorsEndsNotConnected) {
    const struct {
        const char* name;
        std::optional<std::string> answer; ///< none: the frame refuses the request
        const char* prompt;
        bool retry; ///< the reconnect timer runs afterwards
    } cases[] = {
        // An empty answer switches the automatic reconnect off.
        {"empty response", "", "Connect request failed", false},
        {"refused request", std::nullopt, "Connect request failed", false},
        {"communication error", "<FDT><fdt:CommunicationError communicationError=\"busy\"/></FDT>",
         "Connection to device could not be established!", true},
    };
    channel->SetFDTCommunication(frame.communication());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stored.clear();
        set->gui->userMessages.clear();
        if (c.answer)
            frame.channel().answerNextWith(frame::HartChannel::Kind::Connect, *c.answer, 100ms);
        else
            frame.channel().refuseNext(frame::HartChannel::Kind::Connect);
        channel->Connect();
        runFor(1s);
        EXPECT_THAT(stored, ElementsAre(20, 2, 10, 11, 1));
        ASSERT_EQ(set->gui->userMessages.size(), 1u);
        // Handed over in every language: the bridge picks the user's.
        EXPECT_THAT(set->gui->userMessages[0].title,
                    testing::StartsWith("could not establish a connection|"));
        EXPECT_THAT(set->gui->userMessages[0].prompt, testing::StartsWith(c.prompt));
        EXPECT_EQ(channel->ReconnectTimerRunning(), c.retry);
        EXPECT_TRUE(channel->Emulate());
        EXPECT_EQ(channel->CommandsInProgressCount(), 0);
        EXPECT_GT(business->cancelledJobs, 0);
    }
}

TEST_F(OnlineStateTest, ConnectWithoutAnswerEndsAtItsTimeOut) {
    channel->SetFDTCommunication(frame.communication());
    frame.channel().answerNextWith(frame::HartChannel::Kind::Connect, std::nullopt);
    channel->Connect();
    runFor(10s);
    EXPECT_TRUE(channel->IsConnecting());
    EXPECT_THAT(stored, ElementsAre(1, 20));
    runFor(15s); // past the 20 s time-out and the next sweep
    EXPECT_FALSE(channel->IsConnecting());
    EXPECT_THAT(stored, ElementsAre(1, 20, 2, 10, 11, 1));
    EXPECT_EQ(channel->LastResult(), -3);
}

TEST_F(OnlineStateTest, UserDisconnectEndsInNotConnectedWithoutReconnect) {
    connect();
    EXPECT_TRUE(channel->DisConnect());
    EXPECT_THAT(stored, ElementsAre(10, 11));
    EXPECT_TRUE(channel->Emulate());
    runFor(100ms);
    EXPECT_THAT(stored, ElementsAre(10, 11, 1));
    // Told by the answer and by the arrival in state 1 alike.
    EXPECT_THAT(business->dtmStates, ElementsAre(10, 10));
    EXPECT_FALSE(channel->ReconnectTimerRunning());
    EXPECT_TRUE(frame.channel().connections().empty());
}

TEST_F(OnlineStateTest, UserDisconnectWaitsForTheCommandInProgress) {
    connect();
    frame.device().delay(devices::sim::SimHartDevice::Time(300));
    DDCommand command;
    command.SetNumber(1);
    DDTransaction transaction(0);
    transaction.SetReplyItems(statusItems());
    command.Transactions().Add(transaction);
    const auto definition = std::make_shared<DDTransactionDef>(command, 0);
    channel->AsyncExecuteCommand(definition);
    ASSERT_EQ(channel->CommandsInProgressCount(), 1);
    const auto start = clock.now();
    EXPECT_TRUE(channel->DisConnect());
    // The answer came inside the wait and was handed to the kernel before the disconnect.
    ASSERT_EQ(set->kernel->ended.size(), 1u);
    EXPECT_EQ(set->kernel->ended[0], definition);
    EXPECT_GE(clock.now() - start, 300ms);
    EXPECT_EQ(frame.device().requestCount(1), 1);
}

TEST_F(OnlineStateTest, DisconnectTheFrameRefusesKeepsTheConnection) {
    connect();
    frame.channel().refuseNext(frame::HartChannel::Kind::Disconnect);
    channel->DisConnect();
    runFor(100ms);
    EXPECT_THAT(stored, ElementsAre(10, 11, 100));
    // Unlike the arrival from a passed check, the return to 100 is announced to the manager.
    EXPECT_THAT(sdk->states, ElementsAre(10, 11, 100));
    EXPECT_FALSE(channel->Emulate());
    ASSERT_FALSE(set->gui->evaluationErrors.empty());
    EXPECT_THAT(set->gui->evaluationErrors.back(),
                testing::StartsWith("Disconnect request failed"));
    // Still connected for real: a command reaches the device.
    DDTransaction transaction(0);
    transaction.SetReplyItems(statusItems());
    channel->ExecuteCommand(1, transaction);
    EXPECT_EQ(channel->LastResult(), 0);
    EXPECT_EQ(frame.device().requestCount(1), 1);
}

TEST_F(OnlineStateTest, SilentDeviceIsDisconnectedAndTriedAgainEveryFiveSeconds) {
    connect();
    std::vector<std::pair<std::int32_t, std::chrono::milliseconds>> timeline;
    channel->SetOnlineStateListener([&](std::int32_t s) {
        timeline.emplace_back(s, clock.now());
        stored.push_back(s);
    });
    frame.device().silent();
    DDTransaction transaction(0);
    transaction.SetReplyItems(statusItems());
    channel->ExecuteCommand(1, transaction);
    EXPECT_THAT(stored, ElementsAre(2, 10, 11));
    // Each send that timed out was reported as it happened; the lost device once.
    const auto noDeviceMessages = [&] {
        return std::count_if(
            set->gui->userMessages.begin(), set->gui->userMessages.end(), [](const auto& m) {
                return m.prompt.starts_with("Device does not respond! Disconnecting ...|");
            });
    };
    EXPECT_EQ(noDeviceMessages(), 1);
    const auto messagesBefore = set->gui->userMessages.size();
    runFor(100ms);
    EXPECT_TRUE(channel->ReconnectTimerRunning());
    EXPECT_TRUE(channel->isInRecoverConnection());

    runFor(30s);
    // Two attempts, each 5000 ms after the disconnect before it; then no more.
    EXPECT_THAT(stored, ElementsAre(2, 10, 11, 1, 20, 2, 10, 11, 1, 20, 2, 10, 11, 1));
    std::vector<std::chrono::milliseconds> arrivals;
    std::vector<std::chrono::milliseconds> attempts;
    for (const auto& [s, at] : timeline) {
        if (s == 1)
            arrivals.push_back(at);
        if (s == 20)
            attempts.push_back(at);
    }
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0] - arrivals[0], 5000ms);
    EXPECT_EQ(attempts[1] - arrivals[1], 5000ms);
    EXPECT_FALSE(channel->ReconnectTimerRunning());
    EXPECT_EQ(channel->ReconnectRetryCounter(), 0);
    // The frame heard of the loss (class 3 to 1), once more of the first failed attempt after
    // the stored 100, of no other state while recovering, then of each change of class again
    // (20 to 2, 2 to 10, 11 to 1) once the retries were used up.
    EXPECT_EQ(frameSide->log().count("OnFunctionChanged"), 5u);
    // The attempts failed silently.
    EXPECT_EQ(set->gui->userMessages.size(), messagesBefore);
}

TEST_F(OnlineStateTest, LostDeviceWithoutRetriesOrRecoveryStaysNotConnected) {
    const struct {
        const char* name;
        int retries;        ///< "__TSY__TSYsingleStorage_RECONNECTRETRYNO"
        bool autoReconnect; ///< the registry's "Autoreconnect"
        std::vector<std::int32_t> states;
        int noDeviceMessages;
    } cases[] = {
        {"no retries", 0, true, {2, 10, 11, 1}, 1},
        {"automatic reconnect off", 2, false, {10, 11, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::registry::ScopedRegistry settings{platform::registry::Registry::loadFromText(
            std::string("Windows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\r\n"
                        "\"Autoreconnect\"=dword:0000000") +
            (c.autoReconnect ? "1" : "0") + "\r\n")};
        channel->SetComponentModel(set); // reads the settings again
        set->db->add(variable("__TSY__TSYsingleStorage_RECONNECTRETRYNO", ddvTInteger, 2,
                              Variant(c.retries)));
        connect();
        set->gui->userMessages.clear();
        frame.device().silent();
        DDTransaction transaction(0);
        transaction.SetReplyItems(statusItems());
        channel->ExecuteCommand(1, transaction);
        runFor(20s);
        EXPECT_EQ(stored, c.states);
        EXPECT_FALSE(channel->ReconnectTimerRunning());
        EXPECT_EQ(std::count_if(set->gui->userMessages.begin(), set->gui->userMessages.end(),
                                [](const auto& m) {
                                    return m.prompt.starts_with("Device does not respond!");
                                }),
                  c.noDeviceMessages);
        frame.device().clearScript();
        channel->SetFDTCommunication(nullptr);
        stored.clear();
    }
}

TEST_F(OnlineStateTest, ConnectResponseReadOnlyInPartEndsAsNoDevice) {
    channel->SetFDTCommunication(frame.communication());
    // The long address lacks one of its parts: no short address is read and no check follows.
    frame.channel().answerNextWith(
        frame::HartChannel::Kind::Connect,
        "<FDT><ConnectResponse communicationReference=\"ref-1\" fdt:tag=\"PT\">"
        "<LongAddress manufacturerId=\"96\" deviceTypeId=\"243\" address1=\"1\" "
        "address2=\"2\"/><ShortAddress shortAddress=\"0\"/></ConnectResponse></FDT>",
        10ms);
    stored.clear();
    channel->Connect();
    runFor(100ms);
    EXPECT_THAT(stored, ElementsAre(20));
    EXPECT_FALSE(channel->IsConnecting());
    EXPECT_THAT(stored, ElementsAre(20, 2, 10, 11));
    EXPECT_EQ(channel->LastResult(), -3);
}

TEST_F(OnlineStateTest, UserDisconnectWaitsNoLongerThanTheCommandTimeOut) {
    connect();
    frame.device().silent();
    DDCommand command;
    command.SetNumber(1);
    DDTransaction transaction(0);
    transaction.SetReplyItems(statusItems());
    command.Transactions().Add(transaction);
    channel->AsyncExecuteCommand(std::make_shared<DDTransactionDef>(command, 0));
    const auto start = clock.now();
    channel->DisConnect();
    const auto waited = clock.now() - start;
    EXPECT_GE(waited, 20000ms);
    EXPECT_LE(waited, 24100ms);
    EXPECT_EQ(channel->CommandsInProgressCount(), 1); // only the disconnect request
    EXPECT_THAT(stored, ElementsAre(10, 11));
}

TEST_F(OnlineStateTest, DeviceBackBeforeTheRetriesEndIsConnectedAgain) {
    connect();
    frame.device().silent();
    DDTransaction transaction(0);
    transaction.SetReplyItems(statusItems());
    channel->ExecuteCommand(1, transaction);
    frame.device().clearScript();
    stored.clear();
    runFor(6s);
    // While recovering, the identity check runs at once.
    EXPECT_THAT(stored, ElementsAre(1, 20, 21, 100));
    EXPECT_FALSE(channel->isInRecoverConnection());
    EXPECT_EQ(channel->ReconnectRetryCounter(), 2);
    EXPECT_FALSE(channel->Emulate());
}

TEST_F(OnlineStateTest, AbortEndsTheConnectionAndReconnectsWhenAllowed) {
    const struct {
        const char* name;
        bool whileConnecting;
        std::vector<std::int32_t> states; ///< after the abort, for 6 s
        bool aborted;                     ///< IsCommunicationAborted afterwards
    } cases[] = {
        {"connected", false, {1, 20, 21, 100}, false},
        {"connecting", true, {1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.whileConnecting) {
            connect();
            ASSERT_EQ(frame.channel().connections().size(), 1u);
            frame.channel().loseConnection(frame.channel().connections().front());
        } else {
            channel->DisConnect();
            runFor(100ms);
            ASSERT_EQ(state(), 1);
            frame.channel().answerNextWith(frame::HartChannel::Kind::Connect, std::nullopt);
            channel->Connect();
            stored.clear();
            channel->OnAbort("");
        }
        runFor(6s);
        EXPECT_EQ(stored, c.states);
        EXPECT_EQ(channel->IsCommunicationAborted(), c.aborted);
        EXPECT_EQ(channel->DisconnectRequested(), c.whileConnecting);
        const auto messages = frameSide->log().callsOf("OnErrorMessage");
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().arguments.at(1), "The communication DTM sent abort.");
        EXPECT_GT(business->abortedJobs, 0);
        EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    }
}

TEST_F(OnlineStateTest, ReconnectTimerWithNothingToDoRunsOnUntilConnected) {
    connect();
    frame.channel().loseConnection(frame.channel().connections().front());
    runFor(10ms);
    ASSERT_TRUE(channel->ReconnectTimerRunning());
    // The communication is being released: no attempt, but the timer keeps looking.
    channel->SetDisconnectRequested(true);
    const auto connects = frame.channel().calls().size();
    runFor(11s);
    EXPECT_EQ(frame.channel().calls().size(), connects);
    EXPECT_TRUE(channel->ReconnectTimerRunning());
    EXPECT_EQ(state(), 1);
    ASSERT_TRUE(channel->Connect());
    dispatcher.runUntil([&] { return !channel->IsConnecting(); }, 5s);
    channel->CheckConnection();
    EXPECT_EQ(state(), 100);
    runFor(5s);
    EXPECT_FALSE(channel->ReconnectTimerRunning());
}

TEST_F(OnlineStateTest, ReleasingTheChannelDropsToNoConnection) {
    connect();
    channel->SetFDTCommunication(nullptr);
    EXPECT_THAT(stored, ElementsAre(0));
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(channel->Emulate());
}

TEST_F(OnlineStateTest, RequestWithoutComponentSetChangesNothing) {
    const auto fresh = std::make_shared<CDDCommWrapper>();
    EXPECT_FALSE(fresh->RequestOnlineState(1));
    EXPECT_EQ(fresh->GetOnlineState(), 0);
}

TEST_F(OnlineStateTest, ErrorOfTheReconnectTimerIsTracedInsteadOfReachingTheWait) {
    connect();
    frame.channel().loseConnection(frame.channel().connections().front());
    runFor(10ms);
    ASSERT_TRUE(channel->ReconnectTimerRunning());
    // The attempt's first step fails, as any part of an entry action may.
    channel->SetOnlineStateListener([](std::int32_t state) {
        if (state == 20)
            throw platform::com::ComError(platform::com::E_FAIL, "listener", "refused");
    });
    set->gui->traceLog->clear();

    EXPECT_NO_THROW(runFor(6s));
    const auto& log = *set->gui->traceLog;
    EXPECT_NE(
        std::find(log.begin(), log.end(), TraceCall{"TraceText", -1, "Reconnect timer: refused"}),
        log.end());
}

} // namespace
} // namespace testsupport
