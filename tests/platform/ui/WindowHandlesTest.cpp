/*
 * Gives widgets numbers and looks them up again. A number stays the same while its widget lives,
 * differs from that of another widget, and finds nothing once the widget is destroyed.
 */
#include "platform/ui/WindowHandles.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::ui::WindowHandles;

TEST(WindowHandles, EachWindowKeepsItsOwnHandleUntilItIsGone) {
    auto first = std::make_unique<QWidget>();
    QWidget second;
    const std::int32_t handle = WindowHandles::of(*first);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(WindowHandles::of(*first), handle);
    EXPECT_NE(WindowHandles::of(second), handle);
    EXPECT_EQ(WindowHandles::find(handle), first.get());
    // Destroying the widget must drop its entry by itself; the lookup below would otherwise return
    // a dangling pointer.
    first.reset();
    EXPECT_EQ(WindowHandles::find(handle), nullptr);
    EXPECT_EQ(WindowHandles::find(0), nullptr);
    // A handle is never given again, not even after its window is gone.
    QWidget third;
    EXPECT_NE(WindowHandles::of(third), handle);
}

} // namespace
