/*
 * Checks how a transaction list keeps its entries under a number and at a one-based position, and
 * how a transaction definition works on a command of its own. The list tests and the definition
 * test start from the same list built out of number order, and differing request item counts tell
 * its transactions apart. The last test sends a definition through a Variant and expects the same
 * object back.
 */
#include "platform/hart/DDTransactionList.h"

#include "platform/hart/DDTransactionDef.h"
#include "tests/support/ComErrorMatchers.h"

#include <gtest/gtest.h>

namespace {

using platform::com::kSubscriptOutOfRange;
using platform::com::Variant;
using platform::hart::DDCommand;
using platform::hart::DDDataItem;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDTransaction;
using platform::hart::DDTransactionDef;
using platform::hart::DDTransactionList;
using testsupport::throwsComError;

DDTransaction transaction(std::int16_t number, int requestItems) {
    DDTransaction t(number);
    for (int i = 0; i < requestItems; ++i)
        t.RequestItems().Add(DDDataItem(Variant(i)));
    return t;
}

// Transaction numbers and positions differ on purpose: number 1 sits at position 1, number 0
// at position 2, so a lookup that mixes them up finds the wrong one.
DDTransactionList numbersOutOfOrder() {
    DDTransactionList list;
    list.Add(transaction(1, 1));
    list.Add(transaction(0, 2));
    return list;
}

TEST(DDTransactionList, ByNumberAndByPositionAreDifferentLookups) {
    const auto list = numbersOutOfOrder();
    EXPECT_EQ(list.Item(1).Number(), 1);
    EXPECT_EQ(list.Item(2).Number(), 0);
    ASSERT_NE(list.ItemByNumber(0), nullptr);
    EXPECT_EQ(list.ItemByNumber(0)->RequestItems().Count(), 2);
    EXPECT_EQ(list.ItemByNumber(2), nullptr);
    EXPECT_EQ(list.First()->Number(), 1);
    EXPECT_THAT([&] { list.Item(0); }, throwsComError(kSubscriptOutOfRange));
}

TEST(DDTransactionList, AddStoresBackUnderTheNumberInPlace) {
    auto list = numbersOutOfOrder();
    // Number 0 already sits at position 2, so adding it again returns 2, keeps the count at 2 and
    // replaces the two-item entry with the five-item one. Number 3 is new and goes to the end, at
    // position 3.
    EXPECT_EQ(list.Add(transaction(0, 5)), 2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(2).RequestItems().Count(), 5);
    EXPECT_EQ(list.Add(transaction(3, 0)), 3);
}

TEST(DDTransactionDef, HoldsItsOwnCommandCopyAndFindsItsTransaction) {
    DDCommand command(DDObjectRef("read_pv", DDObjectKind::Command));
    command.SetNumber(3);
    command.Transactions() = numbersOutOfOrder();

    DDTransactionDef def(command, 0);
    def.Transaction()->ReplyItems().Add(DDDataItem(Variant(0)));

    EXPECT_EQ(def.Transaction()->ReplyItems().Count(), 1);
    // The reply item went into the definition's copy, so the command it was built from must still
    // have none.
    EXPECT_EQ(command.Transactions().ItemByNumber(0)->ReplyItems().Count(), 0);
    def.SetTransactionNumber(7);
    EXPECT_EQ(def.Transaction(), nullptr);
}

TEST(DDTransactionDef, TravelsInAVariantAsTheSameObject) {
    const auto def = std::make_shared<DDTransactionDef>(DDCommand(), 1);
    const Variant signal(def);
    // Comparing shared pointers compares addresses, so an equal but separate definition would fail
    // here.
    EXPECT_EQ(signal.toInterface<DDTransactionDef>(), def);
}

} // namespace
