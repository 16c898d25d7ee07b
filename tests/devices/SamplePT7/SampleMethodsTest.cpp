/*
 * Runs the sample DD's method bodies against a builtin library that records its calls as text, and
 * compares those records with the expected sequence. A test first sets up the shared script with
 * answers, a status or a builtin to abort after, then runs a method by name and reads the calls
 * back. The script lives as long as the fixture and keeps its records between runs, so tests that
 * loop over cases clear it or build a new set.
 */
#include "tests/support/SampleDDSet.h"

#include "platform/hart/DDEnums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;
using Calls = std::vector<std::string>;

namespace {

// Expected in full by the loop test and by the pre-download test, so both methods must show the
// same wording.
const std::string kManual = "Loop should be removed from automatic control|de|Der Regelkreis "
                            "sollte auf Handbetrieb geschaltet werden|fr|La boucle doit être "
                            "mise en mode manuel";
const std::string kAuto = "Loop may be returned to automatic control|de|Der Regelkreis kann auf "
                          "Automatik zurückgeschaltet werden|fr|La boucle peut être remise en "
                          "mode automatique";

class SampleMethods : public ::testing::Test {
protected:
    // Must stay ahead of script, which is a reference to the object this set holds; what a test
    // writes there is what the builtins see.
    testsupport::SampleDDSet dd;
    testsupport::RecordingBuiltinLib::Script& script = *dd.script;

    /// Runs a method as the kernel does and answers the builtin calls without the set-up line.
    Calls run(const std::string& method) {
        // The entry is copied out of the database, so the run works on its own context.
        const DDObjectRef ref(method, DDObjectKind::Method);
        auto context = *dd.workerDB->ReadObject(ref);
        auto inAbort = false;
        dd.kernel->ExecuteMethod(ref, context, inAbort);
        Calls calls;
        // Copies what has been recorded since the script was last cleared, not just this run's
        // calls. A test that runs several methods must clear script.calls in between.
        std::copy_if(script.calls.begin(), script.calls.end(), std::back_inserter(calls),
                     [](const std::string& call) { return call.rfind("Initialize(", 0) != 0; });
        return calls;
    }
    // Adds behind the answers already there, so a builtin called several times gets its values in
    // the order listed.
    void answer(const std::string& member, std::vector<Variant> values) {
        for (auto& value : values)
            script.answers[member].push_back(std::move(value));
    }
};

} // namespace

TEST_F(SampleMethods, LoopTestFixesTheCurrentAndLeavesFixedModeAtTheEnd) {
    // Indexes into "4 mA;20 mA;Other;End": 0 fixes 4 mA, 2 asks for a current, 3 ends the test. Of
    // the two currents below, 30 is refused and 12.5 is sent.
    answer("SelectFromList", {0, 2, 3});
    answer("GetLocalVarValue", {Variant(30.0f), Variant(12.5f)});
    // The order matters as much as the calls. The abort method is added before the first current
    // is fixed and removed after the final Send(40) with 0, so an abort in between still takes the
    // output out of fixed mode.
    EXPECT_EQ(
        run("loop_test"),
        (Calls{"Acknowledge(" + kManual + ", )", "AddAbortMethod(leave_fixed_current)",
               "SelectFromList(Choose the analog output level|de|Analogausgangswert "
               "wählen|fr|Choisir le niveau de sortie, , 4 mA;20 mA;Other;End|de|4 mA;"
               "20 mA;Anderer;Ende)",
               "AssignFloat(fixed_current_value, 4)", "Send(40)", "VARID(fixed_current_value)",
               "Acknowledge(Field device fixed at %[7.3f]{0} mA|de|Feldgerät fest auf "
               "%[7.3f]{0} mA|fr|Appareil fixé à %[7.3f]{0} mA, [1])",
               "SelectFromList(Choose the analog output level|de|Analogausgangswert "
               "wählen|fr|Choisir le niveau de sortie, , 4 mA;20 mA;Other;End|de|4 mA;"
               "20 mA;Anderer;Ende)",
               // 30 mA is outside what the output can drive: asked again.
               "GetLocalVarValue(Enter the output current in mA|de|Ausgangsstrom in mA "
               "eingeben|fr|Entrer le courant de sortie en mA, )",
               "GetLocalVarValue(Enter the output current in mA|de|Ausgangsstrom in mA "
               "eingeben|fr|Entrer le courant de sortie en mA, )",
               "AssignFloat(fixed_current_value, 12.5)", "Send(40)", "VARID(fixed_current_value)",
               "Acknowledge(Field device fixed at %[7.3f]{0} mA|de|Feldgerät fest auf "
               "%[7.3f]{0} mA|fr|Appareil fixé à %[7.3f]{0} mA, [1])",
               "SelectFromList(Choose the analog output level|de|Analogausgangswert "
               "wählen|fr|Choisir le niveau de sortie, , 4 mA;20 mA;Other;End|de|4 mA;"
               "20 mA;Anderer;Ende)",
               "AssignFloat(fixed_current_value, 0)", "Send(40)",
               "RemoveAbortMethod(leave_fixed_current)", "Acknowledge(" + kAuto + ", )"}));
    // One builtin object for a run that isn't aborted; the aborted run below counts two.
    EXPECT_EQ(script.released, 1);
}

TEST_F(SampleMethods, AnAbortStopsTheBodyAndRunsItsAbortMethods) {
    script.abortAfter = "SelectFromList";
    const auto calls = run("loop_test");
    // Nothing of the aborted run follows the builtin that aborted it; the abort method then
    // runs with its own builtin object and takes the output out of fixed mode.
    ASSERT_EQ(calls.size(), 5u);
    // Index 0 is the opening Acknowledge, which this test leaves to the one above.
    EXPECT_EQ(calls[1], "AddAbortMethod(leave_fixed_current)");
    EXPECT_EQ(calls[2].rfind("SelectFromList(", 0), 0u);
    EXPECT_EQ(calls[3], "AssignFloat(fixed_current_value, 0)");
    // The abort method sends through SendCommand where the body uses Send, so the two can be told
    // apart in the record.
    EXPECT_EQ(calls[4], "SendCommand(40)");
    EXPECT_EQ(script.released, 2);
}

TEST_F(SampleMethods, AnErrorResponseIsShownWithItsCommand) {
    answer("SelectFromList", {1, 3});
    // One status byte is set per case, and its position decides which display call must follow:
    // first the response code 3, second 0x90 = 144 as communication status, third 0x80 = 128 as
    // device status.
    const struct {
        std::vector<std::uint8_t> status;
        std::string shown;
    } cases[] = {
        {{3, 0, 0}, "DisplayResponseStatus(40, 3)"},
        {{0, 0x90, 0}, "DisplayCommStatus(144)"},
        {{0, 0, 0x80}, "DisplayDeviceStatus(128)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // A new set per case keeps recorded calls and unused answers from leaking into the next.
        // The steps of run() are repeated here because it is tied to the fixture's own set.
        testsupport::SampleDDSet fresh;
        fresh.script->answers["SelectFromList"] = {1, 3};
        fresh.script->status = c.status;
        const DDObjectRef ref("loop_test", DDObjectKind::Method);
        auto context = *fresh.workerDB->ReadObject(ref);
        auto inAbort = false;
        fresh.kernel->ExecuteMethod(ref, context, inAbort);
        const auto& calls = fresh.script->calls;
        // Finds the first Send(40), the one for the 20 mA choice; the display call must come
        // directly after it.
        const auto send = std::find(calls.begin(), calls.end(), "Send(40)");
        ASSERT_NE(send, calls.end());
        EXPECT_EQ(*(send + 1), c.shown);
    }
}

/// What a method tells after its command: a result only when the device took the command, a
/// fault only when there is one, each once.
TEST_F(SampleMethods, ACommandsOutcomeIsToldOnceAndAResultOnlyAfterSuccess) {
    // Ends at the opening bracket, so the variable ids that follow stay out of the comparison.
    const std::string pressureNow = "Display(Pressure now %[9.3f]{0} %{1}|de|Druck jetzt "
                                    "%[9.3f]{0} %{1}|fr|Pression actuelle %[9.3f]{0} %{1}, [";
    // A refused zero trim (9) shows the response code and no pressure, while a successful one
    // reads again with command 1 and displays the result. For the reset method, device status 0x10
    // passes silently but 0x80 is shown as 128.
    const struct {
        const char* method;
        const char* command;
        std::vector<std::uint8_t> status;
        Calls after; // the calls after the command, a Display compared up to its variable ids
    } cases[] = {
        {"zero_trim", "Send(43)", {9, 0, 0}, {"DisplayResponseStatus(43, 9)"}},
        {"zero_trim",
         "Send(43)",
         {0, 0, 0},
         {"SendCommand(1)", "VARID(pressure_value)", "VARID(pressure_unit)", pressureNow}},
        {"__TSY__ResetCCFMethod", "Send(38)", {0, 0, 0}, {}},
        {"__TSY__ResetCCFMethod", "Send(38)", {0, 0, 0x10}, {}},
        {"__TSY__ResetCCFMethod", "Send(38)", {0, 0, 0x80}, {"DisplayDeviceStatus(128)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status[0]) + "/" +
                     std::to_string(c.status[2]));
        // Needed because run() returns everything recorded; otherwise std::find could stop at an
        // earlier case's command.
        script.calls.clear();
        script.status = c.status;
        const auto calls = run(c.method);
        const auto sent = std::find(calls.begin(), calls.end(), c.command);
        ASSERT_NE(sent, calls.end());
        Calls after(sent + 1, calls.end());
        // Cuts a matching Display down to the common prefix. One with other wording stays whole
        // and fails the comparison, and because the full remainder is compared, so does a message
        // shown twice.
        for (auto& call : after)
            if (call.rfind(pressureNow, 0) == 0)
                call = pressureNow;
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(SampleMethods, HooksRecordTheirRunsAndSetTheirResults) {
    // The two download cases differ in the write_protect answer: 1 sets __TSY__abort_process to 1,
    // 0 leaves it unassigned. Revision 12 is accepted with result 1; the test below has 9 refused
    // with 0.
    const struct {
        const char* method;
        std::vector<std::pair<std::string, Variant>> answers;
        Calls expected;
    } cases[] = {
        {"__TSY__pre_upload", {}, {"Func2(3001, hook_call_log, __TSY__pre_upload;)"}},
        {"__TSY__init_download",
         {{"IntValue", 1}},
         {"IntValue(write_protect)", "AssignInt(__TSY__abort_process, 1)",
          "Func2(3001, hook_call_log, __TSY__init_download;)"}},
        {"__TSY__init_download",
         {{"IntValue", 0}},
         {"IntValue(write_protect)", "Func2(3001, hook_call_log, __TSY__init_download;)"}},
        {"__TSY__validate_device_method",
         {{"IntValue", 12}},
         {"IntValue(software_revision)", "AssignInt(__TSY__validate_device_result, 1)",
          "Func2(3001, hook_call_log, __TSY__validate_device_method;)"}},
        {"open_process_trend", {}, {"AssignInt(__TSY__INVOKEFUNCTIONID, 256)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        script.calls.clear();
        for (const auto& [member, value] : c.answers)
            script.answers[member].push_back(value);
        // Compares the whole list, so an assignment that should not happen fails as surely as a
        // missing one.
        EXPECT_EQ(run(c.method), c.expected);
    }
}

TEST_F(SampleMethods, OldFirmwareIsRejected) {
    answer("IntValue", {9});
    const auto calls = run("__TSY__validate_device_method");
    // Guards the indexes 1 and 2 used below; later calls are left open.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1], "AssignInt(__TSY__validate_device_result, 0)");
    EXPECT_EQ(calls[2].rfind("Func2(4000, The device firmware is too old", 0), 0u);
}

TEST_F(SampleMethods, PreDownloadLeavesTheCancelValueWhenTheUserCancels) {
    // The value 2 must be assigned before the prompt: the abort ends the body at Acknowledge, so
    // an assignment placed after it would never run and the cancel would go unrecorded.
    script.abortAfter = "Acknowledge";
    EXPECT_EQ(run("__TSY__pre_download"),
              (Calls{"AssignInt(__TSY__abort_process, 2)", "Acknowledge(" + kManual + ", )"}));
}

TEST_F(SampleMethods, UnitTableNamesAreTheEnumerationTexts) {
    const auto calls = run("__TSY__init_unit_table");
    ASSERT_EQ(calls.size(), 10u);
    // Goes from the enumeration entries to the recorded calls; the count of 10 above is what
    // catches an extra AddUnit.
    for (const auto* unitVariable : {"pressure_unit", "temperature_unit"}) {
        const auto variable =
            dd.kernel->GetVariable(DDObjectRef(unitVariable, DDObjectKind::Variable));
        for (const auto& entry : *variable->TypeInfo().EnumList()) {
            SCOPED_TRACE(entry.Description());
            // The comma after the number keeps a value such as 3 from matching the call for 32.
            const auto prefix = "AddUnit(" + std::to_string(entry.Value()) + ", ";
            const auto found = std::find_if(calls.begin(), calls.end(), [&](const auto& call) {
                return call.rfind(prefix, 0) == 0;
            });
            ASSERT_NE(found, calls.end());
            // The separators on both sides make the description match as a complete last text
            // argument, not as part of a longer one.
            EXPECT_NE(found->find(", " + entry.Description() + ", )"), std::string::npos) << *found;
        }
    }
}

TEST_F(SampleMethods, NamesWithoutBodyRunNothing) {
    // Calls the model directly rather than through run(), so script.calls is unfiltered: not even
    // an Initialize line may appear, and no builtin object may have been released.
    WorkerDBEntry context;
    auto inAbort = false;
    dd.model->ExecuteMethodBody(dd.kernel, dd.components, "__TSY__METHOD_REFRESH_DATASET", context,
                                inAbort);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(script.released, 0);
}
