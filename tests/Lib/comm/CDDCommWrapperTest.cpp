/*
 * Drives CDDCommWrapper against a simulated frame channel and device, and checks results, retries,
 * time outs and bookkeeping for synchronous, asynchronous and emulated commands. The fixture joins
 * a channel, a stub kernel and an in-memory variable set, and time comes from a virtual clock, so
 * waits of many seconds cost no real time. A test connects first if it needs the device, scripts
 * the device or frame to answer, refuse or stay silent, then executes command 1. Outcomes are read
 * from the reply items, LastResult, the stored variables and the kernel and GUI stubs. Work the
 * channel defers takes effect only once the dispatcher has run, so several checks follow a runFor
 * or runUntil.
 */
#include "Lib/comm/CDDCommWrapper.h"

#include "Lib/comm/clsFDTComm.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/IDDKernel.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/Lib/comm/CommTestSet.h"
#include "tests/support/ChannelSet.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/StubKernel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace testsupport {
namespace {

using lib::CDDCommWrapper;
using namespace platform::hart;
using platform::com::Variant;
using namespace std::chrono_literals;

/// Command 1 of the device: reply items status, status, unit code, primary variable.
DDTransaction command1() {
    // The order of the items matters: the helpers below fetch them by position, counted from 1.
    // With the two status items first, the unit is item 3 and the pressure item 4.
    DDTransaction transaction(0);
    auto reply = statusItems();
    reply.Add(item(variable("pressure_unit", ddvTUnsigned, 1, 0)));
    reply.Add(item(variable("pressure", ddvTFloat, 4, 0.0)));
    transaction.SetReplyItems(std::move(reply));
    return transaction;
}

double pressureOf(const DDTransaction& transaction) {
    return transaction.ReplyItems().Item(4).Variable()->Value().toDouble();
}

// Reads the first status item. The tests expect 0 here for a normal answer and 32 for a busy one.
std::int32_t responseCodeOf(const DDTransaction& transaction) {
    return transaction.ReplyItems().Item(1).Variable()->Value().toInt32();
}

// Fixture with a channel that already has its component model but is neither initialised nor
// connected. Tests that need the device call connect(); the others set up only the part they
// examine.
class CDDCommWrapperTest : public VirtualTimeTest {
protected:
    CDDCommWrapperTest() {
        set->kernel->db = set->db;
        // The variables go into the set before the channel receives it as its component model.
        // "__TSY__RETRYNO" is left out, so a command is sent up to 5 times unless a test adds that
        // variable.
        for (const auto& [name, code, size, value] :
             std::vector<std::tuple<std::string, DDVariableTypeCode, int, Variant>>{
                 {"__TSY__OnlineMode", ddvTUnsigned, 1, Variant(0)},
                 {"__TSY__LASTCOMMUNICATIONSTATUS", ddvTInteger, 4, Variant(100)},
                 {"__TSY__DTMOnlineState", ddvTInteger, 2, Variant(0)},
                 {"__TSY__STAT_LAST_TRANS_DURATION", ddvTInteger, 4, Variant(0)},
                 {"__TSY__STAT_TRANS_DURATION_AVERAGE", ddvTDouble, 8, Variant(0.0)},
                 {"polling_address", ddvTUnsigned, 1, Variant(0)},
                 {"tag", ddvTPackedAscii, 8, Variant(frame.device().state().tag)},
                 {"pressure", ddvTFloat, 4, Variant(0.0)}})
            set->db->add(variable(name, code, size, value));
        // The channel is created through the class registry by its ProgID, as a client would do
        // it; the cast yields null if the ProgID produces another type.
        set->channel = std::dynamic_pointer_cast<CDDCommWrapper>(
            platform::com::CreateObject(CDDCommWrapper::ProgID));
        channel = set->channel;
        channel->SetComponentModel(set);
        // The variables start at 0.0, so a 42.5 in a reply item can only have come from the
        // device.
        frame.device().setPressure(42.5);
    }

    // The set holds the channel and the channel was given the set. The model is taken away while
    // both still exist, because the members are destroyed only after this body has run.
    ~CDDCommWrapperTest() override { channel->SetComponentModel(nullptr); }

    /// Initialised, given the frame's channel and connected to the simulated device.
    void connect() {
        channel->Initialize();
        channel->SetFDTCommunication(frame.communication());
        // Connect() returning true means only that connecting has begun. The dispatcher then runs
        // for up to 5 virtual seconds until IsConnecting() drops, and CheckConnection() tells
        // whether it succeeded.
        ASSERT_TRUE(channel->Connect());
        dispatcher.runUntil([&] { return !channel->IsConnecting(); }, 5s);
        ASSERT_TRUE(channel->CheckConnection());
        // Forgets the requests made while connecting, so that requestCount() in a test counts its
        // own commands only.
        frame.device().clearLog();
    }

    // Holds the header line and no keys, so no configured values come from it. As the first member
    // it exists before the frame, the set and the channel, and is destroyed after them.
    platform::registry::ScopedRegistry registry{
        platform::registry::Registry::loadFromText("Windows Registry Editor Version 5.00\r\n")};
    SimulatedFrameChannel frame{clock};
    std::shared_ptr<ChannelSet> set = std::make_shared<ChannelSet>();
    std::shared_ptr<CDDCommWrapper> channel;
};

// Compares a bare channel with the fixture's: without a component model the time outs are 60000
// and 120000, with one they are 20000 and 30000, even before Initialize().
TEST_F(CDDCommWrapperTest, NewChannelReportsNothingCommunicatedAndTakesTheConfiguredTimeOuts) {
    const auto fresh = std::make_shared<CDDCommWrapper>();
    EXPECT_EQ(fresh->LastResult(), 100);
    EXPECT_FALSE(fresh->Emulate());
    EXPECT_EQ(fresh->SyncTimeout(), 60000);
    EXPECT_EQ(fresh->BusyTimeout(), 120000);
    EXPECT_EQ(fresh->LastData(), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(channel->SyncTimeout(), 20000);
    EXPECT_EQ(channel->BusyTimeout(), 30000);
}

TEST_F(CDDCommWrapperTest, SynchronousCommandTravelsToTheDeviceAndBack) {
    connect();
    auto transaction = command1();
    // The return value is not the outcome: refused, timed-out and unconnected commands below
    // return true as well, while the emulating channel returns false. Success or failure is read
    // from LastResult().
    EXPECT_TRUE(channel->ExecuteCommand(1, transaction));

    EXPECT_EQ(channel->LastResult(), 0);
    EXPECT_EQ(responseCodeOf(transaction), 0);
    EXPECT_NEAR(pressureOf(transaction), 42.5, 1e-4);
    EXPECT_EQ(frame.device().requestCount(1), 1);
    EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    EXPECT_TRUE(set->gui->heldLocks.empty());
    // Status, then unit and the four bytes of the value, then the trailing 0.
    EXPECT_EQ(channel->LastData().size(), 6u);
    // The first byte is the unit code, so the status is not part of the buffer: 1 byte of unit, 4
    // of value and the trailing 0 make the 6.
    EXPECT_EQ(channel->LastData().front(), frame.device().state().pressureUnit);
    // The wait kept the GUI alive, and the statistics of the exchange were stored.
    EXPECT_GT(std::count_if(set->gui->lifeSignals.begin(), set->gui->lifeSignals.end(),
                            [](const auto& signal) { return signal.code == 2; }),
              1);
    EXPECT_TRUE(set->db->variableOf("__TSY__STAT_LAST_TRANS_DURATION").Available());
    EXPECT_TRUE(set->db->variableOf("__TSY__STAT_TRANS_DURATION_AVERAGE").Available());
}

TEST_F(CDDCommWrapperTest, AReadDoesNotOverwriteAValueWaitingToBeWritten) {
    connect();
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "changed by the user, not yet written" : "as known");
        auto transaction = command1();
        auto& pressure = *transaction.ReplyItems().Item(4).Variable();
        pressure.SetValue(Variant(7.0f));
        // With the flag set, the reply's 42.5 is dropped and the 7.0 stays, still marked for
        // writing; without it 42.5 replaces the 7.0. The response code is taken over in both
        // cases.
        pressure.SetToBeWritten(waiting);
        EXPECT_TRUE(channel->ExecuteCommand(1, transaction));
        EXPECT_EQ(responseCodeOf(transaction), 0);
        EXPECT_NEAR(pressureOf(transaction), waiting ? 7.0 : 42.5, 1e-4);
        EXPECT_EQ(transaction.ReplyItems().Item(4).Variable()->ToBeWritten(), waiting);
    }
}

// The count is the total number of sends, not of repeats: 2 gives two sends, and 0 still gives
// one. A device that stays busy leaves response code 32 in the reply.
TEST_F(CDDCommWrapperTest, BusyDeviceIsAskedAgainUpToTheRetryCount) {
    const struct {
        const char* name;
        int busyAnswers;
        std::optional<Variant> retries; ///< "__TSY__RETRYNO"; none: the default 5
        int sends;
        int lastCode;
        int lastResult; ///< a busy answer carries no data: an error without data
    } cases[] = {
        {"answers on the third send", 2, std::nullopt, 3, 0, 0},
        {"busy for ever", devices::sim::SimHartDevice::kForever, std::nullopt, 5, 32, -1},
        {"retry count 0", devices::sim::SimHartDevice::kForever, Variant(0), 1, 32, -1},
        {"retry count 2", devices::sim::SimHartDevice::kForever, Variant(2), 2, 32, -1},
        {"no count stored: its default", devices::sim::SimHartDevice::kForever, Variant(), 3, 32,
         -1},
    };
    connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.retries) {
            auto count = variable("__TSY__RETRYNO", ddvTInteger, 2, *c.retries);
            // Matters only in the row with an empty value, which falls back to 3. A missing
            // variable gives 5 instead, so the number of sends tells the two fallbacks apart.
            count.SetDefaultValue(Variant(3));
            set->db->add(count);
        } else
            set->db->entries.erase("__TSY__RETRYNO");
        // A script that is busy for ever would otherwise reach into the next row, and the request
        // count would include earlier sends.
        frame.device().clearScript();
        frame.device().clearLog();
        frame.device().busy(c.busyAnswers);
        auto transaction = command1();
        EXPECT_TRUE(channel->ExecuteCommand(1, transaction));
        EXPECT_EQ(frame.device().requestCount(1), c.sends);
        EXPECT_EQ(responseCodeOf(transaction), c.lastCode);
        EXPECT_EQ(channel->LastResult(), c.lastResult);
        EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    }
}

TEST_F(CDDCommWrapperTest, SilentDeviceTimesOutEverySendAndTheChannelRecovers) {
    connect();
    frame.device().silent();
    auto transaction = command1();
    const auto start = clock.now();
    EXPECT_TRUE(channel->ExecuteCommand(1, transaction));

    EXPECT_EQ(frame.device().requestCount(1), 5);
    // The device is taken for lost: the channel disconnects from it.
    EXPECT_EQ(channel->LastResult(), -3);
    EXPECT_EQ(channel->GetOnlineState(), 11);
    // Each of the 5 sends waits for the full synchronous time out of 20000 ms, so at least 100
    // virtual seconds pass before ExecuteCommand() returns.
    EXPECT_GE(clock.now() - start, 5 * 20000ms);
    runFor(10ms);
    EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    EXPECT_TRUE(set->gui->heldLocks.empty());

    // The device that stopped answering was disconnected and is connected again by itself;
    // nothing was left pending in the scheduler: the next command goes out and is answered.
    frame.device().clearScript();
    // Nobody calls Connect() here: the channel has 6 virtual seconds to reconnect by itself, going
    // from state 11 back to 100.
    runFor(6s);
    ASSERT_EQ(channel->GetOnlineState(), 100);
    auto next = command1();
    channel->ExecuteCommand(1, next);
    EXPECT_EQ(channel->LastResult(), 0);
    EXPECT_NEAR(pressureOf(next), 42.5, 1e-4);
}

TEST_F(CDDCommWrapperTest, RequestTheFrameRefusesEndsAtOnceWithoutRetry) {
    connect();
    frame.channel().refuseNext(frame::HartChannel::Kind::Transaction);
    auto transaction = command1();
    EXPECT_TRUE(channel->ExecuteCommand(1, transaction));
    EXPECT_EQ(channel->LastResult(), -4);
    EXPECT_EQ(frame.channel().calls().back().accepted, false);
    // The request never reached the device, and a refusal is not repeated as a busy answer or a
    // silence is. The reply items carry the not-sent text instead of a value.
    EXPECT_EQ(frame.device().requestCount(1), 0);
    EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    EXPECT_EQ(transaction.ReplyItems().Item(4).Variable()->ErrorText(),
              CDDCommWrapper::kNotSentText);
}

TEST_F(CDDCommWrapperTest, CommandWithoutConnectionFailsAtOnceAndMarksTheDataSetLater) {
    channel->Initialize();
    channel->SetFDTCommunication(frame.communication());
    channel->SetEmulate(false); // on the channel, but no connection was made
    auto transaction = command1();
    EXPECT_TRUE(channel->ExecuteCommand(1, transaction));
    EXPECT_EQ(channel->LastResult(), -4);
    EXPECT_TRUE(set->gui->heldLocks.empty());

    // LastResult() is set as soon as the call returns, but the variable in the data set is marked
    // from deferred work, so the dispatcher has to run before it is checked.
    runFor(10ms);
    EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    EXPECT_EQ(set->db->variableOf("pressure").ErrorText(), CDDCommWrapper::kNotSentText);
    EXPECT_EQ(set->db->variableOf("pressure").ErrorCode(), -4);
}

TEST_F(CDDCommWrapperTest, EmulatingChannelAnswersWithoutTheDevice) {
    channel->Initialize();
    auto transaction = command1();
    // A value other than 0, so that the 0 expected below shows that emulation really writes the
    // response code.
    transaction.ReplyItems().Item(1).Variable()->SetValue(Variant(7));
    EXPECT_FALSE(channel->ExecuteCommand(1, transaction));
    EXPECT_EQ(responseCodeOf(transaction), 0);
    EXPECT_TRUE(transaction.ReplyItems().Item(4).Variable()->Available());
    EXPECT_EQ(frame.device().requestCount(1), 0);
}

TEST_F(CDDCommWrapperTest, AsynchronousCommandEndsThroughTheKernel) {
    connect();
    DDCommand command;
    command.SetNumber(1);
    command.Transactions().Add(command1());
    const auto definition = std::make_shared<DDTransactionDef>(command, 0);
    // False is no failure here: the command has merely been started. Its end reaches the kernel
    // only when the dispatcher runs, and the reply then stands in the definition's own
    // transaction.
    EXPECT_FALSE(channel->AsyncExecuteCommand(definition));
    EXPECT_TRUE(set->kernel->ended.empty());
    EXPECT_EQ(channel->CommandsInProgressCount(), 1);

    dispatcher.runUntil([&] { return !set->kernel->ended.empty(); }, 5s);
    ASSERT_EQ(set->kernel->ended.size(), 1u);
    EXPECT_EQ(set->kernel->ended[0], definition);
    EXPECT_NEAR(pressureOf(*definition->Transaction()), 42.5, 1e-4);
    EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    const auto endSignals =
        std::count_if(set->gui->lifeSignals.begin(), set->gui->lifeSignals.end(),
                      [&](const auto& s) { return s.code == 3 && s.transaction == definition; });
    EXPECT_EQ(endSignals, 1); // the record's end; the kernel here sends none of its own
}

// Without a frame channel there is nothing to wait for, so the kernel is told of the end inside
// the call itself. Code that starts an asynchronous command must be ready for its end to arrive
// before the call returns.
TEST_F(CDDCommWrapperTest, AsynchronousCommandWithoutFrameChannelEndsBeforeReturning) {
    channel->Initialize();
    DDCommand command;
    command.Transactions().Add(command1());
    const auto definition = std::make_shared<DDTransactionDef>(command, 0);
    EXPECT_FALSE(channel->AsyncExecuteCommand(definition));
    ASSERT_EQ(set->kernel->ended.size(), 1u);
    EXPECT_EQ(set->gui->lifeSignals.back().code, 3);
    EXPECT_EQ(set->gui->lifeSignals.back().transaction, definition);
}

// The failures share one connected channel, so each step undoes its setting before the next.
// Losing the connection has to come last, since it leaves the channel emulating.
TEST_F(CDDCommWrapperTest, EveryFailureKindLeavesNoCommandInProgress) {
    connect();
    DDCommand command;
    command.SetNumber(1);
    command.Transactions().Add(command1());

    // The kernel's evaluation of an asynchronous reply fails.
    set->kernel->failEnd = true;
    channel->AsyncExecuteCommand(std::make_shared<DDTransactionDef>(command, 0));
    runFor(1s);
    EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    set->kernel->failEnd = false;

    // An asynchronous command to a silent device times out.
    frame.device().silent();
    channel->AsyncExecuteCommand(std::make_shared<DDTransactionDef>(command, 0));
    // The command is over within 25 seconds, whereas the synchronous one above needed at least 100
    // for its five sends. It also ends with -4 and not with the -3 of a lost device.
    runFor(25s);
    EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    EXPECT_EQ(channel->LastResult(), -4);
    frame.device().clearScript();

    // The frame answers with a document that cannot be read.
    frame.channel().answerNextWith(frame::HartChannel::Kind::Transaction, "not a document");
    auto transaction = command1();
    channel->ExecuteCommand(1, transaction);
    EXPECT_EQ(channel->LastResult(), -4);
    EXPECT_EQ(channel->CommandsInProgressCount(), 0);

    // The frame loses the connection while an asynchronous command waits.
    frame.device().silent();
    // The silent device keeps the command waiting, so that it is still in progress when the
    // connection is lost 10 ms later.
    channel->AsyncExecuteCommand(std::make_shared<DDTransactionDef>(command, 0));
    runFor(10ms);
    ASSERT_EQ(frame.channel().connections().size(), 1u);
    frame.channel().loseConnection(frame.channel().connections().front());
    runFor(10ms);
    EXPECT_EQ(channel->CommandsInProgressCount(), 0);
    EXPECT_EQ(channel->LastResult(), -3);
    EXPECT_TRUE(channel->Emulate());
}

// Both definitions come from the same command and differ only in identity, so the comparison of
// pointers is what proves the order.
TEST_F(CDDCommWrapperTest, ResponsesAreProcessedOnePerSignalInArrivalOrder) {
    connect();
    DDCommand command;
    command.SetNumber(1);
    command.Transactions().Add(command1());
    const auto first = std::make_shared<DDTransactionDef>(command, 0);
    const auto second = std::make_shared<DDTransactionDef>(command, 0);
    channel->AsyncExecuteCommand(first);
    channel->AsyncExecuteCommand(second);
    dispatcher.runUntil([&] { return set->kernel->ended.size() == 2; }, 5s);
    ASSERT_EQ(set->kernel->ended.size(), 2u);
    EXPECT_EQ(set->kernel->ended[0], first);
    EXPECT_EQ(set->kernel->ended[1], second);
}

TEST_F(CDDCommWrapperTest, UnrequestedResponseIsTracedAndIgnored) {
    connect();
    const auto lastResult = channel->LastResult();
    channel->OnTransactionResponse("not-ours", "<FDT/>");
    // The first response is still queued because the dispatcher has not run, so a second one with
    // the same id collides with it and throws. Only the queued one is traced later.
    EXPECT_THAT([&] { channel->OnTransactionResponse("not-ours", "<FDT/>"); },
                throwsComError(platform::com::kDuplicateKey));
    runFor(10ms);
    const auto& log = *set->gui->traceLog;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const TraceCall& call) {
        return call.level == -1 &&
               call.text.starts_with("Transaction response received that was not requested.") &&
               call.text.find("not-ours") != std::string::npos;
    }));
    EXPECT_EQ(channel->LastResult(), lastResult);
}

// The second -1 equals the value already held and causes no write. The -2 is turned into 0 while
// the channel is not emulating, and kept and mirrored once it is.
TEST_F(CDDCommWrapperTest, LastResultIsMirroredOnlyWhenItChanges) {
    channel->SetLastResult(-1);
    channel->SetLastResult(-1);
    EXPECT_EQ(set->db->writesOf("__TSY__LASTCOMMUNICATIONSTATUS"), 1);
    channel->SetLastResult(-2); // a cancelled message counts as confirmed while not emulating
    EXPECT_EQ(channel->LastResult(), 0);
    channel->SetEmulate(true);
    channel->SetLastResult(-2);
    EXPECT_EQ(channel->LastResult(), -2);
    EXPECT_EQ(set->db->variableOf("__TSY__LASTCOMMUNICATIONSTATUS").Value().toInt32(), -2);
}

// The stored mode is the inverse of the flag: emulating gives 0, not emulating gives 1. Unlike the
// last result, it is written on each call, hence three writes for three calls.
TEST_F(CDDCommWrapperTest, EmulateWritesTheOnlineMode) {
    channel->SetEmulate(false);
    EXPECT_EQ(set->db->variableOf("__TSY__OnlineMode").Value().toInt32(), 1);
    channel->SetEmulate(true);
    EXPECT_EQ(set->db->variableOf("__TSY__OnlineMode").Value().toInt32(), 0);
    channel->SetEmulate(true);
    EXPECT_EQ(set->db->writesOf("__TSY__OnlineMode"), 3); // written again though unchanged
}

// FDTCommunication() returns the channel's scheduler, not the object handed in. A second hand-over
// must keep that same scheduler; only null removes it and takes the online state from 1 back to 0.
TEST_F(CDDCommWrapperTest, FrameChannelHandOverKeepsTheScheduler) {
    channel->SetFDTCommunication(frame.communication());
    const auto scheduler = channel->Scheduler();
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(channel->FDTCommunication(), scheduler);
    channel->SetFDTCommunication(frame.communication());
    EXPECT_EQ(channel->Scheduler(), scheduler);
    EXPECT_EQ(channel->GetOnlineState(), 1);
    channel->SetFDTCommunication(nullptr);
    EXPECT_EQ(channel->Scheduler(), nullptr);
    EXPECT_EQ(channel->GetOnlineState(), 0);
}

TEST_F(CDDCommWrapperTest, InitializeBuildsTheCommunicationMenu) {
    channel->Initialize();
    const auto& menu = set->db->entries.at("__TSY__connection_menu").MakeMenu();
    ASSERT_EQ(menu.Items().Count(), 3);
    EXPECT_EQ(menu.Items().Item(1).Reference().Name(), "tag");
    EXPECT_EQ(menu.Items().Item(2).Reference().Name(), "polling_address");
    EXPECT_EQ(menu.Items().Item(3).Reference().Name(), "__TSY__DynAvailTime");
    // The address starts at -1 and the long address at "x", values the checks would reject, so a
    // call that left them untouched would fail. The expected address 0 and the tag are those the
    // fixture stored.
    std::int32_t address = -1;
    std::string tag;
    std::string longAddress = "x";
    channel->GetAddressInformation(address, tag, longAddress);
    EXPECT_EQ(address, 0);
    EXPECT_EQ(tag, frame.device().state().tag);
    EXPECT_EQ(longAddress, "");
}

} // namespace
} // namespace testsupport
