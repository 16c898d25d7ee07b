#include "Lib/kernel/CommandIndex.h"

#include "platform/hart/DDCommand.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDTransactionList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using lib::CommandIndex;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

/// What the index is told about one position, kept to answer by walking every position.
struct Told {
    bool settled = false;
    std::int32_t operation = CommandIndex::kAnyOperation;
    CommandIndex::Names names;
    bool indexed = false;
};

/// The first position after `after` that a walk over every position must not pass over.
std::int32_t walk(const std::vector<Told>& told, std::int32_t after, const std::string& name,
                  bool indexed, std::int32_t operation) {
    for (std::int32_t position = after + 1; position <= static_cast<std::int32_t>(told.size());
         ++position) {
        const Told& at = told[static_cast<std::size_t>(position) - 1];
        if (!at.settled)
            return position;
        if (at.operation != CommandIndex::kAnyOperation && at.operation != operation)
            continue;
        if (indexed ? at.indexed : at.names.contains(name))
            return position;
    }
    return 0;
}

TEST(CommandIndex, NamesThePositionsAWalkOverTheListWouldStopAt) {
    std::mt19937 random(20240611);
    const auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    const std::vector<std::string> vocabulary = {"pv", "PV", "sv", "tag", "unit", "range"};
    CommandIndex index;
    for (int round = 0; round < 40; ++round) {
        const auto count = std::uniform_int_distribution<std::int32_t>(0, 30)(random);
        index.reset(count);
        std::vector<Told> told(static_cast<std::size_t>(count));
        for (int step = 0; step < 60; ++step) {
            if (count > 0) {
                const auto position = std::uniform_int_distribution<std::int32_t>(1, count)(random);
                Told next;
                next.settled = true;
                next.indexed = chance(20);
                next.operation = chance(30) ? CommandIndex::kAnyOperation : (chance(50) ? 0 : 1);
                for (const auto& name : vocabulary)
                    if (chance(25))
                        next.names.insert(name);
                Told& at = told[static_cast<std::size_t>(position) - 1];
                // A settled position stays as it was first told.
                if (!at.settled) {
                    if (next.operation == CommandIndex::kAnyOperation) {
                        index.settle(position, next.names, next.indexed);
                    } else {
                        platform::hart::DDCommand command(
                            DDObjectRef("cmd", DDObjectKind::Command));
                        command.SetOperation(next.operation);
                        platform::hart::DDTransaction transaction(0);
                        platform::hart::DDDataItemList request;
                        platform::hart::DDDataItemList reply;
                        for (const auto& name : next.names)
                            reply.Add(platform::hart::DDDataItem(
                                DDObjectRef(name, DDObjectKind::Variable)));
                        if (next.indexed) {
                            platform::hart::DDDataItem slot(
                                DDObjectRef("slot", DDObjectKind::Variable));
                            slot.SetIndex(true);
                            request.Add(slot);
                            next.names.insert("slot");
                        }
                        transaction.SetRequestItems(std::move(request));
                        transaction.SetReplyItems(std::move(reply));
                        platform::hart::DDTransactionList transactions;
                        transactions.Add(std::move(transaction));
                        command.SetTransactions(std::move(transactions));
                        index.settle(position, command);
                    }
                    at = next;
                }
                EXPECT_TRUE(index.isSettled(position));
            }
            for (const auto& name : {"pv", "Sv", "range", "slot", "none"})
                for (const bool indexed : {false, true})
                    for (const std::int32_t operation : {0, 1})
                        for (std::int32_t after = 0; after <= count; ++after) {
                            const auto expected = walk(told, after, name, indexed, operation);
                            ASSERT_EQ(index.next(after, DDObjectRef(name, DDObjectKind::Variable),
                                                 indexed, operation),
                                      expected)
                                << "round " << round << " step " << step << ": " << name
                                << (indexed ? " indexed" : "") << " op " << operation << " after "
                                << after;
                        }
        }
    }
}

TEST(CommandIndex, PositionsOutsideTheListAreNeitherSettledNorNamed) {
    CommandIndex index;
    index.reset(3);
    index.settle(0, CommandIndex::Names{"pv"}, false);
    index.settle(4, CommandIndex::Names{"pv"}, false);
    EXPECT_FALSE(index.isSettled(0));
    EXPECT_FALSE(index.isSettled(4));
    EXPECT_EQ(index.next(0, DDObjectRef("pv", DDObjectKind::Variable), false, 0), 1);
    for (std::int32_t position = 1; position <= 3; ++position)
        index.settle(position, CommandIndex::Names{}, false);
    EXPECT_EQ(index.next(0, DDObjectRef("pv", DDObjectKind::Variable), false, 0), 0);
    index.reset(2);
    EXPECT_EQ(index.count(), 2);
    EXPECT_FALSE(index.isSettled(1));
    EXPECT_EQ(index.next(1, DDObjectRef("pv", DDObjectKind::Variable), false, 0), 2);
}

} // namespace
