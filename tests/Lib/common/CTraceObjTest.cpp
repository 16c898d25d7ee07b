/*
 * Checks the call stack that CTraceObj objects share and the calls they pass to an external
 * tracer. A trace object holds at most one entry at a time: AddStack opens it, TraceStack adds
 * lines and ReleaseStack removes it, while an object destroyed with its entry still open folds the
 * text into the entry below. The fixture's newTrace ties the objects to one CallStack and one
 * recording tracer, so a test can compare the entries with the calls heard. Several tests clear
 * the recorded calls after their setup to see only the step of interest.
 */
#include "Lib/common/CTraceObj.h"

#include "tests/Lib/common/TracingDoubles.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/RecordingExternalTracer.h"
#include "tests/support/RecordingGuiBridge.h"

#include "Lib/common/CExtTraceConn.h"
#include "platform/com/ComError.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lib::CallStack;
using lib::CTraceObj;
using platform::com::ComError;
using Call = testsupport::RecordingExternalTracer::Call;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Copies the entries from bottom to top. Positions start at 1, and position 1 is the base entry,
// which shows the placeholder until something folds into it.
std::vector<std::string> entriesOf(const CallStack& stack) {
    std::vector<std::string> entries;
    for (std::int32_t position = 1; position <= stack.Count(); ++position)
        entries.push_back(stack.Item(position));
    return entries;
}

/// A bridge with a component set and its worker database, its call stack, and a recording
/// tracer standing directly behind the trace objects (no connection, so nothing is filtered).
class CTraceObjTest : public ::testing::Test {
protected:
    // The constructor body runs after the members below are initialized, so bridge and components
    // already exist here.
    CTraceObjTest() { bridge->SetComponentModel(components); }

    // The objects share one stack, and a level is taken when AddStack is called, not when the
    // object is created.
    std::shared_ptr<CTraceObj> newTrace() {
        auto trace = std::make_shared<CTraceObj>(stack);
        trace->SetMainGuiClass(bridge);
        trace->SetExternalTracer(tracer);
        return trace;
    }

    // No tracer configured: connections made here stay unconnected.
    platform::registry::ScopedRegistry registry{
        std::make_shared<const platform::registry::Registry>()};
    // The database that break requests are expected to carry; trace objects reach it through the
    // bridge's component set.
    std::shared_ptr<tracingtest::MapWorkerDB> db = std::make_shared<tracingtest::MapWorkerDB>();
    std::shared_ptr<tracingtest::ComponentsWithDB> components =
        std::make_shared<tracingtest::ComponentsWithDB>(db);
    std::shared_ptr<testsupport::RecordingGuiBridge> bridge =
        std::make_shared<testsupport::RecordingGuiBridge>();
    std::shared_ptr<CallStack> stack = std::make_shared<CallStack>();
    std::shared_ptr<testsupport::RecordingExternalTracer> tracer =
        std::make_shared<testsupport::RecordingExternalTracer>();
};

TEST_F(CTraceObjTest, NewStackHoldsOnlyThePlaceholder) {
    EXPECT_EQ(newTrace()->GetStackInformation(), "\r\nNo Trace Info Available!");
}

// Levels count from 1 above the placeholder, so level 1 sits at position 2. The third AddStack has
// no effect: first already holds an entry, so neither the stack nor the tracer receives "[ again".
TEST_F(CTraceObjTest, EachObjectOpensOneEntryAtTheNextLevel) {
    const auto first = newTrace();
    const auto second = newTrace();
    first->AddStack("[ a");
    second->AddStack("[ b");
    first->AddStack("[ again");

    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!", "[ a", "[ b"));
    EXPECT_THAT(tracer->calls, ElementsAre(Call{"AddStack", 1, "[ a"}, Call{"AddStack", 2, "[ b"}));
}

// A line goes to the object's own entry even when another lies above it: "x" joins "a" although
// "b" is on top. An empty text changes no entry and becomes a TraceStackBreak with the worker
// database.
TEST_F(CTraceObjTest, TraceStackAppendsALineOrAsksForAStackBreak) {
    const auto first = newTrace();
    const auto second = newTrace();
    first->AddStack("a");
    second->AddStack("b");
    tracer->calls.clear();

    first->TraceStack("x");
    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!", "a\r\nx", "b"));
    EXPECT_THAT(tracer->calls, ElementsAre(Call{"TraceStack", 1, "x"}));

    tracer->calls.clear();
    first->TraceStack("");
    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!", "a\r\nx", "b"));
    EXPECT_THAT(tracer->calls, ElementsAre(Call{"TraceStackBreak", 1, ""}));
    EXPECT_EQ(tracer->breakDatabases.back(), db);
}

TEST_F(CTraceObjTest, TextsBuiltInPiecesReadAsTheTextsPassedWhole) {
    // Unheard texts are written straight into the entry; the stack must read the same as when
    // a tracer hears them, and a tracer must hear the same calls as for whole texts.
    const auto write = [](std::string_view line) {
        return [line](std::string& text) { text.append(line); };
    };
    const auto run = [&](const std::shared_ptr<platform::hart::IDDExternalTracer>& external) {
        const auto outer = newTrace();
        outer->SetExternalTracer(external);
        outer->AddStack("[ ", "outer");
        const auto inner = newTrace();
        inner->SetExternalTracer(external);
        inner->AddStack("[ ", "inner");
        outer->TraceStackWritten(write("> Def: x"));
        outer->TraceStackWritten(write("")); // a stack break, not a line
        // The writer fails after adding text. The partial line must be taken back out of the entry
        // and must not reach the tracer.
        EXPECT_THROW(outer->TraceStackWritten([](std::string& text) {
            text.append("half a line");
            throw ComError(platform::com::E_FAIL, "test", "fails");
        }),
                     ComError);
        inner->TraceStackWritten(write("<Result: y"));
        inner->AddStack("[ ", "again"); // one entry per object
        // Copied before the release, which removes the inner entry along with the outer one and so
        // leaves only the placeholder for the next run.
        auto entries = entriesOf(*stack);
        outer->ReleaseStack("");
        return entries;
    };
    const auto expected = std::vector<std::string>{"No Trace Info Available!",
                                                   "[ outer\r\n> Def: x", "[ inner\r\n<Result: y"};

    EXPECT_EQ(run(tracer), expected);
    EXPECT_THAT(tracer->calls,
                ElementsAre(Call{"AddStack", 1, "[ outer"}, Call{"AddStack", 2, "[ inner"},
                            Call{"TraceStack", 1, "> Def: x"}, Call{"TraceStackBreak", 1, ""},
                            Call{"TraceStack", 2, "<Result: y"}, Call{"ReleaseStack", 1, ""},
                            Call{"TraceStackBreak", 1, ""}));
    EXPECT_EQ(run(nullptr), expected);
    EXPECT_EQ(run(lib::CExtTraceConn::create()), expected); // unconnected: hears nothing
}

// Without an entry, even the break request for an empty text is dropped.
TEST_F(CTraceObjTest, WithoutAnEntryStackCallsDoNothing) {
    const auto trace = newTrace();
    trace->TraceStack("x");
    trace->TraceStack("");
    trace->ReleaseStack("] x");
    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!"));
    EXPECT_TRUE(tracer->calls.empty());
}

// Releasing the lower entry drops "[ b" as well, yet the tracer hears a single ReleaseStack, for
// level 1, followed by one break request.
TEST_F(CTraceObjTest, ReleaseStackRemovesTheEntryAndEveryEntryAbove) {
    const auto first = newTrace();
    const auto second = newTrace();
    first->AddStack("[ a");
    second->AddStack("[ b");
    tracer->calls.clear();

    first->ReleaseStack("] a: Exit(1)");

    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!"));
    EXPECT_THAT(tracer->calls, ElementsAre(Call{"ReleaseStack", 1, "] a: Exit(1)"},
                                           Call{"TraceStackBreak", 1, ""}));
    // The same object may open a new scope afterwards.
    first->AddStack("[ c");
    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!", "[ c"));
}

// A position alone doesn't prove ownership: inner's entry was at position 3, where latest has its
// entry now. Writing to, releasing or destroying inner must leave that newer entry untouched.
TEST_F(CTraceObjTest, AnEntryReleasedFromBelowIsNoLongerItsOpeners) {
    auto outer = newTrace();
    auto inner = newTrace();
    outer->AddStack("outer");
    inner->AddStack("inner");
    outer->ReleaseStack("");
    // Two later scopes take the positions the released entries had.
    const auto later = newTrace();
    const auto latest = newTrace();
    later->AddStack("later");
    latest->AddStack("latest");
    tracer->calls.clear();

    inner->TraceStack("stale line");
    inner->ReleaseStack("stale exit");
    inner.reset();

    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!", "later", "latest"));
    EXPECT_TRUE(tracer->calls.empty());
}

TEST_F(CTraceObjTest, ScopesLeftByAnErrorFoldIntoTheBaseEntry) {
    // Three nested calls, each holding its trace object for its duration; the innermost raises.
    const std::function<void(int)> call = [&](int depth) {
        const auto trace = newTrace();
        trace->AddStack("[ f" + std::to_string(depth));
        if (depth == 3)
            throw ComError(platform::com::E_FAIL, "test", "fails");
        call(depth + 1);
        trace->ReleaseStack("] f" + std::to_string(depth));
    };
    EXPECT_THROW(call(1), ComError);
    tracer->calls.clear();

    // Unwinding destroys the innermost object first, so f3 folds into f2, f2 into f1, and f1 into
    // the base entry, where the text replaces the placeholder. GetStackInformation puts a line
    // break of its own in front, hence the two at the start of its result.
    EXPECT_THAT(entriesOf(*stack), ElementsAre("\r\n[ f1\r\n[ f2\r\n[ f3"));
    EXPECT_EQ(newTrace()->GetStackInformation(), "\r\n\r\n[ f1\r\n[ f2\r\n[ f3");
    EXPECT_TRUE(tracer->calls.empty()) << "a fold is not passed on";
}

TEST_F(CTraceObjTest, AnInnerScopeLeftOpenFoldsIntoItsCallersEntry) {
    const auto outer = newTrace();
    outer->AddStack("a");
    newTrace()->AddStack("b"); // ends at once, still holding its entry
    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!", "a\r\nb"));
    outer->TraceStack("c");
    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!", "a\r\nb\r\nc"));
}

// Levels from -100 to 7 get through because no connection stands in between to filter them. A
// TraceBreak follows each text, so five texts make ten calls, with the first text at index 0 and
// its break at index 1. The stack is left alone.
TEST_F(CTraceObjTest, TraceTextPassesEveryLevelOnAndAsksForATraceBreak) {
    const auto trace = newTrace();
    trace->AddStack("a");
    tracer->calls.clear();
    for (const int level : {-100, -1, 0, 2, 7})
        trace->TraceText(level, "line " + std::to_string(level));

    EXPECT_EQ(tracer->callsOf("TraceText").size(), 5u);
    EXPECT_EQ(tracer->callsOf("TraceBreak").size(), 5u);
    EXPECT_EQ((tracer->calls[0]), (Call{"TraceText", -100, "line -100"}));
    EXPECT_EQ(tracer->calls[1].member, "TraceBreak");
    EXPECT_EQ(tracer->breakDatabases.front(), db);
    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!", "a"));
}

// The database for a break comes from the bridge's component set. With no set, or no bridge at
// all, break requests are dropped while the texts still go through.
TEST_F(CTraceObjTest, BreakRequestsNeedTheBridgesComponentSet) {
    const auto bridgeWithoutSet = std::make_shared<testsupport::RecordingGuiBridge>();
    const auto orphan = newTrace();
    orphan->SetMainGuiClass(bridgeWithoutSet);
    const auto bridgeless = newTrace();
    bridgeless->SetMainGuiClass(nullptr);

    for (const auto& trace : {orphan, bridgeless}) {
        tracer->calls.clear();
        trace->AddStack("a");
        trace->TraceStack("");
        trace->TraceText(0, "t");
        // Also empties the stack again, so the second object opens its entry at level 1 too.
        trace->ReleaseStack("r");
        EXPECT_THAT(tracer->calls, ElementsAre(Call{"AddStack", 1, "a"}, Call{"TraceText", 0, "t"},
                                               Call{"ReleaseStack", 1, "r"}));
    }
}

TEST_F(CTraceObjTest, WithoutATracerTheStackIsStillKept) {
    const auto trace = newTrace();
    trace->SetExternalTracer(nullptr);
    trace->AddStack("a");
    trace->TraceStack("x");
    trace->TraceText(-1, "t");
    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!", "a\r\nx"));
    trace->ReleaseStack("r");
    EXPECT_THAT(entriesOf(*stack), ElementsAre("No Trace Info Available!"));
    EXPECT_TRUE(tracer->calls.empty());
}

// The new object starts with the connection's level, 2, and can be given another one later. A null
// connection is accepted and leaves the object without a tracer.
TEST_F(CTraceObjTest, CreateBindsTheBridgeTheConnectionAndItsInformationLevel) {
    const auto connection = lib::CExtTraceConn::create();
    connection->SetTraceInfoLevel(2);
    const auto trace = CTraceObj::create(stack, bridge, connection);

    EXPECT_EQ(trace->MainGuiClass(), bridge);
    EXPECT_EQ(trace->ExternalTracer(), connection);
    EXPECT_EQ(trace->TraceInfoLevel(), 2);
    trace->SetTraceInfoLevel(1);
    EXPECT_EQ(trace->TraceInfoLevel(), 1);
    EXPECT_EQ(CTraceObj::create(stack, bridge, nullptr)->ExternalTracer(), nullptr);
}

// A new stack holds one entry, so 1 is its only valid position; 0, 2 and -1 must raise an error
// rather than return an empty text.
TEST(CallStack, ItemOutsideTheStackIsSubscriptOutOfRange) {
    const CallStack stack;
    EXPECT_EQ(stack.Item(1), "No Trace Info Available!");
    for (const int position : {0, 2, -1}) {
        SCOPED_TRACE(position);
        try {
            stack.Item(position);
            ADD_FAILURE() << "no error";
        } catch (const ComError& error) {
            EXPECT_EQ(error.number(), platform::com::kSubscriptOutOfRange);
        }
    }
}

TEST_F(CTraceObjTest, SecretValuesAreNeverTracedInTheClear) {
    // What a caller traces about a variable is its trace text at the information level.
    const struct {
        platform::hart::DDVariableTypeCode code;
        bool shown;
    } cases[] = {{platform::hart::ddvTPassword, false}, {platform::hart::ddvTAscii, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        tracer->calls.clear();
        const auto variable = testsupport::DDVariableBuilder("pin", c.code).value("s3cr3t").build();
        const auto trace = newTrace();
        trace->SetTraceInfoLevel(2);
        trace->AddStack("[ WriteVariable");
        trace->TraceStack("> Def: " + variable.TraceText(trace->TraceInfoLevel()));
        trace->TraceText(1, variable.Entry().TraceText(2));

        // Joins the stack text and the recorded calls, so a value that shows up in either place is
        // found.
        std::string traced = trace->GetStackInformation();
        for (const auto& call : tracer->calls)
            traced += "\n" + call.text;
        if (c.shown)
            EXPECT_THAT(traced, HasSubstr("s3cr3t"));
        else
            EXPECT_THAT(traced, Not(HasSubstr("s3cr3t")));
        // The name has to appear in both cases; otherwise the password case would also pass if
        // nothing were traced.
        EXPECT_THAT(traced, HasSubstr("pin"));
        // Without the release, the entry would fold into the base entry when trace is destroyed,
        // and this case's text would show up in the next one.
        trace->ReleaseStack("] WriteVariable");
    }
}

} // namespace
