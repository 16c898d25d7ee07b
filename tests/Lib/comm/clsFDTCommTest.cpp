/*
 * Drives the transaction scheduler between two recording fakes, one for the frame it sends to and
 * one for the requester it answers, and compares what each side hears. In the queued modes a
 * request is accepted at the call and moves on only when virtual time runs, so the tests alternate
 * requests and responses with runFor. The request mode, taken from registry text, decides whether
 * requests pass straight through, go out one at a time or together, or share an answer. The last
 * test stands apart and checks the running average of transaction durations.
 */
#include "Lib/comm/clsFDTComm.h"

#include "Lib/comm/SchedulerClient.h"
#include "Lib/comm/TransactionDurations.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/Lib/comm/CommTestSet.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/SdkDoubles.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using lib::clsFDTComm;
using lib::clsFdtCommJob;
using platform::com::Variant;
using testing::ElementsAre;
using namespace std::chrono_literals;

/// The frame's channel: records every request and accepts it unless told to refuse.
class RecordingFrame : public platform::fdt::IFdtCommunication {
public:
    // The callback is kept for connect requests and stays null for the other kinds, so a test can
    // check which object was registered with the frame.
    struct Call {
        std::string kind;
        std::string invokeId;
        std::shared_ptr<platform::fdt::IFdtCommunicationEvents> callback;
    };
    std::vector<Call> calls;
    // Number of coming requests to refuse, whatever their kind. record() counts it down, so 1
    // refuses just the next request.
    int refusals = 0;

    // Ids in order of arrival, refused requests included, because record() stores a call before it
    // decides the answer.
    std::vector<std::string> invokeIds() const {
        std::vector<std::string> ids;
        for (const auto& call : calls)
            ids.push_back(call.invokeId);
        return ids;
    }

    void Abort(const std::string&) override {}
    bool ConnectRequest(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& callback,
                        const std::string& invokeId, const std::string&,
                        const std::string&) override {
        return record({"Connect", invokeId, callback});
    }
    bool DisconnectRequest(const std::string& invokeId, const std::string&) override {
        return record({"Disconnect", invokeId, nullptr});
    }
    bool TransactionRequest(const std::string& invokeId, const std::string&) override {
        return record({"Transaction", invokeId, nullptr});
    }
    std::string GetSupportedProtocols() override { return {}; }
    bool SequenceBegin(const std::string&, const std::string&) override { return false; }
    bool SequenceStart(const std::string&) override { return false; }
    bool SequenceEnd(const std::string&) override { return false; }

private:
    bool record(Call call) {
        calls.push_back(std::move(call));
        if (refusals == 0)
            return true;
        --refusals;
        return false;
    }
};

/// The command channel as the scheduler's requester: records what it hears.
class RecordingClient : public lib::SchedulerClient {
public:
    // The defaulted equality compares kind, id and document together, so one comparison checks a
    // whole notification. An abort carries no invoke id; its reference is stored in `document`.
    struct Heard {
        std::string kind;
        std::string invokeId;
        std::string document;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
    // Ids reported as synchronous. An id has to be in here before its request is made, because the
    // scheduler picks the place in the queue during that call.
    std::set<std::string> synchronous;
    // Set by a test and handed out through GetFrameEventSink; in direct mode it becomes the
    // callback of the frame's connect request.
    std::shared_ptr<platform::fdt::IFdtCommunicationEvents> frameSink;
    // The opposite direction: the scheduler stores here the object that is to receive the frame's
    // events.
    std::shared_ptr<platform::fdt::IFdtCommunicationEvents> eventSink;
    std::shared_ptr<platform::hart::IDDComponents> components;

    void OnAbort(const std::string& reference) override {
        heard.push_back({"Abort", "", reference});
    }
    void OnConnectResponse(const std::string& id, const std::string& doc) override {
        heard.push_back({"Connect", id, doc});
    }
    void OnDisconnectResponse(const std::string& id, const std::string& doc) override {
        heard.push_back({"Disconnect", id, doc});
    }
    void OnTransactionResponse(const std::string& id, const std::string& doc) override {
        heard.push_back({"Transaction", id, doc});
    }
    bool IsSynchronousCommand(const std::string& id) override { return synchronous.count(id) > 0; }
    void SetFrameEventSink(
        const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& sink) override {
        eventSink = sink;
    }
    std::shared_ptr<platform::fdt::IFdtCommunicationEvents> GetFrameEventSink() override {
        return frameSink;
    }
    std::shared_ptr<platform::hart::IDDComponents> OnlineComponents() override {
        return components;
    }
};

// Puts the header and its blank line before the keys, so an empty argument still gives a registry
// text, just one without keys.
std::string registryWith(const std::string& keys) {
    return "Windows Registry Editor Version 5.00\r\n\r\n" + keys;
}

constexpr char kDtmKey[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\r\n";
constexpr char kDtmsKey[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs]\r\n";

// `dword` is eight hex digits without a prefix. The value belongs to whichever key header precedes
// it, so it has to follow kDtmKey or kDtmsKey directly.
std::string modeValue(const std::string& dword) {
    return "\"TransactionRequestMode\"=dword:" + dword + "\r\n";
}

class clsFDTCommTest : public testsupport::VirtualTimeTest {
protected:
    /// A scheduler in `mode`, connected to the frame with the client as requester.
    std::shared_ptr<clsFDTComm> makeScheduler(int mode, bool connect = true) {
        // Room for eight digits and the terminating null. The cast to unsigned turns -1 into
        // ffffffff, which is how a negative mode is written in a dword value.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(mode));
        // The registry has to be in place before the scheduler is made, since the mode is read
        // from it. emplace destroys the previous registry first, so one test can build schedulers
        // for several modes in turn.
        m_registry.emplace(platform::registry::Registry::loadFromText(
            registryWith(std::string(kDtmKey) + modeValue(hex))));
        auto scheduler = std::make_shared<clsFDTComm>();
        scheduler->SetCommunicationDTM(frame);
        // The result is dropped here. Tests that care whether a connect is accepted pass connect =
        // false and make the request themselves.
        if (connect)
            scheduler->ConnectRequest(client, "connect", "", "<connect/>");
        return scheduler;
    }
    /// Sends the connect request and delivers its answer.
    void completeConnect(clsFDTComm& scheduler) {
        // The first run lets the queued connect reach the frame, the second lets its answer reach
        // the client. The id must be the one makeScheduler used, or in serial mode the connect
        // would stay pending and block what follows.
        runFor(10ms);
        scheduler.OnConnectResponse("connect", "<response/>");
        runFor(10ms);
        // Cleared after the second run, so that the connect and its answer do not count in what
        // the test asserts afterwards.
        frame->calls.clear();
        client->heard.clear();
    }

    std::shared_ptr<RecordingFrame> frame = std::make_shared<RecordingFrame>();
    std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();
    std::optional<platform::registry::ScopedRegistry> m_registry;
};

TEST_F(clsFDTCommTest, RequestModeComesFromTheDtmKeyElseFromTheDtmsKey) {
    // The value is limited at the top only: 7 becomes 3, while ffffffff stays -1. The fallback
    // depends on the key, not on the value: once the DTM key exists without a value, the default 2
    // applies even though the DTMs key says 1.
    const struct {
        const char* name;
        std::string registry;
        std::int32_t mode;
    } cases[] = {
        {"absent", "", 2},
        {"dtm key 1", std::string(kDtmKey) + modeValue("00000001"), 1},
        {"above 3", std::string(kDtmKey) + modeValue("00000007"), 3},
        {"negative", std::string(kDtmKey) + modeValue("ffffffff"), -1},
        {"dtms key only", std::string(kDtmsKey) + modeValue("00000000"), 0},
        {"dtm key without value", std::string(kDtmKey) + "\r\n" + kDtmsKey + modeValue("00000001"),
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::registry::ScopedRegistry registry(
            platform::registry::Registry::loadFromText(registryWith(c.registry)));
        // 99 is no result of any case, so a call that left the output argument alone would be
        // noticed.
        std::int32_t mode = 99;
        clsFDTComm().GetRequestMode(mode);
        EXPECT_EQ(mode, c.mode);
    }
}

TEST_F(clsFDTCommTest, NegativeModeRefusesEveryRequest) {
    const auto scheduler = makeScheduler(-1, /*connect=*/false);
    EXPECT_FALSE(scheduler->ConnectRequest(client, "c", "", "<c/>"));
    EXPECT_FALSE(scheduler->TransactionRequest("t", "<t/>"));
    EXPECT_FALSE(scheduler->DisconnectRequest("d", "<d/>"));
    // A refused request is not queued either: letting time pass still brings nothing to the frame.
    runFor(100ms);
    EXPECT_TRUE(frame->calls.empty());
}

TEST_F(clsFDTCommTest, CallbackMustBeTheCommandChannel) {
    const auto scheduler = makeScheduler(2, /*connect=*/false);
    // The business object is accepted by the compiler as a callback, but it is no scheduler
    // client, so the call throws instead of returning false.
    const auto stranger = std::make_shared<testsupport::BusinessObjectDouble>();
    EXPECT_THAT([&] { scheduler->ConnectRequest(stranger, "c", "", "<c/>"); },
                testsupport::throwsComError(platform::com::E_NOINTERFACE));
}

TEST_F(clsFDTCommTest, SerialModeSendsOneRequestAtATime) {
    const auto scheduler = makeScheduler(2);
    completeConnect(*scheduler);
    // All three are accepted although only one can be out. The run sends A and makes it pending; B
    // and C wait for the answer before them.
    for (const char* id : {"A", "B", "C"})
        EXPECT_TRUE(scheduler->TransactionRequest(id, "<t/>"));
    EXPECT_TRUE(frame->calls.empty()); // accepted before the frame has seen anything
    runFor(10ms);
    EXPECT_THAT(frame->invokeIds(), ElementsAre("A"));
    EXPECT_EQ(scheduler->PendingInvokeId(), "A");

    // The answer is queued as well. The next run delivers it to the client, clears the pending id
    // and sends B, all within the same 10 ms.
    scheduler->OnTransactionResponse("A", "<a/>");
    runFor(10ms);
    EXPECT_THAT(frame->invokeIds(), ElementsAre("A", "B"));
    scheduler->OnTransactionResponse("B", "<b/>");
    runFor(10ms);
    scheduler->OnTransactionResponse("C", "<c/>");
    runFor(10ms);
    EXPECT_THAT(frame->invokeIds(), ElementsAre("A", "B", "C"));
    EXPECT_EQ(client->heard, (std::vector<RecordingClient::Heard>{{"Transaction", "A", "<a/>"},
                                                                  {"Transaction", "B", "<b/>"},
                                                                  {"Transaction", "C", "<c/>"}}));
    EXPECT_TRUE(scheduler->PendingInvokeId().empty());
}

TEST_F(clsFDTCommTest, SynchronousCommandOvertakesAllButTheHead) {
    const auto scheduler = makeScheduler(2);
    completeConnect(*scheduler);
    scheduler->TransactionRequest("A", "<t/>");
    // A leaves the queue here and becomes the pending request, so B is the head by the time S
    // arrives. S is then put at index 1, turning B, C into B, S, C.
    runFor(10ms);
    scheduler->TransactionRequest("B", "<t/>");
    scheduler->TransactionRequest("C", "<t/>");
    client->synchronous.insert("S");
    scheduler->TransactionRequest("S", "<t/>");
    EXPECT_THAT(scheduler->QueuedInvokeIds(), ElementsAre("B", "S", "C"));
    runFor(10ms);

    // Its response goes second as well.
    scheduler->OnTransactionResponse("X", "<x/>");
    scheduler->OnTransactionResponse("S", "<s/>");
    // X is not in the synchronous set, so its response waits at the end, behind C.
    EXPECT_THAT(scheduler->QueuedInvokeIds(), ElementsAre("B", "S", "C", "X"));
}

TEST_F(clsFDTCommTest, ParallelModeSendsEveryRequestAtItsStep) {
    const auto scheduler = makeScheduler(1);
    completeConnect(*scheduler);
    for (const char* id : {"A", "B", "C"})
        scheduler->TransactionRequest(id, "<t/>");
    // One run is enough for all three, as none waits for another's answer. Their ids are tracked
    // in the asynchronous list, while PendingInvokeId serves the modes that send singly.
    runFor(10ms);
    EXPECT_THAT(frame->invokeIds(), ElementsAre("A", "B", "C"));
    EXPECT_THAT(scheduler->AsyncPendingInvokeIds(), ElementsAre("A", "B", "C"));
    // Answers may come in any order: B is taken out of the middle of the list, and A and C stay
    // outstanding.
    scheduler->OnTransactionResponse("B", "<b/>");
    runFor(10ms);
    EXPECT_THAT(scheduler->AsyncPendingInvokeIds(), ElementsAre("A", "C"));
    EXPECT_EQ(client->heard.back(), (RecordingClient::Heard{"Transaction", "B", "<b/>"}));
}

TEST_F(clsFDTCommTest, OptimisingModeAnswersQueuedDuplicatesFromOneResponse) {
    const auto scheduler = makeScheduler(3);
    completeConnect(*scheduler);
    scheduler->TransactionRequest("P", "<same/>");
    // P has to be out before the duplicates arrive. D1 and D2 then stay queued with the same
    // document as the pending request, with O between them to show that they need not be adjacent.
    runFor(10ms);
    scheduler->TransactionRequest("D1", "<same/>");
    scheduler->TransactionRequest("O", "<other/>");
    scheduler->TransactionRequest("D2", "<same/>");
    // P's answer serves P, D1 and D2, each under its own invoke id, and the two duplicates leave
    // the queue unsent. O has a different document, so it goes to the frame next and is still
    // unanswered at the end.
    scheduler->OnTransactionResponse("P", "<answer/>");
    runFor(10ms);

    std::vector<std::string> answered;
    for (const auto& heard : client->heard) {
        answered.push_back(heard.invokeId);
        EXPECT_EQ(heard.document, "<answer/>");
    }
    EXPECT_THAT(answered, testing::UnorderedElementsAre("P", "D1", "D2"));
    EXPECT_THAT(frame->invokeIds(), ElementsAre("P", "O")); // one request for three requesters
}

TEST_F(clsFDTCommTest, ResponseOfAnotherExchangeLeavesThePendingRequestAlone) {
    const auto scheduler = makeScheduler(2);
    completeConnect(*scheduler);
    scheduler->TransactionRequest("A", "<t/>");
    scheduler->TransactionRequest("B", "<t/>");
    runFor(10ms);
    // No request with this id was made, so it matches neither the pending A nor the queued B.
    scheduler->OnTransactionResponse("late", "<old/>");
    runFor(10ms);
    // The stray answer reaches the requester under its own id (which ignores it) and A stays
    // pending: B is not sent before A's own answer.
    EXPECT_EQ(client->heard.back(), (RecordingClient::Heard{"Transaction", "late", "<old/>"}));
    EXPECT_EQ(scheduler->PendingInvokeId(), "A");
    EXPECT_THAT(frame->invokeIds(), ElementsAre("A"));
}

TEST_F(clsFDTCommTest, RefusedRequestIsAnsweredEmptyAndTheQueueMovesOn) {
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        // Fresh fakes for each mode, made before makeScheduler because it passes both to the new
        // scheduler. Otherwise the calls recorded in mode 1 would show up in the mode 2
        // assertions.
        frame = std::make_shared<RecordingFrame>();
        client = std::make_shared<RecordingClient>();
        const auto scheduler = makeScheduler(mode);
        completeConnect(*scheduler);
        // Set after completeConnect, since the connect request would otherwise use up the single
        // refusal.
        frame->refusals = 1;
        scheduler->TransactionRequest("A", "<t/>");
        scheduler->TransactionRequest("B", "<t/>");
        runFor(10ms);
        ASSERT_FALSE(client->heard.empty());
        // The refusal becomes an ordinary response with an empty document, so the requester is not
        // left waiting for an answer the frame will never give.
        EXPECT_EQ(client->heard.front(), (RecordingClient::Heard{"Transaction", "A", ""}));
        EXPECT_THAT(frame->invokeIds(), ElementsAre("A", "B"));
        // B is outstanding in both modes but is kept in different places: in the asynchronous list
        // for mode 1, as the single pending id for mode 2. A is in neither after its refusal.
        EXPECT_EQ(scheduler->AsyncPendingInvokeIds(),
                  mode == 1 ? std::vector<std::string>{"B"} : std::vector<std::string>{});
        EXPECT_EQ(scheduler->PendingInvokeId(), mode == 1 ? "" : "B");
    }
}

TEST_F(clsFDTCommTest, DeleteJobOfThePendingRequestSendsTheNext) {
    const auto scheduler = makeScheduler(2);
    completeConnect(*scheduler);
    scheduler->TransactionRequest("A", "<t/>");
    scheduler->TransactionRequest("B", "<t/>");
    scheduler->TransactionRequest("C", "<t/>");
    runFor(10ms);
    scheduler->DeleteJob("C"); // queued: simply gone
    // A is already at the frame. Deleting it frees the pending slot without any response, so the
    // next run sends B; without that, the queue would stand still.
    scheduler->DeleteJob("A");
    runFor(10ms);
    EXPECT_THAT(frame->invokeIds(), ElementsAre("A", "B"));
    EXPECT_EQ(scheduler->PendingInvokeId(), "B");
    EXPECT_TRUE(scheduler->QueuedInvokeIds().empty());
}

TEST_F(clsFDTCommTest, AbortClearsThePendingRequestAndReachesTheRequesterAtOnce) {
    const auto scheduler = makeScheduler(2);
    completeConnect(*scheduler);
    scheduler->TransactionRequest("A", "<t/>");
    runFor(10ms);
    scheduler->TransactionRequest("B", "<t/>");
    // Unlike responses, an abort does not pass through the queue: the client hears it before any
    // time runs. Only the pending A is dropped, and B stays queued.
    scheduler->OnAbort("ref");
    EXPECT_EQ(client->heard.back(), (RecordingClient::Heard{"Abort", "", "ref"}));
    EXPECT_TRUE(scheduler->PendingInvokeId().empty());
    EXPECT_THAT(scheduler->QueuedInvokeIds(), ElementsAre("B"));
}

TEST_F(clsFDTCommTest, DirectModeConnectsOnlyInStateTenWithTheBusinessObjectAsCallback) {
    const auto business = std::make_shared<testsupport::BusinessObjectDouble>();
    // Needed before the connect, because direct mode asks the client for this object and gives it
    // to the frame as callback in place of the client.
    client->frameSink = business;
    const auto scheduler = makeScheduler(0, /*connect=*/false);
    // In state 5 the connect is refused, the state is left as it was and the frame is not called.
    business->SetDtmState(5);
    EXPECT_FALSE(scheduler->ConnectRequest(client, "c1", "", "<c/>"));
    EXPECT_EQ(business->DtmState(), 5);
    EXPECT_TRUE(frame->calls.empty());

    business->SetDtmState(10);
    // In state 10 the connect reaches the frame within the call, without any virtual time, and
    // moves the business object to state 8.
    EXPECT_TRUE(scheduler->ConnectRequest(client, "c2", "", "<c/>"));
    EXPECT_EQ(business->DtmState(), 8);
    ASSERT_EQ(frame->calls.size(), 1u);
    EXPECT_EQ(frame->calls[0].callback, business);
    EXPECT_EQ(client->eventSink, scheduler); // the business object passes events to it

    // Transactions pass straight through; their answers still go through the queue.
    EXPECT_TRUE(scheduler->TransactionRequest("t", "<t/>"));
    EXPECT_EQ(frame->calls.size(), 2u);
    scheduler->OnTransactionResponse("t", "<r/>");
    EXPECT_TRUE(client->heard.empty());
    runFor(10ms);
    EXPECT_EQ(client->heard.back(), (RecordingClient::Heard{"Transaction", "t", "<r/>"}));
}

TEST_F(clsFDTCommTest, ConnectResponseGivesTheCommunicationReference) {
    const auto scheduler = makeScheduler(2);
    // The reference is read during the call, so no run is needed before asking for it.
    scheduler->OnConnectResponse("connect",
                                 "<FDT><ConnectResponse communicationReference=\"7\"/></FDT>");
    EXPECT_EQ(scheduler->GetCommunicationReference(), "7");
    // A response without the attribute replaces the 7 with an empty string; the old reference is
    // not kept. Text that cannot be parsed gives an empty reference too and does not throw.
    scheduler->OnConnectResponse("connect", "<FDT><ConnectResponse/></FDT>");
    EXPECT_EQ(scheduler->GetCommunicationReference(), "");
    scheduler->OnConnectResponse("connect", "not xml");
    EXPECT_EQ(scheduler->GetCommunicationReference(), "");
}

TEST_F(clsFDTCommTest, ExclusiveAccessSuspendsOtherUsersUntilReleased) {
    const auto scheduler = makeScheduler(2);
    completeConnect(*scheduler);
    const auto server = std::make_shared<testsupport::RecordingCommServer>();
    // The name ties the parts together: a job whose UserID is "X" has its answers delivered to
    // this server.
    scheduler->AddCommServer("X", server);
    // Builds a job as a device-SDK client would have it. Only transactions carry a document;
    // UserData is the client's job object, which receives the result.
    auto sdkJob = [&](std::int32_t kind, const std::string& id) {
        auto job = std::make_shared<clsFdtCommJob>();
        job->Initialize(kind, id, kind == lib::jidTransactionRequest ? "<x/>" : "");
        job->UserID = "X";
        job->UserData = std::make_shared<testsupport::RecordingSdkJob>();
        return job;
    };
    const auto exclusive = sdkJob(lib::jidRequestExclusive, "E");
    scheduler->AddJob(exclusive);
    runFor(10ms);
    EXPECT_EQ(scheduler->ExclusiveUser(), "X");
    EXPECT_EQ(std::dynamic_pointer_cast<testsupport::RecordingSdkJob>(exclusive->UserData)->result,
              true);

    // This request comes from the channel, not from the exclusive user X, so the scheduler's step
    // moves it to the suspended list instead of sending it.
    scheduler->TransactionRequest("own", "<t/>");
    runFor(10ms);
    EXPECT_THAT(scheduler->SuspendedInvokeIds(), ElementsAre("own"));
    EXPECT_TRUE(frame->calls.empty());

    // A job of X itself passes while "own" remains suspended.
    scheduler->AddJob(sdkJob(lib::jidTransactionRequest, "x1"));
    runFor(10ms);
    EXPECT_THAT(frame->invokeIds(), ElementsAre("x1"));
    scheduler->OnTransactionResponse("x1", "<xr/>");
    runFor(10ms);
    EXPECT_EQ(server->delivered.back(), "x1:<xr/>"); // to the client's server, not the channel
    EXPECT_TRUE(client->heard.empty());

    // The release clears the exclusive user and puts the suspended request back into play in the
    // same run, so "own" goes out after x1 although it was requested earlier.
    scheduler->AddJob(sdkJob(lib::jidReleaseExclusive, "R"));
    runFor(10ms);
    EXPECT_TRUE(scheduler->ExclusiveUser().empty());
    EXPECT_TRUE(scheduler->SuspendedInvokeIds().empty());
    EXPECT_THAT(frame->invokeIds(), ElementsAre("x1", "own"));
}

TEST_F(clsFDTCommTest, ReleasingTheFrameChannelReleasesTheServersButKeepsThem) {
    const auto scheduler = makeScheduler(2);
    const auto server = std::make_shared<testsupport::RecordingCommServer>();
    scheduler->AddCommServer("X", server);
    scheduler->SetCommunicationDTM(nullptr);
    EXPECT_EQ(server->released, 1);
    // The second release shows that the server was still registered after the frame channel had
    // gone; removing it releases it once more.
    scheduler->RemoveCommServer("X");
    EXPECT_EQ(server->released, 2);
}

TEST(TransactionDurations, AverageCoversTheLastHundred) {
    lib::TransactionDurations durations;
    durations.AverageDuration(10);
    // Each call adds a duration and returns the new average: (10 + 20 + 60) / 3 = 30 after the
    // third.
    durations.AverageDuration(20);
    EXPECT_DOUBLE_EQ(durations.AverageDuration(60), 30.0);

    lib::TransactionDurations ring;
    double average = 0;
    // After 150 values the first 50 have been overwritten, so count() stays at 100. The average is
    // (51 + 150) / 2.0 = 100.5; an integer divisor would cut the expected value to 100.
    for (std::uint32_t i = 1; i <= 150; ++i)
        average = ring.AverageDuration(i);
    EXPECT_EQ(ring.count(), 100);
    EXPECT_DOUBLE_EQ(average, (51 + 150) / 2.0); // durations 51..150
}

} // namespace
