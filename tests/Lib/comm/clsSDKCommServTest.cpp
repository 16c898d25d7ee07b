// Communication servers of device-SDK clients on the sample DD's online set: their transactions
// go through the transaction scheduler to the simulated device, and exclusive access holds back
// the DTM's own requests until it is given back or its time limit passes.
#include "Lib/comm/clsSDKCommServ.h"

#include "Lib/comm/clsFDTComm.h"
#include "tests/support/SampleOnlineSet.h"
#include "tests/support/SdkDoubles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::sdk::SDKJob;
using testsupport::RecordingProtocolData;
using testsupport::RecordingSdkClient;
using testsupport::RecordingSdkJob;

// The dword is hexadecimal milliseconds: 3e8 is 1000, so an exclusive access ends after one
// second.
constexpr char kShortLimit[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\n"
                               "\"ExclusiveAccessTimeout\"=dword:000003e8\n";

class SdkCommServer : public testsupport::SampleOnlineSetTest {
protected:
    explicit SdkCommServer(const std::string& registry = {}) : SampleOnlineSetTest(registry) {}

    // A failed assertion here keeps the test body from running, so each test can rely on an open
    // connection.
    void SetUp() override { ASSERT_TRUE(connect()); }

    struct Client {
        std::shared_ptr<lib::clsSDKCommServ> server;
        std::shared_ptr<RecordingSdkClient> client = std::make_shared<RecordingSdkClient>();
    };
    // Each call creates a separate server with its own recording client. Attaching is part of the
    // setup, as a server takes one client and throws on a second Attach.
    Client attach() {
        Client made;
        made.server =
            std::dynamic_pointer_cast<lib::clsSDKCommServ>(scheduler()->CreateCommServer());
        made.server->Attach(made.client);
        return made;
    }
    std::shared_ptr<lib::clsFDTComm> scheduler() { return channel()->Scheduler(); }

    /// A transaction of `server` for `command`, queued.
    std::pair<std::shared_ptr<RecordingSdkJob>, std::shared_ptr<RecordingProtocolData>>
    transaction(lib::clsSDKCommServ& server, int command, std::vector<std::uint8_t> request = {}) {
        // Returns while the job is still queued. The caller keeps both objects and, after running
        // time, reads the outcome from the job and the reply bytes from the data.
        auto job = std::make_shared<RecordingSdkJob>();
        auto data = std::make_shared<RecordingProtocolData>(command, std::move(request));
        server.AsynchronousTransaction(job, data);
        return {job, data};
    }
    // Whether the access was granted shows up later in the job's result; a job can complete with
    // result false.
    std::shared_ptr<RecordingSdkJob> requestExclusive(lib::clsSDKCommServ& server) {
        auto job = std::make_shared<RecordingSdkJob>();
        server.RequestExclusive(job);
        return job;
    }
    /// The DTM's own read of `name`, started without waiting for it.
    void dtmReads(const std::string& name) {
        // Marked unavailable first, so that the read has to fetch the value from the device and
        // produces a request that can be held back.
        workerDB()->SetVariableAvailable(variableRef(name), false);
        kernel()->AsyncReadVariable(variableRef(name));
    }
};

TEST_F(SdkCommServer, EachClientsTransactionReachesTheDeviceAndItsAnswerOnlyThatClient) {
    auto a = attach();
    auto b = attach();
    device().setTag("SDKTAG01");
    const auto [jobA, dataA] = transaction(*a.server, 13);
    const auto [jobB, dataB] = transaction(*b.server, 12);
    EXPECT_EQ(jobA->status, SDKJob::kQueued);
    runFor(1s);

    // Both jobs were queued before any time ran, and they reach the device in the order they were
    // made.
    EXPECT_EQ(commandsSent(), (std::vector<int>{13, 12}));
    for (const auto& [job, data, size] :
         {std::tuple{jobA, dataA, 21u}, std::tuple{jobB, dataB, 24u}}) {
        SCOPED_TRACE(data->command);
        EXPECT_EQ(job->status, SDKJob::kCompleted) << job->errorText;
        EXPECT_EQ(job->result, true);
        ASSERT_TRUE(data->response);
        EXPECT_EQ(data->response->size(), size) << "the reply data of its own command";
        EXPECT_EQ(data->responseCode, 0);
    }
    // The DTM's own channel heard none of it: its commands still run as before.
    EXPECT_EQ(channel()->CommandsInProgressCount(), 0);
    // The tag set on the device has not been read by the DTM yet. Dropping the stored value and
    // reading it again shows that the DTM's channel still works after the clients' traffic.
    workerDB()->SetVariableAvailable(variableRef("tag"), false);
    kernel()->ReadVariable(variableRef("tag"));
    EXPECT_EQ(stored("tag").Value().toString(), "SDKTAG01");
}

TEST_F(SdkCommServer, TheRequestDocumentCarriesTheCommandAndTheBytes) {
    auto a = attach();
    transaction(*a.server, 33, {0x01, 0xAB, 0x00});
    runFor(1s);
    const auto& calls = frame.channel().calls();
    ASSERT_FALSE(calls.empty());
    const auto& document = calls.back().document;
    EXPECT_NE(document.find("commandNumber=\"33\""), std::string::npos) << document;
    // Two upper-case digits for each byte with no separator, leading zeros kept: 01, AB, 00
    // becomes 01AB00.
    EXPECT_NE(document.find("byteArray=\"01AB00\""), std::string::npos) << document;
    EXPECT_NE(document.find("\r\n</FDT>\r\n"), std::string::npos) << document;
}

TEST_F(SdkCommServer, ExclusiveAccessHoldsBackTheDtmsRequestsUntilItIsGivenBack) {
    auto a = attach();
    const auto exclusive = requestExclusive(*a.server);
    runFor(100ms);
    ASSERT_EQ(exclusive->status, SDKJob::kCompleted);
    EXPECT_EQ(exclusive->result, true);
    EXPECT_TRUE(a.server->ExclusiveGranted());

    // The read is accepted but ends up in the suspended list, and even a full second brings no
    // command to the device.
    dtmReads("message");
    runFor(1s);
    EXPECT_TRUE(commandsSent().empty());
    EXPECT_EQ(scheduler()->SuspendedInvokeIds().size(), 1u);

    // The holder's own transaction goes out meanwhile.
    const auto [job, data] = transaction(*a.server, 13);
    runFor(1s);
    EXPECT_EQ(commandsSent(), (std::vector<int>{13}));
    EXPECT_EQ(job->status, SDKJob::kCompleted);

    // commandsSent() still holds the earlier 13, so the DTM's command 12 appears after it,
    // although it was requested first.
    a.server->ReleaseExclusive();
    runFor(1s);
    EXPECT_EQ(commandsSent(), (std::vector<int>{13, 12}));
    EXPECT_EQ(channel()->CommandsInProgressCount(), 0);
    EXPECT_TRUE(scheduler()->ExclusiveUser().empty());
}

TEST_F(SdkCommServer, AnotherClientsExclusiveRequestWaitsForTheRelease) {
    auto a = attach();
    auto b = attach();
    requestExclusive(*a.server);
    runFor(100ms);
    const auto second = requestExclusive(*b.server);
    // This second has to stay below the default time limit, otherwise the first access would
    // expire and the test would no longer show that Detach gives it back.
    runFor(1s);
    EXPECT_EQ(second->status, SDKJob::kQueued);
    a.server->Detach(); // gives the channel back before it leaves
    runFor(100ms);
    EXPECT_EQ(second->status, SDKJob::kCompleted);
    EXPECT_TRUE(b.server->ExclusiveGranted());
    EXPECT_EQ(a.client->lost, 0) << "a detached client hears nothing more";
}

TEST_F(SdkCommServer, TheDefaultTimeLimitEndsAnExclusiveAccess) {
    EXPECT_EQ(scheduler()->ExclusiveTimeout(), lib::clsFDTComm::kDefaultExclusiveTimeoutMs);
    auto a = attach();
    requestExclusive(*a.server);
    runFor(100ms);
    dtmReads("message");
    // With the 100 ms above, this stops 400 ms before the limit, so the read is still suspended.
    // The next second goes 600 ms past it, and command 12 goes out without any call from the
    // client.
    runFor(std::chrono::milliseconds(lib::clsFDTComm::kDefaultExclusiveTimeoutMs - 500));
    EXPECT_TRUE(commandsSent().empty());
    runFor(1s);
    EXPECT_EQ(commandsSent(), (std::vector<int>{12}));
    EXPECT_FALSE(a.server->ExclusiveGranted());
    // The client may ask again, and gets it again.
    const auto again = requestExclusive(*a.server);
    runFor(100ms);
    EXPECT_EQ(again->result, true);
}

class SdkCommServerShortLimit : public SdkCommServer {
protected:
    // The registry text goes in through the constructor, so it is in place before SetUp connects
    // and the scheduler takes its time limit.
    SdkCommServerShortLimit() : SdkCommServer(kShortLimit) {}
};

TEST_F(SdkCommServerShortLimit, TheRegistrySetsTheTimeLimit) {
    EXPECT_EQ(scheduler()->ExclusiveTimeout(), 1000);
    auto a = attach();
    requestExclusive(*a.server);
    runFor(100ms);
    // The DTM's synchronous read waits for the channel instead of failing.
    const auto start = clock.now();
    workerDB()->SetVariableAvailable(variableRef("message"), false);
    // There is no runFor here; the clock moves on within the read itself. About 900 ms of the 1000
    // ms limit remain after the 100 ms above, and the check for 800 ms leaves some margin.
    kernel()->ReadVariable(variableRef("message"));
    EXPECT_GE(clock.now() - start, 800ms);
    EXPECT_EQ(commandsSent(), (std::vector<int>{12}));
    EXPECT_EQ(channel()->LastResult(), 0);
}

TEST_F(SdkCommServer, RequestsThatCannotBeServedFailThroughTheJob) {
    auto a = attach();
    EXPECT_THROW(a.server->Attach(std::make_shared<RecordingSdkClient>()), platform::com::ComError);
    EXPECT_THROW(a.server->SynchronousTransaction(nullptr, nullptr), platform::com::ComError);

    const auto wrong = std::make_shared<RecordingSdkJob>();
    // A job object is passed where protocol data belongs. The call does not throw: the job fails
    // at once, before any time runs, and carries the error text.
    a.server->AsynchronousTransaction(wrong, std::make_shared<RecordingSdkJob>());
    EXPECT_EQ(wrong->status, SDKJob::kFailed);
    EXPECT_EQ(wrong->errorText, "Job could not be created!");

    // Twice without an answer in between: the second answer finds the access granted.
    const auto first = requestExclusive(*a.server);
    const auto second = requestExclusive(*a.server);
    runFor(100ms);
    EXPECT_EQ(first->result, true);
    EXPECT_EQ(second->result, false);
    EXPECT_EQ(second->status, SDKJob::kCompleted);

    // A job its client cancelled ends as cancelled, its protocol data untouched.
    auto [cancelled, data] = transaction(*a.server, 13);
    // The cancellation is requested while the job is still queued. The client still holds the
    // exclusive access from above, so its job is processed and not suspended.
    cancelled->status = SDKJob::kCancelRequested;
    runFor(1s);
    EXPECT_EQ(cancelled->status, SDKJob::kCancelConfirmed);
    EXPECT_FALSE(data->response);

    // A request the frame refuses (no connection any more) fails.
    a.server->ReleaseExclusive();
    channel()->DisConnect();
    runFor(1s);
    const auto [refused, refusedData] = transaction(*a.server, 13);
    runFor(1s);
    EXPECT_EQ(refused->status, SDKJob::kFailed);
    EXPECT_FALSE(refusedData->response);

    // Without a frame channel the server has no scheduler.
    channel()->SetFDTCommunication(nullptr);
    EXPECT_EQ(a.client->lost, 1);
    const auto orphan = requestExclusive(*a.server);
    EXPECT_EQ(orphan->status, SDKJob::kFailed);
    EXPECT_EQ(orphan->errorText, "No connection to communication object!");
}

} // namespace
