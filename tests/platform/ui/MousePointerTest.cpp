#include "platform/ui/MousePointer.h"

#include "platform/com/ComError.h"
#include "tests/support/ComErrorMatchers.h"

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace platform::ui;

TEST(MousePointer, ControlPointersByTheirClassicNumbers) {
    QWidget parent;
    QWidget widget(&parent);
    parent.setCursor(Qt::CrossCursor);
    const struct {
        std::int32_t pointer;
        Qt::CursorShape shape;
    } cases[] = {{vbHourglass, Qt::WaitCursor},
                 {vbArrow, Qt::ArrowCursor},
                 {vbArrowHourglass, Qt::BusyCursor},
                 {vbDefault, Qt::CrossCursor}}; // the parent's
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        SetMousePointer(widget, c.pointer);
        EXPECT_EQ(MousePointer(widget), c.pointer);
        EXPECT_EQ(widget.cursor().shape(), c.shape);
    }
    EXPECT_THAT([&] { SetMousePointer(widget, 4); },
                testsupport::throwsComError(platform::com::kInvalidProcedureCall));
    EXPECT_EQ(MousePointer(widget), vbDefault);
}

TEST(MousePointer, TheScreenPointerIsOneValueNotAStack) {
    SetScreenMousePointer(vbHourglass);
    SetScreenMousePointer(vbArrow);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    EXPECT_EQ(ScreenMousePointer(), vbArrow);
    SetScreenMousePointer(vbDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ScreenMousePointer(), vbDefault);
}

} // namespace
