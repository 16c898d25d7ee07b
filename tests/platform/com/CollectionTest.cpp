/*
 * Checks a list whose elements are reached by one-based position or by an optional key that
 * ignores case. Cases build a list with add, addBefore and addAfter, then look elements up, remove
 * them or provoke errors, and compare the whole order through iteration. Numbers select positions
 * and texts select keys, also when wrapped in a Variant. The larger cases fill and thin out the
 * list to show that keys still lead to the right elements after growth, removal and moving.
 */
#include "platform/com/Collection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform::com;

namespace {

// Gives the number of the ComError that the step raises, or 0 if it raises nothing. Other
// exceptions pass through and fail the test.
HRESULT errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const ComError& e) {
        return e.number();
    }
    return 0;
}

// Copies the elements by iterating, so comparing the result also checks the iteration order.
template <class T> std::vector<T> contents(const Collection<T>& collection) {
    return std::vector<T>(collection.begin(), collection.end());
}

} // namespace

TEST(Collection, PositionsAreOneBasedInInsertionOrder) {
    Collection<std::string> list;
    list.add("a");
    list.add("b", "KeyB");
    list.add("c");
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(1), "a");
    EXPECT_EQ(list.item(3), "c");
    EXPECT_EQ(list.item("keyb"), "b");
    EXPECT_EQ(contents(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.keyOf(2), "KeyB"); // the key keeps the case it was given
    EXPECT_EQ(list.keyOf(1), std::nullopt);
}

TEST(Collection, KeysIgnoreCaseAlsoBeyondAscii) {
    Collection<int> list;
    list.add(1, "Größe");
    list.add(2, "ÄRGER");
    list.add(3, "Значение");
    list.add(4, "ΣΙΓΜΑ");
    EXPECT_EQ(list.item("GRÖßE"), 1);
    EXPECT_EQ(list.item("ärger"), 2);
    EXPECT_EQ(list.item("ЗНАЧЕНИЕ"), 3);
    EXPECT_EQ(list.item("σιγμα"), 4);
    // The key matches "ÄRGER" from above when case is ignored, so it is refused.
    EXPECT_EQ(errorOf([&] { list.add(5, "äRgEr"); }), kDuplicateKey);
    EXPECT_EQ(list.count(), 4); // the refused element is not added
    // Only case is ignored: "a" does not stand for "Ä".
    EXPECT_FALSE(list.contains("arger"));
    // A truncated UTF-8 sequence is its own key, never a match for another text.
    list.add(6, std::string("\xC3"));
    EXPECT_EQ(list.item(std::string("\xC3")), 6);
    EXPECT_FALSE(list.contains("\xC3\xA4"));
}

TEST(Collection, ErrorsAsTheRuntimeRaisesThem) {
    Collection<int> list;
    list.add(10, "a");
    list.add(20);
    // The steps capture the list by reference and run one after another on the same two elements,
    // so a step that changed it would disturb the later ones.
    const struct {
        const char* name;
        std::function<void()> step;
        HRESULT error;
    } cases[] = {
        {"item 0", [&] { list.item(0); }, kSubscriptOutOfRange},
        {"item 3", [&] { list.item(3); }, kSubscriptOutOfRange},
        {"item missing key", [&] { list.item("b"); }, kInvalidProcedureCall},
        {"remove 3", [&] { list.remove(3); }, kSubscriptOutOfRange},
        {"remove missing key", [&] { list.remove("b"); }, kInvalidProcedureCall},
        {"duplicate key", [&] { list.add(30, "A"); }, kDuplicateKey},
        {"before 0", [&] { list.addBefore(30, std::nullopt, 0); }, kSubscriptOutOfRange},
        {"after 3", [&] { list.addAfter(30, std::nullopt, 3); }, kSubscriptOutOfRange},
        {"before missing key", [&] { list.addBefore(30, std::nullopt, "zz"); },
         kInvalidProcedureCall},
        {"variant null", [&] { list.item(Variant::null()); }, kInvalidUseOfNull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.step), c.error);
    }
    // None of the refused calls may have added, removed or moved an element.
    EXPECT_EQ(contents(list), (std::vector<int>{10, 20}));
    // find reports a missing key with a null pointer, where item raises an error.
    EXPECT_EQ(list.find("zz"), nullptr);
    EXPECT_EQ(*list.find("A"), 10);
}

TEST(Collection, InsertsBeforeAndAfterPositionsAndKeys) {
    Collection<int> list;
    list.add(1, "one");
    list.add(3, "three");
    list.addAfter(2, "two", 1);        // behind the first
    list.addBefore(0, "zero", 1);      // in front of all
    list.addAfter(4, "four", "THREE"); // behind the last, by key
    list.addBefore(25, std::nullopt, "three");
    // The list grows from 1 3 to 1 2 3, 0 1 2 3 and 0 1 2 3 4; then 25 goes in front of "three".
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 25, 3, 4}));
    EXPECT_EQ(list.item("two"), 2);
    EXPECT_EQ(list.item("four"), 4);
}

TEST(Collection, RemovesByPositionAndKeyKeepingKeysUsable) {
    Collection<int> list;
    for (int i = 1; i <= 5; ++i)
        list.add(i * 10, "k" + std::to_string(i));
    list.remove(1);
    list.remove("K3");
    list.remove(Variant("k5"));
    // 10, 30 and 50 are gone by now, leaving 20 and 40, so position 2 is the 40.
    list.remove(Variant(2.0)); // a number selects a position: now "k4"
    EXPECT_EQ(contents(list), (std::vector<int>{20}));
    EXPECT_FALSE(list.contains("k1"));
    EXPECT_FALSE(list.contains("k4"));
    list.add(99, "k1"); // a removed key is free again
    EXPECT_EQ(list.item(Variant("K1")), 99);
    // A short selects a position as well; 99 was added behind the 20.
    EXPECT_EQ(list.item(Variant(short(1))), 20);
}

TEST(Collection, CopiesAreIndependentAndSwapExchangesWholeLists) {
    Collection<int> a;
    a.add(1, "x");
    Collection<int> b = a;
    // item gives a reference into b, so the assignment changes b's element and must not reach a.
    b.item("x") = 2;
    b.add(3, "y");
    EXPECT_EQ(a.item("x"), 1);
    EXPECT_FALSE(a.contains("y"));
    swap(a, b);
    // a now has the two elements that b had, and their keys came along.
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(a.item("Y"), 3);
    EXPECT_EQ(b.item("X"), 1);
    Collection<int> moved = std::move(a);
    EXPECT_EQ(moved.item("y"), 3);
}

TEST(Collection, ManyKeysStayFindableThroughGrowth) {
    Collection<int> list;
    list.add(0, "key0");
    // Inserting behind position 1 pushes all earlier insertions back by one, so the keys have to
    // follow elements whose positions keep changing.
    for (int i = 1; i < 2000; ++i)
        list.addAfter(i, "key" + std::to_string(i), 1);
    // Every element went in behind the first, so the order is 0, then newest to oldest.
    EXPECT_EQ(list.item(1), 0);
    EXPECT_EQ(list.item(2), 1999);
    EXPECT_EQ(list.item(2000), 1);
    // Samples every 97th key, in the other case.
    for (int i = 0; i < 2000; i += 97)
        EXPECT_EQ(list.item("KEY" + std::to_string(i)), i);
}

TEST(Collection, RemovingManyKeysLeavesTheOthersFindable) {
    // Keys removed from the middle of long runs of colliding slots must not hide the keys
    // stored behind them; a moved-from collection starts again empty.
    Collection<int> list;
    for (int i = 0; i < 3000; ++i)
        list.add(i, "Key" + std::to_string(i));
    for (int i = 0; i < 3000; i += 3)
        list.remove("KEY" + std::to_string(i));
    // Every third of the 3000 keys, 0 to 2997, is gone: 1000 in all.
    ASSERT_EQ(list.count(), 2000);
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        const int* found = list.find("key" + std::to_string(i));
        if (i % 3 == 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_TRUE(found && *found == i);
    }
    // Adds the removed keys again with negative values, so a lookup that found a stale element
    // would show.
    for (int i = 0; i < 3000; i += 3)
        list.add(-i, "key" + std::to_string(i));
    EXPECT_EQ(list.item("KEY2998"), 2998);
    // 2991 is a multiple of 3 and was added again, while 2998 is not and kept its first value.
    EXPECT_EQ(list.item("KEY2991"), -2991);
    Collection<int> moved = std::move(list);
    EXPECT_EQ(moved.item("key0"), 0);
    EXPECT_EQ(list.count(), 0); // NOLINT(bugprone-use-after-move): moved-from state is defined
    // The key moved away with the old contents, so it is free here and takes a new value.
    list.add(7, "key0");
    EXPECT_EQ(list.item("KEY0"), 7);
}
