#pragma once

#include <QtGlobal>

#include <cstdint>

class QKeyEvent;

/// The key numbers the display controls hand their hosts: the classic virtual-key codes (8
/// Backspace, 9 Tab, 13 Enter, 27 Escape, 32 Space, 33 to 40 the page and arrow keys, 45 Insert,
/// 46 Delete, 48 to 57 the digits, 65 to 90 the letters, 112 to 123 F1 to F12) and a shift state
/// of 1 Shift, 2 Ctrl and 4 Alt added together.
namespace ctrl::KeyCodes {

inline constexpr std::int16_t kEnter = 13;
inline constexpr std::int16_t kEscape = 27;
inline constexpr std::int16_t kF1 = 112;

/// The code of the event's key; 0 for a key without one (a character no key code names).
std::int16_t keyCode(const QKeyEvent& event);

/// The shift state of the event.
std::int16_t shiftState(const QKeyEvent& event);

} // namespace ctrl::KeyCodes
