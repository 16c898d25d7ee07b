// The job engine's queue and its connect, reconnect, refresh, print and release jobs, on the
// sample DD's two component sets, with the frame stand-in and the simulated device.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "tests/Lib/jobs/JobEngineFixture.h"

#include "devices/sim/DeviceIdentity.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/IDDKernel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace jobenginetest {
namespace {

using namespace std::chrono_literals;
using lib::jkConnect;
using lib::jkInternalPrint;
using lib::jkPrepareToReleaseCommunication;
using lib::jkReConnect;
using lib::jkRefresh;
using lib::jkUpload;
using platform::com::Variant;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

/// The arguments of each call of `member` the frame took, in order.
std::vector<std::vector<std::string>> argumentsOf(const frame::FdtFrame& frame,
                                                  const std::string& member) {
    std::vector<std::vector<std::string>> calls;
    for (const auto& call : frame.log().callsOf(member))
        calls.push_back(call.arguments);
    return calls;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// ---- the queue --------------------------------------------------------------------------------

TEST_F(JobEngineTest, IdsThatDifferOnlyInCaseQueueOneJob) {
    EXPECT_EQ(engine()->StartJob("Refresh-1", jkRefresh), "Refresh-1");
    EXPECT_EQ(engine()->StartJob("REFRESH-1", jkReConnect), "REFRESH-1");
    EXPECT_TRUE(engine()->HasJob("refresh-1"));
    EXPECT_FALSE(engine()->HasConnectJob());

    ASSERT_TRUE(runUntilDone("Refresh-1"));
    // The first job ran as it was queued (a refresh: nothing was disconnected); the second was
    // dropped.
    EXPECT_THAT(argumentsOf(*frame, "OnInvokedFunctionFinished"),
                ElementsAre(ElementsAre("Refresh-1", "true")));
    EXPECT_EQ(frame->log().count("DisconnectRequest"), 0u);
}

TEST_F(JobEngineTest, JobsRunOneAtATimeInArrivalOrder) {
    for (const auto* id : {"R-1", "R-2", "R-3"})
        engine()->StartJob(id, jkRefresh);
    ASSERT_TRUE(runUntilDone("R-3"));
    EXPECT_THAT(argumentsOf(*frame, "OnInvokedFunctionFinished"),
                ElementsAre(ElementsAre("R-1", "true"), ElementsAre("R-2", "true"),
                            ElementsAre("R-3", "true")));
    // Each job starts in one step and ends in the next: the starts never overlap an end.
    EXPECT_THAT(jobTraces(), ElementsAre("Refresh Job: Started", "Refresh Job: Trigger Status",
                                         "Refresh Job: Finished", "Refresh Job: Started",
                                         "Refresh Job: Trigger Status", "Refresh Job: Finished",
                                         "Refresh Job: Started", "Refresh Job: Trigger Status",
                                         "Refresh Job: Finished"));
}

TEST_F(JobEngineTest, JobsWaitUntilTheFrameContainerIsKnown) {
    engine()->Attach(kTag, business, nullptr, business->params);
    engine()->StartJob("R-1", jkRefresh);
    runFor(3s);
    EXPECT_TRUE(engine()->HasJob("R-1"));
    EXPECT_TRUE(jobTraces().empty());

    engine()->Attach(kTag, business,
                     std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(business->container),
                     business->params);
    EXPECT_TRUE(runUntilDone("R-1"));
}

TEST_F(JobEngineTest, JobStoppedBeforeItsStartStepSkipsItAndReportsFailure) {
    ASSERT_TRUE(connect());
    online()->DDKernel()->ReadVariable(variableRef("pv_damping"));
    ASSERT_TRUE(stored(online(), "pv_damping").Available());
    frame->log().clear();

    engine()->StartJob("R-cancelled", jkRefresh);
    engine()->CancelJob("r-CANCELLED");
    engine()->StartJob("R-aborted", jkRefresh);
    engine()->StartJob("R-aborted-too", jkRefresh);
    engine()->AbortOnlineJobs();
    ASSERT_TRUE(runUntilDone("R-aborted-too"));

    // No start step ran: nothing was marked out of date, and nobody is told of a refresh done.
    EXPECT_TRUE(stored(online(), "pv_damping").Available());
    EXPECT_THAT(argumentsOf(*frame, "OnInvokedFunctionFinished"),
                ElementsAre(ElementsAre("R-cancelled", "false"), ElementsAre("R-aborted", "false"),
                            ElementsAre("R-aborted-too", "false")));
    EXPECT_THAT(jobTraces(), Not(Contains("Refresh Job: Started")));
}

TEST_F(JobEngineTest, CancelWithoutIdStopsTheFirstQueuedJobOnly) {
    ASSERT_TRUE(connect());
    frame->log().clear();
    engine()->StartJob("R-1", jkRefresh);
    engine()->StartJob("R-2", jkRefresh);
    engine()->CancelJob("");
    ASSERT_TRUE(runUntilDone("R-2"));
    EXPECT_THAT(argumentsOf(*frame, "OnInvokedFunctionFinished"),
                ElementsAre(ElementsAre("R-1", "false"), ElementsAre("R-2", "true")));
}

TEST_F(JobEngineTest, StepThatRaisesFailsItsJobAndTheNextJobRuns) {
    // Without a command channel the reconnect's start step cannot run.
    const auto channelKept = online()->HARTCommWrapper();
    online()->SetHARTCommWrapper(nullptr);
    engine()->StartJob("RC-1", jkReConnect);
    engine()->StartJob("R-2", jkRefresh);
    const bool done = runUntilDone("R-2");
    online()->SetHARTCommWrapper(channelKept);

    ASSERT_TRUE(done);
    EXPECT_FALSE(engine()->HasJob("RC-1"));
    EXPECT_THAT(argumentsOf(*frame, "OnInvokedFunctionFinished"),
                ElementsAre(ElementsAre("RC-1", "false"), ElementsAre("R-2", "true")));
    std::vector<std::string> errors;
    for (const auto& tracer : tracers)
        for (const auto& call : tracer->callsOf("TraceText"))
            if (call.level == -1)
                errors.push_back(call.text);
    EXPECT_THAT(errors, Contains(HasSubstr("no online command channel")));
}

TEST_F(JobEngineTest, NoTickOrSignalReachesAnOwnerThatHasEnded) {
    const auto kept = engine();
    kept->StartJob("R-1", jkRefresh);
    business->PrepareTermination();
    frame.reset();
    business.reset();
    runFor(2s);
    EXPECT_TRUE(kept->HasJob("R-1"));
    EXPECT_EQ(kept->CurrentJobKind(), -1);
}

// ---- connect, reconnect ---------------------------------------------------------------------

TEST_F(JobEngineTest, ConnectBringsTheDeviceOnlineAndRunsTheValidationHook) {
    engine()->StartJob("CONNECT", jkConnect);
    EXPECT_TRUE(engine()->HasConnectJob());
    // Once started, a connect cannot be cancelled.
    runFor(10ms);
    engine()->CancelJob("CONNECT");
    ASSERT_TRUE(runUntilDone("CONNECT"));

    EXPECT_EQ(onlineState(), 100);
    EXPECT_THAT(business->dtmStates, Contains(8));
    EXPECT_EQ(business->DtmState(), 7);
    EXPECT_THAT(stored(online(), "hook_call_log").Value().toString(),
                HasSubstr("__TSY__validate_device_method;"));
    const auto traces = jobTraces();
    EXPECT_EQ(traces.front(), "Connect Job: Started");
    EXPECT_TRUE(contains(traces, "Connect Job: Check Connection Status"));
    EXPECT_EQ(traces.back(), "Connect Job: Finished");
}

TEST_F(JobEngineTest, ChannelEventsEndWaitingStepsWithoutTheStepTimer) {
    // The channel wakes the engine as its connect and its disconnect end, and as a UI lock is
    // lifted: each job ends within a few turns, long before the step timer would tick.
    const auto stepInterval = std::chrono::milliseconds(lib::CAsnycDataHandler::kStepIntervalMs);
    auto start = clock.now();
    ASSERT_TRUE(connect());
    EXPECT_LT(clock.now() - start, stepInterval);

    const auto lock = online()->DDGUI()->SetUILock();
    ASSERT_TRUE(business->PrepareToReleaseCommunication());
    runFor(1s);
    ASSERT_TRUE(engine()->HasJob("PrepareToReleaseCommunication"));
    start = clock.now();
    online()->DDGUI()->ReleaseUILock(lock);
    ASSERT_TRUE(runUntilDone("PrepareToReleaseCommunication"));
    EXPECT_LT(clock.now() - start, stepInterval);
    EXPECT_EQ(business->DtmState(), 10);
}

class JobEngineNoHooks : public JobEngineTest {
protected:
    JobEngineNoHooks() : JobEngineTest("no_hooks") {}
};

TEST_F(JobEngineNoHooks, ConnectAcceptsTheDeviceWithoutAValidationHook) {
    ASSERT_TRUE(connect());
    EXPECT_EQ(business->DtmState(), 7);
    EXPECT_THAT(stored(online(), "hook_call_log").Value().toString(),
                Not(HasSubstr("validate_device")));
}

TEST_F(JobEngineTest, DeviceTheDDRejectsIsDisconnected) {
    link.device().identity(devices::sim::IdentityProfile::OldFirmware);
    engine()->StartJob("CONNECT", jkConnect);
    ASSERT_TRUE(runUntilDone("CONNECT"));
    runFor(1s);
    EXPECT_EQ(onlineState(), 1);
    EXPECT_EQ(frame->log().count("DisconnectRequest"), 1u);
}

TEST_F(JobEngineTest, ReconnectReportsWhetherTheDeviceCameBack) {
    const struct {
        const char* name;
        bool deviceAnswers;
    } cases[] = {{"device back", true}, {"device gone", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.device().clearScript();
        ASSERT_TRUE(connect());
        frame->log().clear();
        if (!c.deviceAnswers)
            link.device().silent(1000);
        engine()->StartJob("RC", jkReConnect);
        ASSERT_TRUE(runUntilDone("RC", 60s));
        const auto members = frameCalls();
        const auto disconnect = std::find(members.begin(), members.end(), "DisconnectRequest");
        ASSERT_NE(disconnect, members.end());
        EXPECT_NE(std::find(disconnect, members.end(), "ConnectRequest"), members.end());
        EXPECT_THAT(argumentsOf(*frame, "OnInvokedFunctionFinished"),
                    ElementsAre(ElementsAre("RC", c.deviceAnswers ? "true" : "false")));
        EXPECT_EQ(onlineState() == 100, c.deviceAnswers);
        if (!c.deviceAnswers) {
            // Back to a state from which the next connect can start.
            engine()->StartJob("DISCONNECT", jkReConnect);
            runUntilDone("DISCONNECT", 60s);
        }
    }
}

// ---- refresh and print -----------------------------------------------------------------------

TEST_F(JobEngineTest, RefreshMarksDeviceValuesOutOfDateAndReportsTheEnd) {
    const struct {
        const char* invokeId;
        bool frameTold;
    } cases[] = {{"R-frame", true}, {"INTERNAL_REFRESH_INVOKED_BY_SDK", false}};
    ASSERT_TRUE(connect());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.invokeId);
        frame->log().clear();
        clearTraces();
        const auto kernel = online()->DDKernel();
        kernel->ReadVariable(variableRef("pv_damping"));
        kernel->WriteVariable(variableRef("last_calibration_time"), Variant(std::int32_t{5}));
        online()->DDWorkerDB()->WriteValue(variableRef("__TSY__INVOKEFUNCTIONID"),
                                           Variant(std::int32_t{-2}));
        ASSERT_TRUE(stored(online(), "pv_damping").Available());

        engine()->StartJob(c.invokeId, jkRefresh);
        ASSERT_TRUE(runUntilDone(c.invokeId));

        EXPECT_FALSE(stored(online(), "pv_damping").Available());
        EXPECT_TRUE(stored(online(), "last_calibration_time").Available()); // local
        if (c.frameTold) {
            EXPECT_THAT(argumentsOf(*frame, "OnInvokedFunctionFinished"),
                        ElementsAre(ElementsAre(c.invokeId, "true")));
        } else {
            EXPECT_EQ(frame->log().count("OnInvokedFunctionFinished"), 0u);
            EXPECT_EQ(stored(online(), "__TSY__INVOKEFUNCTIONID").Value().toInt32(), 0);
        }
        EXPECT_THAT(jobTraces(), ElementsAre("Refresh Job: Started", "Refresh Job: Trigger Status",
                                             "Refresh Job: Finished"));
    }
}

TEST_F(JobEngineTest, InternalPrintAsksTheFrameAndReportsAFailure) {
    engine()->StartJob("DOC-7", jkInternalPrint);
    ASSERT_TRUE(runUntilDone("DOC-7"));
    EXPECT_THAT(argumentsOf(*frame, "OnPrint"), ElementsAre(ElementsAre(kTag, "DOC-7")));
    EXPECT_THAT(jobTraces(), ElementsAre("Internal Print: Started", "Internal Print: Trigger",
                                         "Internal Print: Finished"));

    frame->setAnswer("OnPrint", frame::FrameAnswer::Fail);
    engine()->StartJob("DOC-8", jkInternalPrint);
    ASSERT_TRUE(runUntilDone("DOC-8"));
    std::vector<std::string> errors;
    for (const auto& tracer : tracers)
        for (const auto& call : tracer->callsOf("TraceEvaluationError"))
            errors.push_back(call.text);
    EXPECT_THAT(errors, Contains(HasSubstr("Error On Printing: ")));
}

// ---- release jobs ----------------------------------------------------------------------------

TEST_F(JobEngineTest, ReleaseClosesOpenFunctionsWaitsForTheSaveAndAnswersLast) {
    business->openFunctions = {"UI-1", "UI-2"};
    const auto dataSet = workerDB(offline());
    dataSet->SetIsDirty(true);
    ASSERT_TRUE(business->PrepareToRelease());
    EXPECT_EQ(engine()->StartJob("PrepareToRelease", lib::jkRelease), "PrepareToRelease");

    runFor(1s);
    EXPECT_THAT(argumentsOf(*frame, "CloseActiveXControlRequest"), Contains(ElementsAre("UI-1")));
    EXPECT_EQ(frame->log().count("SaveRequest"), 0u);
    business->openFunctions = {"UI-2"}; // the frame released the first user interface
    runFor(1s);
    business->openFunctions.clear();
    runFor(1s);
    // Accepted, but the frame saves later: the job waits, the components stay.
    EXPECT_EQ(frame->log().count("SaveRequest"), 1u);
    EXPECT_EQ(frame->log().count("OnPreparedToRelease"), 0u);
    EXPECT_EQ(business->terminations, 0);
    EXPECT_TRUE(contains(jobTraces(), "Release Job: Trigger Waiting for Persistent Status"));

    dataSet->SetIsDirty(false);
    ASSERT_TRUE(runUntilDone("PrepareToRelease"));
    EXPECT_EQ(business->terminations, 1);
    EXPECT_EQ(business->DtmState(), 11);
    EXPECT_EQ(frame->log().count("SaveRequest"), 1u);

    std::vector<std::string> sequence;
    for (const auto& call : frame->log().calls())
        if (call.member != "OnProgress")
            sequence.push_back(call.member +
                               (call.arguments.empty() ? "" : " " + call.arguments[0]));
    sequence.erase(std::unique(sequence.begin(), sequence.end()), sequence.end());
    EXPECT_THAT(sequence,
                ElementsAre("CloseActiveXControlRequest UI-1", "CloseActiveXControlRequest UI-2",
                            "SaveRequest PT-101", "OnPreparedToRelease PT-101"));
    for (const auto& progress : argumentsOf(*frame, "OnProgress"))
        EXPECT_THAT(progress, ElementsAre(kTag, "Release", testing::AnyOf("0", "100"), "false"));
}

struct SaveCase {
    const char* name;
    bool dirty;
    frame::FrameAnswer save;
    std::size_t saveRequests;
};

class ReleaseSave : public JobEngineTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ReleaseSave, AsksForASaveOnlyForUnsavedChangesAndEndsWhenNoneIsPending) {
    const auto& c = GetParam();
    workerDB(offline())->SetIsDirty(c.dirty);
    frame->setAnswer("SaveRequest", c.save);
    engine()->StartJob("PrepareToRelease", lib::jkRelease);
    // Start step, then the first trigger step ends the job.
    runFor(400ms);
    EXPECT_FALSE(engine()->HasJob("PrepareToRelease"));
    EXPECT_EQ(frame->log().count("SaveRequest"), c.saveRequests);
    EXPECT_EQ(frame->log().count("OnPreparedToRelease"), 1u);
    EXPECT_EQ(business->terminations, 1);
}

INSTANTIATE_TEST_SUITE_P(JobEngine, ReleaseSave,
                         ::testing::Values(SaveCase{"Clean", false, frame::FrameAnswer::Normal, 0},
                                           SaveCase{"DirtySaveRefused", true,
                                                    frame::FrameAnswer::Refuse, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobEngineTest, ReleaseOfCommunicationWaitsCancelsUploadsDisconnectsAndAnswers) {
    ASSERT_TRUE(connect());
    frame->log().clear();
    clearTraces();
    // A UI lock shows a synchronous operation of a user interface: no disconnect under it.
    const auto lock = online()->DDGUI()->SetUILock();
    ASSERT_TRUE(business->PrepareToReleaseCommunication());
    engine()->StartJob("UP-1", jkUpload);
    runFor(1s);
    EXPECT_EQ(business->DtmState(), 6);
    EXPECT_TRUE(contains(jobTraces(), "Release Job: Trigger Waiting for Pending Transactions"));
    EXPECT_EQ(frame->log().count("DisconnectRequest"), 0u);
    EXPECT_TRUE(engine()->HasJob("UP-1"));

    online()->DDGUI()->ReleaseUILock(lock);
    ASSERT_TRUE(runUntilDone("PrepareToReleaseCommunication"));
    EXPECT_FALSE(engine()->HasJob("UP-1"));
    EXPECT_EQ(business->DtmState(), 10);
    std::vector<std::string> sequence;
    for (const auto& member : frameCalls())
        if (member != "OnProgress" && member != "OnOnlineStateChanged" &&
            member != "OnFunctionChanged")
            sequence.push_back(member);
    // The upload never started: the frame hears it failed, before the device is disconnected.
    EXPECT_THAT(sequence, ElementsAre("OnErrorMessage", "OnUploadFinished", "DisconnectRequest",
                                      "OnPreparedToReleaseCommunication"));
    EXPECT_THAT(argumentsOf(*frame, "OnUploadFinished"), ElementsAre(ElementsAre("UP-1", "false")));
    const auto traces = jobTraces();
    EXPECT_EQ(traces.front(), "PrepareToReleaseCommunication Job: Started");
    EXPECT_TRUE(contains(traces, "Release Job: Trigger Waiting for Disconnect Finished"));
    EXPECT_EQ(traces.back(), "PrepareToReleaseCommunication Job: Finished");
}

TEST_F(JobEngineTest, ReleaseOfCommunicationSetAlreadyAnswersAtTheFirstStep) {
    business->dtmStates = {10};
    ASSERT_TRUE(business->PrepareToReleaseCommunication());
    runFor(400ms);
    EXPECT_FALSE(engine()->HasJob("PrepareToReleaseCommunication"));
    EXPECT_EQ(frame->log().count("OnPreparedToReleaseCommunication"), 1u);
    EXPECT_EQ(frame->log().count("DisconnectRequest"), 0u);
}

} // namespace
} // namespace jobenginetest
