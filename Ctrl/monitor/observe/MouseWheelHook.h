#pragma once

#include <cstdint>

class QScrollBar;
class QWidget;

namespace ctrl {

/// A view whose vertical scroll bar the mouse wheel drives (the observe and the simulation
/// view). The view hooks its window when it starts and unhooks it when it is asked to close and
/// again when it ends.
class MouseWheelView {
public:
    virtual ~MouseWheelView() = default;
    /// The handle of the view's window (platform::ui::WindowHandles).
    virtual std::int32_t ViewHwnd() = 0;
    /// Non-zero while the view is hooked; the hook keeps its own mark here.
    virtual std::intptr_t PrevWndProc() = 0;
    virtual void SetPrevWndProc(std::intptr_t value) = 0;
    /// One wheel step: `wParam` carries the wheel distance in its upper 16 bits, so its sign is
    /// the direction (above 0: turned away from the user). Answers what the window answers.
    virtual std::int32_t OnMouseWheel(std::int32_t message, std::int32_t wParam,
                                      std::int32_t lParam) = 0;
};

/// Turns the wheel events of hooked views' windows into one OnMouseWheel call per event, whatever
/// the distance, so that each wheel step moves the view by exactly one scroll unit. The table of
/// hooked views belongs to the thread.
namespace MouseWheelHook {

/// The wheel message number the views are given.
inline constexpr std::int32_t kWheelMessage = 0x20A;

/// Hooks the window `handle` for `view`. Nothing happens when the view is hooked already, when
/// the window is hooked for another view, or when there is no window of that handle. The view
/// must unhook before it ends.
void HookMouseWheel(std::int32_t handle, MouseWheelView& view);

/// Releases the window `handle` and sets its view's PrevWndProc to 0; nothing happens when it is
/// not hooked.
void UnhookMouseWheel(std::int32_t handle);

/// What the hook does with one message for `handle`: a wheel message goes to the view's
/// OnMouseWheel (a failure there answers 0), anything else answers 0; a window that is not hooked
/// answers 0. Never raises.
std::int32_t MouseWheelWndProc(std::int32_t handle, std::int32_t message, std::int32_t wParam,
                               std::int32_t lParam);

/// What a wheel message does in a view: while `scroll` is shown in `view`, a positive `wParam`
/// moves it one unit up and a negative one one unit down, within its range. Answers 0.
std::int32_t ScrollOneUnit(QScrollBar& scroll, const QWidget& view, std::int32_t wParam);

/// Whether `handle` is hooked on this thread.
bool isHooked(std::int32_t handle);

} // namespace MouseWheelHook

} // namespace ctrl
