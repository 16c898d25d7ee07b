// Device commands of the builtin library against the simulated device: status bytes, the
// abort and retry masks, the repeat loop, no-device handling and command 48.
#include "tests/Lib/builtins/BuiltinDeviceFixture.h"

#include "tests/support/ComErrorMatchers.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>

namespace builtintest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// Opens the mask tables to the test, which checks the setters on them directly.
class MaskProbe : public lib::CDDBuiltinLib {
public:
    using CDDBuiltinLib::m_StatusMasks;
    using CDDBuiltinLib::m_XmtrDataMasks;
    using CDDBuiltinLib::m_XmtrStatusMasks;
};

using Masks = lib::CDDBuiltinLib::StatusMasks;

// Each row applies its setters to a new library object and compares both mask tables. The six
// values form three pairs, abort mask then retry mask, for the response code, the communication
// status and the device status. Handling 0 clears the given bits, 1 sets them in the abort mask,
// and 2 takes them out of the abort mask and sets them in the retry mask. SetDeviceStatus(0x01,
// 1), for example, turns the abort mask 0x80 into 0x81.
TEST(BuiltinMasks, SettersChangeTheirPairByHandling) {
    struct Row {
        const char* what;
        void (*apply)(lib::CDDBuiltinLib&);
        Masks status;
        Masks xmtr;
    };
    // Both tables start from the same defaults, so a row can use this value for the table its
    // setters must leave alone.
    const Masks defaults = lib::CDDBuiltinLib::kDefaultStatusMasks;
    const Row rows[] = {
        {"defaults", [](lib::CDDBuiltinLib&) {}, defaults, defaults},
        {"busy repeats",
         [](lib::CDDBuiltinLib& b) { b.SetRespCode(0x20, 2); },
         {0x50, 0x20, 0x80, 0xFF, 0x80, 0x00},
         defaults},
        {"response code 0x40 ignored",
         [](lib::CDDBuiltinLib& b) { b.SetRespCode(0x40, 0); },
         {0x10, 0x00, 0x80, 0xFF, 0x80, 0x00},
         defaults},
        {"communication errors repeat",
         [](lib::CDDBuiltinLib& b) { b.SetCommStatus(0xFF, 2); },
         {0x50, 0x00, 0x00, 0xFF, 0x80, 0x00},
         defaults},
        {"device status bit 0 aborts",
         [](lib::CDDBuiltinLib& b) { b.SetDeviceStatus(0x01, 1); },
         {0x50, 0x00, 0x80, 0xFF, 0x81, 0x00},
         defaults},
        {"unknown handling changes nothing",
         [](lib::CDDBuiltinLib& b) {
             // Handlings 3 and -1 lie outside 0 to 2. The full mask 0xFF makes a change to any bit
             // show up in the comparison.
             b.SetRespCode(0xFF, 3);
             b.SetXmtrCommStatus(0xFF, -1);
         },
         defaults, defaults},
        {"all response codes ignored",
         [](lib::CDDBuiltinLib& b) {
             // Puts a bit into the retry mask first, so that the row shows SetAllRespCode(0)
             // clearing the retry mask as well as the default abort mask 0x50.
             b.SetRespCode(0x20, 2);
             b.SetAllRespCode(0);
         },
         {0x00, 0x00, 0x80, 0xFF, 0x80, 0x00},
         defaults},
        {"command 48 masks are apart",
         [](lib::CDDBuiltinLib& b) {
             // 0x50 with 0x08 added gives the abort mask 0x58, while bit 0x80 of the device status
             // moves from abort to retry, giving the pair 0x00 and 0x80. The table of ordinary
             // commands must stay at its defaults.
             b.SetXmtrRespCode(0x08, 1);
             b.SetXmtrDeviceStatus(0x80, 2);
         },
         defaults,
         {0x58, 0x00, 0x80, 0xFF, 0x00, 0x80}},
        {"every response code of command 48 repeats",
         [](lib::CDDBuiltinLib& b) { b.SetXmtrAllRespCode(2); },
         defaults,
         {0x00, 0x7F, 0x80, 0xFF, 0x80, 0x00}},
    };
    // The last row expects 0x7F and not 0xFF: a HART response code has seven bits, because the top
    // bit of that status byte marks a communication error.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        MaskProbe probe;
        row.apply(probe);
        EXPECT_EQ(probe.m_StatusMasks, row.status);
        EXPECT_EQ(probe.m_XmtrStatusMasks, row.xmtr);
    }
}

// The table holds two masks for each of the 25 data bytes: byte n has its abort mask at index 2n
// and its retry mask at 2n+1. With all bytes set to abort, SetXmtrData(3, 0x0F, 2) takes the low
// four bits out of index 6, leaving 0xF0, and sets them at index 7.
TEST(BuiltinMasks, DataMasksOfCommand48) {
    MaskProbe probe;
    probe.SetXmtrAllData(1);
    probe.SetXmtrData(3, 0x0F, 2);
    EXPECT_EQ(probe.m_XmtrDataMasks[0], 0xFF);
    EXPECT_EQ(probe.m_XmtrDataMasks[1], 0x00);
    EXPECT_EQ(probe.m_XmtrDataMasks[6], 0xF0);
    EXPECT_EQ(probe.m_XmtrDataMasks[7], 0x0F);
    EXPECT_EQ(probe.m_XmtrDataMasks[49], 0x00);
    const auto before = probe.m_XmtrDataMasks;
    // Byte 24 is the last one, with its retry mask at index 49. Byte 25 must throw before anything
    // is written, which the comparison with the saved copy confirms.
    EXPECT_THAT([&] { probe.SetXmtrData(25, 0xFF, 1); },
                testsupport::throwsComError(platform::com::kSubscriptOutOfRange));
    EXPECT_EQ(probe.m_XmtrDataMasks, before);
}

class BuiltinCommands : public BuiltinDeviceTest {};

TEST_F(BuiltinCommands, SendReportsTheStatusBytesOfTheReply) {
    const auto run = builtins();
    // Send fills three bytes: the response code, the communication status and the device status.
    DDByteArray status(3);
    EXPECT_EQ(run->Send(1, status), 0);
    EXPECT_EQ(status.Item(0), 0);
    EXPECT_EQ(status.Item(1), 0);
    // Tests the malfunction bit alone, since other device status bits may be set without harm to
    // this test.
    EXPECT_EQ(status.Item(2) & 0x80, 0);
    EXPECT_FALSE(run->IsAbort());
    EXPECT_FALSE(run->IsRetry());
    EXPECT_EQ(run->BiRc(), 0);
    EXPECT_EQ(device().requestCount(1), 1);
    // The reply's value reached the variable through the kernel.
    EXPECT_TRUE(stored("pressure_value").Available());
}

// A mask matches when it shares a bit with the status byte. The default response code mask 0x50
// catches 64 (0x40), 16 (0x10) and 80 (0x50) but not 32 (0x20). A communication error arrives with
// 0x80 added, so flag 0x02 is reported as 0x82; that meets both the abort mask 0x80 and the retry
// mask 0xFF, and both flags are set.
TEST_F(BuiltinCommands, DefaultMasksAbortOnErrorCodesAndCommunicationErrors) {
    struct Row {
        const char* what;
        std::uint8_t responseCode; // 0: a communication error instead
        std::uint8_t commFlags;
        std::array<std::uint8_t, 2> status; // bytes 0 and 1
        bool abort;
        bool retry;
    };
    const Row rows[] = {
        {"code 64", 64, 0, {64, 0}, true, false},
        {"code 16", 16, 0, {16, 0}, true, false},
        {"code 32 (busy)", 32, 0, {32, 0}, false, false},
        {"code 80 shares a bit with 0x50", 80, 0, {80, 0}, true, false},
        {"buffer overflow", 0, 0x02, {0, 0x82}, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        device().clearScript();
        // A row scripts one kind of failure, a forced response code or a communication error,
        // after the script of the row before has been cleared.
        if (row.responseCode != 0)
            device().forceCode(40, row.responseCode);
        else
            device().commError(row.commFlags);
        // A new object per row starts with the default masks and without the abort or retry state
        // of the row before.
        const auto run = builtins();
        DDByteArray status(3);
        run->Send(40, status);
        EXPECT_EQ(status.Item(0), row.status[0]);
        EXPECT_EQ(status.Item(1), row.status[1]);
        EXPECT_EQ(run->IsAbort(), row.abort);
        EXPECT_EQ(run->IsRetry(), row.retry);
    }
    // Send itself shows nothing: the abort comes from the masks alone.
    EXPECT_TRUE(gui->userMessages.empty());
    EXPECT_TRUE(gui->evaluationErrors.empty());
}

// The retry count does not include the first attempt, so three retries allow at most four
// requests. IsRetry stays true when the last reply still asks for repetition and is false once a
// reply satisfies the masks. Abort wins over retry: with the default masks a communication error
// sets both flags, and the command is sent once.
TEST_F(BuiltinCommands, RetryMasksRepeatTheCommandWhileRepetitionsRemain) {
    struct Row {
        const char* what;
        void (*script)(devices::sim::SimHartDevice&);
        void (*masks)(lib::CDDBuiltinLib&);
        int requests;
        bool abort;
        bool retry;
    };
    const Row rows[] = {
        {"busy until the repetitions run out",
         [](devices::sim::SimHartDevice& d) { d.forceCode(40, 32, d.kForever); },
         [](lib::CDDBuiltinLib& b) { b.SetRespCode(0x20, 2); }, 4, false, true},
        {"busy twice, then answered",
         [](devices::sim::SimHartDevice& d) { d.forceCode(40, 32, 2); },
         [](lib::CDDBuiltinLib& b) { b.SetRespCode(0x20, 2); }, 3, false, false},
        {"malfunction repeated instead of aborting",
         [](devices::sim::SimHartDevice& d) { d.setMalfunction(true); },
         [](lib::CDDBuiltinLib& b) { b.SetDeviceStatus(0x80, 2); }, 4, false, true},
        {"communication errors repeated instead of aborting",
         [](devices::sim::SimHartDevice& d) { d.commError(0x08, 2); },
         [](lib::CDDBuiltinLib& b) { b.SetCommStatus(0xFF, 2); }, 3, false, false},
        {"an abort ends the repetitions",
         [](devices::sim::SimHartDevice& d) { d.commError(0x08, 2); }, [](lib::CDDBuiltinLib&) {},
         1, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        device().clearScript();
        // The malfunction state has its own switch besides the script, so both are reset before
        // the next row's script is applied.
        device().setMalfunction(false);
        row.script(device());
        // The request counts below must cover this row's run alone.
        device().clearLog();
        const auto run = builtins();
        run->SETNUMBEROFRETRIES(3);
        row.masks(*run);
        DDByteArray status(3);
        run->Send(40, status);
        EXPECT_EQ(device().requestCount(40), row.requests);
        EXPECT_EQ(run->IsAbort(), row.abort);
        EXPECT_EQ(run->IsRetry(), row.retry);
    }
}

// A silent device gives -3 whether or not the run aborts, so a caller has to look at IsAbort to
// tell the two cases apart.
TEST_F(BuiltinCommands, NoDeviceAbortsByDefaultAndRepeatsWhenAsked) {
    device().silent();
    {
        const auto run = builtins();
        EXPECT_EQ(run->SendCommand(1), -3);
        EXPECT_TRUE(run->IsAbort());
        EXPECT_EQ(device().requestCount(1), 1);
    }
    device().clearLog();
    const auto run = builtins();
    run->SetNoDevice(2);
    // One attempt and two repetitions make the three requests expected below. Running out of
    // repetitions leaves the retry flag set and does not abort.
    run->SETNUMBEROFRETRIES(2);
    EXPECT_EQ(run->SendCommand(1), -3);
    EXPECT_FALSE(run->IsAbort());
    EXPECT_TRUE(run->IsRetry());
    EXPECT_EQ(device().requestCount(1), 3);
}

// A failed lookup returns -1, reports one error through the GUI bridge, aborts the run and drops
// its registered abort methods. Nothing is sent to the device, which the empty request log
// confirms after all rows.
TEST_F(BuiltinCommands, UnknownCommandOrTransactionIsAnInternalError) {
    struct Row {
        const char* what;
        std::int32_t (*send)(lib::CDDBuiltinLib&);
        const char* text;
    };
    const Row rows[] = {
        {"command", [](lib::CDDBuiltinLib& b) { return b.SendCommand(99); },
         "Command \"99\" not found!"},
        {"transaction", [](lib::CDDBuiltinLib& b) { return b.SendCommandTrans(6, 5); },
         "Command \"6, Transaction 5\" not found!"},
        {"more status of a command the DD lacks",
         [](lib::CDDBuiltinLib& b) {
             // The first lookup already fails, so a single error is expected and no command 48
             // follows.
             DDByteArray status(3), moreStatus(3), moreInfo(25);
             return b.ExtSendCommand(99, status, moreStatus, moreInfo);
         },
         "Command \"99\" not found!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        gui->evaluationErrors.clear();
        const auto run = builtins();
        // Registers a method so that the count of zero below shows that the list was emptied, not
        // that it had been empty from the start.
        run->AddAbortMethod("leave_fixed_current");
        EXPECT_EQ(row.send(*run), -1);
        EXPECT_TRUE(run->IsAbort());
        EXPECT_EQ(run->AbortMethodsList().Count(), 0);
        ASSERT_EQ(gui->evaluationErrors.size(), 1u);
        EXPECT_THAT(gui->evaluationErrors[0], HasSubstr(row.text));
    }
    EXPECT_TRUE(device().requestLog().empty());
}

TEST_F(BuiltinCommands, SendTransSendsTheNamedTransaction) {
    const auto run = builtins();
    DDByteArray status(3);
    EXPECT_EQ(run->SendTrans(150, 2, status), 0);
    EXPECT_EQ(device().requestCount(150), 1);
    ASSERT_FALSE(device().requestLog().empty());
    EXPECT_EQ(device().requestLog()[0].command, 150);
    // The request's one data byte is 2, the same as the transaction number asked for.
    EXPECT_THAT(device().requestLog()[0].data, ElementsAre(2));
    EXPECT_TRUE(stored("info_production_date").Available());
}

// The cache saves the walk over the database, not the exchange: both sends of command 1 reach the
// device. Asking for command 2 needs a search again.
TEST_F(BuiltinCommands, FoundCommandIsCachedForTheNextSend) {
    const auto run = builtins();
    run->SendCommand(1);
    EXPECT_GT(db->commandSearches, 0);
    // Restarts the count so that zero after the second send proves that no lookup took place.
    db->commandSearches = 0;
    run->SendCommand(1);
    EXPECT_EQ(db->commandSearches, 0);
    run->SendCommand(2);
    EXPECT_GT(db->commandSearches, 0);
    EXPECT_EQ(device().requestCount(1), 2);
}

TEST_F(BuiltinCommands, ExtSendCommandReadsMoreStatusOnlyWhenTheDeviceHasSome) {
    // Read the device's more status once, so that it has no news.
    builtins()->SendCommand(48);
    device().clearLog();
    {
        const auto run = builtins();
        DDByteArray status(3), moreStatus(3), moreInfo(25);
        // Filled with a non-zero pattern, so that the comparison below shows both arrays being
        // reset even when command 48 is not sent.
        moreStatus.Fill({0xEE, 0xEE, 0xEE});
        moreInfo.Fill(std::vector<std::uint8_t>(25, 0xEE));
        EXPECT_EQ(run->ExtSendCommand(1, status, moreStatus, moreInfo), 0);
        EXPECT_EQ(status.Item(2) & 0x10, 0);
        EXPECT_EQ(moreStatus, DDByteArray(3));
        EXPECT_EQ(moreInfo, DDByteArray(25));
        EXPECT_EQ(device().requestCount(48), 0);
    }
    // A change in the device's status data gives it news, so the next reply carries the more
    // status bit and ExtSendCommand sends command 48 by itself.
    device().setStatusBits(0, 0x10);
    const auto run = builtins();
    DDByteArray status(3), moreStatus(3), moreInfo(25);
    EXPECT_EQ(run->ExtSendCommand(1, status, moreStatus, moreInfo), 0);
    EXPECT_NE(status.Item(2) & 0x10, 0);
    EXPECT_EQ(device().requestCount(48), 1);
    // This 0x10 is the bit set above in byte 0 of command 48's data. It has nothing to do with the
    // 0x10 in the device status byte, which announces more status.
    EXPECT_EQ(moreInfo.Item(0) & 0x10, 0x10);
    EXPECT_EQ(moreStatus.Item(0), 0);
    EXPECT_FALSE(run->IsAbort());
}

// The malfunction bit comes back in the reply to command 48 each time, so one attempt and three
// repetitions make four requests. Unlike an ordinary Send, which then just leaves the retry flag
// set, GetMoreStatus aborts the run when its repetitions are used up.
TEST_F(BuiltinCommands, MoreStatusThatKeepsAskingForRepetitionAbortsTheRun) {
    device().setMalfunction(true);
    const auto run = builtins();
    run->SETNUMBEROFRETRIES(3);
    run->SetXmtrDeviceStatus(0x80, 2);
    DDByteArray moreStatus(3), moreInfo(25);
    run->GetMoreStatus(moreStatus, moreInfo);
    EXPECT_EQ(device().requestCount(48), 4);
    EXPECT_NE(moreStatus.Item(2) & 0x80, 0);
    EXPECT_TRUE(run->IsAbort());
    // The masks of ordinary commands are not those of command 48.
    device().clearLog();
    const auto other = builtins();
    other->SETNUMBEROFRETRIES(3);
    // Changes the masks of ordinary commands alone. Command 48 keeps its default abort mask 0x80
    // for the device status, so the first reply ends the run despite the three retries.
    other->SetDeviceStatus(0x80, 2);
    other->GetMoreStatus(moreStatus, moreInfo);
    EXPECT_EQ(device().requestCount(48), 1);
    EXPECT_TRUE(other->IsAbort());
}

} // namespace
} // namespace builtintest
