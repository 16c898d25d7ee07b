// The command search on a DD of many commands, checked against a walk over the whole command
// list: whatever the search has learnt from earlier searches, it answers what the walk answers,
// also when a value changes what a command carries and when the list grows.
#include "tests/Lib/kernel/KernelFixture.h"

#include "platform/hart/DDCommand.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/DDTransactionList.h"
#include "tests/support/DDVariableBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kerneltest {
namespace {

using platform::com::Variant;
using platform::hart::DDCommand;
using platform::hart::DDDataItem;
using platform::hart::DDDataItemList;
using platform::hart::DDTransaction;
using platform::hart::DDTransactionDef;
using testsupport::DDVariableBuilder;

/// A command and transaction number, as a search answers it.
using Choice = std::pair<std::string, std::int32_t>;

DDDataItem item(const std::string& name, bool info = false) {
    DDDataItem result{var(name)};
    result.SetInfo(info);
    return result;
}

DDDataItemList items(std::vector<DDDataItem> list) {
    DDDataItemList result;
    for (auto& each : list)
        result.Add(std::move(each));
    return result;
}

class KernelSearch : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        for (int i = 0; i < 30; ++i)
            addVariable("v" + std::to_string(i));
        for (const char* name : {"selector", "sel_a", "sel_b"})
            addVariable(name);
        // Read commands 0..19 carry v<i> and v<i+5>: most variables have two readers.
        for (int i = 0; i < 20; ++i) {
            if (i == 2)
                // Before the first reader of v7, under another spelling.
                addCommand("case_rd", 0, {{{}, items({item("V7")})}});
            addCommand(
                "rd_" + std::to_string(i), 0,
                {{{}, items({item("v" + std::to_string(i)), item("v" + std::to_string(i + 5))})}});
            if (i == 8)
                // Reads sel_a or sel_b, as the selector says.
                addCommand("pick_rd", 0, {{{}, items({item("sel_a")})}});
            if (i == 12) {
                // v26 in its request as INFO: no read of v26 through this command.
                addCommand("info_rd", 0, {{items({item("v26", true)}), items({item("v26")})}});
                addCommand("two_tx", 0,
                           {{{}, items({item("v27")})}, {{}, items({item("v26"), item("v27")})}});
                addCommand("service", 2, {{{}, items({item("v25")})}});
            }
        }
        addCommand("late_rd", 0, {{{}, items({item("sel_a"), item("sel_b"), item("v25")})}});
        for (int j = 0; j < 6; ++j)
            addCommand("wr_" + std::to_string(j), 1,
                       {{items({item("v" + std::to_string(3 * j))}),
                         items({item("v" + std::to_string(3 * j))})}});
        dd->onCommand["pick_rd"] = [](platform::hart::IDDKernel& k, DDCommand& command) {
            const auto selector = k.GetVariable(var("selector"));
            const bool second = selector && selector->Value().toInt32() != 0;
            command.Transactions().ItemByNumber(0)->ReplyItems().Item(1).SetReference(
                var(second ? "sel_b" : "sel_a"));
        };
        initialize();
    }

    void addVariable(const std::string& name) {
        dd->objects.push_back(
            DDVariableBuilder(name, platform::hart::ddvTInteger).value(Variant(0)).entry());
        names.push_back(name);
    }
    /// A command of `operation` with one transaction per (request, reply) pair, numbered from 0.
    void addCommand(const std::string& name, std::int32_t operation,
                    std::vector<std::pair<DDDataItemList, DDDataItemList>> transactions) {
        DDCommand command(DDObjectRef(name, DDObjectKind::Command));
        command.SetOperation(operation);
        platform::hart::DDTransactionList list;
        std::int32_t number = 0;
        for (auto& [request, reply] : transactions) {
            DDTransaction transaction(number++);
            transaction.SetRequestItems(std::move(request));
            transaction.SetReplyItems(std::move(reply));
            list.Add(std::move(transaction));
        }
        command.SetTransactions(std::move(list));
        addObject(command);
        dd->commands.Add(command.Definition());
    }

    static bool carries(const DDDataItemList& list, const DDObjectRef& variable) {
        for (const auto& each : list)
            if (each.Reference() && each.Reference()->Kind() == variable.Kind() &&
                platform::com::equalsIgnoringCase(each.Reference()->Name(), variable.Name()) &&
                !each.Info())
                return true;
        return false;
    }
    static bool qualifies(const DDDataItemList& request, const DDObjectRef& variable) {
        for (const auto& each : request)
            if (each.Reference() &&
                platform::com::equalsIgnoringCase(each.Reference()->Name(), variable.Name()) &&
                (each.Info() || each.Index()))
                return true;
        return false;
    }

    /// Every choice a walk over the whole list makes for the variable, in list order: the
    /// commands as the kernel computes them now, the direct matches of their transactions.
    std::vector<Choice> walked(const std::string& name, bool write) {
        std::vector<Choice> all;
        const auto variable = var(name);
        const auto commands = kernel->Commands();
        for (const auto& ref : *commands) {
            const auto command = kernel->GetSafeCommand(ref);
            if (!command || command->Operation() != (write ? 1 : 0))
                continue;
            for (const auto& transaction : command->Transactions()) {
                const bool match = write ? carries(transaction.RequestItems(), variable)
                                         : carries(transaction.ReplyItems(), variable) &&
                                               !qualifies(transaction.RequestItems(), variable);
                if (match)
                    all.emplace_back(ref.Name(), transaction.Number());
            }
        }
        return all;
    }
    /// Every read choice of the search, each asked with the one before.
    std::vector<Choice> searched(const std::string& name) {
        std::vector<Choice> all;
        std::shared_ptr<DDTransactionDef> prev;
        while ((prev = kernel->FindReadCommand(var(name), prev))) {
            all.emplace_back(prev->Command().Definition().Name(), prev->TransactionNumber());
            if (all.size() > 10)
                break;
        }
        return all;
    }
    std::optional<Choice> written(const std::string& name) {
        const auto choice = kernel->FindWriteCommand(var(name));
        if (!choice)
            return std::nullopt;
        return Choice{choice->Command().Definition().Name(), choice->TransactionNumber()};
    }

    /// Every variable, searched in the order given and compared with the walk.
    void expectSearchesWalk(const std::vector<std::string>& order) {
        for (const auto& name : order) {
            SCOPED_TRACE(name);
            EXPECT_EQ(searched(name), walked(name, false));
            const auto writes = walked(name, true);
            EXPECT_EQ(written(name),
                      writes.empty() ? std::nullopt : std::optional<Choice>(writes.front()));
        }
    }

    std::vector<std::string> names;
};

TEST_F(KernelSearch, AnswersWhatAWalkOverTheWholeListAnswers) {
    std::vector<std::string> order = names;
    order.push_back("V7");
    order.push_back("unknown");
    expectSearchesWalk(order);
    EXPECT_EQ(searched("v7").front(), (Choice{"case_rd", 0}));
    EXPECT_EQ(searched("sel_a").front(), (Choice{"pick_rd", 0}));

    // A value that the computation of a command reads changes what the command carries.
    db->WriteValue(var("selector"), Variant(1));
    std::reverse(order.begin(), order.end());
    expectSearchesWalk(order);
    EXPECT_EQ(searched("sel_a").front(), (Choice{"late_rd", 0}));
    EXPECT_EQ(searched("sel_b").front(), (Choice{"pick_rd", 0}));

    // The list grows: a command reads a variable none read before, another one is written
    // again, and an earlier reader still comes first.
    dd->objects.clear();
    dd->commands.Clear();
    addCommand("new_rd", 0, {{{}, items({item("v28"), item("v0")})}});
    addCommand("new_wr", 1, {{items({item("v29")}), {}}});
    initialize();
    ASSERT_EQ(kernel->Commands()->Count(), 34);
    expectSearchesWalk(order);
    EXPECT_EQ(searched("v28"), (std::vector<Choice>{{"new_rd", 0}}));
    EXPECT_EQ(written("v29"), (Choice{"new_wr", 0}));

    db->WriteValue(var("selector"), Variant(0));
    expectSearchesWalk(names);
}

} // namespace
} // namespace kerneltest
