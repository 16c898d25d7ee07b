/*
 * Checks 1-based lists of object references, in which an entry matches by name, letter case and
 * kind together and a lookup answers 0 when nothing matches. The tests fill a list with three
 * shared references, two of which differ in kind alone, and then ask for positions. Edits come
 * next: a removal shifts later positions, a copy has to part from its source at the first change,
 * and long lists have to answer exactly as a plain scan would. The last test turns to the second
 * list type, which raises an error for a position outside its range.
 */
#include "platform/hart/RefList.h"

#include "platform/hart/DDObjectCollection.h"
#include "platform/hart/DDObjectList.h"
#include "tests/support/ComErrorMatchers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::com::kSubscriptOutOfRange;
using platform::hart::DDObjectCollection;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectList;
using platform::hart::DDObjectRef;
using testsupport::throwsComError;

// This reference and the next share a name and differ in kind, so a lookup that ignored the kind
// would find the wrong one in the tests below.
const DDObjectRef cmd1("read_pv", DDObjectKind::Command);
const DDObjectRef method("read_pv", DDObjectKind::Method);
const DDObjectRef cmd2("write_pv", DDObjectKind::Command);

TEST(DDObjectRef, CompareNeedsSameNameCaseAndKind) {
    EXPECT_TRUE(cmd1.Compare(DDObjectRef("read_pv", DDObjectKind::Command)));
    EXPECT_FALSE(cmd1.Compare(method));
    EXPECT_FALSE(cmd1.Compare(DDObjectRef("READ_PV", DDObjectKind::Command)));
    EXPECT_TRUE(DDObjectRef().IsUnset());
}

TEST(DDObjectCollection, FindHonoursKindAndStartPosition) {
    DDObjectCollection list;
    list.Add(cmd1);   // 1
    list.Add(method); // 2
    list.Add(cmd2);   // 3
    list.Add(cmd1);   // 4: duplicates are kept

    // The search begins at position from and includes it. Looking for the command read_pv from 2
    // passes the method at 2 and write_pv at 3 and answers 4. A start of 0 works like 1, and a
    // start past the end, 5 in a list of four, answers 0 instead of raising an error.
    const struct {
        const char* name;
        DDObjectKind kind;
        std::int32_t from, found;
    } cases[] = {
        {"read_pv", DDObjectKind::Command, 1, 1},  {"read_pv", DDObjectKind::Command, 2, 4},
        {"read_pv", DDObjectKind::Method, 1, 2},   {"read_pv", DDObjectKind::Method, 3, 0},
        {"write_pv", DDObjectKind::Command, 0, 3}, {"Read_PV", DDObjectKind::Command, 1, 0},
        {"read_pv", DDObjectKind::Command, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " from " << c.from);
        EXPECT_EQ(list.Find(c.name, c.kind, c.from), c.found);
    }
}

TEST(DDObjectCollection, RemovingShiftsPositionsAndLookupsFollow) {
    DDObjectCollection list;
    list.Add(cmd1);
    list.Add(method);
    list.Add(cmd2);
    list.Add(cmd1);

    // The kernel's removal loop: find from 1, remove, find again, until nothing is found.
    for (auto at = list.Find(cmd1.Name(), cmd1.Kind(), 1); at != 0;
         at = list.Find(cmd1.Name(), cmd1.Kind(), 1))
        list.Remove(at);

    // The loop removed position 1, which left method, cmd2, cmd1; the next search found cmd1 at 3,
    // and the one after that answered 0. The two survivors keep their order.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(1), method);
    EXPECT_EQ(list.Item(2), cmd2);
    EXPECT_EQ(list.Find("write_pv", DDObjectKind::Command), 2);
    EXPECT_FALSE(list.Contains(cmd1));

    // The new entry goes to the end, so a lookup that remembered the old positions 1 or 4 would be
    // caught here.
    list.Add(cmd1);
    EXPECT_EQ(list.Find(cmd1.Name(), cmd1.Kind()), 3);
}

TEST(DDObjectCollection, CopiesAreIndependentWhicheverSideChanges) {
    // Copies share their items until one side changes: the other side must keep its own.
    const auto names = [](const DDObjectCollection& list) {
        std::vector<std::string> result;
        for (const auto& ref : list)
            result.push_back(ref.Name());
        return result;
    };
    const struct {
        const char* name;
        std::function<void(DDObjectCollection&)> change;
        // Marks changes that need an entry to work on; they are skipped for the empty list.
        bool needsItems;
    } changes[] = {
        {"add", [](DDObjectCollection& list) { list.Add(cmd2); }, false},
        {"remove", [](DDObjectCollection& list) { list.Remove(1); }, true},
        {"remove by reference", [](DDObjectCollection& list) { list.RemoveRef(cmd1); }, true},
        {"clear", [](DDObjectCollection& list) { list.Clear(); }, false},
        {"assign", [](DDObjectCollection& list) { list = DDObjectCollection(); }, false},
    };
    for (const auto& c : changes) {
        for (const bool changeTheCopy : {true, false}) {
            SCOPED_TRACE(std::string(c.name) +
                         (changeTheCopy ? " on the copy" : " on the original"));
            // Length 0 checks that a copy of an empty list is independent too; length 2 gives cmd1
            // followed by method.
            for (const int length : {0, 2}) {
                if (length == 0 && c.needsItems)
                    continue;
                DDObjectCollection original;
                for (int i = 0; i < length; ++i)
                    original.Add(i == 0 ? cmd1 : method);
                auto copy = original.Copy();
                const auto before = names(original);
                c.change(changeTheCopy ? copy : original);
                EXPECT_EQ(names(changeTheCopy ? original : copy), before);
                // The names alone cannot tell cmd1 from method, as both are read_pv. Contains also
                // looks at the kind, and cmd1 is present whenever the untouched side has entries.
                EXPECT_EQ((changeTheCopy ? original : copy).Contains(cmd1), length > 0);
            }
        }
    }
}

// Short lists are scanned, long ones go through an index that copies and removals drop: the
// answers must be those of a plain scan whatever the length and history of the list.
TEST(DDObjectCollection, LongListsAnswerAsAPlainScan) {
    // The reference answer: walks the positions one by one through Item and Compare, without using
    // Find. A start below 1 is raised to 1, because positions begin there.
    const auto scan = [](const DDObjectCollection& list, const DDObjectRef& ref,
                         std::int32_t from) {
        for (std::int32_t at = std::max(from, 1); at <= list.Count(); ++at)
            if (list.Item(at).Compare(ref))
                return at;
        return 0;
    };
    const auto expectScanAnswers = [&](const DDObjectCollection& list) {
        // filler7 is never in the list: the entry for i = 7 is cmd1, since 7 % 7 is 0. It
        // therefore covers the search for an absent name. The starts run from 0 to one past the
        // end to include both edges.
        for (const auto& ref : {cmd1, method, cmd2, DDObjectRef("filler7", DDObjectKind::Command)})
            for (std::int32_t from = 0; from <= list.Count() + 1; ++from)
                ASSERT_EQ(list.Find(ref.Name(), ref.Kind(), from), scan(list, ref, from))
                    << ref.Name() << " from " << from << " in " << list.Count();
    };
    DDObjectCollection list;
    for (int i = 0; i < 30; ++i) {
        list.Add(i % 7 == 0 ? cmd1
                            : DDObjectRef("filler" + std::to_string(i), DDObjectKind::Command));
        // Asking after each Add checks every length from 1 to 30, so the change from scanning to
        // the index is crossed wherever it lies.
        expectScanAnswers(list);
    }
    list.Add(method);
    list.Add(cmd2);
    expectScanAnswers(list);
    auto copy = list.Copy();
    // The copy changes after its source has already answered lookups, so positions remembered for
    // the source would be wrong here. The source is checked again afterwards to show that it kept
    // its own.
    copy.Remove(1);
    copy.Add(cmd1);
    expectScanAnswers(copy);
    expectScanAnswers(list);
    // Removing position 2 repeatedly keeps the first cmd1 and the last two entries, method and
    // cmd2, while the list shrinks back through the short lengths.
    while (list.Count() > 3) {
        list.Remove(2);
        expectScanAnswers(list);
    }
    DDObjectCollection moved = std::move(copy);
    moved.Add(method);
    expectScanAnswers(moved);
}

TEST(DDObjectList, PositionsOutsideTheListAreSubscriptErrors) {
    DDObjectList list;
    list.Add(cmd1);
    // With one entry, position 1 is the sole valid one; 0 and 2 are the nearest values on either
    // side. The lambda delays the call so that the matcher can catch the error.
    EXPECT_THAT([&] { list.Item(0); }, throwsComError(kSubscriptOutOfRange));
    EXPECT_THAT([&] { list.Item(2); }, throwsComError(kSubscriptOutOfRange));
    EXPECT_THAT([&] { list.Remove(2); }, throwsComError(kSubscriptOutOfRange));
    // Removing by reference reports through its result whether an entry was found, so a repeated
    // removal is no error.
    EXPECT_TRUE(list.RemoveRef(cmd1));
    EXPECT_FALSE(list.RemoveRef(cmd1));
}

} // namespace
