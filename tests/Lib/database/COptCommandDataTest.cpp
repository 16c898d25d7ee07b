#include "Lib/database/COptCommandData.h"

#include "tests/support/ComErrorMatchers.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubKernel.h"
#include "tests/support/StubWorkerDB.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::hart;
using platform::com::Variant;

/// The DD of a display with two lines: array "lines" (1 -> line1, 2 -> line2), index variable
/// "line_index", read command "read_line" and write command "write_line" (transaction 0 each).
/// As in a real DD, the command's items name the element that the index variable selects at
/// the moment the command is asked for.
class DisplayKernel : public testsupport::StubKernel {
public:
    // Zero means that no element is selected, and GetCommand then lists only the index variable.
    std::int32_t index = 0; ///< the index variable's value, as the worker database stores it
    // Counted before the name check, so lookups that end in an exception are included.
    int arrayLookups = 0;

    std::optional<DDArray> GetArray(const DDObjectRef& definition) override {
        ++arrayLookups;
        if (definition.Name() != "lines")
            throw platform::com::ComError(platform::com::E_INVALIDARG, "kernel", "no array");
        DDArray array(definition);
        array.Elements().Add(DDArrayElement(1, DDObjectRef("line1", DDObjectKind::Variable)));
        array.Elements().Add(DDArrayElement(2, DDObjectRef("line2", DDObjectKind::Variable)));
        return array;
    }
    // Builds a new command on every call, so the answer depends on the index at that moment. With
    // index 2, "read_line" replies with line_index and line2; with index 1 it replies with
    // line_index and line1.
    std::optional<DDCommand> GetCommand(const DDObjectRef& definition) override {
        const bool write = definition.Name() == "write_line";
        if (!write && definition.Name() != "read_line")
            throw platform::com::ComError(platform::com::E_INVALIDARG, "kernel", "no command");
        DDCommand command(definition);
        command.SetOperation(write ? 1 : 0);
        DDTransaction transaction(0);
        // The element sits on the request side of a write and on the reply side of a read, in step
        // with the operation set above. It must be a reference, or the items would be added to a
        // copy and the transaction would stay empty.
        auto& items = write ? transaction.RequestItems() : transaction.ReplyItems();
        items.Add(DDDataItem(DDObjectRef("line_index", DDObjectKind::Variable)));
        if (index != 0)
            items.Add(
                DDDataItem(DDObjectRef("line" + std::to_string(index), DDObjectKind::Variable)));
        command.Transactions().Add(transaction);
        return command;
    }
    std::optional<DDVariable> GetVariable(const DDObjectRef& definition) override {
        return DDVariable(definition);
    }
};

class IndexWorkerDB : public testsupport::StubWorkerDB {
public:
    // Holds the kernel by reference, so the kernel has to outlive this database.
    explicit IndexWorkerDB(DisplayKernel& kernel) : m_kernel(kernel) {}
    std::vector<std::pair<std::string, Variant>> writes;
    // Logs the write and then moves the kernel's index, which is what makes the next GetCommand
    // name a different element.
    void WriteValue(const DDObjectRef& definition, const Variant& value) override {
        writes.emplace_back(definition.Name(), value);
        m_kernel.index = value.toInt32();
    }

private:
    DisplayKernel& m_kernel;
};

class DisplaySet : public testsupport::StubComponents {
public:
    // Must stay declared before workerDB, whose initializer dereferences this pointer.
    std::shared_ptr<DisplayKernel> kernel = std::make_shared<DisplayKernel>();
    std::shared_ptr<IndexWorkerDB> workerDB = std::make_shared<IndexWorkerDB>(*kernel);
    std::shared_ptr<testsupport::RecordingGuiBridge> gui =
        std::make_shared<testsupport::RecordingGuiBridge>();
    std::shared_ptr<IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<IDDWorkerDB> DDWorkerDB() override { return workerDB; }
    std::shared_ptr<IDDDTMGUI> DDGUI() override { return gui; }

    // Returns the trace texts in recording order and checks on the way that each was sent with
    // level -1. The check is non-fatal, so a wrong level still leaves the text in the result.
    std::vector<std::string> traces() const {
        std::vector<std::string> texts;
        for (const auto& call : *gui->traceLog) {
            EXPECT_EQ(call.level, -1);
            texts.push_back(call.text);
        }
        return texts;
    }
};

const DDObjectRef kLine2("line2", DDObjectKind::Variable);

lib::COptCommandData entry(const std::string& command, std::int32_t transaction = 0,
                           const std::string& array = "lines") {
    lib::COptCommandData data;
    data.Initialize(command, transaction, array, "line_index");
    return data;
}

// line2 is stored under key 2 in the array, so 2 has to be written to line_index; only then does
// the fetched command contain line2.
TEST(COptCommandData, ElementResolvesToTheTransactionAfterItsIndexIsWritten) {
    DisplaySet set;
    auto reading = entry("read_line");
    const auto found = reading.FindReadCommand(set, kLine2);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Command().Definition().Name(), "read_line");
    EXPECT_EQ(found->TransactionNumber(), 0);
    ASSERT_EQ(set.workerDB->writes.size(), 1u);
    EXPECT_EQ(set.workerDB->writes[0].first, "line_index");
    EXPECT_EQ(set.workerDB->writes[0].second.toInt32(), 2);
    EXPECT_EQ(reading.CurrentState(), lib::COptCommandData::Resolved);
    EXPECT_TRUE(set.traces().empty());

    // Uses the same set, whose index is still 2 from the read. Finding line1 has to move it to 1.
    auto writing = entry("write_line");
    EXPECT_TRUE(writing.FindWriteCommand(set, DDObjectRef("line1", DDObjectKind::Variable)));
    EXPECT_EQ(set.kernel->index, 1);
}

TEST(COptCommandData, WrongKindOrNoElementAnswersNoneSilently) {
    DisplaySet set;
    auto reading = entry("read_line");
    // The entry names a read command, so asking it for a write finds nothing, even though line2 is
    // in the array. Neither this miss nor the unknown variable below may touch the index or leave
    // a trace.
    EXPECT_FALSE(reading.FindWriteCommand(set, kLine2));
    EXPECT_FALSE(reading.FindReadCommand(set, DDObjectRef("other", DDObjectKind::Variable)));
    EXPECT_TRUE(set.workerDB->writes.empty());
    EXPECT_TRUE(set.traces().empty());
    EXPECT_EQ(set.kernel->arrayLookups, 1) << "an entry is resolved once";
}

TEST(COptCommandData, ProblemsAreTracedWithTheirMessage) {
    const struct {
        const char* command;
        std::int32_t transaction;
        const char* array;
        const char* message;
    } cases[] = {
        {"read_line", 0, "no_array",
         "Wrong Identifiers: Identifiers not found or referencing the wrong type"},
        {"no_command", 0, "lines",
         "Wrong Identifiers: Identifiers not found or referencing the wrong type"},
        {"read_line", 3, "lines", "Referenced Transaction not found"},
    };
    // Each case gets its own set, so the trace list holds that case alone. The first fails in
    // GetArray, the second in GetCommand, and the third because the command has only transaction 0
    // while 3 is requested.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        DisplaySet set;
        auto data = entry(c.command, c.transaction, c.array);
        EXPECT_FALSE(data.FindReadCommand(set, kLine2));
        EXPECT_EQ(set.traces(),
                  std::vector<std::string>{std::string("Command Optimization: ") + c.message});
        // The entry keeps the bare message; the "Command Optimization: " prefix appears only in
        // the trace.
        EXPECT_EQ(data.Message(), c.message);
    }
}

TEST(COptCommandData, UnusableEntryIsTracedOnlyAtItsFirstUse) {
    DisplaySet set;
    auto data = entry("read_line", 0, "no_array");
    // The first call finds the array missing and traces it. The second meets an entry already
    // marked Unusable and stays silent.
    data.FindReadCommand(set, kLine2);
    data.FindReadCommand(set, kLine2);
    EXPECT_EQ(set.traces().size(), 1u);
    EXPECT_EQ(data.CurrentState(), lib::COptCommandData::Unusable);
}

TEST(COptCommandData, ElementMissingFromTheTransactionIsTracedAndKeepsTheIndex) {
    DisplaySet set;
    // A database that does not pass the index on: the command then names no element.
    class ZeroIndexDB : public IndexWorkerDB {
    public:
        using IndexWorkerDB::IndexWorkerDB;
        // Logs the write without forwarding it, so the kernel's index remains 0 and the reply
        // items never include line2.
        void WriteValue(const DDObjectRef& definition, const Variant& value) override {
            writes.emplace_back(definition.Name(), value);
        }
    };
    set.workerDB = std::make_shared<ZeroIndexDB>(*set.kernel);
    auto data = entry("read_line");
    EXPECT_FALSE(data.FindReadCommand(set, kLine2));
    EXPECT_EQ(set.traces(),
              std::vector<std::string>{"Command Optimization: Transaction found, but "
                                       "searched variable not part of the operation"});
    // A single write shows that the index is not written back after the failed search.
    EXPECT_EQ(set.workerDB->writes.size(), 1u);
}

TEST(COptCommandData, OnlyAnEmptyEntryTakesNames) {
    lib::COptCommandData data;
    // The rejected number leaves the entry Empty, which is why the next call can still name it.
    EXPECT_THAT([&] { data.Initialize("c", 40000, "a", "i"); },
                testsupport::throwsComError(platform::com::kOverflow));
    EXPECT_EQ(data.CurrentState(), lib::COptCommandData::Empty);
    data.Initialize("c", 2, "a", "i");
    // A second naming is ignored without an exception, so all four values from the call before
    // must survive.
    data.Initialize("d", 3, "b", "j");
    EXPECT_EQ(data.Command(), DDObjectRef("c", DDObjectKind::Command));
    EXPECT_EQ(data.Array(), DDObjectRef("a", DDObjectKind::Array));
    EXPECT_EQ(data.IndexVariable(), DDObjectRef("i", DDObjectKind::Variable));
    EXPECT_EQ(data.TransactionNumber(), 2);
    EXPECT_EQ(data.CurrentState(), lib::COptCommandData::Named);
}

} // namespace
