#pragma once

#include <QColor>

#include <cstdint>

class QPalette;

/// Colours as the display controls' hosts give them: 0x00BBGGRR, or 0x80000000 + n for the
/// system colour n (5 window, 8 window text, 15 button face, 18 button text, 23 tooltip text,
/// 24 tooltip background, 17 grey text), which follows the widget's palette.
namespace ctrl::DisplayColors {

/// The system's window-text colour.
inline constexpr std::int32_t kWindowText = static_cast<std::int32_t>(0x80000008u);
/// `color` resolved against `palette`; a system colour this table does not know is the window
/// text colour. Plain colours and the number of a QColor: OleColor.
QColor toQColor(std::int32_t color, const QPalette& palette);

} // namespace ctrl::DisplayColors
