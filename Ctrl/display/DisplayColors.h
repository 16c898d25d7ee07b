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
/// Plain colours as hosts write them.
inline constexpr std::int32_t kBlack = 0x000000;
inline constexpr std::int32_t kWhite = 0xFFFFFF;
inline constexpr std::int32_t kRed = 0x0000FF;
inline constexpr std::int32_t kGreen = 0x008000;
inline constexpr std::int32_t kBlue = 0xFF0000;
inline constexpr std::int32_t kYellow = 0x00FFFF;
inline constexpr std::int32_t kCyan = 0xFFFF00;
inline constexpr std::int32_t kGrey = 0x808080;

/// `color` resolved against `palette`; a system colour this table does not know is the window
/// text colour.
QColor toQColor(std::int32_t color, const QPalette& palette);

/// The 0x00BBGGRR number of `color`.
std::int32_t fromQColor(const QColor& color);

} // namespace ctrl::DisplayColors
