#include "Ctrl/container/ctrlDTMStatus.h"

#include "Ctrl/container/CtrlPictures.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/Controls.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

using ctrl::ctrlDTMStatus;
using platform::com::Variant;
using namespace ctrl::CtrlPictures;

const QColor kFill(0, 255, 255);
/// The ground of icon box and bar: light grey, or the window's colour in a dark palette.
QColor barGround() {
    return platform::ui::Contrast::designGround(QColor(224, 224, 224), QApplication::palette());
}

/// A status cell 143 pixels wide, so that the bar's inner area is 101 x 16: the bar area starts
/// at x 38 with a two-pixel border, its inner area at (40, 3).
class ctrlDTMStatusTest : public ctrltest::CtrlTest {
protected:
    static constexpr int kInnerLeft = 40;
    static constexpr int kInnerTop = 3;
    static constexpr int kInnerWidth = 101;
    static constexpr int kInnerHeight = 16;

    ctrlDTMStatusTest() {
        extender.Move(0, 0, 143, 22);
        extender.SetVisible(true);
    }

    QRect inner(int left, int width) const {
        return QRect(kInnerLeft + left, kInnerTop, width, kInnerHeight);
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
    EXPECT_EQ(part("picBar").geometry(), QRect(38, 1, 105, 20));
    ASSERT_EQ(part("picBarClient").geometry(),
              QRect(kInnerLeft - 38, kInnerTop - 1, kInnerWidth, kInnerHeight));
    const struct {
        double value;
        int width; // 0: no fill
    } cases[] = {{-1, 0}, {0, 0}, {0.4, 0}, {30.4, 31}, {50, 51}, {100, 101}, {150, 101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        cell->SetValue(c.value);
        const testsupport::LogicalImage image = render("fill_" + std::to_string(int(c.value * 10)));
        // Every row of the inner area: the fill from its top to its bottom, the bar beyond it.
        EXPECT_EQ(testsupport::runOf(image, kInnerLeft, kInnerTop + 15, kFill), c.width);
        EXPECT_TRUE(testsupport::filledWith(image, inner(0, c.width), kFill));
        EXPECT_TRUE(
            testsupport::filledWith(image, inner(c.width, kInnerWidth - c.width), barGround()));
        // Below the inner area the border begins: no strip of the bar's ground under the fill.
        EXPECT_NE(image.pixelColor(kInnerLeft, kInnerTop + kInnerHeight), barGround());
        if (c.width > 0) {
            EXPECT_EQ(part("picProgress").geometry(), QRect(0, 0, c.width, kInnerHeight));
        }
        EXPECT_EQ(block(), std::nullopt);
    }
}

TEST_F(ctrlDTMStatusTest, TheTextShowsOverBarFillAndSweepAlike) {
    cell->SetValue(40);
    cell->SetText("Uploading WWWWWWWWWW");
    EXPECT_EQ(cell->text(), "Uploading WWWWWWWWWW");
    for (const char* label : {"lblText1", "lblText2", "lblText3"})
        EXPECT_EQ(part<QLabel>(label).text(), "Uploading WWWWWWWWWW") << label;
    // The grounds are light in every palette; the text reads on both.
    const testsupport::LogicalImage image = render("text");
    EXPECT_GE(testsupport::contrastWithin(image, inner(1, 38), kFill), 4.5);
    EXPECT_GE(testsupport::contrastWithin(image, inner(41, 59), barGround()), 4.5);
    cell->SetIconToolTipText("Connected");
    EXPECT_EQ(part("picIcon").toolTip(), "Connected");
}

TEST_F(ctrlDTMStatusTest, TheTextTakesTheCellsFontAsFarAsTheBarHasRoom) {
    QLabel& text = part<QLabel>("lblText1");
    const struct {
        double points;
        bool shrunk;
    } cases[] = {{8, false}, {9, false}, {12, true}, {20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        QFont font = extender.window()->font();
        font.setPointSizeF(c.points);
        extender.window()->setFont(font);
        cell->SetText("Reading gjpqy");
        EXPECT_EQ(text.font().pointSizeF() < c.points, c.shrunk);
        // One line below the bar's top pixel, descenders included, in sight.
        EXPECT_EQ(text.y(), 1);
        EXPECT_LE(text.y() + text.height(), kInnerHeight);
        EXPECT_LE(QFontMetrics(text.font()).height(), text.height());
        EXPECT_EQ(part<QLabel>("lblText2").font(), text.font());
        const testsupport::LogicalImage image = render("font_" + std::to_string(int(c.points)));
        EXPECT_GE(testsupport::contrastWithin(image, inner(1, 60), barGround()), 4.5);
    }
    EXPECT_EQ(extender.window()->height(), 22) << "the cell keeps its height";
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
            // The strong end and what lies past it, over every row of the inner area.
            const int x = *c.strongAt;
            const int behind = c.place.y() == 0 ? x + 1 : x - 1;
            EXPECT_TRUE(testsupport::filledWith(image, inner(x, 1), kSweepStrong));
            EXPECT_TRUE(testsupport::filledWith(image, inner(behind, 1), barGround()));
        }
        // Each column of the block shows one colour from top to bottom: no part of the other,
        // mirrored half below it.
        const int from = std::max(c.place.x(), 0);
        const int to = std::min(c.place.x() + kIconWidth, kInnerWidth);
        for (int x = from; x < to; ++x) {
            SCOPED_TRACE(x);
            EXPECT_TRUE(testsupport::filledWith(image, inner(x, 1),
                                                image.pixelColor(kInnerLeft + x, kInnerTop)));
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
    EXPECT_TRUE(testsupport::filledWith(render("narrow"), QRect(20, 1, 10, 20), barGround()));

    extender.SetWidth(143);
    cell->SetDoubleHeight(true);
    EXPECT_EQ(extender.window()->height(), 44);
    EXPECT_EQ(part("picBar").geometry(), QRect(1, 23, 141, 20));
    cell->SetValue(100);
    const testsupport::LogicalImage image = render("double");
    EXPECT_TRUE(testsupport::filledWith(image, QRect(3, 25, 137, 16), kFill));
    cell->SetDoubleHeight(false);
    EXPECT_EQ(extender.window()->height(), 22);
    EXPECT_EQ(part("picBar").geometry(), QRect(38, 1, 105, 20));
}

TEST_F(ctrlDTMStatusTest, TheIconBoxShowsTheIconOfTheStatusAndNothingOfItsNeighbours) {
    for (std::int32_t icon = ctrl::csiOffline; icon <= ctrl::csiCommunicationError; ++icon) {
        SCOPED_TRACE(icon);
        cell->SetStatusIcon(icon);
        EXPECT_EQ(cell->StatusIcon(), icon);
        const testsupport::LogicalImage image = render("icon_" + std::to_string(icon));
        // Icon box at (1, 1), the icon one pixel in from its left: 32 x 16 at (2, 1).
        EXPECT_EQ(image.pixelColor(2 + kIconScreenX, 1 + kIconScreenY), kIconScreens[icon]);
        // The column between computer and device, the icon's whole height: the error icon's
        // ground or the box's.
        EXPECT_TRUE(testsupport::filledWith(image, QRect(2 + 15, 1, 1, kIconHeight),
                                            icon == ctrl::csiCommunicationError ? kIconErrorGround
                                                                                : barGround()));
        // Beside and below the icon the box shows its own ground only.
        EXPECT_TRUE(testsupport::filledWith(image, QRect(1, 1, 1, 20), barGround()));
        EXPECT_TRUE(testsupport::filledWith(image, QRect(1, 1 + kIconHeight, 35, 4), barGround()));
    }
    cell->SetStatusIcon(7); // no such icon: an empty box
    EXPECT_TRUE(testsupport::filledWith(render("icon_7"), QRect(1, 1, 35, 20), barGround()));
}

} // namespace
