/*
 * Checks how GUIDs are created and parsed. The fixture replaces the random source by a counter, so
 * the text of a created GUID can be compared exactly. The other tests run without that counter and
 * look at the version bits, the variant bits and distinctness.
 */
#include "platform/com/Guid.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace platform::com;

namespace {

// Hands out 0x00, 0x01, 0x02, ... so that created GUIDs are known in advance.
class CountingSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Guid::setRandomSource([this](std::span<std::uint8_t, 16> bytes) {
            for (auto& byte : bytes)
                byte = next++;
        });
    }
    // The lambda holds a pointer to this fixture, so it must go before the fixture does.
    void TearDown() override { Guid::setRandomSource(nullptr); }
    std::uint8_t next = 0;
};

} // namespace

TEST_F(CountingSourceTest, CreatedGuidsAreVersion4FromTheInjectedSource) {
    const Guid first = Guid::create();
    EXPECT_EQ(first.toString(), "00010203-0405-4607-8809-0A0B0C0D0E0F");
    EXPECT_EQ(first.toBracedString(), "{00010203-0405-4607-8809-0A0B0C0D0E0F}");
    // The counter runs on, so this GUID starts at 0x10. In byte 8 just the top two bits are
    // replaced: 0x18 becomes 0x98, as 0x08 became 0x88 above.
    EXPECT_EQ(Guid::create().toString(), "10111213-1415-4617-9819-1A1B1C1D1E1F");
}

TEST(Guid, SystemSourceGivesDistinctVersion4Guids) {
    std::unordered_set<Guid> seen;
    for (int i = 0; i < 100; ++i) {
        const Guid guid = Guid::create();
        EXPECT_EQ(guid.bytes()[6] >> 4, 4);
        EXPECT_EQ(guid.bytes()[8] & 0xC0, 0x80);
        EXPECT_TRUE(seen.insert(guid).second);
    }
}

TEST(Guid, ParsesTheTextFormsAndRejectsOthers) {
    const auto id = Guid::parse("{be5e2871-e5de-11d6-8b1d-0002b362028a}");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->toBracedString(), "{BE5E2871-E5DE-11D6-8B1D-0002B362028A}");
    EXPECT_EQ(Guid::parse("BE5E2871-E5DE-11D6-8B1D-0002B362028A"), id);
    for (const char* bad :
         {"", "{BE5E2871-E5DE-11D6-8B1D-0002B362028A", "BE5E2871E5DE11D68B1D0002B362028A",
          "BE5E2871-E5DE-11D6-8B1D-0002B362028G", "{BE5E2871-E5DE-11D6-8B1D_0002B362028A}",
          "BE5E2871-E5DE-11D6-8B1D-0002B362028A0"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Guid::parse(bad));
    }
    EXPECT_TRUE(Guid().isNil());
    EXPECT_EQ(Guid().toString(), "00000000-0000-0000-0000-000000000000");
}
