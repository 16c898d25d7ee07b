// The download job on the sample DD's sets, with the frame stand-in and the simulated device.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "tests/Lib/jobs/JobEngineFixture.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/hart/IDDKernel.h"
#include "tests/support/RecordingAuditTrail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace jobenginetest {
namespace {

using namespace std::chrono_literals;
using lib::jkDownload;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

using Edits = std::vector<std::pair<std::string, Variant>>;

class DownloadTest : public JobEngineTest {
protected:
    explicit DownloadTest(const std::string& variant = {}, const std::string& settings = {})
        : JobEngineTest(variant, settings) {
        EXPECT_TRUE(connect());
    }

    /// The data set holds exactly these offline edits: every other variable is neither marked
    /// nor known, so the download writes the edits and reads what it needs.
    void edit(const Edits& edits) {
        const auto db = offline()->DDWorkerDB();
        db->SetVariableToBeWritten(std::nullopt, false);
        db->SetVariableAvailable(std::nullopt, false);
        for (const auto& [name, value] : edits)
            db->WriteValue(variableRef(name), value);
        link.device().clearLog();
        frame->log().clear();
        clearTraces();
    }
    /// The frame's messages but the notices of the values the download leaves out, which after
    /// edit() are every value but the edits.
    std::vector<std::string> reports() const {
        std::vector<std::string> texts;
        for (auto& text : errorMessages())
            if (text.find(": left out of the download: ") == std::string::npos)
                texts.push_back(std::move(text));
        return texts;
    }
    /// Queues the download "DL-1" and runs it to its end.
    void download() {
        engine()->StartJob("DL-1", jkDownload);
        ASSERT_TRUE(runUntilDone("DL-1", 120s));
    }
    /// The HART command that writes variable `name`.
    int writeCommand(const std::string& name) const {
        return online()->DDKernel()->FindWriteCommand(variableRef(name))->Command().Number();
    }
    std::vector<int> sentCommands() {
        std::vector<int> commands;
        for (const auto& request : link.device().requestLog())
            commands.push_back(request.command);
        return commands;
    }
    std::ptrdiff_t positionOf(int command) {
        const auto commands = sentCommands();
        return std::find(commands.begin(), commands.end(), command) - commands.begin();
    }
    std::vector<std::string> finished() const { return results("OnDownloadFinished"); }
    bool markedOffline(const std::string& name) const {
        return stored(offline(), name).ToBeWritten();
    }
    std::string label(const std::string& name) const {
        return lib::SelectLanguageText(stored(online(), name).Label(), Variant("en"));
    }
};

TEST_F(DownloadTest, WritesTheOfflineEditsAndTheDeviceHoldsThem) {
    edit({{"pv_damping", Variant(2.5f)},
          {"pressure_unit", Variant(std::int32_t{7})},
          {"upper_range_value", Variant(5.0f)}});
    download();
    const auto& device = link.device().state();
    EXPECT_FLOAT_EQ(device.damping, 2.5f);
    EXPECT_EQ(device.pressureUnit, 7);
    EXPECT_DOUBLE_EQ(device.upperRangeValue, 500.0); // kPa
    EXPECT_THAT(finished(), ElementsAre("DL-1 true"));
    // Every value but the edits is left out, and named with the reason.
    EXPECT_THAT(reports(), IsEmpty());
    EXPECT_THAT(errorMessages(), Contains("Tag (tag) = PT-101: left out of the download: the data "
                                          "set does not know its value to be current"));
    EXPECT_THAT(errorMessages(), Contains("Access code (access_code): left out of the download: "
                                          "the data set holds no value of it"));
    for (const auto* name : {"(pv_damping)", "(pressure_unit)", "(upper_range_value)"})
        EXPECT_THAT(errorMessages(), Not(Contains(HasSubstr(name))));
    EXPECT_THAT(business->onlineActions, ElementsAre("begin DL-1 1", "end DL-1 1 true"));
    for (const auto* name : {"pv_damping", "pressure_unit", "upper_range_value"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(markedOffline(name));
        EXPECT_TRUE(stored(offline(), name).Available());
    }
    EXPECT_THAT(stored(online(), "hook_call_log").Value().toString(),
                HasSubstr("__TSY__init_download;__TSY__pre_download;__TSY__post_download;"));
    EXPECT_EQ(link.device().requestCount(38), 1);
    const auto traces = jobTraces();
    EXPECT_EQ(traces.front(), "Download Job: Prepare Start");
    EXPECT_THAT(traces, Contains("Download Job: Started"));
    EXPECT_EQ(traces.back(), "Download Job: Finished");
}

TEST_F(DownloadTest, NothingReadOrWrittenDuringADownloadExpiresBeforeItsEnd) {
    // The same download to a device that takes 3 s over each answer outlasts every
    // availability time, yet sends nothing twice.
    const Edits edits = {{"pv_damping", Variant(2.5f)}, {"upper_range_value", Variant(5.0f)}};
    edit(edits);
    download();
    const auto quick = sentCommands();
    edit(edits);
    link.device().delay(3s);
    engine()->StartJob("DL-2", jkDownload);
    ASSERT_TRUE(runUntilDone("DL-2", 300s));
    EXPECT_EQ(sentCommands(), quick);
    EXPECT_THAT(finished(), ElementsAre("DL-2 true"));
    for (const auto* time : {"__TSY__DynAvailTime", "__TSY__StaticAvailTime"})
        EXPECT_EQ(stored(online(), time).Value(), stored(offline(), time).Value()) << time;
}

class DownloadInBadMenuOrder : public DownloadTest {
protected:
    explicit DownloadInBadMenuOrder(const std::string& settings = {})
        : DownloadTest("bad_download_order,no_hooks", settings) {}
};

TEST_F(DownloadInBadMenuOrder, WritesAUnitBeforeTheValuesThatDependOnIt) {
    // The DD's menu puts the range values before the unit they are given in.
    edit({{"upper_range_value", Variant(5.0f)}, {"pressure_unit", Variant(std::int32_t{7})}});
    download();
    EXPECT_THAT(finished(), ElementsAre("DL-1 true"));
    EXPECT_LT(positionOf(writeCommand("pressure_unit")),
              positionOf(writeCommand("upper_range_value")));
    EXPECT_DOUBLE_EQ(link.device().state().upperRangeValue, 500.0); // kPa
}

class DownloadInMenuOrder : public DownloadInBadMenuOrder {
protected:
    DownloadInMenuOrder() : DownloadInBadMenuOrder("\"UseMenuDownloadOrder\"=dword:00000001") {}
};

TEST_F(DownloadInMenuOrder, WritesStrictlyInMenuOrderAndTracesTheWrongOrder) {
    edit({{"upper_range_value", Variant(5.0f)}, {"pressure_unit", Variant(std::int32_t{7})}});
    download();
    EXPECT_THAT(finished(), ElementsAre("DL-1 true"));
    EXPECT_LT(positionOf(writeCommand("upper_range_value")),
              positionOf(writeCommand("pressure_unit")));
    std::vector<std::string> errors;
    for (const auto& tracer : tracers)
        for (const auto& call : tracer->callsOf("TraceText"))
            if (call.level == -1)
                errors.push_back(call.text);
    EXPECT_THAT(errors, Contains("Potential wrong download sort order detected: "
                                 "upper_range_value depends on pressure_unit that was not yet "
                                 "written."));
}

class DownloadContinuingAfterErrors : public DownloadTest {
protected:
    DownloadContinuingAfterErrors()
        : DownloadTest({}, "\"ContinueDownloadAfterError\"=dword:00000001") {}
};

TEST_F(DownloadContinuingAfterErrors, CancelKeepsTheUnsentMarksAndReportsThem) {
    const std::vector<std::string> names = {"pv_damping", "message", "final_assembly_number",
                                            "display_contrast"};
    edit({{names[0], Variant(2.5f)},
          {names[1], Variant(std::string("CANCELLED DOWNLOAD"))},
          {names[2], Variant(std::int32_t{4711})},
          {names[3], Variant(std::int32_t{3})}});
    std::vector<int> writes;
    for (const auto& name : names)
        writes.push_back(writeCommand(name));
    const auto writesSent = [&] {
        int count = 0;
        for (const auto command : writes)
            count += link.device().requestCount(command);
        return count;
    };
    engine()->StartJob("DL-1", jkDownload);
    ASSERT_TRUE(dispatcher.runUntil([&] { return writesSent() == 2; }, 60s));
    engine()->CancelJob("DL-1");
    ASSERT_TRUE(runUntilDone("DL-1"));

    EXPECT_EQ(writesSent(), 2);
    EXPECT_FALSE(markedOffline(names[0]));
    EXPECT_FALSE(markedOffline(names[1]));
    EXPECT_TRUE(markedOffline(names[2]));
    EXPECT_TRUE(markedOffline(names[3]));
    EXPECT_THAT(finished(), IsEmpty());
    EXPECT_THAT(stored(online(), "hook_call_log").Value().toString(),
                HasSubstr("__TSY__post_user_cancel_download;"));
    EXPECT_THAT(reports(),
                ElementsAre("One or more parameter values were not written to the device:\r\n"
                            "Parameter Name, Reason\r\n\r\n\r\n" +
                            label(names[2]) + ", Cancel by User\r\n" + label(names[3]) +
                            ", Cancel by User\r\n\r\nThe device might be in a non-consistent "
                            "state;\r\nplease repeat the download."));
}

TEST_F(DownloadTest, WriteProtectedDeviceFailsAndKeepsEveryOfflineEdit) {
    link.device().setWriteProtect(true);
    edit({{"pv_damping", Variant(2.5f)}, {"message", Variant(std::string("NOT WRITTEN"))}});
    download();
    EXPECT_THAT(finished(), ElementsAre("DL-1 false"));
    // The DD's hook names the reason; the download's own message follows.
    EXPECT_THAT(errorMessages(),
                ElementsAre("Device is write protected", StartsWith("Download Failed")));
    EXPECT_TRUE(markedOffline("pv_damping"));
    EXPECT_TRUE(markedOffline("message"));
    EXPECT_FLOAT_EQ(stored(offline(), "pv_damping").Value().toDouble(), 2.5);
    EXPECT_FLOAT_EQ(link.device().state().damping, 0.4f);
}

struct BusyCase {
    const char* name;
    std::chrono::seconds busyFor;
    bool succeeds;
};

class DownloadToBusyDevice : public DownloadTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(DownloadToBusyDevice, RepeatsTheWriteForTwentySecondsAndNeverCountsBusyAsWritten) {
    const auto& c = GetParam();
    edit({{"pv_damping", Variant(2.5f)}});
    link.device().busyFor(c.busyFor, {writeCommand("pv_damping")});
    download();
    EXPECT_GT(link.device().requestCount(writeCommand("pv_damping")), 1);
    EXPECT_THAT(finished(), ElementsAre(c.succeeds ? "DL-1 true" : "DL-1 false"));
    EXPECT_EQ(markedOffline("pv_damping"), !c.succeeds);
    EXPECT_FLOAT_EQ(link.device().state().damping, c.succeeds ? 2.5f : 0.4f);
}

TEST_F(DownloadContinuingAfterErrors, UnsentVariableLeftBusyIsReportedAsCancelled) {
    edit({{"pv_damping", Variant(2.5f)}, {"display_contrast", Variant(std::int32_t{3})}});
    engine()->StartJob("DL-1", jkDownload);
    ASSERT_TRUE(dispatcher.runUntil(
        [&] { return link.device().requestCount(writeCommand("pv_damping")) >= 1; }, 60s));
    ASSERT_EQ(link.device().requestCount(writeCommand("display_contrast")), 0);
    // A busy reply recorded on the waiting variable, with no text from the DD: busy is no
    // reason of its own, the cancel is.
    online()->DDWorkerDB()->SetVariableError(variableRef("display_contrast"), lib::kResponseBusy,
                                             "");
    engine()->CancelJob("DL-1");
    ASSERT_TRUE(runUntilDone("DL-1"));
    EXPECT_TRUE(markedOffline("display_contrast"));
    EXPECT_THAT(errorMessages(),
                Contains(HasSubstr("\r\n" + label("display_contrast") + ", Cancel by User\r\n")));
}

INSTANTIATE_TEST_SUITE_P(DownloadJob, DownloadToBusyDevice,
                         ::testing::Values(BusyCase{"BusyForFiveSeconds", 5s, true},
                                           BusyCase{"BusyPastTheWindow", 25s, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the registry settings -------------------------------------------------------------------

enum class Setting { Defaults, NoDownloadMenu, WriteAll, CopyDeviceImage };

struct SettingCase {
    const char* name;
    Setting setting;
    const char* registry;
};

class DownloadSettings : public DownloadTest, public ::testing::WithParamInterface<SettingCase> {
protected:
    DownloadSettings() : DownloadTest({}, GetParam().registry) {}
};

TEST_P(DownloadSettings, SteerWhatIsWrittenAndWhatTheDataSetKeeps) {
    const auto setting = GetParam().setting;
    // Damping and the access code are edited; the tag is neither edited nor known offline, so
    // the download reads it from the device on its way.
    link.device().setTag("FT-202");
    edit({{"pv_damping", Variant(2.5f)}, {"access_code", Variant(std::string("1234"))}});
    download();
    auto accessCode = link.device().state().accessCode;
    accessCode.erase(accessCode.find_last_not_of(' ') + 1);
    auto tag = stored(offline(), "tag").Value().toString();
    tag.erase(tag.find_last_not_of(' ') + 1);
    const bool temperatureUnitWritten =
        link.device().requestCount(writeCommand("temperature_unit")) > 0;
    switch (setting) {
    case Setting::Defaults:
        EXPECT_THAT(finished(), ElementsAre("DL-1 true"));
        EXPECT_EQ(accessCode, "1234");
        EXPECT_FALSE(temperatureUnitWritten);
        EXPECT_NE(tag, "FT-202");
        break;
    case Setting::NoDownloadMenu:
        // The up/download menu has no access code: the change is not sent, and says so.
        EXPECT_THAT(finished(), ElementsAre("DL-1 false"));
        EXPECT_THAT(errorMessages(),
                    Contains(HasSubstr("(access_code) = ****: not written: the download does "
                                       "not carry it")));
        EXPECT_NE(accessCode, "1234");
        EXPECT_FLOAT_EQ(link.device().state().damping, 2.5f);
        break;
    case Setting::WriteAll:
        // Every value the data set knows goes out; one it does not know has nothing to send,
        // and none is made up for it.
        EXPECT_THAT(finished(), ElementsAre("DL-1 true"));
        EXPECT_EQ(accessCode, "1234");
        EXPECT_FALSE(temperatureUnitWritten);
        break;
    case Setting::CopyDeviceImage:
        // The data set takes the device image, what the download read included.
        EXPECT_THAT(finished(), ElementsAre("DL-1 true"));
        EXPECT_EQ(tag, "FT-202");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(DownloadJob, DownloadSettings,
                         ::testing::Values(SettingCase{"Defaults", Setting::Defaults, ""},
                                           SettingCase{"NoDownloadMenu", Setting::NoDownloadMenu,
                                                       "\"AllowDownloadMenu\"=dword:00000000"},
                                           SettingCase{"WriteAll", Setting::WriteAll,
                                                       "\"DownloadMethod\"=dword:00000022"},
                                           SettingCase{
                                               "CopyDeviceImage", Setting::CopyDeviceImage,
                                               "\"DontCopyDataAfterDownload\"=dword:00000001"}),
                         [](const auto& info) { return std::string(info.param.name); });

class DownloadWithFailingWrite : public DownloadTest, public ::testing::WithParamInterface<bool> {
protected:
    DownloadWithFailingWrite()
        : DownloadTest({}, GetParam() ? "\"ContinueDownloadAfterError\"=dword:00000001" : "") {}
};

TEST_P(DownloadWithFailingWrite, FailsKeepsTheMarksAndReportsAsConfigured) {
    const bool continueAfterError = GetParam();
    link.device().forceCode(writeCommand("message"), 7, 1); // write protected
    edit({{"pv_damping", Variant(2.5f)},
          {"message", Variant(std::string("REJECTED"))},
          {"access_code", Variant(std::string("1234"))}});
    download();
    EXPECT_THAT(finished(), ElementsAre("DL-1 false"));
    // Written before the failure; the failed one and the one after it stay marked.
    EXPECT_FALSE(markedOffline("pv_damping"));
    EXPECT_TRUE(markedOffline("message"));
    EXPECT_TRUE(markedOffline("access_code"));
    if (continueAfterError) {
        // The report first, then the failure.
        ASSERT_EQ(reports().size(), 2u);
        EXPECT_THAT(reports()[0],
                    StartsWith("One or more parameter values were not written to the device:"));
        EXPECT_THAT(reports()[0], HasSubstr(label("message") + ", "));
        EXPECT_THAT(reports()[0], HasSubstr(label("access_code") + ", Communication Error"));
        EXPECT_THAT(reports()[1], StartsWith("Download Failed"));
    } else {
        EXPECT_THAT(reports(),
                    ElementsAre(AllOf(StartsWith("Download Failed"),
                                      HasSubstr("(message) = REJECTED: not written: "))));
    }
    // A failed download leaves the device image to be read again.
    EXPECT_FALSE(stored(online(), "message").Available());
    EXPECT_TRUE(stored(online(), "scaling_mode").Available());
}

TEST_F(DownloadTest, ARefusalOfARangeNamesTheValueTheDeviceRefused) {
    // One command carries both range values; the device's reason names the one it refuses.
    const struct {
        std::uint8_t code;
        const char* named;
    } cases[] = {
        {10, "(lower_range_value) = "}, // "Lower range value too low"
        {12, "(upper_range_value) = "}, // "Upper range value too low"
        {13, "(upper_range_value) = "}, // both: the first is named
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        edit({{"upper_range_value", Variant(900.0f)}, {"lower_range_value", Variant(10.0f)}});
        link.device().forceCode(writeCommand("lower_range_value"), c.code, 1);
        download();
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_THAT(reports()[0], HasSubstr(c.named));
    }
}

INSTANTIATE_TEST_SUITE_P(DownloadJob, DownloadWithFailingWrite, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "ContinuingAfterErrors" : "Stopping");
                         });

class DownloadThenRefresh : public DownloadTest {
protected:
    DownloadThenRefresh() : DownloadTest({}, "\"RefreshAfterDownload\"=dword:00000001") {}
};

TEST_F(DownloadThenRefresh, LeavesTheDeviceImageToBeReadAgain) {
    edit({{"pv_damping", Variant(2.5f)}});
    download();
    EXPECT_THAT(finished(), ElementsAre("DL-1 true"));
    EXPECT_FALSE(stored(online(), "pv_damping").Available());
}

class DownloadWithoutRelations : public DownloadTest {
protected:
    DownloadWithoutRelations() : DownloadTest({}, "\"DisableDownloadRelations\"=dword:00000003") {}
};

TEST_F(DownloadWithoutRelations, SwitchesTheKernelsRelationsOffForTheDownloadOnly) {
    edit({{"pv_damping", Variant(2.5f)}});
    const auto kernel = std::dynamic_pointer_cast<lib::CHARTKernel>(online()->DDKernel());
    engine()->StartJob("DL-1", jkDownload);
    dispatcher.processDue(); // the start step
    EXPECT_TRUE(kernel->DisableRefreshRelations());
    EXPECT_TRUE(kernel->DisableUnitRelations());
    ASSERT_TRUE(runUntilDone("DL-1"));
    EXPECT_THAT(finished(), ElementsAre("DL-1 true"));
    EXPECT_FALSE(kernel->DisableRefreshRelations());
    EXPECT_FALSE(kernel->DisableUnitRelations());
}

TEST_F(DownloadTest, AfterASuccessTheDeviceImageStaysKnown) {
    edit({{"pv_damping", Variant(2.5f)}});
    download();
    EXPECT_THAT(finished(), ElementsAre("DL-1 true"));
    EXPECT_TRUE(stored(online(), "pv_damping").Available());
}

TEST_F(DownloadTest, AuditTrailKnowsADownloadRunsFromItsStartToItsEnd) {
    const std::vector<std::string> started = {"downloadRunning true", "start DL-1"};
    const std::vector<std::string> ended = {"end DL-1", "downloadRunning false"};
    const struct {
        std::int32_t mode;
        bool accepted;
    } cases[] = {{1, true}, {2, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto audit = std::make_shared<testsupport::RecordingAuditTrail>();
        audit->mode = c.mode;
        audit->acceptTransactions = c.accepted;
        engine()->SetAuditTrail(audit);
        edit({{"pv_damping", Variant(c.mode + 1.5f)}});
        engine()->StartJob("DL-1", jkDownload);
        ASSERT_TRUE(runUntilDone("DL-1", 120s));
        const auto& calls = audit->calls;
        if (c.mode == 0) {
            // Without an audit trail the end still says no download runs.
            EXPECT_THAT(calls, ElementsAre("downloadRunning false"));
            continue;
        }
        ASSERT_GE(calls.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2), started);
        EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), ended);
        EXPECT_THAT(*(calls.end() - 3), HasSubstr("Download finished (success)"));
        // A refused transaction keeps the download's own events from the frame.
        EXPECT_EQ(audit->AUTEventsEnabled(), c.accepted);
        EXPECT_EQ(calls[2].find("Download started") != std::string::npos, c.accepted);
    }
}

TEST_F(DownloadTest, TheDownloadSendsNoValueTheDdsRangeRefuses) {
    // Damping runs from 0 to 32 s: the value stays in the data set, marked, and nothing goes out.
    edit({{"pv_damping", Variant(40.0f)}, {"message", Variant(std::string("NOT SENT EITHER"))}});
    download();
    EXPECT_EQ(link.device().requestCount(writeCommand("pv_damping")), 0);
    EXPECT_EQ(link.device().requestCount(writeCommand("message")), 0);
    EXPECT_THAT(finished(), ElementsAre("DL-1 false"));
    EXPECT_THAT(errorMessages(), Contains(HasSubstr("(pv_damping): not written: the value '40'")));
    EXPECT_TRUE(markedOffline("pv_damping"));
    EXPECT_FLOAT_EQ(link.device().state().damping, 0.4f);
}

TEST_F(DownloadTest, AChangeNoWriteCarriesIsNamedAndFailsTheDownload) {
    const struct {
        const char* name;
        Edits edits;
        const char* variable;
        const char* reason;
    } cases[] = {
        // Read-only (edited into a stored instance by hand).
        {"read-only",
         {{"alarm_selection", Variant(std::int32_t{1})}},
         "alarm_selection",
         "it is read-only"},
        // The scaled range is valid only while scaling is on, and the data set has it off.
        {"not valid",
         {{"scaling_mode", Variant(std::int32_t{0})}, {"scaled_upper", Variant(50.0f)}},
         "scaled_upper",
         "it is not valid with the other values of the data set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit(c.edits);
        // Only the change in question is the user's: the others are what the data set holds.
        // The mark goes into the entry as a stored instance loads it, read-only or not.
        const auto db = offline()->DDWorkerDB();
        for (const auto& [name, value] : c.edits) {
            auto entry = db->ReadObject(variableRef(name));
            entry->MakeVariable().SetToBeWritten(name == c.variable);
            db->WriteObject(*entry);
        }
        frame->log().clear();
        engine()->StartJob(std::string(platform::fdt::kWriteChangesInvokeId), jkDownload);
        ASSERT_TRUE(runUntilDone(std::string(platform::fdt::kWriteChangesInvokeId), 120s));
        EXPECT_THAT(results("OnDownloadFinished"), ElementsAre("WriteChanges false"));
        EXPECT_THAT(errorMessages(),
                    Contains(AllOf(HasSubstr(std::string("(") + c.variable + ") = "),
                                   HasSubstr(std::string(": not written: ") + c.reason))));
        EXPECT_TRUE(markedOffline(c.variable));
    }
}

TEST_F(DownloadTest, AWriteOfTheChangesSendsTheDataSetsValuesWithTheChange) {
    // The data set holds scaling on in litres, unmarked; the device has scaling off. The one
    // change goes out with the data set's other values of its command, not the device's.
    edit({{"scaling_mode", Variant(std::int32_t{1})},
          {"scaled_unit", Variant(std::int32_t{41})},
          {"scaled_lower", Variant(5.0f)},
          {"scaled_upper", Variant(50.0f)},
          {"message", Variant(std::string("NOT THE DEVICE'S"))}});
    for (const auto* name : {"scaling_mode", "scaled_unit", "scaled_lower", "message"})
        offline()->DDWorkerDB()->SetVariableToBeWritten(variableRef(name), false);
    engine()->StartJob(std::string(platform::fdt::kWriteChangesInvokeId), jkDownload);
    ASSERT_TRUE(runUntilDone(std::string(platform::fdt::kWriteChangesInvokeId), 120s));
    EXPECT_THAT(results("OnDownloadFinished"), ElementsAre("WriteChanges true"));
    const auto sent =
        std::find_if(link.device().requestLog().begin(), link.device().requestLog().end(),
                     [](const auto& request) { return request.command == 131; });
    ASSERT_NE(sent, link.device().requestLog().end());
    // Mode, unit, then upper and lower value as IEEE floats.
    EXPECT_EQ(sent->data, (std::vector<std::uint8_t>{1, 41, 0x42, 0x48, 0, 0, 0x40, 0xA0, 0, 0}));
    const auto& device = link.device().state();
    EXPECT_EQ(device.scalingMode, 1);
    EXPECT_EQ(device.scaledUnit, 41);
    EXPECT_FLOAT_EQ(device.scaledLower, 5.0f);
    EXPECT_FLOAT_EQ(device.scaledUpper, 50.0f);
    EXPECT_FALSE(markedOffline("scaled_upper"));
    // The image does not pass the data set's values off as the device's beyond what it sent.
    EXPECT_FALSE(stored(online(), "message").Available());
}

} // namespace
} // namespace jobenginetest
