/*
 * Checks two kernel guards that stand between callers and a kernel, turning the kernel's errors
 * into GUI reports and empty answers. The fixture wires a guard to a component set whose kernel,
 * worker database and GUI bridge record what reaches them, so a test drives the guard and then
 * reads those records. The typed tests state what both guards share: which failures are reported,
 * with what text, and what passes through. The later groups pin down where they differ, namely
 * derived lookups, data model errors and the queue for asynchronous calls, which depends on an
 * entrance counter that scope objects raise and lower.
 */
#include "Lib/kernel/CSecureKernel.h"
#include "Lib/kernel/clsEntranceObj.h"
#include "Lib/kernel/clsSecureKernel.h"

#include "tests/Lib/kernel/KernelGuardTestSet.h"

#include "Lib/kernel/CEmptyErrorHandler.h"
#include "platform/com/ClassRegistry.h"
#include "tests/support/ComErrorMatchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::com::ComError;
using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::IDDKernel;
using namespace platform::hart;
using testsupport::throwsComError;

/// A guard wired to a set with a recording kernel, worker database and GUI bridge, the bridge
/// holding an error handler that a report must remove.
template <class Guard> class KernelGuardTest : public ::testing::Test {
protected:
    // The guard is given the set once, but tests swap parts of the set afterwards and expect the
    // guard to notice. A guard must therefore ask the set for its parts at call time and not keep
    // copies from SetComponentModel.
    void SetUp() override {
        set->kernel = kernel;
        set->workerDB = workerDB;
        set->gui = gui;
        gui->SetErrorHandler(std::make_shared<lib::CEmptyErrorHandler>());
        guard->SetComponentModel(set);
    }

    /// Asserts that exactly one report was made and that it named `text`.
    void expectOneReport(const std::string& text) {
        // ASSERT leaves this helper before the index below could read an empty vector. It does not
        // end the calling test, which goes on with its next statement.
        ASSERT_EQ(gui->evaluationErrors.size(), 1u);
        EXPECT_THAT(gui->evaluationErrors[0], ::testing::HasSubstr(text));
        // A report has two side effects besides its text: one reset of the worker database's
        // recursion flags, and removal of the handler that SetUp installed. Tests that call this
        // helper more than once must restore both first.
        EXPECT_EQ(workerDB->resets, 1);
        EXPECT_EQ(gui->ErrorHandler(), nullptr);
    }

    // The parts are held by their concrete test types, because the set exposes them only as
    // interfaces and the tests need the records and failure switches. GoogleTest builds a new
    // fixture for each test, so nothing recorded here carries over.
    std::shared_ptr<testsupport::RecordingKernel> kernel =
        std::make_shared<testsupport::RecordingKernel>();
    std::shared_ptr<testsupport::CountingWorkerDB> workerDB =
        std::make_shared<testsupport::CountingWorkerDB>();
    std::shared_ptr<testsupport::RecordingGuiBridge> gui =
        std::make_shared<testsupport::RecordingGuiBridge>();
    std::shared_ptr<testsupport::GuardTestComponents> set =
        std::make_shared<testsupport::GuardTestComponents>();
    std::shared_ptr<Guard> guard = std::make_shared<Guard>();
};

using Guards = ::testing::Types<lib::clsSecureKernel, lib::CSecureKernel>;
// The typed tests run once per guard type. Their bodies write `this->` because the fixture is a
// dependent base class there; the TEST_F groups further down name a concrete fixture and can drop
// it.
TYPED_TEST_SUITE(KernelGuardTest, Guards);

/// One call through a guard: the member to call and whether its answer is the empty one.
struct GuardCall {
    const char* kernelMember; ///< what the stub kernel's error names
    // Taking the interface lets one list serve both guard types. For members that return nothing,
    // the callable answers true as soon as the call returns, so such an entry only proves that no
    // error escaped and that the report was made.
    std::function<bool(IDDKernel&)> callIsEmpty;
};

// Lists members that RecordingKernel leaves to its stub base, so each call ends in the stub's
// error without setting `failure`. If RecordingKernel starts to answer one of them, its entry here
// fails for want of a report and has to go.
std::vector<GuardCall> membersTheKernelDoesNotAnswer() {
    const DDObjectRef ref("x", DDObjectKind::Variable);
    // Generic, so that it fits any result that can be tested with `!`, such as an optional or a
    // shared pointer.
    auto none = [](const auto& result) { return !result; };
    auto done = [] { return true; };
    // These objects are static because the lambdas run after this function has returned and `[=]`
    // does not copy statics. A captured copy would also be const inside the lambda and could not
    // bind to a non-const reference parameter.
    static WorkerDBEntry entry;
    static DDCommand command;
    static DDWriteAsOne writeAsOne;
    static DDVariable variable;
    static DDEditDisplay editDisplay;
    return {
        {"ReadVariable", [=](IDDKernel& k) { return none(k.ReadVariable(ref)); }},
        {"WriteVariable", [=](IDDKernel& k) { return k.WriteVariable(ref, Variant(1)), done(); }},
        {"GetCommand", [=](IDDKernel& k) { return none(k.GetCommand(ref)); }},
        {"GetSafeCommand", [=](IDDKernel& k) { return none(k.GetSafeCommand(ref)); }},
        {"ExecuteCommand", [=](IDDKernel& k) { return k.ExecuteCommand(command, 0), done(); }},
        {"StartMenu", [=](IDDKernel& k) { return none(k.StartMenu(ref)); }},
        {"ExecuteMenu", [=](IDDKernel& k) { return k.ExecuteMenu(DDMenu(), entry, true), done(); }},
        {"StartWriteAsOne", [=](IDDKernel& k) { return none(k.StartWriteAsOne(ref)); }},
        {"ExecuteWriteAsOne",
         [=](IDDKernel& k) { return k.ExecuteWriteAsOne(writeAsOne, variable, true), done(); }},
        {"StartEditDisplay", [=](IDDKernel& k) { return none(k.StartEditDisplay(ref)); }},
        {"ExecuteEditDisplay",
         [=](IDDKernel& k) { return k.ExecuteEditDisplay(editDisplay, entry, false), done(); }},
        {"ExecuteRefresh", [=](IDDKernel& k) { return k.ExecuteRefresh(ref, ref), done(); }},
        {"ExecuteUnit", [=](IDDKernel& k) { return k.ExecuteUnit(ref, std::nullopt), done(); }},
        {"ExecuteRelations", [=](IDDKernel& k) { return k.ExecuteRelations(ref), done(); }},
        {"GetArray", [=](IDDKernel& k) { return none(k.GetArray(ref)); }},
        {"GetCollection", [=](IDDKernel& k) { return none(k.GetCollection(ref)); }},
        {"FindReadCommand", [=](IDDKernel& k) { return none(k.FindReadCommand(ref, nullptr)); }},
        {"FindWriteCommand", [=](IDDKernel& k) { return none(k.FindWriteCommand(ref)); }},
        {"ExecutePreWrites", [=](IDDKernel& k) { return k.ExecutePreWrites({}), done(); }},
        {"ExecutePostWrites", [=](IDDKernel& k) { return k.ExecutePostWrites({}), done(); }},
        {"ExecutePreReads", [=](IDDKernel& k) { return k.ExecutePreReads({}), done(); }},
        {"ExecutePostReads", [=](IDDKernel& k) { return k.ExecutePostReads({}), done(); }},
        {"ExecuteActions", [=](IDDKernel& k) { return k.ExecuteActions({}, entry), done(); }},
        {"ReadArrayElement",
         [=](IDDKernel& k) { return none(k.ReadArrayElement(DDArray(), Variant(1))); }},
        {"ReadCollectionMember",
         [=](IDDKernel& k) { return none(k.ReadCollectionMember(DDCollection(), Variant("m"))); }},
        {"InitializeDB", [=](IDDKernel& k) { return k.InitializeDB("X.DDDataModel"), done(); }},
        {"GetMenu", [=](IDDKernel& k) { return none(k.GetMenu(ref)); }},
        {"GetEditDisplay", [=](IDDKernel& k) { return none(k.GetEditDisplay(ref)); }},
        {"GetMethod", [=](IDDKernel& k) { return none(k.GetMethod(ref)); }},
        {"GetWriteAsOne", [=](IDDKernel& k) { return none(k.GetWriteAsOne(ref)); }},
        {"Commands", [=](IDDKernel& k) { return none(k.Commands()); }},
        // clsSecureKernel asks its own GetMethod, CSecureKernel the kernel's GetMethodValidity.
        {"GetMethod", [=](IDDKernel& k) { return !k.GetMethodValidity(ref); }},
        {"AsyncStartMenu",
         [=](IDDKernel& k) { return none(dynamic_cast<IDDKernel2&>(k).AsyncStartMenu(ref)); }},
        {"AsyncExecuteMenu",
         [=](IDDKernel& k) {
             // The asynchronous menu members belong to IDDKernel2, while the list passes
             // IDDKernel. A guard that did not implement the second interface would make this
             // reference cast throw std::bad_cast, which the test reports as an escaped exception.
             return dynamic_cast<IDDKernel2&>(k).AsyncExecuteMenu(DDMenu(), entry, true), done();
         }},
    };
}

TYPED_TEST(KernelGuardTest, EveryFailingMemberIsReportedOnceAndAnswersEmpty) {
    for (const auto& member : membersTheKernelDoesNotAnswer()) {
        SCOPED_TRACE(member.kernelMember);
        // One fixture serves the whole list, so the records are cleared before each entry. The
        // handler has to be installed again because the previous report removed it; otherwise the
        // check that it is gone would pass without the guard doing anything.
        this->gui->evaluationErrors.clear();
        this->workerDB->resets = 0;
        this->gui->SetErrorHandler(std::make_shared<lib::CEmptyErrorHandler>());
        // Starts as false so that a call that throws, and so assigns nothing, fails the next check
        // as well.
        bool empty = false;
        EXPECT_NO_THROW(empty = member.callIsEmpty(*this->guard));
        EXPECT_TRUE(empty);
        // The leading dot ties the match to the start of the member name, but the end stays open:
        // ".GetMethod" is also found in ".GetMethodValidity". That is how the single
        // GetMethodValidity entry fits both guards.
        this->expectOneReport(std::string(".") + member.kernelMember);
    }
}

TYPED_TEST(KernelGuardTest, ReportTextNamesNumberDescriptionAndSource) {
    // ComError takes number, source and description in that order, while the report puts the
    // description before the source: (5, "y", "x") becomes "5 : x", then "in y".
    this->kernel->failure = ComError(5, "y", "x");
    EXPECT_FALSE(this->guard->GetVariable(DDObjectRef("v", DDObjectKind::Variable)));
    EXPECT_EQ(this->gui->evaluationErrors,
              std::vector<std::string>{"5 : x\r\nin y\r\nPlease report this Error!"});
    EXPECT_EQ(this->workerDB->resets, 1);
    EXPECT_EQ(this->gui->ErrorHandler(), nullptr);
}

TYPED_TEST(KernelGuardTest, NegativeNumbersAreWrittenInDecimal) {
    // E_FAIL is 0x80004005, which as a signed 32-bit number is -2147467259. The report must show
    // that signed value, not hexadecimal or the unsigned 2147500037.
    this->kernel->failure = ComError(platform::com::E_FAIL, "src", "desc");
    this->guard->AsyncReadVariable(DDObjectRef("v", DDObjectKind::Variable));
    EXPECT_EQ(
        this->gui->evaluationErrors,
        std::vector<std::string>{"-2147467259 : desc\r\nin src\r\nPlease report this Error!"});
}

TYPED_TEST(KernelGuardTest, SuccessfulCallsAnswerTheKernelsResultsWithoutReport) {
    const DDObjectRef method("m", DDObjectKind::Method);
    WorkerDBEntry context;
    bool inAbort = false;
    // RecordingKernel sets the flag to true, so a guard that passed on a local copy would leave it
    // false here.
    this->guard->ExecuteMethod(method, context, inAbort);
    EXPECT_TRUE(inAbort) << "a by-reference argument reaches the caller";

    const auto variable = this->guard->GetVariable(DDObjectRef("v", DDObjectKind::Variable));
    ASSERT_TRUE(variable);
    EXPECT_EQ(variable->Definition().Name(), "v");
    EXPECT_EQ(this->kernel->calls, (std::vector<std::string>{"ExecuteMethod m", "GetVariable v"}));
    EXPECT_TRUE(this->gui->evaluationErrors.empty());
    EXPECT_EQ(this->workerDB->resets, 0);
    // The handler is removed only as part of a report, so a successful call must leave it in
    // place.
    EXPECT_NE(this->gui->ErrorHandler(), nullptr);
}

TYPED_TEST(KernelGuardTest, ComponentModelAnswersTheSetItWasGiven) {
    EXPECT_EQ(this->guard->ComponentModel(), this->set);
    this->guard->SetComponentModel(nullptr);
    EXPECT_EQ(this->guard->ComponentModel(), nullptr);
}

TYPED_TEST(KernelGuardTest, WithoutSetOrKernelCallsAnswerEmptySilentlyOrReport) {
    // A set that lost its kernel is a kernel error; a guard without a set reports nothing.
    this->set->kernel = nullptr;
    // The guard has a set but gets a null kernel from it. That is trapped and reported like an
    // error the kernel raised, here with number 91.
    EXPECT_FALSE(this->guard->GetMenu(DDObjectRef("m", DDObjectKind::Menu)));
    this->expectOneReport("91 : ");

    this->guard->SetComponentModel(nullptr);
    EXPECT_FALSE(this->guard->GetMenu(DDObjectRef("m", DDObjectKind::Menu)));
    EXPECT_FALSE(this->guard->GetVariableValidity(DDObjectRef("v", DDObjectKind::Variable)));
    // The count is still the one report from the first half: with no set, both calls answer empty
    // and add nothing.
    EXPECT_EQ(this->gui->evaluationErrors.size(), 1u);
}

TYPED_TEST(KernelGuardTest, ErrorNumberZeroIsNotReported) {
    // The kernel does throw here, and the caller still gets an empty answer, but number 0
    // suppresses both the text and the reset.
    this->kernel->failure = ComError(0, "src", "nothing");
    EXPECT_FALSE(this->guard->GetVariable(DDObjectRef("v", DDObjectKind::Variable)));
    EXPECT_TRUE(this->gui->evaluationErrors.empty());
    EXPECT_EQ(this->workerDB->resets, 0);
}

TYPED_TEST(KernelGuardTest, FailuresWhileReportingReachTheCaller) {
    this->kernel->failure = ComError(5, "y", "x");
    const DDObjectRef ref("v", DDObjectKind::Variable);
    // The reset comes before the GUI text: when it fails, no text is recorded and its own E_FAIL,
    // not the kernel's 5, reaches the caller.
    this->workerDB->failReset = true;
    EXPECT_THAT([&] { this->guard->GetVariable(ref); }, throwsComError(platform::com::E_FAIL));
    EXPECT_TRUE(this->gui->evaluationErrors.empty());

    this->workerDB->failReset = false;
    this->set->gui = nullptr;
    EXPECT_THAT([&] { this->guard->GetVariable(ref); }, throwsComError(91));
    // The failed reset threw before it was counted, so this 1 belongs to the second call. It shows
    // that the reset was done before the missing GUI raised 91.
    EXPECT_EQ(this->workerDB->resets, 1);
}

// clsSecureKernel: derived lookups, the trapped data model and the queue of asynchronous calls.

using clsSecureKernelTest = KernelGuardTest<lib::clsSecureKernel>;

TEST_F(clsSecureKernelTest, DerivedLookupsGoThroughTheGuardsOwnLookupAndReportOnce) {
    const DDObjectRef ref("v", DDObjectKind::Variable);
    EXPECT_EQ(guard->CalculateVariableType(ref), guard->GetVariable(ref));
    kernel->variableValid = false;
    EXPECT_FALSE(guard->GetVariableValidity(ref));
    kernel->variableValid = true;
    EXPECT_TRUE(guard->GetVariableValidity(ref));
    // Four lookups: one each for CalculateVariableType and GetVariable, and two for the validity
    // checks. The kernel's own CalculateVariableType and GetVariableValidity are not called.
    EXPECT_EQ(kernel->calls, std::vector<std::string>(4, "GetVariable v"));

    kernel->failure = ComError(5, "y", "x");
    // The guard's own GetVariable traps and reports the error, and the validity check sees only an
    // empty result. A second report from the outer call would break the count of one.
    EXPECT_FALSE(guard->GetVariableValidity(ref));
    expectOneReport("5 : x");
}

TEST_F(clsSecureKernelTest, DataModelFailureIsTrapped) {
    EXPECT_NO_THROW(EXPECT_EQ(guard->DataModel(), nullptr));
    EXPECT_NO_THROW(guard->SetDataModel(nullptr));
    // One report for reading and one for setting, since both reach the stub kernel's error.
    EXPECT_EQ(gui->evaluationErrors.size(), 2u);
}

TEST_F(clsSecureKernelTest, AsynchronousCallsWaitWhileTwoScopesAreOpen) {
    const auto start =
        std::make_shared<DDTransactionDef>(DDCommand(DDObjectRef("c1", DDObjectKind::Command)), 0);
    const auto end =
        std::make_shared<DDTransactionDef>(DDCommand(DDObjectRef("c2", DDObjectKind::Command)), 0);
    const DDObjectRef variable("v", DDObjectKind::Variable);

    // At a counter of 1 the call still goes straight to the kernel. The record is then cleared so
    // that the later comparison holds only queued calls.
    guard->SetEntranceCounter(1);
    guard->AsyncReadVariable(variable);
    EXPECT_EQ(kernel->calls, std::vector<std::string>{"AsyncReadVariable v"});
    kernel->calls.clear();

    {
        lib::clsEntranceObj outer;
        outer.Init(guard);
        {
            lib::clsEntranceObj inner;
            inner.Init(guard);
            // Each Init adds one to the counter: 1 becomes 2 for the outer scope and 3 for the
            // inner one. The inner scope's end takes it back to 2, where calls are still held.
            EXPECT_EQ(guard->EntranceCounter(), 3);
            guard->AsyncExecuteCommandStart(start);
            guard->AsyncReadVariable(variable);
            guard->AsyncExecuteCommandEnd(end);
        }
        EXPECT_TRUE(kernel->calls.empty()) << "closing an inner scope does not flush";
        guard->DoBufferedActions();
        EXPECT_TRUE(kernel->calls.empty()) << "a flush at 2 queues the calls again";
        EXPECT_EQ(guard->PendingCallCount(), 3u);
        // Lowers the counter by hand so that the outer scope's end takes it from 1 to 0, and the
        // queue is flushed. The three calls must then arrive in the order in which they were made.
        guard->SetEntranceCounter(1);
    }
    EXPECT_EQ(guard->EntranceCounter(), 0);
    EXPECT_EQ(kernel->calls,
              (std::vector<std::string>{"AsyncExecuteCommandStart c1", "AsyncReadVariable v",
                                        "AsyncExecuteCommandEnd c2"}));
    EXPECT_EQ(guard->PendingCallCount(), 0u);
    EXPECT_TRUE(gui->evaluationErrors.empty());
}

TEST_F(clsSecureKernelTest, ReplayedKernelErrorsAreReportedAndAFailingReportEndsTheFlush) {
    const DDObjectRef a("a", DDObjectKind::Variable);
    const DDObjectRef b("b", DDObjectKind::Variable);
    guard->SetEntranceCounter(2);
    guard->AsyncReadVariable(a);
    guard->AsyncReadVariable(b);
    // Setting the counter does not flush by itself. The failure is set only afterwards, and the
    // two reports below prove that both calls were still waiting.
    guard->SetEntranceCounter(0);
    kernel->failure = ComError(5, "y", "x");
    guard->DoBufferedActions();
    EXPECT_EQ(gui->evaluationErrors.size(), 2u);

    guard->SetEntranceCounter(2);
    guard->AsyncReadVariable(a);
    guard->AsyncReadVariable(b);
    guard->SetEntranceCounter(0);
    // Now the report fails too. The replay of `a` is recorded, its report throws inside the reset,
    // and the flush stops without calling `b` or letting the error out.
    workerDB->failReset = true;
    EXPECT_NO_THROW(guard->DoBufferedActions());
    EXPECT_EQ(kernel->calls, (std::vector<std::string>{"AsyncReadVariable a", "AsyncReadVariable b",
                                                       "AsyncReadVariable a"}));
    EXPECT_EQ(guard->PendingCallCount(), 0u) << "the entries after the failure are dropped";
}

// CSecureKernel: nothing is held back, the data model is not trapped, lookups are the kernel's.

using CSecureKernelTest = KernelGuardTest<lib::CSecureKernel>;

TEST_F(CSecureKernelTest, DataModelErrorsReachTheCallerWithoutReport) {
    EXPECT_THAT([&] { guard->DataModel(); }, throwsComError(platform::com::E_NOTIMPL));
    EXPECT_THAT([&] { guard->SetDataModel(nullptr); }, throwsComError(platform::com::E_NOTIMPL));
    // Without a set this guard raises 91 for the data model, unlike GetMenu or
    // GetVariableValidity, which answer empty in that state.
    guard->SetComponentModel(nullptr);
    EXPECT_THAT([&] { guard->DataModel(); }, throwsComError(91));
    EXPECT_TRUE(gui->evaluationErrors.empty());
}

TEST_F(CSecureKernelTest, DerivedLookupsAreTheKernelsOwn) {
    const DDObjectRef ref("v", DDObjectKind::Variable);
    EXPECT_TRUE(guard->CalculateVariableType(ref));
    EXPECT_TRUE(guard->GetVariableValidity(ref));
    // The kernel is asked under the derived members' own names, where clsSecureKernel would show
    // "GetVariable v" twice.
    EXPECT_EQ(kernel->calls,
              (std::vector<std::string>{"CalculateVariableType v", "GetVariableValidity v"}));
    // Passing the lookup on does not lift the trap: a kernel error still gives false and one
    // report.
    kernel->failure = ComError(5, "y", "x");
    EXPECT_FALSE(guard->GetVariableValidity(ref));
    expectOneReport("5 : x");
}

TEST_F(CSecureKernelTest, AsynchronousCallsReachTheKernelAtOnce) {
    guard->AsyncReadVariable(DDObjectRef("v", DDObjectKind::Variable));
    EXPECT_EQ(kernel->calls, std::vector<std::string>{"AsyncReadVariable v"});
}

} // namespace
