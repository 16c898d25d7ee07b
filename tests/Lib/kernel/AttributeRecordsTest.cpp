/*
 * Checks a container of records looked up by name without regard to case. One long run takes 500
 * names through insertion, replacement, removal, reinsertion and clearing, so each stage works on
 * what the earlier ones left behind.
 */
#include "Lib/kernel/AttributeRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lib::AttributeRecord;
using lib::AttributeRecords;
using platform::com::FoldedKey;

TEST(AttributeRecords, KeepsReplacesAndDropsRecordsByNameInAnyCase) {
    AttributeRecords records;
    // Enough names that dropping moves entries about and the index grows several times.
    for (int i = 0; i < 500; ++i)
        records.keep("Var_" + std::to_string(i), AttributeRecord{{}, i % 2 == 0});
    const auto replaced = records.keep("VAR_7", AttributeRecord{{}, true});
    for (int i = 0; i < 500; i += 5)
        records.drop("var_" + std::to_string(i));
    records.drop("no such name");
    for (int i = 0; i < 500; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "vAR_" + std::to_string(i);
        const auto found = records.find(FoldedKey(name));
        if (i % 5 == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            // Entry 7 went in as false, since 7 % 2 is 1, and the replacement turned it true, so
            // it is the one odd index expected to be dynamic.
            EXPECT_EQ(found->dynamic, i == 7 || i % 2 == 0);
        }
    }
    EXPECT_EQ(records.find(FoldedKey("var_7")), replaced);
    records.keep("Var_0", AttributeRecord{{}, true});
    EXPECT_NE(records.find(FoldedKey("VAR_0")), nullptr);
    records.clear();
    EXPECT_EQ(records.find(FoldedKey("var_1")), nullptr);
}

} // namespace
