// The device status and the online compare of the business object, against the simulated device.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "Lib/database/CDDComponents.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/registry/Registry.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <utility>
#include <vector>

namespace dtmtest {
namespace {

using namespace std::chrono_literals;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

constexpr const char* kNoConnection =
    "<fdt:StatusInformation><fdt:EnumeratorEntry index=\"0\" name=\"Error0000\" "
    "descriptor=\"No Connection\"/></fdt:StatusInformation>";

bool wellFormed(const std::string& document) {
    platform::xml::Document parsed;
    return parsed.loadXML(document);
}

class BusinessObjectStatusTest : public ConnectedBusinessObjectTest {
protected:
    platform::fdt::IDtmOnlineDiagnosis& diagnosis(const std::string& tag = kTag) {
        return dynamic_cast<platform::fdt::IDtmOnlineDiagnosis&>(*frame->dtm(tag));
    }
    /// A device with nothing to report: no cold start, no changed configuration.
    void quietDevice() {
        link.device().state().coldStart = false;
        link.device().state().configChanged = false;
    }
    bool upload(const std::string& tag = kTag) {
        auto& online = dynamic_cast<platform::fdt::IDtmOnlineParameter&>(*frame->dtm(tag));
        return online.UploadRequest("UP-" + tag, "") &&
               dispatcher.runUntil([&] { return frame->finished("UP-" + tag).has_value(); },
                                   120s) &&
               *frame->finished("UP-" + tag);
    }
    /// The percentages of the OnProgress calls in the log, with the last call's "show" flag.
    std::pair<std::vector<int>, std::string> progress() const {
        std::vector<int> values;
        std::string show;
        for (const auto& call : frame->log().calls())
            if (call.member == "OnProgress") {
                values.push_back(std::stoi(call.arguments.at(2)));
                show = call.arguments.at(3);
            }
        return {values, show};
    }
    std::vector<std::string> errorMessages() const {
        std::vector<std::string> texts;
        for (const auto& call : frame->log().calls())
            if (call.member == "OnErrorMessage")
                texts.push_back(call.arguments.at(1));
        return texts;
    }
    void setOfflineValue(const std::string& tag, const std::string& name,
                         const platform::com::Variant& value) {
        business(frame->dtm(tag))
            ->GetOfflineComponents()
            ->DDWorkerDB()
            ->WriteValue(DDObjectRef(name, DDObjectKind::Variable), value);
    }
    /// Turns on the compare's failure messages for the instances started from now on.
    platform::registry::ScopedRegistry compareMessagesOn() const {
        return platform::registry::ScopedRegistry(platform::registry::Registry::current()->overlaid(
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\n"
            "\"CompareShowErrorVariables\"=dword:00000001\n",
            "compare.reg"));
    }
};

TEST_F(BusinessObjectStatusTest, WithoutConnectionTheStatusSaysNoConnection) {
    business(dtm)->SetDtmState(7); // as if connected, but no channel was ever given
    const auto document = diagnosis().GetDeviceStatus();
    EXPECT_NE(document.find(kNoConnection), std::string::npos) << document;
    EXPECT_NE(document.find("statusFlag=\"error\""), std::string::npos) << document;
    EXPECT_TRUE(wellFormed(document));
    EXPECT_EQ(link.device().requestLog().size(), 0u);
}

TEST_F(BusinessObjectStatusTest, QuietDeviceIsOkWithoutStatusInformation) {
    ASSERT_TRUE(connect());
    quietDevice();
    std::string flag;
    EXPECT_EQ(business(dtm)->GetCurrentDeviceStatus(flag), "");
    EXPECT_EQ(flag, "ok");
    const auto document = diagnosis().GetDeviceStatus();
    EXPECT_NE(document.find("fdt:statusFlag=\"ok\"></DtmDeviceStatus>"), std::string::npos)
        << document;
}

TEST_F(BusinessObjectStatusTest, ASetBitIsItsEntryThenOneForEachKindOfClassAndEachItem) {
    // A frame reads the entries by their form and order: the bit (its description twice), one
    // entry with its help for an error class and one for a warning class, one for each item of
    // its status-class set. The sample DD gives its bits no help, so those descriptors are empty.
    const auto entry = [](int index, const std::string& name, const std::string& descriptor) {
        return "<fdt:EnumeratorEntry index=\"" + std::to_string(index) + "\" name=\"" + name +
               "\" descriptor=\"" + descriptor + "\"/>";
    };
    const auto plain = [&](int index, const std::string& name) { return entry(index, name, name); };
    const struct {
        const char* what;
        std::function<void(devices::sim::SimHartDevice&)> cause;
        std::vector<std::string> entries;
        const char* flag;
    } cases[] = {
        {"a bit without classes",
         [](auto& d) { d.state().coldStart = true; },
         {plain(32, "Cold start")},
         "ok"},
        {"a bit with a warning class",
         [](auto& d) { d.state().configChanged = true; },
         {plain(64, "Configuration changed"), entry(64, "Configuration changed", "")},
         "warning"},
        {"a bit with an error and a warning class",
         [](auto& d) { d.state().lowerSensorLimit = 1500; },
         {plain(1, "PV out of limits"), entry(1, "PV out of limits", ""),
          entry(1, "PV out of limits", "")},
         "error"},
        // Command 48 brings the more status: there a bit of a set with an error class adds its
        // error entry, one without a set only itself.
        {"a bit with an error class and two items, and more status",
         [](auto& d) { d.setMalfunction(true); },
         {plain(16, "More status available"), plain(128, "Device malfunction"),
          entry(128, "Device malfunction", ""), entry(128, "Check sensor connection", ""),
          entry(128, "Contact service", ""), plain(1, "Sensor failure"),
          entry(1, "Sensor failure", "")},
         "error"},
        {"more status whose bit has no status-class set",
         [](auto& d) { d.setStatusBits(0, 0x20); },
         {plain(16, "More status available"), plain(32, "Zero trim out of tolerance")},
         "ok"},
    };
    ASSERT_TRUE(connect());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quietDevice();
        const auto quiet = link.device().state();
        c.cause(link.device());
        const auto before = link.device().requestCount(48);
        std::string flag;
        const auto information = business(dtm)->GetCurrentDeviceStatus(flag);
        std::string expected;
        for (const auto& each : c.entries)
            expected += each;
        EXPECT_EQ(information, "<fdt:StatusInformation>" + expected + "</fdt:StatusInformation>");
        EXPECT_EQ(flag, c.flag);
        const bool moreStatus = c.entries.front().find("More status") != std::string::npos;
        EXPECT_EQ(link.device().requestCount(48) > before, moreStatus);
        link.device().state() = quiet;
    }
}

TEST_F(BusinessObjectStatusTest, AStatusReadThatFailsIsOneErrorEntryWithItsCode) {
    ASSERT_TRUE(connect());
    link.device().silent();
    std::string flag;
    const auto information = business(dtm)->GetCurrentDeviceStatus(flag);
    EXPECT_EQ(flag, "error");
    // The entry is named by the read's error code and described by its error text.
    const std::regex entry("<fdt:StatusInformation><fdt:EnumeratorEntry index=\"(-?[1-9][0-9]*)\" "
                           "name=\"Error\\1\" descriptor=\"[^\"]+\"/></fdt:StatusInformation>");
    EXPECT_TRUE(std::regex_match(information, entry)) << information;
}

TEST_F(BusinessObjectStatusTest, EntriesAreInTheInstanceLanguageAndEscaped) {
    ASSERT_TRUE(dtm->SetLanguage(1031));
    ASSERT_TRUE(connect());
    quietDevice();
    link.device().setMalfunction(true);
    std::string flag;
    const auto information = business(dtm)->GetCurrentDeviceStatus(flag);
    EXPECT_NE(information.find("name=\"Ger&#228;tefehler\""), std::string::npos) << information;
}

TEST_F(BusinessObjectStatusTest, DeviceWithoutCommand48IsReportedAndTheStatusStands) {
    const testsupport::ScopedSampleDDVariant variant("no_cmd48");
    frame->createInstance("PT-102");
    ASSERT_TRUE(connect("PT-102"));
    quietDevice();
    link.device().setStatusBits(0, 0x01); // more status waits in the device
    std::string flag;
    const auto information = business(frame->dtm("PT-102"))->GetCurrentDeviceStatus(flag);
    EXPECT_NE(information.find("name=\"More status available\""), std::string::npos);
    EXPECT_EQ(flag, "ok");
    EXPECT_EQ(link.device().requestCount(48), 0);
    bool reported = false;
    for (const auto& tracer : tracers)
        for (const auto& call : tracer->callsOf("TraceEvaluationError"))
            reported = reported || call.text.find("Command 48 not found.") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(BusinessObjectStatusTest, CompareOfAnUploadedDataSetIsEqualWithItsProgress) {
    ASSERT_TRUE(connect());
    ASSERT_TRUE(upload());
    frame->log().clear();
    const auto document = diagnosis().Compare();
    EXPECT_NE(document.find("<CompareResult statusFlag=\"equal\"/>"), std::string::npos)
        << document;
    EXPECT_TRUE(wellFormed(document));
    // Nine items in the compare menu: (n * 100 + 1) / 10 after each.
    const auto [values, show] = progress();
    EXPECT_EQ(values, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(show, "false");
}

TEST_F(BusinessObjectStatusTest, FirstDifferenceEndsTheCompareWithTheDeviceStatus) {
    const auto messagesOn = compareMessagesOn();
    frame->createInstance("PT-102");
    ASSERT_TRUE(connect("PT-102"));
    ASSERT_TRUE(upload("PT-102"));
    link.device().state().configChanged = true;
    setOfflineValue("PT-102", "descriptor", platform::com::Variant("OTHER"));
    frame->log().clear();
    const auto document = diagnosis("PT-102").Compare();
    EXPECT_NE(document.find("<CompareResult statusFlag=\"notEqual\"><fdt:StatusInformation>"),
              std::string::npos)
        << document;
    EXPECT_NE(document.find("name=\"Configuration changed\""), std::string::npos);
    EXPECT_TRUE(wellFormed(document));
    EXPECT_EQ(progress().first, (std::vector<int>{0, 10, 100})) << "the second item differs";
    EXPECT_EQ(errorMessages(),
              std::vector<std::string>{"COMPARE FAILED (VALUE): VARIABLE descriptor"});
}

TEST_F(BusinessObjectStatusTest, BrokenCommunicationGivesTheErrorDocumentWithoutProgress) {
    ASSERT_TRUE(connect());
    business(dtm)->GetOnlineComponents()->HARTComm()->SetLastResult(-3);
    frame->log().clear();
    const auto document = diagnosis().Compare();
    EXPECT_NE(document.find("<fdt:CommunicationError "), std::string::npos) << document;
    EXPECT_EQ(frame->log().count("OnProgress"), 0u);
}

TEST_F(BusinessObjectStatusTest, DeviceLostDuringTheCompareEndsItAtOnce) {
    const auto messagesOn = compareMessagesOn();
    frame->createInstance("PT-102");
    ASSERT_TRUE(connect("PT-102"));
    // Nothing is held for the device, so every compared value is read from it, and it is gone.
    business(frame->dtm("PT-102"))
        ->GetOnlineComponents()
        ->DDWorkerDB()
        ->SetVariableAvailable(std::nullopt, false);
    link.device().silent(1000);
    frame->log().clear();
    const auto document = diagnosis("PT-102").Compare();
    EXPECT_NE(document.find("<fdt:CommunicationError "), std::string::npos) << document;
    // The command channel reports the transactions the device left unanswered; the compare
    // says once that it failed, and last.
    const auto messages = errorMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().starts_with("COMPARE FAILED (")) << messages.back();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& text) { return text.starts_with("COMPARE"); }),
              1)
        << ::testing::PrintToString(messages);
    EXPECT_EQ(progress().first, std::vector<int>{0}) << "no closing report";
}

TEST_F(BusinessObjectStatusTest, CompareRightAfterTheChannelWaitsForTheConnect) {
    ASSERT_TRUE(frame->setCommunication(kTag, link.communication()));
    ASSERT_EQ(state(), 10);
    const auto document = diagnosis().Compare();
    EXPECT_EQ(state(), 7) << "the connect job ran inside the call";
    EXPECT_EQ(document.find("communicationError"), std::string::npos) << document;
}

} // namespace
} // namespace dtmtest
