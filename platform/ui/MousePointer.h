#pragma once

#include <cstdint>

class QWidget;

namespace platform::ui {

/// The classic mouse-pointer numbers of controls and of the screen.
enum MousePointerConstants : std::int32_t {
    vbDefault = 0,
    vbArrow = 1,
    vbCrosshair = 2,
    vbIbeam = 3,
    vbSizePointer = 5,
    vbSizeNESW = 6,
    vbSizeNS = 7,
    vbSizeNWSE = 8,
    vbSizeWE = 9,
    vbUpArrow = 10,
    vbHourglass = 11,
    vbNoDrop = 12,
    vbArrowHourglass = 13,
    vbArrowQuestion = 14,
    vbSizeAll = 15,
};

/// Sets the pointer shown over `widget` and its children that set none of their own: vbDefault
/// gives the parent's. Raises ComError kInvalidProcedureCall (5) for a number not listed above.
void SetMousePointer(QWidget& widget, std::int32_t pointer);
/// The pointer last set on `widget`; vbDefault when none.
std::int32_t MousePointer(const QWidget& widget);

/// The pointer of the whole application, over every window (vbDefault: each window's own).
/// Raises ComError kInvalidProcedureCall (5) for a number not listed above.
void SetScreenMousePointer(std::int32_t pointer);
std::int32_t ScreenMousePointer();

} // namespace platform::ui
