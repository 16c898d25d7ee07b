#include "Ctrl/display/DisplayColors.h"

#include "Ctrl/OleColor.h"

#include <QPalette>

namespace ctrl::DisplayColors {

// Turns a color number into a QColor: with the top bit clear OleColor converts it, with it set the
// low byte picks a palette role.
QColor toQColor(std::int32_t color, const QPalette& palette) {
    const auto bits = static_cast<std::uint32_t>(color);
    if ((bits & 0x80000000u) == 0)
        return OleColor::toQColor(color);
    // For example, 0x8000000F gives 15 and so the Button role; unlisted numbers give WindowText.
    switch (bits & 0xFFu) {
    case 5:
        return palette.color(QPalette::Base);
    case 15:
        return palette.color(QPalette::Button);
    case 17:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 18:
        return palette.color(QPalette::ButtonText);
    case 23:
        return palette.color(QPalette::ToolTipText);
    case 24:
        return palette.color(QPalette::ToolTipBase);
    default:
        return palette.color(QPalette::WindowText);
    }
}

} // namespace ctrl::DisplayColors
