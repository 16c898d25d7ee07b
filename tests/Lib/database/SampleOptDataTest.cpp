#include "Lib/database/COptDataReader.h"

#include "tests/support/SampleDDSet.h"

#include "platform/hart/DDVariable.h"
#include "platform/hart/KernelInformation.h"

#include <gtest/gtest.h>

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

/// The sample DD's own optimisation file, read from its installed DD folder.
class SampleOptDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto information = testsupport::createSampleKernelInformation();
        ASSERT_TRUE(reader.ReadFile(lib::COptDataReader::OptDataFile(*information)))
            << reader.ErrorReport();
    }

    std::shared_ptr<lib::COptCommandData> arrayCommand(const std::string& command) const {
        for (const auto& entry : reader.ArrayCommands())
            if (entry->Command().Name() == command)
                return entry;
        return nullptr;
    }

    testsupport::SampleDDSet dd;
    lib::COptDataReader reader;
};

TEST_F(SampleOptDataTest, FileOfTheSampleDDReadsWithoutProblems) {
    EXPECT_EQ(reader.ErrorReport(), "");
    EXPECT_TRUE(reader.StaticObjects().contains("manufacturer_id"));
    EXPECT_TRUE(reader.StaticObjects().contains("response_code"));
    EXPECT_EQ(reader.ArrayCommands().count(), 2);
}

TEST_F(SampleOptDataTest, ArrayCommandResolvesToTheTransactionOfTheAskedElement) {
    const struct {
        const char* element;
        std::int32_t index;
    } cases[] = {{"display_line2_var", 2}, {"display_line1_var", 1}};
    const auto read = arrayCommand("read_display_line");
    const auto write = arrayCommand("write_display_line");
    ASSERT_TRUE(read && write);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const DDObjectRef element(c.element, DDObjectKind::Variable);
        for (const bool forWrite : {false, true}) {
            const auto found = forWrite ? write->FindWriteCommand(*dd.components, element)
                                        : read->FindReadCommand(*dd.components, element);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->Command().Number(), forWrite ? 133 : 132);
            EXPECT_EQ(dd.workerDB->Object("display_line_index").MakeVariable().Value().toInt32(),
                      c.index);
            const auto& items = forWrite ? found->Transaction()->RequestItems()
                                         : found->Transaction()->ReplyItems();
            bool named = false;
            for (const auto& item : items)
                named = named || (item.Reference() && item.Reference()->Compare(element));
            EXPECT_TRUE(named);
        }
    }
    EXPECT_FALSE(read->FindWriteCommand(*dd.components,
                                        DDObjectRef("display_line1_var", DDObjectKind::Variable)));
    EXPECT_FALSE(
        read->FindReadCommand(*dd.components, DDObjectRef("pv_value", DDObjectKind::Variable)));
}

} // namespace
