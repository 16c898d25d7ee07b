#include "platform/ui/Controls.h"

#include "platform/com/ComError.h"
#include "platform/ui/Control.h"
#include "platform/ui/Extender.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/qt/QtVirtualTimeTest.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using platform::com::ObjectPtr;
using testsupport::throwsComError;

namespace {

/// A control that counts the window events it is told about.
class CountingControl : public platform::ui::Control {
public:
    int resizes = 0;
    int shows = 0;
    int hides = 0;
    int terminations = 0;
    bool windowGoneAtTermination = false;

protected:
    void onResize() override { ++resizes; }
    void onShow() override { ++shows; }
    void onHide() override { ++hides; }
    void onTerminate() override {
        ++terminations;
        windowGoneAtTermination = window() == nullptr;
    }
};

class NotAControl : public platform::com::IUnknown {};

class ControlsTest : public testsupport::QtVirtualTimeTest {
protected:
    testsupport::ScopedClassRegistration control{
        "Test.Counting", [] { return ObjectPtr(std::make_shared<CountingControl>()); }};
    testsupport::ScopedClassRegistration other{
        "Test.NotAControl", [] { return ObjectPtr(std::make_shared<NotAControl>()); }};
    platform::ui::Controls controls{*host};
};

TEST_F(ControlsTest, AddsAControlByProgIdHiddenInItsContainer) {
    auto& extender = controls.Add("Test.Counting", "first");
    ASSERT_NE(extender.window(), nullptr);
    EXPECT_EQ(extender.Container(), host.get());
    EXPECT_EQ(extender.window()->objectName(), "first");
    EXPECT_FALSE(extender.Visible());
    EXPECT_EQ(controls.find("FIRST"), &extender);
    EXPECT_NE(std::dynamic_pointer_cast<CountingControl>(extender.Object()), nullptr);

    QWidget inner(host.get());
    auto& nested = controls.Add("Test.Counting", "second", &inner);
    EXPECT_EQ(nested.Container(), &inner);
    EXPECT_EQ(controls.count(), 2u);
}

TEST_F(ControlsTest, RefusesWhatItCannotAddAndAddsNothing) {
    controls.Add("Test.Counting", "taken");
    EXPECT_THAT([&] { controls.Add("Test.Counting", "TAKEN"); },
                throwsComError(platform::com::kDuplicateKey));
    EXPECT_THAT([&] { controls.Add("Test.Unknown", "x"); },
                throwsComError(platform::com::kCannotCreateObject));
    EXPECT_THAT([&] { controls.Add("Test.NotAControl", "y"); },
                throwsComError(platform::com::kTypeMismatch));
    EXPECT_EQ(controls.count(), 1u);
}

TEST_F(ControlsTest, PlacementInTwipsReadsBackWhatWasSetAndLandsOnTheNearestPixel) {
    auto& extender = controls.Add("Test.Counting", "placed");
    const struct {
        double left, top, width, height;
        QRect pixels;
    } cases[] = {
        {0, 0, 690, 330, QRect(0, 0, 46, 22)},
        {691, 0, 810, 330, QRect(46, 0, 54, 22)},
        {8669, 45, 330, 330, QRect(578, 3, 22, 22)},
        {7.4, 7.6, 22.4, 22.6, QRect(0, 1, 1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        extender.Move(c.left, c.top, c.width, c.height);
        EXPECT_EQ(extender.window()->geometry(), c.pixels);
        EXPECT_DOUBLE_EQ(extender.Left(), c.left);
        EXPECT_DOUBLE_EQ(extender.Top(), c.top);
        EXPECT_DOUBLE_EQ(extender.Width(), c.width);
        EXPECT_DOUBLE_EQ(extender.Height(), c.height);
    }
    // Moved by other means, the placement is the pixels' again.
    extender.window()->move(10, 20);
    EXPECT_DOUBLE_EQ(extender.Left(), 150);
    EXPECT_DOUBLE_EQ(extender.Top(), 300);
    EXPECT_DOUBLE_EQ(extender.Width(), 22.4);
}

TEST_F(ControlsTest, PixelHostsPlaceInPixels) {
    platform::ui::Controls pixels(*host, platform::ui::ScaleMode::Pixels);
    auto& extender = pixels.Add("Test.Counting", "cell");
    extender.Move(3, 4, 100);
    EXPECT_EQ(extender.window()->geometry().topLeft(), QPoint(3, 4));
    EXPECT_DOUBLE_EQ(extender.Width(), 100);
}

TEST_F(ControlsTest, WindowEventsReachTheObjectOnceAdopted) {
    auto& extender = controls.Add("Test.Counting", "shown");
    const auto object = std::dynamic_pointer_cast<CountingControl>(extender.Object());
    EXPECT_EQ(platform::ui::Control::ofWindow(extender.window()), extender.Object());
    EXPECT_EQ(platform::ui::Control::ofWindow(host.get()), nullptr);
    extender.SetVisible(true);
    extender.Move(0, 0, 1500, 300);
    extender.SetVisible(false);
    EXPECT_EQ(object->shows, 1);
    EXPECT_EQ(object->hides, 1);
    EXPECT_GE(object->resizes, 1);

    // A control nobody adopted hears nothing and takes its window with it when it ends.
    auto loose = std::make_shared<CountingControl>();
    QPointer<QWidget> window = loose->window();
    EXPECT_EQ(platform::ui::Control::ofWindow(window), nullptr);
    window->resize(10, 10);
    window->show();
    EXPECT_EQ(loose->shows, 0);
    loose.reset();
    EXPECT_TRUE(window.isNull());
}

TEST_F(ControlsTest, TheWindowKeepsTheObjectAliveAndRemoveEndsBoth) {
    std::weak_ptr<platform::ui::Control> object;
    QPointer<QWidget> window;
    {
        auto& extender = controls.Add("Test.Counting", "kept");
        object = extender.Object();
        window = extender.window();
    }
    EXPECT_FALSE(object.expired());
    EXPECT_TRUE(controls.Remove("Kept"));
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(object.expired());
    EXPECT_FALSE(controls.Remove("kept"));

    // An object still held elsewhere outlives its window and knows the window is gone.
    auto& extender = controls.Add("Test.Counting", "held");
    const auto held = std::dynamic_pointer_cast<CountingControl>(extender.Object());
    delete extender.window();
    EXPECT_EQ(held->window(), nullptr);
    EXPECT_EQ(held->terminations, 1);
    EXPECT_TRUE(held->windowGoneAtTermination);
    EXPECT_THAT([&] { extender.SetVisible(true); }, throwsComError(platform::com::E_UNEXPECTED));
}

TEST_F(ControlsTest, ExtenderSetsTabStopTooltipAndOrder) {
    auto& back = controls.Add("Test.Counting", "back");
    auto& front = controls.Add("Test.Counting", "front");
    back.SetTabStop(true);
    EXPECT_TRUE(back.TabStop());
    back.SetTabStop(false);
    EXPECT_FALSE(back.TabStop());
    front.SetToolTipText("Hersteller");
    EXPECT_EQ(front.ToolTipText(), "Hersteller");
    back.ZOrder(0);
    EXPECT_EQ(host->children().last(), back.window());
    back.ZOrder(1);
    EXPECT_EQ(host->children().first(), back.window());
}

} // namespace
