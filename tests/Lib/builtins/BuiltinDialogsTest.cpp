// User messages and status texts of the builtin library on the sample DD, with the user's
// answers scripted on the GUI bridge.
#include "tests/Lib/builtins/BuiltinDeviceFixture.h"

#include "Lib/builtins/PromptValueList.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <string>

namespace builtintest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Call = testsupport::RecordingGuiBridge::UserMessageCall;

// Builds the array of variable ids that goes with a prompt. Placeholders count from zero, so %{1}
// takes the second item.
Variant ids(std::initializer_list<Variant> items) {
    return Variant::array(platform::com::VT_I2, items);
}

class BuiltinDialogs : public BuiltinDeviceTest {};

// Title and icon are the same for all four calls, while the delay tells them apart: -1 for
// Acknowledge, 1 for Display, the given 5 for Delay and 2 for PutMessage.
TEST_F(BuiltinDialogs, EachMessageReplacesThePreviousOne) {
    const auto run = builtins();
    EXPECT_EQ(run->Acknowledge("First", Variant()), 0);
    run->Display("Second", Variant());
    // An empty prompt is replaced by the library's own waiting text.
    run->Delay(5, "", Variant());
    run->PutMessage("Fourth", Variant());
    // Method title, icon and delay of each message; every one hides the one before it.
    EXPECT_THAT(gui->userMessages, ElementsAre(Call{-1, 64, "Loop test", "First", "", -1, ""},
                                               Call{-1, 64, "Loop test", "Second", "", 1, ""},
                                               Call{-1, 64, "Loop test", "Waiting ...", "", 5, ""},
                                               Call{-1, 64, "Loop test", "Fourth", "", 2, ""}));
    // Four messages give three hides, because a message is taken down when its successor appears.
    // The fourth is still up here.
    EXPECT_THAT(gui->hiddenMessages, ElementsAre(1, 2, 3));
    EXPECT_FALSE(run->IsAbort());
}

// The language governs the method title, the library's built-in texts and the prompts passed in. A
// multilingual string starts with its default text, followed by pairs of language code and text,
// so "Yes|de|Ja" shows as "Ja" for "de".
TEST_F(BuiltinDialogs, MessagesFollowTheUsersLanguage) {
    gui->SetLanguageID("de");
    const auto run = builtins();
    run->Delay(5, "", Variant());
    run->Acknowledge("Yes|de|Ja", Variant());
    run->DisplayCommStatus(0x02);
    ASSERT_EQ(gui->userMessages.size(), 3u);
    EXPECT_EQ(gui->userMessages[0].title, "Schleifentest");
    EXPECT_EQ(gui->userMessages[0].prompt, "Warten ...");
    EXPECT_EQ(gui->userMessages[1].prompt, "Ja");
    EXPECT_EQ(gui->userMessages[2].title, "Kommunikationsfehler");
    EXPECT_EQ(gui->userMessages[2].prompt, "Pufferüberlauf");
}

TEST_F(BuiltinDialogs, CancelledMessageAbortsTheRunSilently) {
    // One row for each call that puts up a message. SelectFromList returns 0 on a cancel, which is
    // also the index of the first option, so only IsAbort tells a cancel from that choice.
    const std::pair<const char*, std::function<void(lib::CDDBuiltinLib&)>> rows[] = {
        {"Acknowledge",
         [](lib::CDDBuiltinLib& b) {
             // Acknowledge passes the cancel code on to its caller in addition to setting the
             // abort flag.
             EXPECT_EQ(b.Acknowledge("?", {}), lib::kMessageAnswerCancelled);
         }},
        {"Display", [](lib::CDDBuiltinLib& b) { b.Display("?", {}); }},
        {"Delay", [](lib::CDDBuiltinLib& b) { b.Delay(3, "?", {}); }},
        {"PutMessage", [](lib::CDDBuiltinLib& b) { b.PutMessage("?", {}); }},
        {"SelectFromList",
         [](lib::CDDBuiltinLib& b) { EXPECT_EQ(b.SelectFromList("?", {}, "a;b"), 0); }},
        {"DisplayCommStatus", [](lib::CDDBuiltinLib& b) { b.DisplayCommStatus(1); }},
        {"DisplayDeviceStatus", [](lib::CDDBuiltinLib& b) { b.DisplayDeviceStatus(1); }},
        {"DisplayResponseStatus", [](lib::CDDBuiltinLib& b) { b.DisplayResponseStatus(40, 3); }},
        {"DisplayXmtrStatus",
         [](lib::CDDBuiltinLib& b) { b.DisplayXmtrStatus("device_specific_status_0", 0xFF); }},
    };
    // The bridge now gives this answer to each message until it is set back to 0 below.
    gui->userMessageAnswer = lib::kMessageAnswerCancelled;
    for (const auto& [what, call] : rows) {
        SCOPED_TRACE(what);
        gui->userMessages.clear();
        const auto run = builtins();
        // Gives the abort list one entry, so that the check below can tell a kept list from a
        // cleared one.
        run->AddAbortMethod("leave_fixed_current");
        call(*run);
        // Exactly one message means that the cancel itself is not announced to the user.
        EXPECT_EQ(gui->userMessages.size(), 1u);
        EXPECT_TRUE(run->IsAbort());
        // A cancel is no internal error: the abort methods stay for the DD library to run.
        EXPECT_EQ(run->AbortMethodsList().Count(), 1);
    }
    EXPECT_TRUE(gui->evaluationErrors.empty());
    gui->userMessageAnswer = 0;
    // A new object and an answer of 0 show that the aborts above came from the cancel and not from
    // the calls themselves.
    const auto run = builtins();
    run->Acknowledge("?", {});
    EXPECT_FALSE(run->IsAbort());
}

// %{0} inserts the value of the first id, %[L]{0} its label, and %% a single percent sign. The
// label and value come from the variable, the language from the user, so the English part is used
// here.
TEST_F(BuiltinDialogs, PromptShowsTheValueAndLabelOfAVariable) {
    const auto run = builtins();
    const auto id = run->VARID("pressure_value");
    // An id of 0 or below would not name a variable, and the prompt check would then fail for an
    // unrelated reason.
    ASSERT_GT(id, 0);
    run->Acknowledge("%[L]{0} is %{0} (%%)|de|%[L]{0} ist %{0}", ids({Variant(id)}));
    ASSERT_EQ(gui->userMessages.size(), 1u);
    // The expected text is formatted from the stored value, so the test does not depend on what
    // the sample DD holds.
    const auto value = lib::VariableDisplayText(stored("pressure_value"));
    EXPECT_EQ(gui->userMessages[0].prompt, "Pressure is " + value + " (%)");

    // A method state serves one prompt only.
    run->Acknowledge("[%{0}]", Variant());
    // The second call passes no ids, so the placeholder vanishes and the text around it stays. An
    // id left over from the first call would appear between the brackets.
    EXPECT_EQ(gui->userMessages[1].prompt, "[]");
}

// A list of ready values can replace the id array. Its items are found by name, so %{s} picks the
// item added under "s" without a variable lookup.
TEST_F(BuiltinDialogs, PromptTakesReadyValuesAndEndsAtANul) {
    const auto run = builtins();
    auto values = std::make_shared<lib::PromptValueList>();
    values->Items().add(Variant("ready"), "s");
    // The explicit length keeps the NUL in the string: 15 characters before it, the NUL itself and
    // 30 after it make 46. Without the length the string would end at the NUL on construction, and
    // the test would not exercise the cut.
    run->Acknowledge(std::string("Value %{s} here\0garbage after the buffer's end", 46),
                     Variant(platform::com::ObjectPtr(values)));
    ASSERT_EQ(gui->userMessages.size(), 1u);
    EXPECT_EQ(gui->userMessages[0].prompt, "Value ready here");
}

// Neither an id without a variable (7) nor 0 is an error in a prompt: each placeholder becomes
// empty text and the run goes on.
TEST_F(BuiltinDialogs, PromptOfAnUnknownVariableIdSkipsIt) {
    const auto run = builtins();
    run->Acknowledge("<%{0}><%{1}>", ids({Variant(7), Variant(0)}));
    ASSERT_EQ(gui->userMessages.size(), 1u);
    EXPECT_EQ(gui->userMessages[0].prompt, "<><>");
    EXPECT_FALSE(run->IsAbort());
}

// Display clears the availability of the variables it is given, so that their stored values no
// longer count as current. The id 0 in front is passed over without aborting.
TEST_F(BuiltinDialogs, DisplayMarksTheShownVariablesToBeReadAgain) {
    {
        const auto run = builtins();
        const auto id = run->VARID("pressure_value");
        // The value has to be available beforehand, or its absence after Display would prove
        // nothing.
        ASSERT_TRUE(stored("pressure_value").Available());
        run->Display("%{1}", ids({Variant(0), Variant(id)}));
        EXPECT_FALSE(stored("pressure_value").Available());
        EXPECT_FALSE(run->IsAbort());
    }
    const auto run = builtins();
    // No placeholder refers to the id, yet -1 aborts the run, so the id array is examined
    // independently of the prompt text.
    run->Display("bad id", ids({Variant(-1)}));
    EXPECT_TRUE(run->IsAbort());
}

TEST_F(BuiltinDialogs, SelectFromListAnswersTheChosenIndex) {
    // The scripted reply is an answer code of 0 together with the value 1, the index of the option
    // the user picked.
    gui->replies.push_back({0, Variant(1)});
    const auto run = builtins();
    // Options are separated by semicolons within each language part, so the language is chosen
    // before the list is split. Index 1 of the default part is "20 mA".
    EXPECT_EQ(run->SelectFromList("Pick", Variant(), "4 mA;20 mA;Other|de|4 mA;20 mA;Andere"), 1);
    ASSERT_EQ(gui->inputs.size(), 1u);
    ASSERT_TRUE(gui->inputs[0]);
    const auto& type = gui->inputs[0]->TypeInfo();
    EXPECT_EQ(type.TypeCode(), platform::hart::ddvTEnumerated);
    // The bound is the highest index and not the number of options: three options give 2.
    EXPECT_EQ(type.EnumBound(), 2);
    ASSERT_TRUE(type.EnumList());
    std::vector<std::string> options;
    for (const auto& entry : *type.EnumList())
        options.push_back(std::to_string(entry.Value()) + "=" + entry.Description());
    EXPECT_THAT(options, ElementsAre("0=4 mA", "1=20 mA", "2=Other"));
    EXPECT_TRUE(gui->inputs[0]->Available());
    // A selection carries icon 32, where the plain messages of this library carry 64.
    EXPECT_EQ(gui->userMessages[0].icon, 32);
}

// Set bits are turned into texts from the lowest up and joined by line breaks: 0x82 gives the text
// of 0x02, then that of 0x80. A bit without text is skipped as long as another one has a text, so
// 0x05 shows the text of 0x01 alone and 0x04 goes unreported. A response code, in contrast, is
// looked up as a whole number among the codes of its command.
TEST_F(BuiltinDialogs, StatusBitsBecomeTexts) {
    struct Row {
        const char* what;
        std::function<void(lib::CDDBuiltinLib&)> call;
        std::string title;
        std::string prompt;
        std::int32_t icon;
    };
    const Row rows[] = {
        {"comm status 0x82", [](lib::CDDBuiltinLib& b) { b.DisplayCommStatus(0x82); },
         "Communication error", "Buffer overflow\r\nMessage Time-out", 48},
        {"comm status bit 2 has no text", [](lib::CDDBuiltinLib& b) { b.DisplayCommStatus(0x05); },
         "Communication error", "Communication error", 48},
        {"device status 0x30", [](lib::CDDBuiltinLib& b) { b.DisplayDeviceStatus(0x30); },
         "Communication error",
         "Field device has more status available\r\nA reset or self test of the field "
         "device has occurred, or power has been removed and reapplied",
         48},
        {"response code", [](lib::CDDBuiltinLib& b) { b.DisplayResponseStatus(40, 3); },
         "Data Response Codes", "Passed parameter too large", 64},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        gui->userMessages.clear();
        const auto run = builtins();
        row.call(*run);
        ASSERT_EQ(gui->userMessages.size(), 1u);
        EXPECT_EQ(gui->userMessages[0].title, row.title);
        EXPECT_EQ(gui->userMessages[0].prompt, row.prompt);
        EXPECT_EQ(gui->userMessages[0].icon, row.icon);
        EXPECT_FALSE(run->IsAbort());
    }
    EXPECT_TRUE(gui->evaluationErrors.empty());
}

// When no text at all is found, the call reports an internal error, aborts the run and empties the
// list of abort methods, unlike a cancel, which keeps them. Status 4 fails here although the same
// bit is passed over within 0x05. A status variable that is missing or of the wrong type gives two
// errors: one for the variable, then one for the status that could not be found in it.
TEST_F(BuiltinDialogs, StatusWithoutTextIsAnInternalError) {
    struct Row {
        const char* what;
        std::function<void(lib::CDDBuiltinLib&)> call;
        std::vector<std::string> errors;
    };
    const Row rows[] = {
        {"comm status 4",
         [](lib::CDDBuiltinLib& b) { b.DisplayCommStatus(4); },
         {"Comm status \"4\" not found!"}},
        {"comm status 0",
         [](lib::CDDBuiltinLib& b) { b.DisplayCommStatus(0); },
         {"Comm status \"0\" not found!"}},
        {"device status 0",
         [](lib::CDDBuiltinLib& b) { b.DisplayDeviceStatus(0); },
         {"Device status \"0\" not found!"}},
        {"unknown command",
         [](lib::CDDBuiltinLib& b) { b.DisplayResponseStatus(99, 0); },
         {"Command \"99\" not found!"}},
        {"unknown response code",
         [](lib::CDDBuiltinLib& b) { b.DisplayResponseStatus(40, 64); },
         {"Response code \"64\" for command \"40\" not found!"}},
        {"status variable of the wrong type",
         [](lib::CDDBuiltinLib& b) { b.DisplayXmtrStatus("pressure_value", 1); },
         {"Variable \"pressure_value\" has the wrong type!",
          "Status \"1\" in status variable \"pressure_value\" not found!"}},
        {"no such status variable",
         [](lib::CDDBuiltinLib& b) { b.DisplayXmtrStatus("no_such_variable", 1); },
         {"Variable \"no_such_variable\" not defined!",
          "Status \"1\" in status variable \"no_such_variable\" not found!"}},
        {"no bit set",
         [](lib::CDDBuiltinLib& b) { b.DisplayXmtrStatus("device_status", 0); },
         {"Status \"0\" in status variable \"device_status\" not found!"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        gui->evaluationErrors.clear();
        gui->userMessages.clear();
        const auto run = builtins();
        run->AddAbortMethod("leave_fixed_current");
        row.call(*run);
        // A fatal check, because the loop below reads one recorded error for each expected one.
        ASSERT_EQ(gui->evaluationErrors.size(), row.errors.size());
        for (std::size_t i = 0; i < row.errors.size(); ++i) {
            EXPECT_THAT(gui->evaluationErrors[i], StartsWith("DTM Internal Error!\r\n"));
            EXPECT_THAT(gui->evaluationErrors[i], HasSubstr(row.errors[i]));
        }
        EXPECT_TRUE(run->IsAbort());
        EXPECT_EQ(run->AbortMethodsList().Count(), 0);
    }
}

// GetStatusCodeString returns the descriptions with all their languages, while DisplayXmtrStatus
// shows the part in the user's language. The expected text is built from the variable's own bit
// list, in list order, for the bits contained in 0x81.
TEST_F(BuiltinDialogs, TransmitterStatusNamesTheSetBits) {
    const auto run = builtins();
    const auto variable = stored("device_status");
    ASSERT_TRUE(variable.TypeInfo().BitEnumList());
    std::string expected;
    for (const auto& bit : *variable.TypeInfo().BitEnumList())
        if (bit.BitMask() & 0x81)
            expected += (expected.empty() ? "" : "\r\n") + bit.Description();
    // If no bit of 0x81 had a description, both comparisons below would pass or fail for the wrong
    // reason.
    ASSERT_FALSE(expected.empty());

    // Starts with other content to show that the call replaces the text instead of appending to
    // it.
    std::string text = "stale";
    run->GetStatusCodeString("device_status", 0x81, text);
    EXPECT_EQ(text, expected);
    run->DisplayXmtrStatus("device_status", 0x81);
    ASSERT_EQ(gui->userMessages.size(), 1u);
    EXPECT_EQ(gui->userMessages[0].title, "Hardware Device Status");
    EXPECT_EQ(gui->userMessages[0].prompt, run->LangText(expected));
    EXPECT_TRUE(gui->evaluationErrors.empty());

    // A variable that is not a bit enumeration empties the text and adds two errors, one for the
    // type and one for the status.
    run->GetStatusCodeString("pressure_value", 1, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(gui->evaluationErrors.size(), 2u);
}

// The text is written with all its languages and cut at the given length: 5 leaves "Passe". A
// length of 200 exceeds both the text and the 120-byte buffer and gives the whole text, which
// fits. Zero and negative lengths give an empty text without an error.
TEST_F(BuiltinDialogs, RspcodeStringCutsTheDescriptionToLength) {
    const auto run = builtins();
    const std::string whole =
        "Passed parameter too large|de|Parameter zu groß|fr|Paramètre trop grand";
    struct Row {
        std::int16_t code;
        std::int16_t length;
        std::string text;
    };
    const Row rows[] = {
        {3, 5, "Passe"},
        {3, 200, whole},
        {3, 0, ""},
        {3, -4, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        DDByteArray buffer(120);
        run->RspcodeString(40, row.code, buffer, row.length);
        EXPECT_EQ(buffer.Text(), row.text.substr(0, 120));
    }
    EXPECT_TRUE(gui->evaluationErrors.empty());
    DDByteArray buffer(10);
    // The failed lookup must clear the buffer, or the caller would go on with the text of an
    // earlier call.
    buffer.FillText("stale");
    run->RspcodeString(40, 64, buffer, 10);
    EXPECT_EQ(buffer.Text(), "");
    ASSERT_EQ(gui->evaluationErrors.size(), 1u);
    EXPECT_THAT(gui->evaluationErrors[0], HasSubstr("Response code \"64\" for command \"40\""));
}

// --- method runs of the sample DD ------------------------------------------------------------

class SampleMethodRuns : public BuiltinDeviceTest {
protected:
    // The base class hands the component set a reference to itself. DDBuiltinLib passes that
    // reference to the builtin object of each method run, so without the base call those objects
    // would have no component model.
    void SetUp() override {
        BuiltinDeviceTest::SetUp();
        // The loop test and the trim need the loop current mode enabled.
        db->WriteValue(DDObjectRef("loop_current_mode", DDObjectKind::Variable), Variant(1));
    }
    /// Runs a method of the sample DD as the DD library does; answers whether it was aborted.
    bool runMethod(const std::string& name) {
        // The method must exist in the sample DD, since the entry is dereferenced directly. The
        // kernel gets its builtin object from the component set here, not from the fixture's
        // builtins().
        auto context = *db->ReadObject(DDObjectRef(name, DDObjectKind::Method));
        bool inAbort = false;
        kernel->ExecuteMethod(DDObjectRef(name, DDObjectKind::Method), context, inAbort);
        return inAbort;
    }
    std::vector<std::string> prompts() const {
        std::vector<std::string> result;
        for (const auto& call : gui->userMessages)
            result.push_back(call.prompt);
        return result;
    }
    /// The fixed currents command 40 asked the device for, in order.
    std::vector<float> fixedCurrents() {
        std::vector<float> currents;
        for (const auto& request : device().requestLog()) {
            // Other commands are passed over, as are requests with fewer than the four bytes of a
            // float.
            if (request.command != 40 || request.data.size() < 4)
                continue;
            // HART sends floats with the highest byte first: 41 A0 00 00 becomes 0x41A00000, which
            // is 20.0.
            const std::uint32_t bits = (std::uint32_t(request.data[0]) << 24) |
                                       (std::uint32_t(request.data[1]) << 16) |
                                       (std::uint32_t(request.data[2]) << 8) | request.data[3];
            float value = 0;
            // Copies the bit pattern. An assignment would convert the integer's numeric value
            // instead.
            std::memcpy(&value, &bits, sizeof value);
            currents.push_back(value);
        }
        return currents;
    }
};

// The five replies match the five prompts in order: confirm, choose option 0 (4 mA), confirm the
// fixed current, choose option 3 to end the loop, confirm. The final request for 0.0 takes the
// device out of the fixed current mode.
TEST_F(SampleMethodRuns, LoopTestFixesTheCurrentAndReturnsTheLoop) {
    gui->replies = {{0, {}}, {0, Variant(0)}, {0, {}}, {0, Variant(3)}, {0, {}}};
    runMethod("loop_test");
    EXPECT_THAT(prompts(),
                ElementsAre("Loop should be removed from automatic control",
                            "Choose the analog output level", "Field device fixed at   4.000 mA",
                            "Choose the analog output level",
                            "Loop may be returned to automatic control"));
    EXPECT_THAT(fixedCurrents(), ElementsAre(4.0f, 0.0f));
    EXPECT_FALSE(device().state().fixedCurrentMode);
    EXPECT_TRUE(gui->evaluationErrors.empty());
}

TEST_F(SampleMethodRuns, CancelledLoopTestLeavesTheFixedMode) {
    // Confirms, chooses option 1 (20 mA), then cancels the message that follows.
    gui->replies = {{0, {}}, {0, Variant(1)}, {-2, {}}};
    runMethod("loop_test");
    // The cancelled message is the third and last one, so the abort method shows nothing to the
    // user.
    ASSERT_EQ(gui->userMessages.size(), 3u);
    // The cancel ended the run; its abort method took the device out of the fixed mode.
    EXPECT_THAT(fixedCurrents(), ElementsAre(20.0f, 0.0f));
    EXPECT_FALSE(device().state().fixedCurrentMode);
}

// Neither scripted code meets the default abort mask 0x50: 32 is 0x20 and 9 is 0x09. Busy is not
// in the default retry mask either, so its repetition comes from the method's own handling.
TEST_F(SampleMethodRuns, DacTrimRepeatsABusyDeviceAndAsksAgainAfterARefusedReading) {
    device().forceCode(45, 32, 1);
    device().forceCode(46, 9, 1);
    // The readings are 4.01 for the lower point and 20.5 for the upper one. The refusal of 20.5
    // brings up a response code message, confirmed by the fourth reply, and 19.99 answers the
    // repeated question.
    gui->replies = {{0, {}}, {0, Variant(4.01f)},  {0, Variant(20.5f)},
                    {0, {}}, {0, Variant(19.99f)}, {0, {}}};
    runMethod("dac_trim");
    // Command 45 answered busy once and was repeated; 46 refused the first reading.
    EXPECT_EQ(device().requestCount(45), 2);
    EXPECT_EQ(device().requestCount(46), 2);
    // Six messages for six replies: the busy answer of command 45 was dealt with without telling
    // the user.
    ASSERT_EQ(gui->userMessages.size(), 6u);
    EXPECT_EQ(gui->userMessages[3].title, "Data Response Codes");
    EXPECT_EQ(gui->userMessages.back().prompt, "Loop may be returned to automatic control");
    EXPECT_FALSE(device().state().fixedCurrentMode);
}

} // namespace
} // namespace builtintest
