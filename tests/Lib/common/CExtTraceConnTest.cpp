/*
 * Checks how CExtTraceConn finds an external tracer through the registry, forwards trace calls to
 * it and lets go of it. The fixture registers a tracer class and names it in a scoped registry, so
 * installTracer() has to run before CExtTraceConn::create(), which makes the tracer and hands it
 * the callback. From then on control runs both ways: trace calls pass the level filters to the
 * tracer, and the tracer changes settings or ends the connection through its callback. The doubles
 * record each call, raise from it or end the connection in the middle of it.
 */
#include "Lib/common/CExtTraceConn.h"

#include "tests/Lib/common/TracingDoubles.h"
#include "tests/support/RecordingExternalTracer.h"

#include "Lib/common/CTraceObj.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using lib::CExtTraceConn;
using platform::com::ComError;
using platform::registry::Registry;
using platform::registry::ScopedRegistry;
using testsupport::RecordingExternalTracer;
using Call = RecordingExternalTracer::Call;
using ::testing::ElementsAre;

constexpr const char* kProgId = "TracingTest.RecordingTracer";

// The line goes into the key unchanged, so the caller supplies the quotes and the value type. This
// lets a test write a string, a dword or a value with another name.
std::string tracerRegistry(const std::string& classNameLine) {
    return "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\Tracer]\r\n" +
           classNameLine + "\r\n";
}

/// A recording tracer that raises from every member it is told something with.
class RaisingTracer : public RecordingExternalTracer {
public:
    void AddStack(std::int32_t, const std::string&) override { fail(); }
    void TraceText(std::int32_t, const std::string&) override { fail(); }
    void TraceObjectError(const std::string&) override { fail(); }
    std::int32_t TraceBreak(const std::shared_ptr<platform::hart::IDDWorkerDB>&) override {
        fail();
    }
    // Raises without calling the base member, so the callback is refused and not kept.
    void SetCallBack(const std::shared_ptr<platform::hart::IDDExternalTracerCallBack>&) override {
        fail();
    }
    void Terminate() override {
        // Recorded before raising, so the call still shows up in calls.
        RecordingExternalTracer::Terminate();
        fail();
    }

private:
    // Being noreturn lets TraceBreak end without a return value.
    [[noreturn]] static void fail() {
        throw ComError(platform::com::E_FAIL, "RaisingTracer", "tracer fails");
    }
};

/// A tracer that ends the connection through its callback from inside its own calls.
class SelfEndingTracer : public RecordingExternalTracer {
public:
    // The callback is called while the connection's own TraceText is still running, so the
    // connection is ended underneath its caller.
    void TraceText(std::int32_t level, const std::string& text) override {
        RecordingExternalTracer::TraceText(level, text);
        callBack->Terminate();
    }
    // Calls back into a connection that is already ending. If the connection told the tracer again
    // at this point, the two would call each other without end.
    void Terminate() override {
        RecordingExternalTracer::Terminate();
        callBack->Terminate();
    }
};

/// Registers a tracer class under kProgId that makes objects of `T`, names it in the registry,
/// and keeps the last tracer made, as the external tool would be installed and configured.
class CExtTraceConnTest : public ::testing::Test {
protected:
    ~CExtTraceConnTest() override {
        // The class registry is shared by the whole process and the factory from installTracer()
        // captures this fixture, so it must not outlive the test.
        platform::com::ClassRegistry::instance().unregisterClass(kProgId);
    }

    // The factory runs only when a connection creates the class, so tracer stays null until
    // CExtTraceConn::create() has been called.
    template <class T = RecordingExternalTracer> void installTracer() {
        platform::com::ClassRegistry::instance().registerClass(kProgId, [this] {
            auto made = std::make_shared<T>();
            tracer = made;
            return platform::com::ObjectPtr(made);
        });
        configure("\"ClassName\"=\"" + std::string(kProgId) + "\"");
    }
    void configure(const std::string& classNameLine) {
        // Ends the previous registry scope before the next one begins, so that scopes follow each
        // other instead of nesting.
        registry.reset();
        registry.emplace(Registry::loadFromText(tracerRegistry(classNameLine)));
    }

    // Starts as an empty registry, so a test that configures nothing finds no Tracer key.
    std::optional<ScopedRegistry> registry{std::in_place, std::make_shared<const Registry>()};
    std::shared_ptr<RecordingExternalTracer> tracer;
    std::shared_ptr<platform::hart::IDDWorkerDB> db = std::make_shared<tracingtest::MapWorkerDB>();
};

TEST_F(CExtTraceConnTest, WithoutAUsableTracerEveryCallDoesNothing) {
    // A working tracer is registered under kProgId all the same. In the "no value" case its name
    // stands under "Other", so only the wrong value name can keep it from being used.
    platform::com::ClassRegistry::instance().registerClass(kProgId, [] {
        return platform::com::ObjectPtr(std::make_shared<RecordingExternalTracer>());
    });
    platform::com::ClassRegistry::instance().registerClass(
        "TracingTest.Failing", []() -> platform::com::ObjectPtr {
            throw ComError(platform::com::E_FAIL, "TracingTest.Failing", "cannot start");
        });
    platform::com::ClassRegistry::instance().registerClass("TracingTest.NoTracer", [] {
        return platform::com::ObjectPtr(std::make_shared<tracingtest::MapWorkerDB>());
    });
    // Registered under a name that is no plain ProgID: a registry value must not pick it.
    platform::com::ClassRegistry::instance().registerClass("TracingTest/../Tracer", [] {
        ADD_FAILURE() << "created a class from a name that is no plain ProgID";
        return platform::com::ObjectPtr(std::make_shared<RecordingExternalTracer>());
    });

    const struct {
        const char* what;
        std::optional<std::string> registry; // nullopt: no Tracer key at all
    } cases[] = {
        {"no key", std::nullopt},
        {"no value", "\"Other\"=\"TracingTest.RecordingTracer\""},
        {"empty value", "\"ClassName\"=\"\""},
        {"unknown class", "\"ClassName\"=\"TracingTest.Unknown\""},
        {"failing creation", "\"ClassName\"=\"TracingTest.Failing\""},
        {"no tracer interface", "\"ClassName\"=\"TracingTest.NoTracer\""},
        {"no plain ProgID", "\"ClassName\"=\"TracingTest/../Tracer\""},
        {"a number", "\"ClassName\"=dword:00000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case without a key relies on being first: it runs with the fixture's empty registry,
        // while further down it would see the settings of the case before it.
        if (c.registry)
            configure(*c.registry);
        const auto connection = CExtTraceConn::create();
        EXPECT_FALSE(connection->CheckConnection());
        // Levels 1 and -1 would pass the filters a new connection starts with, so it is the lack
        // of a tracer that stops these calls.
        connection->AddStack(1, "a");
        connection->TraceText(-1, "t");
        connection->TraceObjectError(db, "e");
        EXPECT_EQ(connection->TraceBreak(db), 0);
        EXPECT_EQ(connection->TraceStackBreak(1, db), 0);
        // 1 is the level a connection starts with, and it is answered without a tracer.
        EXPECT_EQ(connection->GetTraceInfoLevel(), 1);
        connection->PrepareTermination();
    }
    platform::com::ClassRegistry::instance().unregisterClass("TracingTest.Failing");
    platform::com::ClassRegistry::instance().unregisterClass("TracingTest.NoTracer");
    platform::com::ClassRegistry::instance().unregisterClass("TracingTest/../Tracer");
}

TEST_F(CExtTraceConnTest, ConnectsToTheConfiguredTracerAndHandsItTheCallback) {
    installTracer();
    const auto connection = CExtTraceConn::create();

    ASSERT_TRUE(connection->CheckConnection());
    ASSERT_TRUE(tracer);
    // Connecting makes exactly one call on the tracer, which is why other tests clear calls before
    // they compare whole lists.
    EXPECT_THAT(tracer->calls, ElementsAre(Call{"SetCallBack", 0, ""}));
    // The callback is the connection object itself, not a helper, so whatever the tracer sets
    // through it takes effect on this connection.
    EXPECT_EQ(std::dynamic_pointer_cast<CExtTraceConn>(tracer->callBack), connection);
    connection->PrepareTermination();
}

TEST_F(CExtTraceConnTest, TraceTextPassesUpToTheTraceLevelFilter) {
    installTracer();
    const auto connection = CExtTraceConn::create();
    // A level passes when it is not above the filter. With filter 1, level 1 passes and 2 is
    // dropped; with filter -1, level 0 is dropped too. Negative levels have no lower limit here,
    // as -100 passes both.
    const struct {
        std::int32_t filter;
        std::vector<std::int32_t> passing;
    } cases[] = {{1, {-100, -2, -1, 0, 1}}, {-1, {-100, -2, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        tracer->callBack->SetTraceLevelFilter(c.filter);
        // Drops the calls of the case before, and in the first case the SetCallBack made on
        // connecting.
        tracer->calls.clear();
        for (const std::int32_t level : {-100, -2, -1, 0, 1, 2})
            connection->TraceText(level, "t");
        std::vector<std::int32_t> passed;
        for (const auto& call : tracer->callsOf("TraceText"))
            passed.push_back(call.level);
        EXPECT_EQ(passed, c.passing);
    }
    connection->PrepareTermination();
}

TEST_F(CExtTraceConnTest, StackCallsPassUpToTheStackLevelFilter) {
    installTracer();
    const auto connection = CExtTraceConn::create();
    // A nonzero answer tells the tracer's own reply from the 0 that the connection gives when the
    // filter stops the call.
    tracer->breakAnswer = 5;
    tracer->calls.clear();

    for (const std::int32_t level : {1, 2}) {
        connection->AddStack(level, "add");
        connection->TraceStack(level, "line");
        connection->ReleaseStack(level, "release");
    }
    // Level 2 is above the starting stack filter of 1, so the result is 0 and the tracer is not
    // asked. Level 1 reaches it and returns its 5, and only that call is in the list below.
    EXPECT_EQ(connection->TraceStackBreak(2, db), 0);
    EXPECT_EQ(connection->TraceStackBreak(1, db), 5);
    EXPECT_THAT(tracer->calls,
                ElementsAre(Call{"AddStack", 1, "add"}, Call{"TraceStack", 1, "line"},
                            Call{"ReleaseStack", 1, "release"}, Call{"TraceStackBreak", 1, ""}));

    // A new filter applies at once to a live connection: level 2 now passes and level 3 is still
    // stopped.
    tracer->callBack->SetStackLevelFilter(2);
    tracer->calls.clear();
    connection->AddStack(2, "deeper");
    connection->AddStack(3, "too deep");
    EXPECT_THAT(tracer->calls, ElementsAre(Call{"AddStack", 2, "deeper"}));
    connection->PrepareTermination();
}

TEST_F(CExtTraceConnTest, ErrorTracesAreFollowedByABreakWithTheWorkerDatabase) {
    installTracer();
    const auto connection = CExtTraceConn::create();
    // Each member takes the database along with the text because the break that follows needs it.
    // The order matters: the tracer has to hold the error text before it is asked to break.
    const struct {
        const char* member;
        std::function<void()> trace;
    } cases[] = {
        {"TraceObjectError", [&] { connection->TraceObjectError(db, "text"); }},
        {"TraceEvaluationError", [&] { connection->TraceEvaluationError(db, "text"); }},
        {"TraceResponseCodeError", [&] { connection->TraceResponseCodeError(db, "text"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        tracer->calls.clear();
        tracer->breakDatabases.clear();
        c.trace();
        EXPECT_THAT(tracer->calls,
                    ElementsAre(Call{c.member, 0, "text"}, Call{"TraceBreak", 0, ""}));
        // The break receives the same database object that was handed to the error trace.
        EXPECT_THAT(tracer->breakDatabases, ElementsAre(db));
    }
    connection->PrepareTermination();
}

TEST_F(CExtTraceConnTest, EndingTellsTheTracerOnceAndKeepsTheSettings) {
    installTracer();
    const auto connection = CExtTraceConn::create();
    tracer->callBack->SetTraceInfoLevel(3);
    tracer->callBack->SetTraceLevelFilter(2);

    // Ends the connection three times, twice from the owner's side and once from the tracer's.
    // Only the first may reach the tracer, so the count below is 1.
    connection->PrepareTermination();
    connection->PrepareTermination();
    tracer->callBack->Terminate();

    EXPECT_EQ(tracer->callsOf("Terminate").size(), 1u);
    EXPECT_FALSE(connection->CheckConnection());
    tracer->calls.clear();
    connection->TraceText(0, "after the end");
    EXPECT_TRUE(tracer->calls.empty());
    // The values set through the callback before the end can still be read afterwards, although
    // there is no tracer any more.
    EXPECT_EQ(connection->GetTraceInfoLevel(), 3);
    EXPECT_EQ(connection->TraceLevelFilter(), 2);
}

TEST_F(CExtTraceConnTest, ATracerMayEndTheConnectionFromInsideItsCalls) {
    installTracer<SelfEndingTracer>();
    const auto connection = CExtTraceConn::create();

    // One call runs the whole chain: the tracer records the text and calls Terminate on the
    // callback, the connection calls Terminate on the tracer, and that calls the callback once
    // more, which must do nothing. Hence one TraceText and one Terminate, and no
    // PrepareTermination is needed afterwards.
    connection->TraceText(0, "last words");
    EXPECT_FALSE(connection->CheckConnection());
    EXPECT_EQ(tracer->callsOf("TraceText").size(), 1u);
    EXPECT_EQ(tracer->callsOf("Terminate").size(), 1u);
}

TEST_F(CExtTraceConnTest, WhatTheTracerRaisesNeverReachesTheTracingCall) {
    installTracer<RaisingTracer>();
    const auto connection = CExtTraceConn::create();
    // SetCallBack has already raised inside create() by now, and that must not count as a failed
    // connection.
    ASSERT_TRUE(connection->CheckConnection()) << "a refused callback leaves the tracer connected";

    EXPECT_NO_THROW(connection->AddStack(1, "a"));
    EXPECT_NO_THROW(connection->TraceText(0, "t"));
    EXPECT_NO_THROW(connection->TraceObjectError(db, "e"));
    // A break that raises gives the same 0 as a connection without a tracer.
    EXPECT_EQ(connection->TraceBreak(db), 0);
    EXPECT_NO_THROW(connection->PrepareTermination());
    EXPECT_FALSE(connection->CheckConnection());
}

TEST_F(CExtTraceConnTest, ObjectsToBeWatchedIsOneListForTheConnectionsLife) {
    installTracer();
    const auto connection = CExtTraceConn::create();
    // Held as a reference on purpose: the same address must come back later, and an entry added
    // through the callback must show in the connection's own view.
    auto& list = tracer->callBack->ObjectsToBeWatched();
    EXPECT_TRUE(list.IsEmpty());
    list.Add(platform::hart::WorkerDBEntry());
    EXPECT_EQ(&tracer->callBack->ObjectsToBeWatched(), &list);
    EXPECT_EQ(connection->ObjectsToBeWatched().Count(), 1);
    connection->PrepareTermination();
}

TEST_F(CExtTraceConnTest, TraceObjectsReachTheTracerThroughTheFilters) {
    installTracer();
    const auto connection = CExtTraceConn::create();
    // Both trace objects share this stack, which is what gives the inner one a deeper level than
    // the outer one.
    const auto stack = std::make_shared<lib::CallStack>();
    tracer->calls.clear();
    {
        const auto outer = lib::CTraceObj::create(stack, nullptr, connection);
        const auto inner = lib::CTraceObj::create(stack, nullptr, connection);
        // The outer object traces at stack level 1 and the inner one at level 2, so with the
        // starting filter of 1 the inner stack calls are dropped. Text goes by its own level
        // instead: the inner object's 2 is stopped, but its -1 gets through.
        outer->AddStack("[ ReadVariable");
        inner->AddStack("[ ComputeAttributes");
        inner->TraceStack("inner line");
        outer->TraceStack("outer line");
        inner->TraceText(2, "detail");
        inner->TraceText(-1, "error");
        inner->ReleaseStack("] ComputeAttributes: Exit(1)");
        outer->ReleaseStack("] ReadVariable: Exit(1)");
    }
    EXPECT_THAT(tracer->calls,
                ElementsAre(Call{"AddStack", 1, "[ ReadVariable"},
                            Call{"TraceStack", 1, "outer line"}, Call{"TraceText", -1, "error"},
                            Call{"ReleaseStack", 1, "] ReadVariable: Exit(1)"}));
    // Once both objects have released their entries the shared count is back at 1, the level at
    // which the outer one was traced.
    EXPECT_EQ(stack->Count(), 1);
    connection->PrepareTermination();
}

} // namespace
