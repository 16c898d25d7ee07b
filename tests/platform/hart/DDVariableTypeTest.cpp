/*
 * Covers the value ranges and enumeration lists of a variable type and the independence of its
 * copies. Ranges are read by zero-based index and answer null outside the defined ones, whereas
 * enumeration entries are read by one-based position and throw there. The copy test applies one
 * change after another to either side of a copy and compares both with an untouched snapshot, then
 * looks at what a move leaves behind.
 */
#include "platform/hart/DDVariableType.h"

#include "tests/support/ComErrorMatchers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using platform::com::kSubscriptOutOfRange;
using platform::com::Variant;
using platform::hart::DDEnumList;
using platform::hart::DDVariableType;
using testsupport::throwsComError;

TEST(DDVariableType, RangesAnswerNullOutsideTheDefinedOnes) {
    DDVariableType type(platform::hart::ddvTFloat, 4);
    // The upper bound is the last valid index, the count less one, so a type without ranges
    // answers -1.
    EXPECT_EQ(type.RangeUpperBound(), -1);
    EXPECT_TRUE(type.MinValue(0).isNull());

    type.AddRange(Variant(0.0), Variant(100.0));
    type.AddRange(Variant::null(), Variant(-5.0)); // open lower bound

    EXPECT_EQ(type.RangeCount(), 2);
    EXPECT_EQ(type.RangeUpperBound(), 1);
    // Index 1 is a defined range with an open lower end, so a null minimum alone does not mean
    // that the range is missing. Indexes -1 and 2 lie outside, and both of their ends are null.
    const struct {
        int index;
        bool minNull, maxNull;
    } cases[] = {{-1, true, true}, {0, false, false}, {1, true, false}, {2, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(type.MinValue(c.index).isNull(), c.minNull);
        EXPECT_EQ(type.MaxValue(c.index).isNull(), c.maxNull);
    }
    EXPECT_EQ(type.MaxValue(0), Variant(100.0));
    EXPECT_EQ(type.MaxValue(1), Variant(-5.0));
}

TEST(DDEnumList, LooksUpByValueAndByOneBasedPosition) {
    DDEnumList list;
    list.Add(32, "degC");
    list.Add(33, "degF");
    list.Add(7, "bar");

    ASSERT_NE(list.ItemByValue(33), nullptr);
    EXPECT_EQ(list.ItemByValue(33)->Description(), "degF");
    EXPECT_EQ(list.ItemByValue(1), nullptr);
    EXPECT_EQ(list.Item(1).Value(), 32);
    EXPECT_EQ(list.Item(3).Value(), 7);
    EXPECT_THAT([&] { list.Item(0); }, throwsComError(kSubscriptOutOfRange));
    EXPECT_THAT([&] { list.Item(4); }, throwsComError(kSubscriptOutOfRange));
    // The largest value is found by comparing values, not by position: the last entry added is 7.
    EXPECT_EQ(list.LargestValue(), 33);
}

TEST(DDVariableType, EnumEqualsComparesEntries) {
    DDVariableType a(platform::hart::ddvTEnumerated, 1);
    DDVariableType b = a;
    EXPECT_TRUE(a.EnumEquals(b));
    a.EnumList().emplace().Add(1, "On");
    EXPECT_FALSE(a.EnumEquals(b));
    b.SetEnumList(a.EnumList());
    EXPECT_TRUE(a.EnumEquals(b));
    // The list was handed over by value, so this entry reaches only b and the two types differ
    // again.
    b.EnumList()->Add(2, "Off");
    EXPECT_FALSE(a.EnumEquals(b));
}

// Copies share their state until one changes: a change through any member, the non-const
// accessors included, must reach only the object it was made on.
TEST(DDVariableType, CopiesStayIndependentWhateverChangesThem) {
    DDVariableType original(platform::hart::ddvTEnumerated, 1);
    original.EnumList().emplace().Add(1, "On");
    original.AddRange(Variant(0), Variant(1));
    const DDVariableType before = original;

    // Each change must alter something that equality compares, because the loop also expects the
    // changed object to differ from the snapshot.
    const std::vector<std::pair<const char*, void (*)(DDVariableType&)>> changes = {
        {"enumeration entry", [](DDVariableType& t) { t.EnumList()->Add(2, "Off"); }},
        {"enumeration entry text",
         [](DDVariableType& t) { t.EnumList()->Item(1).SetDescription("Ein"); }},
        {"bit enumeration", [](DDVariableType& t) { t.BitEnumList().emplace(); }},
        {"range", [](DDVariableType& t) { t.AddRange(Variant(5), Variant(6)); }},
        {"ranges cleared", [](DDVariableType& t) { t.ClearRanges(); }},
        {"size", [](DDVariableType& t) { t.SetSize(2); }},
        {"display format", [](DDVariableType& t) { t.SetDisplayFormat("5.2f"); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        DDVariableType copy = original;
        change(copy);
        EXPECT_EQ(original, before) << "a change of the copy reached the original";
        EXPECT_NE(copy, before);
        // The second half changes the source of the copy instead, since shared state has to be
        // split whichever side is written to first.
        DDVariableType other = original;
        change(original);
        EXPECT_EQ(other, before) << "a change of the original reached the copy";
        // Puts the original back so that the next change starts from the same state.
        original = before;
    }

    DDVariableType moved = std::move(original);
    EXPECT_EQ(moved, before);
    EXPECT_EQ(original, DDVariableType()) << "a moved-from type reads as a new one";
    // If empty types shared one default state, a write that failed to split it would show in the
    // size of the next new type.
    original.SetSize(3);
    EXPECT_EQ(DDVariableType().Size(), 0) << "changing it leaves new types alone";
}

} // namespace
