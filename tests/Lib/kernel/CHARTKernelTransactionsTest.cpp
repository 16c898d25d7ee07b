// The kernel's device transactions on the sample DD: the command search, and reads and writes
// through a command channel that answers from the simulated device.
#include "tests/support/SampleDDKernelTest.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/COptCommandData.h"
#include "Lib/database/COptDataReader.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/RecordingAuditTrail.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <utility>

namespace kerneltest {
namespace {

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDTransactionDef;
using platform::hart::DDVariable;
using platform::hart::WorkerDBEntry;
using testsupport::DeviceKernelTest;
using testsupport::throwsComError;

// The spelling is passed on as given, so a test can ask for the same variable in another letter
// case.
DDObjectRef var(const std::string& name) {
    return {name, DDObjectKind::Variable};
}

// Shared helpers for the searches and exchanges below. They look at three places: the transaction
// a search returns, the trace the kernel leaves in the GUI bridge, and the data set behind db.
class KernelTransactions : public DeviceKernelTest {
protected:
    /// The value bound to the request item of `name` in the chosen transaction.
    static std::optional<Variant> boundRequestValue(const DDTransactionDef& choice,
                                                    const std::string& name) {
        // A request item may lack a reference or a variable, so both are checked before use. The
        // first item with a matching name decides, and no match gives an empty optional, which
        // compares unequal to any expected value.
        for (const auto& item : choice.Transaction()->RequestItems())
            if (item.Reference() && item.Reference()->Name() == name && item.Variable())
                return item.Variable()->Value();
        return std::nullopt;
    }

    // Compares whole trace lines, not parts of them, so the caller must pass the full text with
    // its leading bracket. The Exit number in such a line tells which path of a kernel method gave
    // the answer.
    bool traced(const std::string& text) const {
        for (const auto& call : *gui->traceLog)
            if (call.text == text)
                return true;
        return false;
    }
    // Looks at the data set through db and not through kernel->ReadVariable, so checking a value
    // or its flags does not itself ask the kernel for a read.
    DDVariable stored(const std::string& name) const {
        return db->ReadObject(var(name))->MakeVariable();
    }
    /// Every read candidate of the variable, in the order the continued search offers them.
    std::vector<std::shared_ptr<DDTransactionDef>> readCandidates(const std::string& name) {
        std::vector<std::shared_ptr<DDTransactionDef>> all;
        // Null starts the search, and each answer is handed back as the point to continue from.
        // The loop has no bound of its own and relies on the search ending with null. Commands
        // marked as in recursion are not offered, so a test that marks candidates must collect
        // them first.
        for (auto prev = kernel->FindReadCommand(var(name), nullptr); prev;
             prev = kernel->FindReadCommand(var(name), prev))
            all.push_back(prev);
        return all;
    }
};

// Each row names a variable, a direction and the command the search must settle on. The rows cover
// direct matches, matches through indexed collections, and commands with more than one
// transaction.
TEST_F(KernelTransactions, SearchChoosesTheExpectedCommandAndOperation) {
    struct Case {
        const char* variable;
        bool write;
        const char* command;
        // Rows that leave this out expect transaction 0; the two command 6 rows expect transaction
        // 1, the full form.
        std::int16_t transaction = 0;
    };
    for (const auto& c : std::vector<Case>{
             {"pressure_value", false, "read_pv"},
             {"loop_current", false, "read_pv_current_and_percent_range"},
             // Reached only through nested collections of an indexed array.
             {"sv_upper_sensor_limit", false, "read_device_variable_information"},
             // Command 35 carries the unit as INFO; only command 44 writes it.
             {"pressure_unit", true, "write_pv_units"},
             // No direct write exists: the indexed write finds it.
             {"temperature_unit", true, "write_device_variable_units"},
             // Command 6 in its full form, with the loop current mode: the short form would
             // leave the mode to the device's old rule.
             {"polling_address", true, "write_polling_address", 1},
             {"loop_current_mode", true, "write_polling_address", 1},
         }) {
        SCOPED_TRACE(c.variable);
        // Only the read search takes a previous transaction; null asks for its first choice.
        const auto choice = c.write ? kernel->FindWriteCommand(var(c.variable))
                                    : kernel->FindReadCommand(var(c.variable), nullptr);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->Command().Definition().Name(), c.command);
        // Operation 0 marks a read command and 1 a write command, so a search that crossed over to
        // the other direction would fail here.
        EXPECT_EQ(choice->Command().Operation(), c.write ? 1 : 0);
        EXPECT_EQ(choice->TransactionNumber(), c.transaction);
        ASSERT_NE(choice->Transaction(), nullptr);
    }
}

// Finding the right command is not enough when it addresses elements by index: the returned
// transaction must also carry the index, or the request would ask for another element. The test
// reads the bound value from the request items.
TEST_F(KernelTransactions, IndexedChoiceBindsTheElementIndexToTheTransaction) {
    const auto read = kernel->FindReadCommand(var("sv_upper_sensor_limit"), nullptr);
    ASSERT_TRUE(read);
    // sensor_device_variables[1] is the temperature sensor.
    EXPECT_EQ(boundRequestValue(*read, "dv_info_code"), Variant(short{1}));

    const auto write = kernel->FindWriteCommand(var("temperature_unit"));
    ASSERT_TRUE(write);
    // temperature_unit is a member of elements 1 and 2; the first one is bound.
    EXPECT_EQ(boundRequestValue(*write, "dv_units_slot"), Variant(short{1}));
}

// Feeds each answer back into the search and checks both the order and the end. Direct commands
// come first, and commands that reach the variable through an index follow.
TEST_F(KernelTransactions, ContinuedReadSearchMovesForwardAndComesToAnEnd) {
    std::vector<std::string> chosen;
    std::shared_ptr<DDTransactionDef> prev;
    // The bound keeps a search that runs in circles from hanging the test. After 20 answers
    // without an end, prev is still set and the check after the loop fails.
    for (int guard = 0; guard < 20; ++guard) {
        prev = kernel->FindReadCommand(var("pressure_value"), prev);
        if (!prev)
            break;
        EXPECT_EQ(prev->Command().Operation(), 0);
        chosen.push_back(prev->Command().Definition().Name());
    }
    EXPECT_FALSE(prev) << "the continuation ends";
    // Fatal on purpose, since the next two checks index elements 0 and 1.
    ASSERT_GE(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], "read_pv");
    EXPECT_EQ(chosen[1], "read_dynamic_variables_and_pv_current");
    EXPECT_THAT(chosen, ::testing::Contains("read_device_variables"))
        << "the indexed pass offers command 33 after the direct ones";
}

// The second check uses a variable that does have a read command, which shows that the write
// search does not fall back to a read command.
TEST_F(KernelTransactions, AVariableNoCommandCarriesIsNotFound) {
    EXPECT_FALSE(kernel->FindReadCommand(var("__TSY__OnlineMode"), nullptr));
    EXPECT_FALSE(kernel->FindWriteCommand(var("loop_current")));
}

// A command being computed must not be chosen again from within its own computation. With read_pv
// marked, the search yields the command that comes second in the continued search.
TEST_F(KernelTransactions, ReadSearchPassesOverACommandInComputation) {
    db->SetCommandInRecursion(DDObjectRef("read_pv", DDObjectKind::Command), true);
    const auto choice = kernel->FindReadCommand(var("pressure_value"), nullptr);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->Command().Definition().Name(), "read_dynamic_variables_and_pv_current");
}

// Follows one value from the simulated device through the reply into the data set. The pressure is
// set first, so 42.5 can only come from the exchange.
TEST_F(KernelTransactions, ReadVariableDecodesTheDeviceReplyAndEvaluatesItsStatus) {
    set->device->device.setPressure(42.5);
    const auto read = kernel->ReadVariable(var("pressure_value"));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Available());
    EXPECT_NEAR(read->Value().toDouble(), 42.5, 1e-3);
    EXPECT_EQ(read->ErrorCode(), 0);
    EXPECT_EQ(
        db->ReadObject(var("__TSY__LastCommunicationError"))->MakeVariable().Value().toString(),
        "");
}

// A failed exchange does not raise here. ReadVariable still returns the variable, and the failure
// is carried in its error code and text.
TEST_F(KernelTransactions, ReadVariableCarriesTheErrorOfAFailedExchange) {
    struct Case {
        const char* name;
        std::function<void(devices::sim::SimHartDevice&)> script;
        std::int32_t code;
        std::string text;
    };
    // The framing error shows how the code is built: the scripted 0x10 is 16, and 128 + 16 gives
    // 144. A missing reply gives 128 alone.
    for (const auto& c : std::vector<Case>{
             {"busy", [](auto& d) { d.busy(1); }, 32, ""},
             {"framing error", [](auto& d) { d.commError(0x10); }, 144, "Framing error"},
             {"no reply", [](auto& d) { d.silent(); }, 128,
              "impossible to communicate with device"},
         }) {
        SCOPED_TRACE(c.name);
        // Every row needs a new start, or the value and error left by the previous row could
        // answer in place of a new exchange.
        restart();
        c.script(set->device->device);
        const auto read = kernel->ReadVariable(var("loop_current"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->ErrorCode(), c.code);
        // Available is true even after a failure, so a caller has to look at ErrorCode to tell a
        // good value from a failed read.
        EXPECT_TRUE(read->Available());
        if (!c.text.empty()) {
            EXPECT_THAT(read->ErrorText(), ::testing::StartsWith(c.text));
        }
    }
}

// One call must do the whole job: store the value, send command 17 and clear the pending mark. The
// prefix match leaves open what the device holds after the text.
TEST_F(KernelTransactions, WriteVariableSendsTheValueAndTheDeviceHoldsIt) {
    kernel->WriteVariable(var("message"), Variant(std::string("HELLO WORLD")));
    EXPECT_EQ(set->device->device.requestCount(17), 1);
    EXPECT_THAT(set->device->device.state().message, ::testing::StartsWith("HELLO WORLD"));
    EXPECT_FALSE(db->ReadObject(var("message"))->MakeVariable().ToBeWritten());
}

TEST_F(KernelTransactions, TheKernelSendsNoValueTheDdsRangeRefuses) {
    // Damping runs from 0 to 32 s.
    kernel->WriteVariable(var("pv_damping"), Variant(40.0f));
    // The value 40 is above 32, so no command 34 goes out and the device keeps 0.4. The pending
    // mark is cleared as well, otherwise the refused value would stay queued for a later write.
    EXPECT_EQ(device().requestCount(34), 0);
    EXPECT_FLOAT_EQ(device().state().damping, 0.4f);
    EXPECT_FALSE(stored("pv_damping").ToBeWritten());

    // The upper limit itself belongs to the range: 32 is sent.
    kernel->WriteVariable(var("pv_damping"), Variant(32.0f));
    EXPECT_EQ(device().requestCount(34), 1);
    EXPECT_FLOAT_EQ(device().state().damping, 32.0f);
}

// Runs the same read twice, once undisturbed and once with a change made between request and
// reply. The undisturbed run proves that the reply does carry the damping, without which the other
// run would show nothing.
TEST_F(KernelTransactions, AReadDoesNotOverwriteAValueWaitingToBeWritten) {
    // Command 15 reads the damping with the alarm selection. The user changes the damping while
    // the read is on its way: the reply must not take the change back.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed while the read runs" : "unchanged");
        restart();
        // The asynchronous call returns before the reply is handled, and finishPending delivers it
        // later. The gap between the two is where the user's change falls.
        const auto started = kernel->AsyncReadVariableEx(var("alarm_selection"));
        ASSERT_TRUE(started);
        // The scenario depends on this command, because its reply holds both the alarm selection
        // and the damping.
        ASSERT_EQ(started->Command().Number(), 15);
        if (changed)
            db->WriteValue(var("pv_damping"), Variant(2.5f));
        set->device->finishPending(*kernel);
        // Undisturbed, the device's 0.4 is stored. After the change 2.5 stays, still marked for
        // writing.
        EXPECT_FLOAT_EQ(stored("pv_damping").Value().toFloat(), changed ? 2.5f : 0.4f);
        EXPECT_EQ(stored("pv_damping").ToBeWritten(), changed);
        // Protecting the changed value must not discard the rest of the reply: the alarm selection
        // is taken in both runs.
        EXPECT_TRUE(stored("alarm_selection").Available());
    }
}

// Only the address is written by the caller, yet the request must hold two bytes, the address and
// the loop current mode.
TEST_F(KernelTransactions, AWriteCarriesEveryValueOfItsCommandsFullForm) {
    // The device would take a short command 6 with an address other than 0 as "loop current
    // off": the full form sends the mode the set holds, here as read from the device.
    kernel->WriteVariable(var("polling_address"), Variant(std::uint8_t{5}));
    const auto& log = device().requestLog();
    // Fatal, because the log entry found next is dereferenced without a check; a count of 1
    // ensures there is one.
    ASSERT_EQ(device().requestCount(6), 1);
    const auto sent =
        std::find_if(log.begin(), log.end(), [](const auto& r) { return r.command == 6; });
    // The address 5 comes first and the mode 1 second. The mode was not given by the test, so the
    // kernel had to obtain it before sending.
    EXPECT_EQ(sent->data, (std::vector<std::uint8_t>{5, 1}));
    EXPECT_EQ(device().state().pollingAddress, 5);
    EXPECT_EQ(device().state().loopCurrentMode, 1);
}

TEST_F(KernelTransactions, ARequestValueTheSetDoesNotHoldKeepsTheWholeRequestFromTheDevice) {
    // The access code cannot be read: nobody gave it a value, so there is none to send, not
    // even blanks.
    auto command = kernel->GetSafeCommand(DDObjectRef("write_access_code", DDObjectKind::Command));
    ASSERT_TRUE(command);
    // The command is stopped before it reaches the device: the call raises E_ABORT and the request
    // count stays at 0.
    EXPECT_THAT([&] { kernel->ExecuteCommand(*command, 0); },
                throwsComError(platform::com::E_ABORT));
    EXPECT_EQ(device().requestCount(137), 0);
    // The reason is stored on the variable that lacks the value, so it can be found after the
    // exception.
    EXPECT_EQ(stored("access_code").ErrorCode(), lib::kErrorNoValueToSend);

    // A value given to it goes out.
    kernel->WriteVariable(var("access_code"), Variant(std::string("SECRET")));
    // The count of 1 covers the whole test, which also confirms that the aborted attempt sent
    // nothing.
    EXPECT_EQ(device().requestCount(137), 1);
}

TEST_F(KernelTransactions, ARequestCarriesEachNumberInTheUnitItsCodeNames) {
    // The set holds psi as the unit and the range in another unit, as a transfer may put the
    // device's unit beside the data set's numbers: command 35 carries the psi code, and its
    // numbers in psi. A number the unit table cannot give in psi keeps the request from the
    // device.
    const struct {
        // The unit in which the two range values are stored. The request is always to be in psi,
        // whatever stands here.
        const char* unit;
        double upper;
        double lower;
        // When false, the table has no psi entry, so there is no factor for the conversion and the
        // command must be refused.
        bool psiInTable;
    } cases[] = {{"kPa", 200, 50, true},
                 {"bar", 2, 0.5, true},
                 {"psi", 29.007548, 7.251887, true},
                 {"kPa", 200, 50, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + (c.psiInTable ? "" : ", psi not in the table"));
        restart();
        // The factors give the amount of each unit in one kPa. Thus 200 kPa is 200 * 0.14503774 =
        // 29.007548 psi, and 2 bar is 2 / 0.01 = 200 kPa. The rows therefore all describe the same
        // range of 50 to 200 kPa.
        db->AddUnit(lib::CHartUnit(12, 1, 0, "kPa", ""));
        db->AddUnit(lib::CHartUnit(7, 0.01, 0, "bar", ""));
        if (c.psiInTable)
            db->AddUnit(lib::CHartUnit(6, 0.14503774, 0, "psi", ""));
        // Known, so that nothing is read from the device first.
        const auto put = [&](const char* name, Variant value, const char* unit, bool change) {
            // The entry is taken out, changed and stored again with WriteObject. The variable must
            // be held by reference, or the changes would go to a copy and the entry would be
            // written back as it was.
            auto entry = *db->ReadObject(var(name));
            auto& variable = entry.MakeVariable();
            variable.SetValue(std::move(value));
            variable.SetUnitText(unit);
            variable.SetAvailable(true);
            variable.SetStaticAvailTime(-1);
            variable.SetDynAvailTime(-1);
            // Only the two range values are marked as changes to be sent; the unit and the sensor
            // limits are just known values.
            variable.SetToBeWritten(change);
            db->WriteObject(entry);
        };
        // Code 6 is the one the psi entry is registered under, and the byte expected at the start
        // of the request.
        put("pressure_unit", Variant(std::uint8_t{6}), "", false);
        // The limits equal -100 and 2000 kPa. They lie well outside the 50 to 200 kPa being
        // written, so the range check cannot be what stops the command.
        put("upper_sensor_limit", Variant(290.07548), "psi", false);
        put("lower_sensor_limit", Variant(-14.503774), "psi", false);
        put("upper_range_value", Variant(c.upper), c.unit, true);
        put("lower_range_value", Variant(c.lower), c.unit, true);
        auto command =
            kernel->GetSafeCommand(DDObjectRef("write_pv_range_values", DDObjectKind::Command));
        ASSERT_TRUE(command);
        // Without psi in the table no number may go out under the psi code. The command aborts, no
        // request is counted, and the error text on the value names the unit that could not be
        // reached.
        if (!c.psiInTable) {
            EXPECT_THAT([&] { kernel->ExecuteCommand(*command, 0); },
                        throwsComError(platform::com::E_ABORT));
            EXPECT_EQ(device().requestCount(35), 0);
            EXPECT_EQ(stored("upper_range_value").ErrorCode(), lib::kErrorNoValueToSend);
            EXPECT_THAT(stored("upper_range_value").ErrorText(), ::testing::HasSubstr("psi"));
            continue;
        }
        kernel->ExecuteCommand(*command, 0);
        // Fatal, since the search in the log below is dereferenced at once and needs an entry for
        // command 35.
        ASSERT_EQ(device().requestCount(35), 1);
        const auto& log = device().requestLog();
        EXPECT_EQ(
            std::find_if(log.begin(), log.end(), [](const auto& r) { return r.command == 35; })
                ->data.at(0),
            6);
        // The same result is expected from every row that sends, 200 and 50, since each row
        // started from the same range. Sending a stored number unconverted would show here, for
        // example 2 from the bar row.
        EXPECT_NEAR(device().state().upperRangeValue, 200.0, 1e-3);
        EXPECT_NEAR(device().state().lowerRangeValue, 50.0, 1e-3);
    }
}

// A variable asked for under another spelling must lead to the one stored entry, not to a second
// one. The search, the synchronous read, the asynchronous read and the write are each tried.
TEST_F(KernelTransactions, ANameInAnotherCaseReachesTheSameVariableAndCommands) {
    // Adds up the requests of several read commands, so the check shows that the device was asked
    // without depending on which command was picked.
    const auto readsSoFar = [&] {
        int count = 0;
        for (const int command : {1, 2, 3, 9, 33})
            count += set->device->device.requestCount(command);
        return count;
    };
    // With the unit known, nothing else brings the value along: its own read must find a command.
    ASSERT_TRUE(kernel->ReadVariable(var("pressure_unit")));
    for (const char* spelling : {"Pressure_Value", "PRESSURE_VALUE", "pressure_value"}) {
        SCOPED_TRACE(spelling);
        const auto read = kernel->FindReadCommand(var(spelling), nullptr);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Command().Definition().Name(), "read_pv");

        // An available value would be answered from the data set. Marking it unknown forces the
        // read through the device, and the count taken before the call proves it.
        db->SetVariableAvailable(var("pressure_value"), false);
        set->device->device.setPressure(12.5);
        int before = readsSoFar();
        const auto value = kernel->ReadVariable(var(spelling));
        ASSERT_TRUE(value);
        // The result carries the DD's own spelling, not the one asked with.
        EXPECT_EQ(value->Definition().Name(), "pressure_value");
        EXPECT_EQ(value->ErrorCode(), 0);
        EXPECT_NEAR(value->Value().toDouble(), 12.5, 1e-3);
        EXPECT_GT(readsSoFar(), before) << "read from the device";
        EXPECT_EQ(stored("pressure_value").ErrorCode(), 0);

        // The stored entry stays a plain value that a later read refreshes from the device.
        db->SetVariableAvailable(var("pressure_value"), false);
        // A value different from the 12.5 read before, so a leftover result cannot pass as the new
        // one.
        set->device->device.setPressure(20.0);
        before = readsSoFar();
        const auto again = kernel->ReadVariable(var("pressure_value"));
        ASSERT_TRUE(again);
        EXPECT_NEAR(again->Value().toDouble(), 20.0, 1e-3);
        EXPECT_GT(readsSoFar(), before);

        db->SetVariableAvailable(var("pressure_value"), false);
        const auto started = kernel->AsyncReadVariableEx(var(spelling));
        ASSERT_TRUE(started);
        // The asynchronous read picks command 3, although the search above offers read_pv first,
        // because it prefers commands numbered two and up.
        EXPECT_EQ(started->Command().Number(), 3);
        set->device->finishPending(*kernel);
        EXPECT_EQ(stored("pressure_value").ErrorCode(), 0);
        EXPECT_TRUE(stored("pressure_value").Available());
    }

    const auto write = kernel->FindWriteCommand(var("Message"));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->Command().Number(), 17);
    kernel->WriteVariable(var("MESSAGE"), Variant(std::string("CASE BLIND")));
    EXPECT_EQ(set->device->device.requestCount(17), 1);
    EXPECT_THAT(set->device->device.state().message, ::testing::StartsWith("CASE BLIND"));
    EXPECT_FALSE(stored("message").ToBeWritten());
}

// The attributes computed for a variable, here its maximum, must be found and cached under one
// name whatever spelling is used. GetVariable is asked in each spelling and then once more in the
// DD's own.
TEST_F(KernelTransactions, AComputationUnderAnotherSpellingRunsTheDDsAttributes) {
    // The DD computes the variable's range from the sensor limits. With the unit and the lower
    // limit known, the upper limit as written here is the one the computation reads.
    ASSERT_TRUE(kernel->ReadVariable(var("pressure_unit")));
    ASSERT_TRUE(kernel->ReadVariable(var("lower_sensor_limit")));
    float limit = 500.0f;
    for (const char* spelling : {"Upper_Range_Value", "UPPER_RANGE_VALUE", "upper_range_value"}) {
        SCOPED_TRACE(spelling);
        // Each pass uses a new limit, 600, 700 and then 800, so a maximum cached in the previous
        // pass would fail the comparison.
        limit += 100.0f;
        db->WriteValue(var("upper_sensor_limit"), Variant(limit));
        // Marked available after the write, so the computation uses this limit and does not fetch
        // the device's.
        db->SetVariableAvailable(var("upper_sensor_limit"), true);
        const auto variable = kernel->GetVariable(var(spelling));
        ASSERT_TRUE(variable);
        ASSERT_EQ(variable->TypeInfo().RangeCount(), 1);
        EXPECT_NEAR(variable->TypeInfo().MaxValue(0).toDouble(), limit, 1e-3);
        const auto cached = kernel->GetVariable(var("upper_range_value"));
        EXPECT_NEAR(cached->TypeInfo().MaxValue(0).toDouble(), limit, 1e-3)
            << "what is cached is the computed variable";
    }
}

// With static detection on, the search may skip commands that are known not to hold the variable.
// The test measures how many fetches this saves and checks that the answers stay the same as
// without it.
TEST_F(KernelTransactions, StaticCommandsThatCannotMatchAreNotFetchedAgain) {
    // Joins the command name and transaction number, as in read_pv#0, so two transactions of one
    // command remain distinct when the lists are compared.
    const auto names = [](const std::vector<std::shared_ptr<DDTransactionDef>>& found) {
        std::vector<std::string> all;
        for (const auto& choice : found)
            all.push_back(choice->Command().Definition().Name() + "#" +
                          std::to_string(choice->TransactionNumber()));
        return all;
    };
    // Counts the trace lines written on entry to GetSafeCommand; the log must be cleared before
    // each measured search.
    const auto fetches = [&] {
        return std::count_if(gui->traceLog->begin(), gui->traceLog->end(), [](const auto& call) {
            return call.text == "[ IDDKernel_GetSafeCommand";
        });
    };
    // These answers are taken before detection is switched on and serve as the reference for the
    // comparison at the end.
    const auto plain = names(readCandidates("pressure_value"));
    const auto plainWrite = kernel->FindWriteCommand(var("temperature_unit"));
    ASSERT_TRUE(plainWrite);

    // No command reads it: both passes fetch every read command.
    gui->traceLog->clear();
    kernel->FindReadCommand(var("__TSY__OnlineMode"), nullptr);
    const auto unknown = fetches();

    kernel->SetAutoDetectStaticObjects(true);
    // Computed again after a counted change: now the computations are watched for statics.
    db->WriteValue(var("__TSY__OnlineMode"), Variant(std::int16_t{1}));
    // This search does the watching and is not measured. Only the next one can profit from what
    // was learned, so the trace is cleared between them.
    kernel->FindReadCommand(var("__TSY__OnlineMode"), nullptr);
    gui->traceLog->clear();
    kernel->FindReadCommand(var("__TSY__OnlineMode"), nullptr);
    EXPECT_LT(fetches(), unknown / 2) << "static commands without the variable are passed over";

    EXPECT_EQ(names(readCandidates("pressure_value")), plain) << "the same answers, in order";
    const auto write = kernel->FindWriteCommand(var("temperature_unit"));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->Command().Definition().Name(), plainWrite->Command().Definition().Name());
}

// ---- the array-command shortcut ---------------------------------------------------------------

class ArrayCommandShortcut : public KernelTransactions {
protected:
    // Loads the optimization data for the sample set and expects two entries, one for reading and
    // one for writing the display lines. A fatal failure here keeps the test body from running.
    // The trace is cleared last, so the tests see only their own searches.
    void SetUp() override {
        KernelTransactions::SetUp();
        lib::COptDataReader reader;
        ASSERT_TRUE(reader.ConfigureOptimization(*set)) << reader.ErrorReport();
        ASSERT_EQ(kernel->ArrayCommands()->count(), 2);
        gui->traceLog->clear();
    }
};

// Besides returning the command, the search must set display_line_index in the data set, since the
// command addresses the line through it.
TEST_F(ArrayCommandShortcut, AnArrayElementResolvesThroughItsEntryWithTheIndexSet) {
    struct Case {
        const char* variable;
        bool write;
        const char* command;
        std::int32_t index;
    };
    for (const auto& c : std::vector<Case>{
             {"display_line2_var", false, "read_display_line", 2},
             {"display_line1_var", false, "read_display_line", 1},
             {"display_line2_var", true, "write_display_line", 2},
         }) {
        SCOPED_TRACE(std::string(c.variable) + (c.write ? " write" : " read"));
        // Without this, the Exit(1) line of an earlier row would satisfy the check for the current
        // one.
        gui->traceLog->clear();
        const auto choice = c.write ? kernel->FindWriteCommand(var(c.variable))
                                    : kernel->FindReadCommand(var(c.variable), nullptr);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->Command().Definition().Name(), c.command);
        EXPECT_EQ(choice->TransactionNumber(), 0);
        // The expected index changes from 2 to 1 and back to 2 over the rows, so a value left by
        // the previous row is noticed.
        EXPECT_EQ(stored("display_line_index").Value().toInt32(), c.index);
        const std::string search =
            c.write ? "CHARTKernel::FindWriteCommand" : "CHARTKernel::FindReadCommand";
        EXPECT_TRUE(traced("] " + search + ": Exit(1)")) << "answered by the entry";
    }
}

TEST_F(ArrayCommandShortcut, TheCommandSearchAnswersWhatNoEntryCovers) {
    const auto read = kernel->FindReadCommand(var("pressure_value"), nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Command().Definition().Name(), "read_pv");
    EXPECT_TRUE(traced("] CHARTKernel::FindReadCommand: Exit(2)"));
    // Even though no entry covers the pressure, each has been resolved, which shows that the
    // entries are consulted before the general search, the path traced as Exit(2).
    for (const auto& entry : *kernel->ArrayCommands())
        EXPECT_EQ(entry->CurrentState(), lib::COptCommandData::Resolved) << "the entry was asked";

    const auto write = kernel->FindWriteCommand(var("message"));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->Command().Definition().Name(), "write_message");
}

// The entries answer only a search that starts from null. If they also answered a continued one,
// the same transaction would come back each time and a loop over the candidates would not end.
TEST_F(ArrayCommandShortcut, AContinuedSearchDoesNotAskTheEntriesAgain) {
    const auto first = kernel->FindReadCommand(var("display_line2_var"), nullptr);
    ASSERT_TRUE(first);
    gui->traceLog->clear();
    // The index pass offers the same command again; the entry's answer is not repeated.
    const auto next = kernel->FindReadCommand(var("display_line2_var"), first);
    EXPECT_FALSE(traced("] CHARTKernel::FindReadCommand: Exit(1)"));
    EXPECT_FALSE(next) << "nothing after the only transaction of command 132";
}

TEST_F(ArrayCommandShortcut, AnElementIsWrittenAndReadBackThroughTheDevice) {
    kernel->WriteVariable(var("display_line2_var"), Variant(std::uint8_t{2}));
    EXPECT_EQ(set->device->device.requestCount(133), 1);
    EXPECT_EQ(set->device->device.state().displayLines[1], 2);

    set->device->device.state().displayLines[1] = 3;
    // The write left the value known. It must be made unknown, or the read could return 2 from the
    // data set instead of the 3 now in the device.
    db->SetVariableAvailable(var("display_line2_var"), false);
    const auto read = kernel->ReadVariable(var("display_line2_var"));
    ASSERT_TRUE(read);
    EXPECT_EQ(set->device->device.requestCount(132), 1);
    EXPECT_EQ(read->Value().toInt32(), 3);
    EXPECT_EQ(set->device->device.state().displayLines[0], 0) << "line 1 left alone";
}

// ---- asynchronous reads -------------------------------------------------------------------------

TEST_F(KernelTransactions, AsyncReadPrefersCommandsFromTwoOnThenOneThenZero) {
    // Each row limits which commands are free and names the one that must be started.
    struct Case {
        const char* variable;
        int highestInSearch; ///< read commands numbered above it are being computed (skipped)
        std::int16_t started;
    };
    for (const auto& c : std::vector<Case>{
             // Command 1 comes first in search order; command 3 is preferred.
             {"pressure_value", 9999, 3},
             {"pressure_value", 1, 1},
             {"device_id", 1, 0},
         }) {
        SCOPED_TRACE(std::string(c.variable) + " up to " + std::to_string(c.highestInSearch));
        std::vector<DDObjectRef> skipped;
        // Marks every candidate above the limit as in computation. With a limit of 1,
        // pressure_value is left with command 1, while device_id is expected to start command 0.
        for (const auto& candidate : readCandidates(c.variable))
            if (candidate->Command().Number() > c.highestInSearch) {
                skipped.push_back(candidate->Command().Definition());
                db->SetCommandInRecursion(skipped.back(), true);
            }
        // An asynchronous read starts nothing for a value that is already available.
        db->SetVariableAvailable(var(c.variable), false);

        const auto started = kernel->AsyncReadVariableEx(var(c.variable));

        // The marks are removed before the first fatal check and before the reply is handled, so
        // they affect nothing but the choice under test.
        for (const auto& command : skipped)
            db->SetCommandInRecursion(command, false);
        ASSERT_TRUE(started);
        EXPECT_EQ(started->Command().Number(), c.started);
        ASSERT_EQ(set->device->pending.size(), 1u);
        EXPECT_EQ(set->device->pending.front(), started) << "the very transaction handed over";
        // Delivers the reply and empties the queue, as the next row again expects exactly one
        // pending transaction.
        set->device->finishPending(*kernel);
    }
}

// Follows an asynchronous read from start to end: nothing is stored at first, then the reply fills
// the value and a life signal with code 3 reports the same transaction that the call returned.
TEST_F(KernelTransactions, AsyncReadEndsThroughTheDeviceWithLifeSignalThree) {
    // The unit is read first and synchronously; its command brings the value along, so the
    // value is made unknown again afterwards.
    ASSERT_TRUE(kernel->ReadVariable(var("pressure_unit")));
    db->SetVariableAvailable(var("pressure_value"), false);
    gui->lifeSignals.clear();
    set->device->device.setPressure(17.25);
    const auto started = kernel->AsyncReadVariableEx(var("pressure_value"));
    ASSERT_TRUE(started);
    EXPECT_FALSE(stored("pressure_value").Available()) << "nothing read before the reply";
    EXPECT_TRUE(traced("] IDDKernel3_AsyncReadVariableEx: Exit(2)"));

    set->device->finishPending(*kernel);
    EXPECT_EQ(set->device->device.requestCount(3), 1);
    const auto value = stored("pressure_value");
    EXPECT_TRUE(value.Available());
    EXPECT_NEAR(value.Value().toDouble(), 17.25, 1e-3);
    // Other life signals may occur on the way, so only those with code 3 are collected. Exactly
    // one is expected.
    std::vector<std::shared_ptr<DDTransactionDef>> ended;
    for (const auto& signal : gui->lifeSignals)
        if (signal.code == 3)
            ended.push_back(signal.transaction);
    EXPECT_THAT(ended, ::testing::ElementsAre(started));

    // Now available: neither member starts anything, and the plain one answers nothing anyway.
    EXPECT_FALSE(kernel->AsyncReadVariableEx(var("pressure_value")));
    kernel->AsyncReadVariable(var("message"));
    ASSERT_EQ(set->device->pending.size(), 1u);
    EXPECT_EQ(set->device->pending[0]->Command().Number(), 12);
    // The first read of the message has not been answered, so the value is still unknown and a
    // second transaction is queued beside it.
    kernel->AsyncReadVariable(var("message"));
    EXPECT_EQ(set->device->pending.size(), 2u) << "no in-read guard for asynchronous reads";
}

// When no command is free to read the variable, both asynchronous members must leave the error on
// the variable, report it to the GUI and raise.
TEST_F(KernelTransactions, AsyncReadWithoutAnyReadCommandMarksTheVariableAndRaises) {
    struct Case {
        const char* member;
        std::function<void()> call;
    };
    for (const auto& c : std::vector<Case>{
             {"IDDKernel_AsyncReadVariable",
              [&] { kernel->AsyncReadVariable(var("pressure_value")); }},
             {"IDDKernel3_AsyncReadVariableEx",
              [&] { kernel->AsyncReadVariableEx(var("pressure_value")); }},
         }) {
        SCOPED_TRACE(c.member);
        db->SetVariableAvailable(var("pressure_value"), false);
        // Collected before any mark is set, because marked commands are no longer offered. The
        // same list is used afterwards to remove the marks.
        const auto candidates = readCandidates("pressure_value");
        for (const auto& candidate : candidates)
            db->SetCommandInRecursion(candidate->Command().Definition(), true);
        gui->objectErrors.clear();

        EXPECT_THAT(c.call, throwsComError(platform::com::E_UNEXPECTED));

        for (const auto& candidate : candidates)
            db->SetCommandInRecursion(candidate->Command().Definition(), false);
        const auto value = stored("pressure_value");
        // The variable counts as available although no value was read; the error code -1 is what
        // tells the failure.
        EXPECT_TRUE(value.Available());
        EXPECT_EQ(value.ErrorCode(), -1);
        EXPECT_EQ(value.ErrorText(), "impossible to read variable from device");
        EXPECT_THAT(gui->objectErrors,
                    ::testing::Contains(
                        testsupport::RecordingGuiBridge::ObjectErrorCall{"pressure_value", 1}));
        EXPECT_TRUE(traced(std::string("] ") + c.member + ": Exit(1)"));
        EXPECT_TRUE(set->device->pending.empty());
    }
}

// ---- audited writes ---------------------------------------------------------------------------

class AuditedWrite : public KernelTransactions {
protected:
    // Puts the data set into the state in which a menu edit is both audited and written at once.
    // The recorder is handed over here, so a test that replaces it needs this step to run again.
    void SetUp() override {
        KernelTransactions::SetUp();
        // An unlocked online data set, a user with a level, pending writes sent at once.
        db->WriteValue(var("__TSY__DATASETLOCKSTATE"),
                       Variant(std::int16_t{lib::kDataSetUnlocked}));
        db->WriteValue(var("__TSY__FDTUserLevel"), Variant(std::int32_t{2}));
        kernel->SetDataSetRole(lib::kOnlineDataSet);
        kernel->SetWriteAllVariablesAfterEdit(true);
        audit->mode = 1;
        kernel->SetAuditTrail(audit);
    }
    /// The user commits a new damping in the setup menu: the commit prepares the audit event
    /// and writes the pending variable to the device.
    void commitDamping(double value) {
        const auto menu =
            kernel->AsyncStartMenu(DDObjectRef("basic_setup_menu", DDObjectKind::Menu));
        ASSERT_TRUE(menu);
        std::optional<WorkerDBEntry> obj;
        // The menu item supplies the entry that ExecuteMenu needs. An item without an entry is
        // passed over, and if none is found the fatal check stops before the empty optional is
        // used.
        for (const auto& item : menu->Items())
            if (item.Reference().Name() == "pv_damping" && item.Entry())
                obj = *item.Entry();
        ASSERT_TRUE(obj);
        // Stands in for the user's input: the new value waits in the GUI bridge under the
        // variable's name when the menu is executed.
        gui->objectValues["pv_damping"] = Variant(value);
        kernel->ExecuteMenu(*menu, *obj, false);
    }
    /// The calls with the transaction ids replaced by "<id>"; every id must be the same.
    std::vector<std::string> auditCalls() const {
        std::vector<std::string> calls;
        std::string id;
        for (const auto& call : audit->calls) {
            const auto blank = call.find(' ');
            const std::string kind = call.substr(0, blank);
            if (kind == "start" || kind == "end") {
                const std::string thisId = call.substr(blank + 1);
                EXPECT_FALSE(thisId.empty());
                if (id.empty())
                    id = thisId;
                EXPECT_EQ(thisId, id) << "one transaction from start to end";
                calls.push_back(kind + " <id>");
            } else {
                // Keeps the first two words only, so "event device pv_damping" with whatever
                // follows becomes "event device". The tests can then compare the order of the
                // calls without their details.
                calls.push_back(call.substr(0, call.find(' ', blank + 1)));
            }
        }
        return calls;
    }

    std::shared_ptr<testsupport::RecordingAuditTrail> audit =
        std::make_shared<testsupport::RecordingAuditTrail>();
};

// The complete good case: the commit sends command 34 once, the device holds the new damping, and
// the event lies between start and end.
TEST_F(AuditedWrite, AWriteTheDeviceTakesIsReportedInsideOneTransaction) {
    commitDamping(2.5);
    EXPECT_EQ(set->device->device.requestCount(34), 1);
    EXPECT_NEAR(set->device->device.state().damping, 2.5, 1e-6);
    ASSERT_EQ(audit->calls.size(), 3u);
    EXPECT_THAT(auditCalls(), ::testing::ElementsAre("start <id>", "event device", "end <id>"));
    EXPECT_THAT(audit->calls[1], ::testing::StartsWith("event device pv_damping"));
    EXPECT_FALSE(kernel->AuditEventVariable()) << "the prepared event is used up";
}

// The device may refuse in its reply or the exchange may break. Either way no event may be
// recorded, the transaction must still be closed, and the data set must return to what the device
// holds.
TEST_F(AuditedWrite, ARefusedWriteIsNotReportedButTheTransactionIsClosedAndTheValueReadBack) {
    struct Case {
        const char* name;
        std::function<void(devices::sim::SimHartDevice&)> script;
        std::int32_t objectErrorFour;
    };
    for (const auto& c : std::vector<Case>{
             {"write protected", [](auto& d) { d.setWriteProtect(true); }, 0},
             {"communication error", [](auto& d) { d.commError(0x10, 1, {34}); }, 1},
         }) {
        SCOPED_TRACE(c.name);
        // The new recorder gives the row an empty call list. It must exist before restart(),
        // because SetAuditTrail is called in SetUp and not in this loop.
        audit = std::make_shared<testsupport::RecordingAuditTrail>();
        restart();
        c.script(set->device->device);
        const float deviceDamping = set->device->device.state().damping;

        // Starting from the device's own value makes the new one different from it. With 0.4 in
        // the device this is 3.4, well inside the 0 to 32 range, so the refusal comes from the
        // device and not from the range check.
        commitDamping(deviceDamping + 3.0);

        EXPECT_THAT(auditCalls(), ::testing::ElementsAre("start <id>", "end <id>"));
        const auto damping = stored("pv_damping");
        EXPECT_FALSE(damping.ToBeWritten()) << "a refused write is not retried by itself";
        EXPECT_TRUE(damping.Available());
        EXPECT_NEAR(damping.Value().toDouble(), deviceDamping, 1e-6) << "the device's value again";
        EXPECT_GE(set->device->device.requestCount(15), 1) << "read back";
        EXPECT_EQ(std::count(gui->objectErrors.begin(), gui->objectErrors.end(),
                             testsupport::RecordingGuiBridge::ObjectErrorCall{"pv_damping", 4}),
                  c.objectErrorFour);
    }
}

// Auditing must not decide whether a write succeeds. Three situations are run in turn on one data
// set: no prepared event, a transaction that is refused, and audit calls that fail.
TEST_F(AuditedWrite, OnlyThePreparedVariableIsAuditedAndFailingAuditCallsDoNotStopTheWrite) {
    // No prepared event: a plain write sends nothing to the audit trail.
    kernel->WriteVariable(var("message"), Variant(std::string("PLAIN")));
    EXPECT_THAT(audit->calls, ::testing::IsEmpty());

    // The frame refuses to open the transaction: no event, nothing to close.
    audit->acceptTransactions = false;
    commitDamping(3.5);
    EXPECT_THAT(auditCalls(), ::testing::ElementsAre("start <id>"));
    EXPECT_NEAR(set->device->device.state().damping, 3.5, 1e-6);

    // Event and end raise: the write still completes.
    audit->calls.clear();
    audit->acceptTransactions = true;
    audit->failCalls = true;
    commitDamping(4.5);
    EXPECT_THAT(auditCalls(), ::testing::ElementsAre("start <id>", "event device", "end <id>"));
    EXPECT_NEAR(set->device->device.state().damping, 4.5, 1e-6);
    EXPECT_FALSE(stored("pv_damping").ToBeWritten());
}

// The exception has to reach the caller of ExecuteMenu, but not before the audit transaction is
// ended. No event is recorded, as the write did not complete.
TEST_F(AuditedWrite, AWriteThatRaisesStillClosesItsAuditTransaction) {
    set->device->raiseOn = 34;
    EXPECT_THAT([&] { commitDamping(5.5); }, throwsComError(platform::com::E_FAIL));
    EXPECT_THAT(auditCalls(), ::testing::ElementsAre("start <id>", "end <id>"));
}

} // namespace
} // namespace kerneltest
