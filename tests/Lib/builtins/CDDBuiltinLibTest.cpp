// The builtin library on a component set built from the library's own parts and the sample DD
// library; the GUI bridge is a recording double and the command channel a quiet one.
#include "Lib/builtins/CDDBuiltinLib.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDSiStorManager.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/UnitTable.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "platform/com/ClassRegistry.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/QuietChannel.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/SampleDD.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>

namespace {

using namespace platform::hart;
using platform::com::Variant;
using ::testing::HasSubstr;

// The component set is told its channel by class name, not by object, so this one constant has to
// reach both the registration in the fixture and SetCommWrapperClass. If the two differed, the set
// would not find the quiet channel.
constexpr const char* kChannelClass = "BuiltinLibTest.CommWrapper";

DDObjectRef var(const std::string& name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}
DDObjectRef method(const std::string& name) {
    return DDObjectRef(name, DDObjectKind::Method);
}

// The members lean on their declaration order. C++ constructs them top down, so the sample DD, the
// channel and the GUI bridge are registered before `set` exists, and destroys them bottom up, so
// those registrations outlive the fixture's hold on the set.
class CDDBuiltinLibTest : public testsupport::VirtualTimeTest {
protected:
    // The data model, kernel extension and channel classes are named before Initialize is called,
    // so the set knows which classes to use when it starts.
    CDDBuiltinLibTest() {
        set->SetDataModelClass("SamplePT7.DDDataModel");
        set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
        set->SetCommWrapperClass(kChannelClass);
        set->Initialize(true);
        // Texts with several languages are expected in English further down: "Range
        // wrong|de|Bereich falsch" has to appear as "Range wrong".
        gui->SetLanguageID("en");
    }
    // Termination runs in the destructor body, which C++ executes before it destroys members, so
    // the bridge and the channel are still registered while the set shuts down.
    ~CDDBuiltinLibTest() override { set->PrepareTermination(); }

    // The cast gives null if the set's database is of another class. Callers dereference the
    // result without a check, so it must stay a CDDWorkerDB.
    std::shared_ptr<lib::CDDWorkerDB> workerDB() const {
        return std::dynamic_pointer_cast<lib::CDDWorkerDB>(set->DDWorkerDB());
    }

    /// A builtin object for a run of `methodName` on behalf of `object` (the method itself when
    /// none is given), as the DD library asks for one.
    std::shared_ptr<lib::CDDBuiltinLib> run(const std::string& methodName,
                                            std::optional<DDObjectRef> object = std::nullopt) {
        const auto entry = workerDB()->ReadObject(object ? *object : method(methodName));
        // A fatal ASSERT cannot be used in a function that returns a value. A missing entry is
        // therefore recorded as a failure and the call goes on with an empty WorkerDBEntry.
        EXPECT_TRUE(entry);
        return std::dynamic_pointer_cast<lib::CDDBuiltinLib>(
            set->DDBuiltinLib(entry ? *entry : WorkerDBEntry(), methodName));
    }

    // The entry is looked up again on each call, so the answer reflects the database at that
    // moment, including changes a run has not saved. The name must exist in the sample DD, since
    // the lookup is dereferenced unchecked.
    Variant stored(const std::string& name) const {
        return workerDB()->ReadObject(var(name))->MakeVariable().Value();
    }
    // The write mark is separate from the value: AssignDouble sets both, while Fsetval can change
    // the value and leave the mark clear.
    bool toBeWritten(const std::string& name) const {
        return workerDB()->ReadObject(var(name))->MakeVariable().ToBeWritten();
    }

    testsupport::SampleDDRegistry registry;
    testsupport::ScopedClassRegistration channel{
        kChannelClass,
        [] { return platform::com::ObjectPtr(std::make_shared<testsupport::QuietChannel>()); }};
    std::shared_ptr<testsupport::RecordingGuiBridge> gui =
        std::make_shared<testsupport::RecordingGuiBridge>();
    // The factory hands out the fixture's own `gui` object instead of a new one, so what the
    // library sends to the bridge can be read back through `gui`. Being declared after `gui`, this
    // registration ends before the fixture lets go of it.
    testsupport::ScopedClassRegistration bridge{std::string(lib::CDDComponents::DTMGUIClass),
                                                [this] { return platform::com::ObjectPtr(gui); }};
    std::shared_ptr<lib::CDDComponents> set = std::make_shared<lib::CDDComponents>();
};

TEST_F(CDDBuiltinLibTest, TheComponentSetCreatesTheClassByItsProgID) {
    EXPECT_TRUE(platform::com::ClassRegistry::instance().isRegistered(lib::CDDBuiltinLib::ProgID));
    const auto builtins = run("compute_range_span");
    ASSERT_TRUE(builtins);
    EXPECT_EQ(builtins->ComponentModel(), set);
    EXPECT_FALSE(builtins->IsAbort());
}

// The lifetime of the builtin object is the run, which is why the object sits in inner braces:
// leaving them ends the run. The first block ends unsaved and the second after SaveValues, so the
// two outcomes can be compared.
TEST_F(CDDBuiltinLibTest, UnsavedChangesAreUndoneWhenTheRunEnds) {
    const auto before = stored("pv_damping");
    {
        const auto builtins = run("compute_range_span");
        EXPECT_TRUE(builtins->AssignDouble("pv_damping", 12.5));
        EXPECT_EQ(stored("pv_damping"), Variant(12.5));
        EXPECT_TRUE(toBeWritten("pv_damping"));
    }
    EXPECT_EQ(stored("pv_damping"), before);
    // No snapshot may be left behind once the run has been undone; a leftover would show up here
    // as a count above zero.
    EXPECT_EQ(workerDB()->SnapshotCount(), 0);

    {
        const auto builtins = run("compute_range_span");
        EXPECT_TRUE(builtins->AssignDouble("pv_damping", 12.5));
        // The id is taken before saving to show that SaveValues does not renumber: the same name
        // keeps its id, and a name asked for the first time afterwards gets the next one.
        const auto id = builtins->VARID("pv_damping");
        EXPECT_EQ(builtins->SaveValues(), 0);
        EXPECT_EQ(builtins->VARID("pv_damping"), id);
        EXPECT_EQ(builtins->VARID("hook_call_log"), id + 1);
    }
    // Read after the braces closed, so the value has outlived the run that saved it.
    EXPECT_EQ(stored("pv_damping"), Variant(12.5));
    EXPECT_TRUE(gui->evaluationErrors.empty());
}

// The rows separate rounding from range. 2.5 becomes 2 and 3.5 becomes 4, the even neighbour in
// both cases. 40000 exceeds the 16-bit limit of 32767 and reads as 0 there but fits 32 bits, while
// 3e9 exceeds 2147483647 as well and reads as 0 in both.
TEST_F(CDDBuiltinLibTest, ReadByNameRoundsHalvesToEvenAndAnswersZeroOnOverflow) {
    const struct {
        double value;
        std::int16_t asInt;
        std::int32_t asLong;
    } rows[] = {{2.5, 2, 2}, {3.5, 4, 4}, {-2.5, -2, -2}, {40000, 0, 40000}, {3e9, 0, 0}};
    // One run serves all rows, which works because an overflowing read answers 0 without aborting;
    // the check after the loop confirms it.
    const auto builtins = run("compute_range_span");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        ASSERT_TRUE(builtins->AssignDouble("range_span", row.value));
        EXPECT_EQ(builtins->IntValue("range_span"), row.asInt);
        EXPECT_EQ(builtins->IvarValue("range_span"), row.asInt);
        EXPECT_EQ(builtins->LongValue("range_span"), row.asLong);
        EXPECT_DOUBLE_EQ(builtins->FloatValue("range_span"), row.value);
    }
    EXPECT_FALSE(builtins->IsAbort());
}

TEST_F(CDDBuiltinLibTest, NaNStandInIsAValueButNotAListedVariable) {
    const auto builtins = run("compute_range_span");
    // The bits are compared because a NaN is unequal to itself, so an ordinary comparison would
    // fail even with the right value.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(builtins->NaNValue()), 0x7FA00000u);
    // Here the reserved name is the source of an assignment. It passes its NaN on to range_span
    // and does not count as an undefined variable.
    EXPECT_TRUE(builtins->AssignVar("range_span", "___TSY___NaN"));
    EXPECT_TRUE(std::isnan(builtins->FloatValue("range_span")));
    EXPECT_FALSE(builtins->IsAbort());

    // Looking up the same name as a variable does fail. It must come after the IsAbort check
    // above, since it aborts the run.
    EXPECT_EQ(builtins->VARID("___TSY___NaN"), -1);
    ASSERT_EQ(gui->evaluationErrors.size(), 1u);
    EXPECT_EQ(gui->evaluationErrors[0], "DTM Internal Error!\r\nCurrent action aborted.\r\n"
                                        "Variable \"___TSY___NaN\" not defined!");
    EXPECT_TRUE(builtins->IsAbort());
}

// Two failing accesses give two reports, so the abort caused by the first does not silence the
// second. The abort method is added beforehand so that there is something to drop.
TEST_F(CDDBuiltinLibTest, UnknownNameIsReportedAbortsTheRunAndDropsTheAbortMethods) {
    const auto builtins = run("compute_range_span");
    builtins->AddAbortMethod("leave_fixed_current");
    EXPECT_EQ(builtins->AbortMethodsList().Count(), 1);

    EXPECT_FALSE(builtins->AssignDouble("no_such_variable", 1.0));
    // A failed read still has to return a number, so 0 alone does not tell a missing variable from
    // a stored 0; IsAbort does.
    EXPECT_EQ(builtins->LongValue("no_such_variable"), 0);
    EXPECT_TRUE(builtins->IsAbort());
    EXPECT_EQ(builtins->AbortMethodsList().Count(), 0);
    ASSERT_EQ(gui->evaluationErrors.size(), 2u);
    EXPECT_THAT(gui->evaluationErrors[0], HasSubstr("Variable \"no_such_variable\" not defined!"));
}

TEST_F(CDDBuiltinLibTest, AbortMethodList) {
    const auto builtins = run("compute_range_span");
    // Duplicates are kept, giving a, b, a. Removing "a" takes out the first match only and leaves
    // b, a, which the 1-based Item calls then confirm in order.
    builtins->AddAbortMethod("a");
    builtins->AddAbortMethod("b");
    builtins->AddAbortMethod("a");
    EXPECT_EQ(builtins->RemoveAbortMethod("a"), 0);
    const auto list = builtins->AbortMethodsList();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(1), method("b"));
    EXPECT_EQ(list.Item(2), method("a"));
    EXPECT_FALSE(builtins->IsAbort());

    // The return value is 0 here too, exactly as for a successful removal. The failure shows in
    // the report, in the abort and in the list being emptied.
    EXPECT_EQ(builtins->RemoveAbortMethod("never_added"), 0);
    ASSERT_EQ(gui->evaluationErrors.size(), 1u);
    EXPECT_THAT(gui->evaluationErrors[0], HasSubstr("Method \"never_added\" not in list!"));
    EXPECT_TRUE(builtins->IsAbort());
    EXPECT_EQ(builtins->AbortMethodsList().Count(), 0);
}

// Both calls abort the run, but ProcessAbort does so silently while Abort(true) also shows a
// message. The first run ends before the second begins, so each starts without an abort.
TEST_F(CDDBuiltinLibTest, AbortWithNoticeShowsProcessAbortedUnderTheMethodLabel) {
    {
        const auto builtins = run("compute_range_span");
        builtins->ProcessAbort();
        EXPECT_TRUE(builtins->IsAbort());
        EXPECT_TRUE(gui->userMessages.empty());
    }
    const auto builtins = run("compute_range_span");
    builtins->Abort(true);
    EXPECT_TRUE(builtins->IsAbort());
    ASSERT_EQ(gui->userMessages.size(), 1u);
    EXPECT_EQ(gui->userMessages[0].icon, 48);
    // The title is a label, not the name compute_range_span under which the method was run.
    EXPECT_EQ(gui->userMessages[0].title, "Compute span");
    EXPECT_EQ(gui->userMessages[0].prompt, "Process Aborted");
    EXPECT_EQ(gui->userMessages[0].delayTime, -1);
}

// Three contexts are tried in turn: no variable, a variable that does not list the method, and a
// variable whose own action it is. The error list is shared by all three, so its count carries
// over from one step to the next.
TEST_F(CDDBuiltinLibTest, CurrentVariableBuiltinsOnlyRunInTheVariablesOwnAction) {
    // A method that runs for itself (no variable) answers 0 without a report.
    EXPECT_EQ(run("compute_range_span")->Isetval(3), 0);
    EXPECT_TRUE(gui->evaluationErrors.empty());

    // A variable that does not list the method among its actions: "Wrong context!".
    {
        const auto builtins = run("compute_range_span", var("pv_damping"));
        EXPECT_EQ(builtins->Fgetval(), 0.0);
        ASSERT_EQ(gui->evaluationErrors.size(), 1u);
        EXPECT_THAT(gui->evaluationErrors[0], HasSubstr("Wrong context!"));
        EXPECT_TRUE(builtins->IsAbort());
    }

    // Its own post-edit action stores the value without marking it for the device.
    const auto builtins = run("round_damping", var("pv_damping"));
    EXPECT_DOUBLE_EQ(builtins->Fsetval(2.5), 2.5);
    EXPECT_EQ(stored("pv_damping"), Variant(2.5));
    EXPECT_FALSE(toBeWritten("pv_damping"));
    EXPECT_DOUBLE_EQ(builtins->Fgetval(), 2.5);
    EXPECT_EQ(builtins->Lgetval(), 2);
    // Still the single report from the wrong context above; the permitted calls added none.
    EXPECT_EQ(gui->evaluationErrors.size(), 1u);
}

// Together with the previous test this fixes the rule that Fsetval leaves the write mark as it
// finds it: clear stays clear, and set stays set.
TEST_F(CDDBuiltinLibTest, APostEditActionAdjustsTheUsersChangeWithoutCancellingItsWrite) {
    // The user's entry waits to be written when the variable's post-edit action runs.
    workerDB()->WriteValue(var("pv_damping"), Variant(2.47));
    // Fatal on purpose: if the mark were not set at this point, finding it set at the end would
    // prove nothing about Fsetval.
    ASSERT_TRUE(toBeWritten("pv_damping"));
    const auto builtins = run("round_damping", var("pv_damping"));
    EXPECT_DOUBLE_EQ(builtins->Fsetval(2.5), 2.5);
    EXPECT_EQ(stored("pv_damping"), Variant(2.5));
    EXPECT_TRUE(toBeWritten("pv_damping")) << "the adjusted value is written in its place";
}

// One table drives both functions, with a negative `func` standing for Func2 under the positive
// number. Rounding rows differ by direction: 1015 takes -2.1 to -2, 1018 takes it to -3, and 1017
// goes to the even neighbour of a half. 1017 also refuses 40000, which does not fit 16 bits.
TEST_F(CDDBuiltinLibTest, Func1AndFunc2Results) {
    // Packs day, month and years since 1900 into one byte each, highest first. 20 March 2026 is 20
    // * 65536 + 3 * 256 + 126 = 1311614. The year byte spans 1900 to 2155, so the rows for 1850
    // and 2156 must abort. The helper does not validate, which lets a row pass 30 February.
    const auto hartDate = [](int day, int month, int year) {
        return day * 65536 + month * 256 + (year - 1900);
    };
    const struct {
        int func;
        Variant par1;
        Variant par2;
        std::optional<double> expected; // none: the run is aborted with an empty result
    } rows[] = {
        {1004, Variant(0.5), {}, std::asin(0.5)},
        {1003, Variant(0.5), {}, std::acos(0.5)},
        {1004, Variant(1.0), {}, std::asin(1.0)},
        {1003, Variant(-1.0), {}, std::acos(-1.0)},
        {1004, Variant(1.5), {}, std::nullopt},
        {1003, Variant(std::nan("")), {}, std::nullopt},
        {1014, Variant(-8.0), {}, -2.0},
        {1007, Variant(1000.0), {}, 1.0},
        {1007, Variant(-1000.0), {}, -1.0},
        {1014, Variant(8.0), {}, 2.0},
        {1015, Variant(2.1), {}, 3.0},
        {1015, Variant(-2.1), {}, -2.0},
        {1018, Variant(-2.1), {}, -3.0},
        {1017, Variant(2.5), {}, 2.0},
        {1017, Variant(3.5), {}, 4.0},
        {1017, Variant(40000.0), {}, std::nullopt},
        {1019, Variant(0.0), {}, 4.0},
        {1019, Variant(std::nan("")), {}, 3.0},
        {1019, Variant(INFINITY), {}, 2.0},
        {1019, Variant(-INFINITY), {}, 2.0},
        {1019, Variant(-1.5), {}, 1.0},
        {1009, Variant(0.0), {}, std::nullopt},
        {1010, Variant(1000.0), {}, 3.0},
        {1012, Variant(-7), {}, 7.0},
        {1008, Variant(1000.0), {}, std::nullopt},
        {1016, Variant(1.0), {}, std::nullopt},
        {4013, Variant::date(platform::com::dateSerial(1850, 6, 1)), {}, std::nullopt},
        {4013, Variant::date(platform::com::dateSerial(2156, 1, 1)), {}, std::nullopt},
        {9999, Variant(1.0), {}, std::nullopt},
        {-1016, Variant(0.125), Variant(2), 0.12},
        {-1016, Variant(0.375), Variant(2), 0.38},
        {-3000, Variant("Abc"), Variant("abc"), 0.0},
        {-3000, Variant("abc"), Variant("abc"), -1.0},
        {-4011, Variant(hartDate(20, 3, 2026)), Variant(hartDate(13, 3, 2026)), 7.0},
        {-4011, Variant(hartDate(13, 3, 2026)), Variant(hartDate(20, 3, 2026)), -7.0},
        {-4011, Variant(hartDate(30, 2, 2026)), Variant(hartDate(13, 3, 2026)), std::nullopt},
        {-1, Variant(1.0), Variant(1.0), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.func);
        // A new run for each row, because an abort stays with its builtin object and would spoil
        // the rows that follow.
        const auto builtins = run("compute_range_span");
        const auto result = row.func >= 0 ? builtins->Func1(row.func, row.par1)
                                          : builtins->Func2(-row.func, row.par1, row.par2);
        if (!row.expected) {
            EXPECT_TRUE(result.isEmpty());
            EXPECT_TRUE(builtins->IsAbort());
            // Rows without an expected number stop here; the comparison below dereferences
            // `expected`, which is empty for them.
            continue;
        }
        EXPECT_FALSE(builtins->IsAbort());
        // The small tolerance covers computed results such as the arc sine. Truth values come
        // through as numbers too: two equal texts under 3000 give -1 and unequal ones 0.
        EXPECT_NEAR(result.toDouble(), *row.expected, 1e-12);
    }
    // A bad argument or number aborts without a report, unlike an unknown variable name.
    EXPECT_TRUE(gui->evaluationErrors.empty());
}

// The packed form of 13 December 2026 is 13 * 65536 + 12 * 256 + 126 = 855166, since the low byte
// counts years from 1900. A low byte of 200 therefore leads to the year 2100.
TEST_F(CDDBuiltinLibTest, HartDatesConvertBothWays) {
    const auto builtins = run("compute_range_span");
    const auto date = Variant::date(platform::com::dateSerial(2026, 12, 13));
    const auto hart = builtins->Func1(4013, date);
    EXPECT_EQ(hart.toInt32(), 13 * 65536 + 12 * 256 + 126);
    EXPECT_EQ(builtins->Func1(4012, hart).toDate(), date.toDate());
    EXPECT_EQ(builtins->Func1(4012, Variant(1 * 65536 + 12 * 256 + 200)).toDate(),
              platform::com::dateSerial(2100, 12, 1));

    // Half a day is added to the date to make it noon, so the result shows that 4010 returns the
    // time of day as well as the date.
    clock.setLocalNow(platform::com::dateSerial(2027, 1, 2) + 0.5);
    EXPECT_DOUBLE_EQ(builtins->Func1(4010, Variant()).toDate(),
                     platform::com::dateSerial(2027, 1, 2) + 0.5);
    EXPECT_FALSE(builtins->IsAbort());
}

// An unknown method or variable yields false here, and for the method the run is checked to go on.
// That differs from 4002, where an unknown variable aborts.
TEST_F(CDDBuiltinLibTest, Func1RunsAMethodByNameAndFunc2StoresATextByName) {
    const auto builtins = run("__TSY__post_upload");
    EXPECT_EQ(builtins->Func1(4001, Variant("no_such_method")), Variant(false));
    EXPECT_FALSE(builtins->IsAbort());

    ASSERT_TRUE(builtins->AssignFloat("upper_range_value", 800.0f));
    ASSERT_TRUE(builtins->AssignFloat("lower_range_value", 200.0f));
    // The method run by name works on the values this run has assigned but not saved: 800 - 200 =
    // 600. Its result remains stored after it has returned.
    EXPECT_EQ(builtins->Func1(4001, Variant("compute_range_span")), Variant(true));
    EXPECT_EQ(stored("range_span"), Variant(600.0f));

    // A hook run by name gets its own builtin object and logs itself through Func2 3001.
    EXPECT_EQ(builtins->Func1(4001, Variant("__TSY__init_upload")), Variant(true));
    EXPECT_EQ(stored("hook_call_log").toString(), "__TSY__init_upload;");
    EXPECT_FALSE(builtins->IsAbort());

    // 3001 replaces the whole text. The log held "__TSY__init_upload;" and afterwards holds just
    // "a;b;".
    EXPECT_EQ(builtins->Func2(3001, Variant("hook_call_log"), Variant("a;b;")), Variant(true));
    EXPECT_EQ(stored("hook_call_log").toString(), "a;b;");
    EXPECT_EQ(builtins->Func2(3001, Variant("no_such_variable"), Variant("x")), Variant(false));
}

TEST_F(CDDBuiltinLibTest, UnitTableFilledByTheDDsInitMethodRefusesADuplicateCode) {
    // The DD's own unit-table method runs through the kernel guard and adds its units here.
    workerDB()->InitUnitTable();
    // A plain pointer, so the table belongs to the database. It is read again after the refused
    // AddUnit to see that the table has not changed.
    const auto* units = workerDB()->Units();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->findByCode(7)->Name(), "bar");
    EXPECT_TRUE(gui->evaluationErrors.empty());

    const auto builtins = run("__TSY__init_unit_table");
    // A duplicate code is raised as an error to the caller instead of aborting the run, and code
    // 12 keeps the unit entered first.
    EXPECT_THAT([&] { builtins->AddUnit(12, 2, 0, "other kPa", ""); },
                testsupport::throwsComError(platform::com::kDuplicateKey));
    EXPECT_EQ(units->findByCode(12)->Name(), "kPa");
}

// The variable is passed by reference and serves as both offer and result. Each row is asked
// twice: an accepted entry replaces the value, a cancelled one leaves it alone and aborts the run.
TEST_F(CDDBuiltinLibTest, LocalValueIsOfferedInItsOwnKindAndKeptOnCancel) {
    const struct {
        Variant value;
        Variant entered;
        Variant expected;
    } rows[] = {
        {Variant(std::int16_t{3}), Variant(7), Variant(7)},
        {Variant(2.5), Variant(4.25), Variant(4.25)},
        {Variant("old text"), Variant("new text"), Variant("new text")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value.toString());
        gui->enteredValue = row.entered;
        // Needed from the second row on, because the row before left the answer set to cancelled.
        gui->userMessageAnswer = 0;
        // Work on copies: the call writes into its argument, and the row's own value is needed
        // again for the cancelled case.
        auto local = row.value;
        const auto builtins = run("compute_range_span");
        EXPECT_EQ(builtins->GetLocalVarValue("Enter a value", Variant(), local), 0);
        EXPECT_EQ(local, row.expected);
        EXPECT_EQ(gui->userMessages.back().icon, 80);
        EXPECT_EQ(gui->userMessages.back().title, "Input Message");
        EXPECT_EQ(gui->userMessages.back().prompt, "Enter a value");
        EXPECT_FALSE(builtins->IsAbort());

        gui->userMessageAnswer = lib::kMessageAnswerCancelled;
        auto kept = row.value;
        EXPECT_EQ(builtins->GetLocalVarValue("Enter a value", Variant(), kept),
                  lib::kMessageAnswerCancelled);
        EXPECT_EQ(kept, row.value);
        EXPECT_TRUE(builtins->IsAbort());
    }
}

// The entry goes straight into the database but is still part of the run, so SaveValues is what
// lets it outlast the inner block.
TEST_F(CDDBuiltinLibTest, DeviceValueEditedByTheUserIsStored) {
    gui->enteredValue = Variant(6.0);
    {
        const auto builtins = run("compute_range_span");
        EXPECT_EQ(builtins->GetDevVarValue("Damping?", Variant(), "pv_damping"), 0);
        EXPECT_EQ(gui->userMessages.back().inputVariable, "pv_damping");
        EXPECT_EQ(stored("pv_damping"), Variant(6.0));
        EXPECT_EQ(builtins->SaveValues(), 0);
    }
    EXPECT_EQ(stored("pv_damping"), Variant(6.0));

    gui->userMessageAnswer = lib::kMessageAnswerCancelled;
    const auto builtins = run("compute_range_span");
    EXPECT_EQ(builtins->GetDevVarValue("Damping?", Variant(), "pv_damping"),
              lib::kMessageAnswerCancelled);
    EXPECT_TRUE(builtins->IsAbort());
    // -1 tells an unknown variable apart from a cancelled dialog, which returns its own answer
    // code.
    EXPECT_EQ(builtins->GetDevVarValue("Damping?", Variant(), "no_such_variable"), -1);
}

// The same cancelled answer that aborts a run in the two input dialogs has no effect here, and the
// caller gets an empty result, so it cannot learn the answer.
TEST_F(CDDBuiltinLibTest, MessageBoxIsCriticalAndTheRunGoesOnWhateverTheAnswer) {
    gui->userMessageAnswer = lib::kMessageAnswerCancelled;
    const auto builtins = run("compute_range_span");
    EXPECT_TRUE(
        builtins->Func2(4000, Variant("Range wrong|de|Bereich falsch"), Variant()).isEmpty());
    EXPECT_FALSE(builtins->IsAbort());
    ASSERT_EQ(gui->userMessages.size(), 1u);
    EXPECT_EQ(gui->userMessages[0].icon, 16);
    EXPECT_EQ(gui->userMessages[0].title, "Compute span");
    EXPECT_EQ(gui->userMessages[0].prompt, "Range wrong");
    EXPECT_EQ(gui->userMessages[0].delayTime, -1);
}

// Two component sets are joined by a storage manager, with `set` acting first as the offline side
// and then as the online one. The copy by 4002 is silent in both cases, so the offline value has
// to be inspected to see whether it happened.
TEST_F(CDDBuiltinLibTest, CopyIntoTheInstanceDataSetOnlyFromTheOnlineSet) {
    const auto offline = std::make_shared<lib::CDDComponents>();
    offline->SetDataModelClass("SamplePT7.DDDataModel");
    offline->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
    offline->SetCommWrapperClass(kChannelClass);
    offline->Initialize(false);
    const auto offlineDB = std::dynamic_pointer_cast<lib::CDDWorkerDB>(offline->DDWorkerDB());
    offlineDB->SetDataSetRole(lib::kOfflineDataSet);
    const auto manager = std::make_shared<lib::CDDSiStorManager>();
    manager->Initialize(offline, set);
    workerDB()->SetSingleStorageManager(manager);
    // A lambda, so that each call reads the offline database anew instead of repeating the value
    // captured at the start.
    const auto offlineValue = [&] {
        return offlineDB->ReadObject(var("pv_damping"))->MakeVariable().Value();
    };
    const auto before = offlineValue();

    workerDB()->SetDataSetRole(lib::kOfflineDataSet);
    {
        const auto builtins = run("compute_range_span");
        ASSERT_TRUE(builtins->AssignDouble("pv_damping", 3.5));
        EXPECT_TRUE(builtins->Func1(4002, Variant("pv_damping")).isEmpty());
        EXPECT_FALSE(builtins->IsAbort());
        EXPECT_EQ(offlineValue(), before);
    }

    workerDB()->SetDataSetRole(lib::kOnlineDataSet);
    const auto builtins = run("compute_range_span");
    // Assigned again because the first run ended without saving, which undid its 3.5.
    ASSERT_TRUE(builtins->AssignDouble("pv_damping", 3.5));
    EXPECT_TRUE(builtins->Func1(4002, Variant("pv_damping")).isEmpty());
    EXPECT_FALSE(builtins->IsAbort());
    EXPECT_EQ(offlineValue().toDouble(), 3.5);

    builtins->Func1(4002, Variant("no_such_variable"));
    EXPECT_TRUE(builtins->IsAbort());
    EXPECT_THAT(gui->evaluationErrors.back(), HasSubstr("\"no_such_variable\" not defined!"));

    // The manager was given both sets, so it is taken out of the worker database and disconnected
    // before the offline set terminates. The fixture's destructor ends `set` after that.
    workerDB()->SetSingleStorageManager(nullptr);
    manager->DisConnect();
    offline->PrepareTermination();
}

} // namespace
