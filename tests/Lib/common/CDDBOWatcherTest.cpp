/*
 * Checks which function invocations a CDDBOWatcher asks for when the variable it watches changes.
 * The fixture gives the watcher a recording invoker and a map-backed worker database, then feeds
 * it through write(), which stores an entry before showing it because the watcher raises when the
 * shown variable is not in the database. The tests compare what the invoker recorded, or count
 * database reads.
 */
#include "Lib/common/CDDBOWatcher.h"

#include "tests/Lib/common/TracingDoubles.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"

#include "Lib/common/FunctionInvoker.h"
#include "platform/com/Guid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using lib::CDDBOWatcher;
using platform::com::Variant;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::DDVariableBuilder;

/// Records the functions the watcher asks the business object to invoke.
class RecordingInvoker : public lib::FunctionInvoker {
public:
    struct Invocation {
        std::int32_t functionId;
        std::string invokeId;
    };
    bool InvokeFunction(std::int32_t functionId, const std::string& invokeId) override {
        invocations.push_back({functionId, invokeId});
        return true;
    }
    std::vector<std::int32_t> ids() const {
        std::vector<std::int32_t> result;
        for (const auto& invocation : invocations)
            result.push_back(invocation.functionId);
        return result;
    }
    std::vector<Invocation> invocations;
};

/// A watcher on a component set whose worker database holds the request variable; write()
/// does what the kernel does when a method writes it: store the value, then show the variable.
class CDDBOWatcherTest : public ::testing::Test {
protected:
    CDDBOWatcherTest() {
        // Initialize comes before the first write, as the watcher needs its invoker and components
        // to handle a shown variable. The zero invokes nothing, so a test starts with an empty
        // invocation list.
        watcher->Initialize(invoker, components, /*accessMode=*/1);
        write(0);
    }

    void write(const Variant& value) {
        const auto entry =
            DDVariableBuilder(kName, platform::hart::ddvTInteger).value(value).entry();
        db->entries[kName] = entry;
        watcher->ShowObject(entry);
    }

    static constexpr const char* kName = "__TSY__INVOKEFUNCTIONID";
    std::shared_ptr<tracingtest::MapWorkerDB> db = std::make_shared<tracingtest::MapWorkerDB>();
    std::shared_ptr<tracingtest::ComponentsWithDB> components =
        std::make_shared<tracingtest::ComponentsWithDB>(db);
    std::shared_ptr<RecordingInvoker> invoker = std::make_shared<RecordingInvoker>();
    std::shared_ptr<CDDBOWatcher> watcher = std::make_shared<CDDBOWatcher>();
};

TEST_F(CDDBOWatcherTest, EachChangeToANonZeroIdInvokesThatFunctionOnce) {
    // Only the first, fourth, fifth and last values invoke: the second 256 and second -2 repeat
    // the value before them, and zeros never invoke. The zero in between makes the later 256 count
    // as a change again. 70000 does not fit 16 bits, so the id must not be narrowed.
    for (const int value : {256, 256, 0, 256, -2, -2, 0, 0, 70000})
        write(Variant(value));
    EXPECT_THAT(invoker->ids(), ElementsAre(256, 256, -2, 70000));
}

TEST_F(CDDBOWatcherTest, InvokeIdsAreInternalAndNew) {
    write(Variant(-2));
    write(Variant(0));
    write(Variant(-2));
    std::set<std::string> distinct;
    for (const auto& invocation : invoker->invocations) {
        SCOPED_TRACE(invocation.invokeId);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It must be an ASSERT, since substr(8) throws on a string shorter than the
        // eight-letter prefix.
        ASSERT_EQ(invocation.invokeId.rfind("INTERNAL", 0), 0u);
        const auto guid = invocation.invokeId.substr(8);
        // 36 characters is a GUID with its hyphens and without braces.
        EXPECT_EQ(guid.size(), 36u);
        EXPECT_TRUE(platform::com::Guid::parse(guid));
        distinct.insert(guid);
    }
    EXPECT_EQ(distinct.size(), 2u);
}

TEST_F(CDDBOWatcherTest, OtherObjectsAreIgnoredWithoutReadingTheDatabase) {
    // The fixture's own write may already have read the database, so only the difference counts.
    // The lower-case spelling of the watched name shows that names are compared with case.
    const int readsBefore = db->reads;
    for (const char* name : {"__tsy__invokefunctionid", "pressure"})
        watcher->ShowObject(DDVariableBuilder(name, platform::hart::ddvTInteger).value(5).entry());
    EXPECT_EQ(db->reads, readsBefore);
    EXPECT_THAT(invoker->invocations, IsEmpty());
}

TEST_F(CDDBOWatcherTest, AMissingVariableIsReportedToTheBridge) {
    db->entries.clear();
    // Built by hand rather than through write(), which would put the entry back into the database.
    const auto shown = DDVariableBuilder(kName, platform::hart::ddvTInteger).value(7).entry();
    EXPECT_THAT([&] { watcher->ShowObject(shown); },
                testsupport::throwsComError(platform::com::E_FAIL));
    EXPECT_THAT(invoker->invocations, IsEmpty());
}

TEST_F(CDDBOWatcherTest, ATerminatedWatcherInvokesNothing) {
    watcher->Terminate();
    write(Variant(256));
    EXPECT_THAT(invoker->invocations, IsEmpty());
}

} // namespace
