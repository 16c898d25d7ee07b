#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

namespace platform::ui {

/// Window handles: one 32-bit number per window, for callers that name windows by handle (message
/// keys, display ids, topmost switches). A widget gets its number the first time it is asked
/// for and keeps it; a number is never given twice in a process. User-interface thread only.
class WindowHandles {
public:
    /// The handle of `widget`, given now if it has none yet; never 0.
    static std::int32_t of(QWidget& widget);
    /// The widget with that handle; nullptr when it is gone or the number was never given.
    static QWidget* find(std::int32_t handle);

    /// Names the window class of `widget`, the name FindWindowEx looks for; a widget without
    /// one has the class name of its type.
    static void SetWindowClass(QWidget& widget, std::string_view className);
    static std::string WindowClass(const QWidget& widget);
    /// The first direct child window of `parent` with the window class `className` that comes
    /// after the child `childAfter` in the parent's child order (from the first child when it is
    /// 0); 0 when there is none, or when `parent` names no window.
    static std::int32_t FindWindowEx(std::int32_t parent, std::int32_t childAfter,
                                     std::string_view className);
};

} // namespace platform::ui
