#include "platform/hart/DDVariableType.h"

#include "tests/support/ComErrorMatchers.h"

#include <gtest/gtest.h>

namespace {

using platform::com::kSubscriptOutOfRange;
using platform::com::Variant;
using platform::hart::DDEnumList;
using platform::hart::DDVariableType;
using testsupport::throwsComError;

TEST(DDVariableType, RangesAnswerNullOutsideTheDefinedOnes) {
    DDVariableType type(platform::hart::ddvTFloat, 4);
    EXPECT_EQ(type.RangeUpperBound(), -1);
    EXPECT_TRUE(type.MinValue(0).isNull());

    type.AddRange(Variant(0.0), Variant(100.0));
    type.AddRange(Variant::null(), Variant(-5.0)); // open lower bound

    EXPECT_EQ(type.RangeCount(), 2);
    EXPECT_EQ(type.RangeUpperBound(), 1);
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
    b.EnumList()->Add(2, "Off");
    EXPECT_FALSE(a.EnumEquals(b));
}

} // namespace
