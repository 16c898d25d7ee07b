#pragma once

#include <QColor>

#include <cstdint>

/// Colours as the controls' members and hosts carry them: 32-bit numbers 0x00BBGGRR (red in the
/// low byte). Shared by the chart, the displays and the monitor controls.
namespace ctrl::OleColor {

inline constexpr std::int32_t kBlack = 0x000000;
inline constexpr std::int32_t kWhite = 0xFFFFFF;
inline constexpr std::int32_t kRed = 0x0000FF;
inline constexpr std::int32_t kGreen = 0x008000;
inline constexpr std::int32_t kBlue = 0xFF0000;
inline constexpr std::int32_t kYellow = 0x00FFFF;
inline constexpr std::int32_t kCyan = 0xFFFF00;
inline constexpr std::int32_t kGrey = 0x808080;

/// The colour of a 0x00BBGGRR number; the high byte is ignored.
inline QColor toQColor(std::int32_t color) {
    const auto bits = static_cast<std::uint32_t>(color);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

/// The 0x00BBGGRR number of a colour (its alpha is dropped).
inline std::int32_t fromQColor(const QColor& color) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(color.red()) |
                                     static_cast<std::uint32_t>(color.green()) << 8 |
                                     static_cast<std::uint32_t>(color.blue()) << 16);
}

} // namespace ctrl::OleColor
