// The business object's instance record, its state guard, its trace, the frame events it passes
// on, the model provider and the end of an instance.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "Lib/database/CDDComponents.h"
#include "Lib/dtm/DtmEntryPoints.h"
#include "Lib/jobs/GuiBridgeThreadState.h"
#include "platform/fdt/IDtmActiveXInformation.h"
#include "platform/fdt/IDtmChannel.h"
#include "platform/fdt/IDtmDiagnosis.h"
#include "platform/fdt/IDtmDocumentation.h"
#include "platform/fdt/IDtmImportExport.h"
#include "platform/fdt/IDtmInformation.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/fdt/IDtmParameter.h"
#include "platform/fdt/IFdtChannelCollection.h"
#include "platform/fdt/IFdtCommunicationEvents.h"
#include "platform/win/Files.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace dtmtest {
namespace {

using platform::fdt::IDtm;

template <class I> I& as(const std::shared_ptr<IDtm>& dtm) {
    const auto view = std::dynamic_pointer_cast<I>(dtm);
    if (!view)
        throw std::logic_error("the DTM lacks an FDT interface");
    return *view;
}

TEST_F(BusinessObjectTest, FrameCreatesTheDtmByProgIdAndConfiguresIt) {
    const auto dtm = frame->createInstance(kTag);
    EXPECT_EQ(frame->dtmState(kTag), 5);
    const auto link = std::dynamic_pointer_cast<lib::BusinessObjectLink>(dtm);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->DtmState(), 5) << "the frame's view and the DTM's agree";
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(dtm);
    EXPECT_EQ(provider->systemTag(), kTag);
    EXPECT_EQ(provider->SchemaPath(), frame::installedSchemaFolder());
    EXPECT_TRUE(provider->OfflineComponentsObject());
    EXPECT_TRUE(provider->OnlineComponentsObject());
    EXPECT_EQ(provider->ParentComm(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
    // InitNew, SetLanguage (of both builds) and Config tell the frame the function list changed.
    EXPECT_GE(frame->log().count("OnFunctionChanged"), 2u);
}

TEST_F(BusinessObjectTest, EveryEntryPointRefusesTheStatesItDoesNotAcceptWithoutTouchingTheFrame) {
    const auto dtm = frame->createInstance(kTag);
    const auto link = std::dynamic_pointer_cast<lib::BusinessObjectLink>(dtm);
    const auto container = frame->container(kTag);
    const auto deviceType = frame::deviceTypeDocument("SamplePT7.DDDataModel");
    const auto user = frame::userInformationDocument(frame->settings().user);
    using platform::fdt::IDtmOnlineParameter;
    const std::set<int> configured = {5, 6, 7, 8, 10};
    const std::set<int> connected = {7, 8, 10};
    const struct {
        const char* name;
        std::set<int> accepted;
        std::function<bool()> refused;
    } rows[] = {
        {"Environment", {1, 3}, [&] { return !dtm->Environment(kTag, container); }},
        {"InitNew", {2}, [&] { return !dtm->InitNew(deviceType); }},
        {"Config", {4}, [&] { return !dtm->Config(user); }},
        {"SetCommunication", {5}, [&] { return !dtm->SetCommunication(nullptr); }},
        {"PrepareToRelease", {1, 2, 5, 9}, [&] { return !dtm->PrepareToRelease(); }},
        {"PrepareToReleaseCommunication",
         {6, 7, 8, 10},
         [&] { return !dtm->PrepareToReleaseCommunication(); }},
        {"ReleaseCommunication", {10}, [&] { return !dtm->ReleaseCommunication(); }},
        {"PrepareToDelete", {5}, [&] { return !dtm->PrepareToDelete(); }},
        {"PrivateDialogEnabled", configured, [&] { return !dtm->PrivateDialogEnabled(true); }},
        {"SetLanguage", {4, 5, 10}, [&] { return !dtm->SetLanguage(1031); }},
        {"GetFunctions", {4, 5, 6, 7, 8, 10}, [&] { return dtm->GetFunctions("").empty(); }},
        {"InvokeFunctionRequest", configured,
         [&] { return !dtm->InvokeFunctionRequest("I1", ""); }},
        {"GetInformation",
         {1, 2, 3, 4, 5, 6, 7, 8, 10},
         [&] { return as<platform::fdt::IDtmInformation>(dtm).GetInformation().empty(); }},
        {"GetChannels",
         {4, 5, 7, 8, 10},
         [&] { return as<platform::fdt::IDtmChannel>(dtm).GetChannels() == nullptr; }},
        {"GetActiveXGuid",
         {2, 3, 4, 5, 6, 7, 8, 10},
         [&] { return as<platform::fdt::IDtmActiveXInformation>(dtm).GetActiveXGuid("").empty(); }},
        {"GetActiveXProgId",
         {2, 3, 4, 5, 6, 7, 8, 10},
         [&] {
             return as<platform::fdt::IDtmActiveXInformation>(dtm).GetActiveXProgId("").empty();
         }},
        {"UploadRequest", connected,
         [&] { return !as<IDtmOnlineParameter>(dtm).UploadRequest("U1", ""); }},
        {"DownloadRequest", connected,
         [&] { return !as<IDtmOnlineParameter>(dtm).DownloadRequest("D1", ""); }},
        {"CancelAction", connected, [&] { return !as<IDtmOnlineParameter>(dtm).CancelAction(""); }},
        {"GetParameters", configured,
         [&] { return as<platform::fdt::IDtmParameter>(dtm).GetParameters("").empty(); }},
        {"SetParameters", configured,
         [&] { return !as<platform::fdt::IDtmParameter>(dtm).SetParameters("", "<FDT/>"); }},
        {"GetDocumentation", configured,
         [&] { return as<platform::fdt::IDtmDocumentation>(dtm).GetDocumentation("").empty(); }},
        {"Verify", configured, [&] { return !as<platform::fdt::IDtmDiagnosis>(dtm).Verify(); }},
        {"InitCompare", configured,
         [&] { return !as<platform::fdt::IDtmDiagnosis>(dtm).InitCompare("PT-102"); }},
        {"Compare", configured, [&] { return !as<platform::fdt::IDtmDiagnosis>(dtm).Compare(); }},
        {"ReleaseCompare", configured,
         [&] { return !as<platform::fdt::IDtmDiagnosis>(dtm).ReleaseCompare(); }},
        {"online Compare", connected,
         [&] { return as<platform::fdt::IDtmOnlineDiagnosis>(dtm).Compare().empty(); }},
        {"GetDeviceStatus", connected,
         [&] { return as<platform::fdt::IDtmOnlineDiagnosis>(dtm).GetDeviceStatus().empty(); }},
        {"Export", {5}, [&] { return !as<platform::fdt::IDtmImportExport>(dtm).Export(nullptr); }},
        {"Import", {5}, [&] { return !as<platform::fdt::IDtmImportExport>(dtm).Import(nullptr); }},
    };
    // The table accepts exactly the states listed here: a state dropped from a row would turn a
    // call the frame may make into a silent refusal.
    const auto rowName = [](const lib::DtmEntryPoint& point) {
        return point.entry == lib::DtmEntry::OnlineCompare ? "online " + std::string(point.member)
                                                           : std::string(point.member);
    };
    ASSERT_EQ(lib::dtmEntryPoints().size(), std::size(rows));
    for (const auto& point : lib::dtmEntryPoints()) {
        const auto row = std::find_if(std::begin(rows), std::end(rows),
                                      [&](const auto& r) { return r.name == rowName(point); });
        ASSERT_NE(row, std::end(rows)) << rowName(point);
        for (int state = 0; state < 16; ++state)
            EXPECT_EQ(point.accepts(state), row->accepted.contains(state))
                << row->name << " in state " << state;
    }
    for (const auto& row : rows)
        for (int state = 1; state <= 11; ++state) {
            if (row.accepted.contains(state))
                continue;
            SCOPED_TRACE(std::string(row.name) + " in state " + std::to_string(state));
            link->SetDtmState(state);
            frame->log().clear();
            EXPECT_TRUE(row.refused());
            EXPECT_TRUE(frame->log().calls().empty()) << frame->log().calls().front().text();
            EXPECT_EQ(link->DtmState(), state);
        }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BusinessObjectTest, SetLanguageIsTakenInEveryStateThatAcceptsIt) {
    const auto dtm = frame->createInstance(kTag);
    const auto link = std::dynamic_pointer_cast<lib::BusinessObjectLink>(dtm);
    for (const int state : {4, 5, 10}) {
        SCOPED_TRACE("state " + std::to_string(state));
        link->SetDtmState(state);
        frame->log().clear();
        EXPECT_TRUE(dtm->SetLanguage(1031));
        EXPECT_EQ(frame->log().count("OnFunctionChanged"), 1u) << "the frame reads the new texts";
        EXPECT_TRUE(dtm->SetLanguage(1033));
    }
}

TEST_F(BusinessObjectTest, SecondStartCallsAndRoleTestsBeforeConfigAreRefused) {
    const auto dtm = createDtm();
    EXPECT_FALSE(dtm->Config(frame::userInformationDocument(frame->settings().user)))
        << "Config before InitNew";
    ASSERT_TRUE(start(*dtm));
    EXPECT_FALSE(dtm->Environment(kTag, frame->container(kTag)));
    EXPECT_FALSE(dtm->InitNew(frame::deviceTypeDocument("SamplePT7.DDDataModel")));
    EXPECT_EQ(business(dtm)->DtmState(), 5);
    EXPECT_TRUE(business(dtm)->IsUserRoleSufficient()) << "a maintenance user";

    const auto fresh = createDtm();
    EXPECT_TRUE(business(fresh)->IsObserver()) << "never configured";
}

TEST_F(BusinessObjectTest, FdtCallsAreTracedOnceTheDataSetExists) {
    const auto dtm = createDtm();
    dtm->Environment(kTag, frame->container(kTag));
    EXPECT_TRUE(fdtCalls().empty()) << "no data set, no trace";
    dtm->InitNew(frame::deviceTypeDocument("SamplePT7.DDDataModel"));
    const auto user = frame::userInformationDocument(frame->settings().user);
    dtm->Config(user);
    const auto calls = fdtCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "IDtm_Config\r\nUserInfo: " + user),
              calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "IDtm_SetLanguage\r\nLanguageID: 1033\r\n"
                        "result: True"),
              calls.end());
    // A refused call that traces its refusal.
    dtm->ReleaseCommunication();
    EXPECT_EQ(fdtCalls().back(), "IDtm_ReleaseCommunication");
}

TEST_F(BusinessObjectTest, CommunicationEventsReachTheRegisteredSinkOnly) {
    struct Sink : platform::fdt::IFdtCommunicationEvents {
        std::vector<std::string> heard;
        void OnAbort(const std::string& reference) override {
            heard.push_back("abort " + reference);
        }
        void OnConnectResponse(const std::string& id, const std::string& r) override {
            heard.push_back("connect " + id + " " + r);
        }
        void OnDisconnectResponse(const std::string& id, const std::string& r) override {
            heard.push_back("disconnect " + id + " " + r);
        }
        void OnTransactionResponse(const std::string& id, const std::string& r) override {
            heard.push_back("transaction " + id + " " + r);
        }
    };
    const auto dtm = createDtm();
    auto& events = as<platform::fdt::IFdtCommunicationEvents>(dtm);
    events.OnConnectResponse("C1", "<dropped/>"); // no scheduler yet: nothing, no error
    const auto sink = std::make_shared<Sink>();
    business(dtm)->SetCommEventsSink(sink);
    events.OnConnectResponse("C1", "<a/>");
    events.OnTransactionResponse("T1", "<b/>");
    events.OnDisconnectResponse("D1", "<c/>");
    events.OnAbort("R1");
    EXPECT_EQ(sink->heard, (std::vector<std::string>{"connect C1 <a/>", "transaction T1 <b/>",
                                                     "disconnect D1 <c/>", "abort R1"}));
}

TEST_F(BusinessObjectTest, ModelProviderHandsOutOneSetAndRefusesTheUnsupportedMembers) {
    const auto dtm = frame->createInstance(kTag);
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(dtm);
    EXPECT_EQ(provider->OfflineComponentsObject(), provider->OfflineComponentsObject());
    EXPECT_EQ(provider->OnlineComponentsObject(), provider->OnlineComponentsObject());
    EXPECT_NE(provider->OfflineComponentsObject(), provider->OnlineComponentsObject());
    EXPECT_TRUE(provider->InformationObject());
    EXPECT_EQ(provider->LocalVersion(), "0.1.0");
    const auto components = std::dynamic_pointer_cast<lib::IComponentProvider>(dtm);
    EXPECT_EQ(components->InformationObject(), provider->InformationObject());
    EXPECT_THAT([&] { components->ComponentsObject(); },
                testsupport::throwsComError(platform::com::E_NOTIMPL));
    EXPECT_THAT([&] { components->CheckForSynchronizedData(); },
                testsupport::throwsComError(platform::com::E_NOTIMPL));
}

TEST_F(BusinessObjectTest, DroppingTheInstanceEndsItsJobsSetsAndTemporaryFiles) {
    auto dtm = createDtm();
    ASSERT_TRUE(start(*dtm));
    auto object = business(dtm);
    const auto file = object->CreateTempFile(".bmp");
    const auto gone = object->CreateTempFile(".bmp");
    std::filesystem::remove(gone); // skipped silently
    EXPECT_NE(file, gone);
    EXPECT_EQ(file.parent_path(), platform::win::tempFolder());
    const std::weak_ptr<lib::CDDComponents> online = object->OnlineComponentsObject();
    const std::weak_ptr<lib::CDDComponents> offline = object->OfflineComponentsObject();
    ASSERT_TRUE(object->InvokeFunction(-2, "REFRESH")); // a queued job
    const std::weak_ptr<lib::clsFDT12BusinessObject> weak = object;
    frame->log().clear();
    object.reset();
    dtm.reset();

    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(online.expired()) << "no cycle keeps a set alive";
    EXPECT_TRUE(offline.expired());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(lib::GuiBridgeThreadState::current().size(), 0u);
    runFor(std::chrono::seconds(10));
    EXPECT_TRUE(frame->log().calls().empty()) << "no job or timer outlives the instance";
}

TEST_F(BusinessObjectTest, FrameReleaseRunsTheReleaseJobToTheEnd) {
    const auto dtm = frame->createInstance(kTag);
    const auto link = std::dynamic_pointer_cast<lib::BusinessObjectLink>(dtm);
    frame->log().clear();
    EXPECT_TRUE(frame->releaseInstance(kTag));
    EXPECT_EQ(frame->log().count("OnPreparedToRelease"), 1u);
    EXPECT_EQ(link->DtmState(), 11);
    EXPECT_EQ(lib::GuiBridgeThreadState::current().size(), 0u) << "both sets ended";
}

TEST_F(BusinessObjectTest, ReleaseWithoutDataSetIsConfirmedAtOnce) {
    const auto dtm = createDtm();
    ASSERT_TRUE(dtm->Environment(kTag, frame->container(kTag)));
    EXPECT_TRUE(dtm->PrepareToRelease());
    EXPECT_EQ(frame->log().members(),
              (std::vector<std::string>{"GetXmlSchemaPath", "OnPreparedToRelease"}));
}

TEST_F(BusinessObjectTest, SdkBridgePassesCallsToTheFrameUnderTheInstanceTag) {
    const auto dtm = createDtm();
    ASSERT_TRUE(dtm->Environment(kTag, frame->container(kTag)));
    auto& sdk = as<lib::IDtmSDK>(dtm);
    frame->log().clear();
    sdk.OnErrorMessage("device says no");
    sdk.OnProgress("Trim", 40, true);
    const auto calls = frame->log().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{kTag, "device says no"}));
    EXPECT_EQ(calls[1].member, "OnProgress");
    EXPECT_EQ(calls[1].arguments.front(), kTag);
}

} // namespace
} // namespace dtmtest
