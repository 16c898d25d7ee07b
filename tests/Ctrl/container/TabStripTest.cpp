#include "Ctrl/container/TabStrip.h"

#include "platform/com/ComError.h"
#include "platform/ui/Twips.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/support/ComErrorMatchers.h"

#include <gtest/gtest.h>

namespace {

using testsupport::throwsComError;

class TabStripTest : public ctrltest::CtrlTest {
protected:
    ctrl::TabStrip* strip = new ctrl::TabStrip(host.get());
};

TEST_F(TabStripTest, TabsAreFoundByKeyWithoutRegardToCase) {
    int clicks = 0;
    strip->setClickHandler([&] { ++clicks; });
    strip->Add("first");
    strip->Add("second");
    strip->SetCaption("FIRST", "One");
    strip->SetTag("first", "tag");
    EXPECT_EQ(strip->Caption("first"), "One");
    EXPECT_EQ(strip->Tag("First"), "tag");
    EXPECT_EQ(strip->Key(1), "second");
    EXPECT_EQ(strip->SelectedKey(), "first");
    strip->Select("Second");
    EXPECT_EQ(strip->SelectedKey(), "second");
    EXPECT_EQ(clicks, 1) << "adding the first tab selected it without a click";

    EXPECT_THAT([&] { strip->Add("SECOND"); }, throwsComError(platform::com::kDuplicateKey));
    EXPECT_THAT([&] { strip->Remove("third"); },
                throwsComError(platform::com::kInvalidProcedureCall));
    EXPECT_THAT([&] { strip->Key(2); }, throwsComError(platform::com::kSubscriptOutOfRange));
    strip->Remove("second");
    strip->Clear();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(strip->count(), 0);
    EXPECT_EQ(strip->SelectedKey(), std::nullopt);
}

TEST_F(TabStripTest, ClientAreaLiesInsideTheFrameBelowTheTabRow) {
    platform::ui::placeInTwips(*strip, {150, 300, 6000, 3000});
    const auto client = strip->ClientArea();
    EXPECT_GT(client.left, 150);
    EXPECT_GT(client.top, 300 + 150) << "below a tab row of more than ten pixels";
    const double decorationWidth = 6000 - client.width;
    const double decorationHeight = 3000 - client.height;
    EXPECT_DOUBLE_EQ(client.left - 150, decorationWidth / 2);

    // A strip smaller than its decoration keeps the same decoration: sizes go below zero.
    platform::ui::placeInTwips(*strip, {0, 0, 15, 15});
    EXPECT_DOUBLE_EQ(15 - strip->ClientArea().width, decorationWidth);
    EXPECT_DOUBLE_EQ(15 - strip->ClientArea().height, decorationHeight);
}

} // namespace
