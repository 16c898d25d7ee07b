#include "Ctrl/container/ctrlDTMStatus.h"

#include "Ctrl/container/CtrlPictures.h"
#include "platform/ui/Controls.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/support/qt/TestImages.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using ctrl::ctrlDTMStatus;
using platform::com::Variant;
using namespace ctrl::CtrlPictures;

const QColor kFill(0, 255, 255);
const QColor kBarGrey(224, 224, 224);

/// A status cell 141 pixels wide, so that the bar's inner width is 101: the bar area starts at
/// x 38 with a one-pixel border, its inner area at (39, 2).
class ctrlDTMStatusTest : public ctrltest::CtrlTest {
protected:
    static constexpr int kInnerLeft = 39;
    static constexpr int kInnerTop = 2;

    ctrlDTMStatusTest() {
        extender.Move(0, 0, 141, 22);
        extender.SetVisible(true);
    }

    template <class T = QWidget> T& part(const char* name) {
        T* found = extender.window()->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    testsupport::LogicalImage render(const std::string& name) {
        return testsupport::renderWidget(*extender.window(), "ctrlDTMStatus_" + name);
    }

    /// The sweep block's place inside the bar area, or nullopt while it is hidden.
    std::optional<QPoint> block() {
        auto& sweep = part("picAutoProgress");
        if (sweep.isHidden())
            return std::nullopt;
        return sweep.pos();
    }

    platform::ui::Controls cells{*host, platform::ui::ScaleMode::Pixels};
    platform::ui::Extender& extender = cells.Add(ctrlDTMStatus::ProgID, "ctrlDTMStatus");
    std::shared_ptr<ctrlDTMStatus> cell =
        std::dynamic_pointer_cast<ctrlDTMStatus>(extender.Object());
};

TEST_F(ctrlDTMStatusTest, FillGrowsWithTheValueOverTheInnerWidth) {
    EXPECT_EQ(cell->Value(), -1);
    EXPECT_EQ(extender.window()->height(), 22);
    EXPECT_EQ(part("picBar").geometry(), QRect(38, 1, 103, 20));
    ASSERT_EQ(part("picBarClient").width(), 101);
    const struct {
        double value;
        int width; // 0: no fill
    } cases[] = {{-1, 0}, {0, 0}, {0.4, 0}, {30.4, 31}, {50, 51}, {100, 101}, {150, 101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        cell->SetValue(c.value);
        const testsupport::LogicalImage image = render("fill_" + std::to_string(int(c.value * 10)));
        // The bottom row of the fill carries no text.
        EXPECT_EQ(testsupport::runOf(image, kInnerLeft, kInnerTop + 15, kFill), c.width);
        if (c.width < 101) {
            EXPECT_EQ(image.pixelColor(kInnerLeft + c.width, kInnerTop + 15), kBarGrey);
        }
        if (c.width > 0) {
            EXPECT_EQ(part("picProgress").geometry(), QRect(0, 0, c.width, 16));
        }
        EXPECT_EQ(block(), std::nullopt);
    }
}

TEST_F(ctrlDTMStatusTest, TheTextShowsOverBarFillAndSweepAlike) {
    cell->SetValue(40);
    cell->SetText("Uploading");
    EXPECT_EQ(cell->text(), "Uploading");
    for (const char* label : {"lblText1", "lblText2", "lblText3"})
        EXPECT_EQ(part<QLabel>(label).text(), "Uploading") << label;
    render("text");
    cell->SetIconToolTipText("Connected");
    EXPECT_EQ(part("picIcon").toolTip(), "Connected");
}

TEST_F(ctrlDTMStatusTest, TheBlockSweepsRightAndBackInTwoHundredSteps) {
    const struct {
        int steps;
        QPoint place;                // of the block in the bar area
        std::optional<int> strongAt; // the inner column of the gradient's blue end
    } cases[] = {
        {1, {-25, 0}, 6},     {50, {25, 0}, 56},    {100, {75, 0}, std::nullopt},
        {101, {92, -16}, 92}, {150, {43, -16}, 43}, {199, {-7, -16}, std::nullopt},
        {200, {-26, 0}, 5},
    };
    int done = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        for (; done < c.steps; ++done)
            cell->AutoProgress();
        EXPECT_EQ(block(), c.place);
        EXPECT_EQ(part("lblText3").pos(), QPoint(1, 1) - c.place); // the text does not move
        const testsupport::LogicalImage image = render("sweep_" + std::to_string(c.steps));
        if (c.strongAt) {
            const int x = kInnerLeft + *c.strongAt;
            const int behind = c.place.y() == 0 ? x + 1 : x - 1; // past the strong end
            EXPECT_EQ(image.pixelColor(x, kInnerTop + 8), kSweepStrong);
            EXPECT_EQ(image.pixelColor(behind, kInnerTop + 8), kBarGrey);
        }
    }
}

TEST_F(ctrlDTMStatusTest, AnArgumentAdvancesFiveStepsOnlyWhenItIsEmptyOrIncomparable) {
    const struct {
        const char* name;
        Variant argument;
        std::optional<QPoint> place; // after one call from the off state
        int leftAfterOneMore;        // after one more call without an argument
    } cases[] = {
        {"missing", Variant::missing(), QPoint(-25, 0), -24},
        {"zero", Variant(0), QPoint(-21, 0), -20},
        {"empty text", Variant(""), QPoint(-21, 0), -20},
        {"empty", Variant(), QPoint(-21, 0), -20},
        {"object", Variant(platform::com::ObjectPtr(cell)), QPoint(-21, 0), -20},
        // No advance, but the sweep is on at its left end: the next step is the first.
        {"number", Variant(3), std::nullopt, -25},
        {"text", Variant("x"), std::nullopt, -25},
        {"null", Variant::null(), std::nullopt, -25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cell->SetText({}); // sweep off
        cell->AutoProgress(c.argument);
        EXPECT_EQ(block(), c.place);
        cell->AutoProgress();
        EXPECT_EQ(block(), QPoint(c.leftAfterOneMore, 0));
    }
}

TEST_F(ctrlDTMStatusTest, DeterminateProgressAndNewTextsEndTheSweep) {
    for (int step = 0; step < 60; ++step)
        cell->AutoProgress();
    cell->SetText("Reading");
    EXPECT_EQ(block(), std::nullopt);
    cell->AutoProgress();
    EXPECT_EQ(block(), QPoint(-25, 0)); // from the left end again

    cell->SetValue(0);
    EXPECT_EQ(block(), std::nullopt);
    EXPECT_TRUE(part("picProgress").isHidden());
    cell->SetValue(30);
    cell->AutoProgress();
    EXPECT_EQ(block(), std::nullopt);
    EXPECT_EQ(part("picProgress").width(), 30);
}

TEST_F(ctrlDTMStatusTest, LayoutFollowsWidthAndHeightMode) {
    extender.SetWidth(30);
    EXPECT_TRUE(part("picBar").isHidden());
    EXPECT_FALSE(part("picIcon").isHidden());
    render("narrow");

    extender.SetWidth(141);
    cell->SetDoubleHeight(true);
    EXPECT_EQ(extender.window()->height(), 44);
    EXPECT_EQ(part("picBar").geometry(), QRect(1, 23, 139, 20));
    render("double");
    cell->SetDoubleHeight(false);
    EXPECT_EQ(extender.window()->height(), 22);
    EXPECT_EQ(part("picBar").geometry(), QRect(38, 1, 103, 20));
}

TEST_F(ctrlDTMStatusTest, TheIconBoxShowsTheIconOfTheStatus) {
    for (std::int32_t icon = ctrl::csiOffline; icon <= ctrl::csiCommunicationError; ++icon) {
        SCOPED_TRACE(icon);
        cell->SetStatusIcon(icon);
        EXPECT_EQ(cell->StatusIcon(), icon);
        const testsupport::LogicalImage image = render("icon_" + std::to_string(icon));
        // Icon box at (1, 1), the strip one pixel in from its left.
        EXPECT_EQ(image.pixelColor(2 + kIconScreenX, 1 + kIconScreenY), kIconScreens[icon]);
        EXPECT_EQ(image.pixelColor(2 + 15, 1 + 6),
                  icon == ctrl::csiCommunicationError ? kIconErrorGround : kBarGrey);
        EXPECT_EQ(image.pixelColor(1, 1), kBarGrey);
    }
}

} // namespace
