#pragma once

#include <cstdint>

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
};

} // namespace platform::ui
