/*
 * Checks how the ShowDDInformation answer follows the registry and how single registry values are
 * read with a default. Each test builds registry text, installs it through ScopedRegistry for the
 * length of a scope, and then asks. The answer is kept per thread and outlives the registry it
 * came from, so the fixture empties the cache before and after its tests.
 */
#include "Lib/common/DDConstants.h"

#include "Lib/common/RegUtil.h"
#include "platform/registry/RegistryAccess.h"
#include "tests/Lib/common/RegistryFixture.h"

#include <gtest/gtest.h>

#include <thread>

using platform::registry::ScopedRegistry;
using testsupport::dtmSection;
using testsupport::registryOf;

namespace {

class DDConstantsTest : public ::testing::Test {
protected:
    void SetUp() override { lib::DDConstants::resetThreadCache(); }
    void TearDown() override { lib::DDConstants::resetThreadCache(); }
};

} // namespace

TEST_F(DDConstantsTest, ShowDDInformationIsTheDtmKeyValueAndTrueWhenUnreadable) {
    const struct {
        std::string registry;
        bool expected;
    } cases[] = {
        {"", true},
        {dtmSection(), true},
        {dtmSection() + "\"ShowDDInformation\"=dword:00000000\n", false},
        {dtmSection() + "\"ShowDDInformation\"=dword:00000002\n", true},
        {dtmSection() + "\"ShowDDInformation\"=\"0\"\n", false},
        {dtmSection() + "\"ShowDDInformation\"=\"no\"\n", true},
        // The DD library's sub-key plays no part.
        {dtmSection() + dtmSection("SamplePT7.DDDataModel") + "\"ShowDDInformation\"=dword:0\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registry);
        // The first row answers true; kept, that answer would also be given for the dword 0 row,
        // which expects false.
        lib::DDConstants::resetThreadCache();
        const ScopedRegistry registry(registryOf(c.registry));
        EXPECT_EQ(lib::DDConstants::GetShowDDInformation(), c.expected);
    }
}

TEST_F(DDConstantsTest, FirstAnswerOnAThreadStaysForThatThread) {
    {
        const ScopedRegistry registry(registryOf(""));
        EXPECT_TRUE(lib::DDConstants::GetShowDDInformation());
    }
    const ScopedRegistry registry(registryOf(dtmSection() + "\"ShowDDInformation\"=dword:0\n"));
    EXPECT_TRUE(lib::DDConstants::GetShowDDInformation());

    // The start value is the opposite of the expected one, so a thread that assigned nothing would
    // fail the check. The join has to come before the variable is read.
    bool otherThread = true;
    std::thread([&] { otherThread = lib::DDConstants::GetShowDDInformation(); }).join();
    EXPECT_FALSE(otherThread);
    EXPECT_TRUE(lib::DDConstants::GetShowDDInformation());
}

TEST(RegUtil, ReadRegValueAnswersTheStoredValueOrTheDefault) {
    const ScopedRegistry registry(registryOf(dtmSection("SamplePT7.DDDataModel") +
                                             "\"Vendor\"=\"Tarvik Instruments\"\n"
                                             "\"Count\"=dword:0000000a\n"));
    const auto key = platform::registry::RegistryAccess().KeyFromPath(
        lib::RegUtil::dataModelKeyPath("SamplePT7"));
    ASSERT_TRUE(key);
    // The name is found in spite of its case, and the default 0 does not turn the stored text into
    // a number. Below, dword 0000000a is hexadecimal and reads as 10.
    EXPECT_EQ(lib::RegUtil::ReadRegValue(key, "vendor", 0), lib::Variant("Tarvik Instruments"));
    EXPECT_EQ(lib::RegUtil::ReadRegValue(key, "Count", ""), lib::Variant(10));
    EXPECT_EQ(lib::RegUtil::ReadRegValue(key, "Date", "unknown"), lib::Variant("unknown"));
    // A null key is no error here: the default comes back.
    EXPECT_EQ(lib::RegUtil::ReadRegValue(nullptr, "Vendor", 7), lib::Variant(7));
}
