#pragma once

#include <cstdint>

namespace ctrl {

class ISubclass;

/// Message hooks: any number of clients receive chosen messages of any window of the process
/// (a window named by its handle, platform::ui::WindowHandles). A window with at least one
/// attached (client, message) pair carries one shared event filter; its events become messages
/// with the system's numbers (mouse buttons, keys, context menu, commands), and a message that
/// has clients goes to them, in attach order, instead of the window. All bookkeeping lives in
/// dynamic properties of the window (the previous handling under the handle, "C" + handle the
/// attachment count, handle "#" message "C" the client count of a message, handle "#" message
/// "#" i the client in slot i), so the module keeps no tables of its own.
///
/// Clients are held without ownership: a client detaches everything it attached before it goes.
/// User-interface thread only.
namespace MSubclass {

/// The messages the hooks know, with the system's numbers.
inline constexpr std::int32_t WM_CONTEXTMENU = 0x007B;
inline constexpr std::int32_t WM_KEYDOWN = 0x0100;
inline constexpr std::int32_t WM_KEYUP = 0x0101;
inline constexpr std::int32_t WM_COMMAND = 0x0111;
inline constexpr std::int32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::int32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::int32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::int32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::int32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::int32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::int32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::int32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::int32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::int32_t WM_MBUTTONDBLCLK = 0x0209;

/// Error numbers of the hooks (0x80040000 + n), with the source "TSYHKV_H__301Ctrl.WindowProc".
inline constexpr std::int32_t kCantSubclass = 13081;   ///< "Can't subclass window"
inline constexpr std::int32_t kAlreadyHandled = 13082; ///< "Message already handled by ..."
inline constexpr std::int32_t kInvalidWindow = 13083;  ///< "Invalid window"
inline constexpr std::int32_t kExternalWindow = 13084; ///< "Can't modify external window"

/// Lets `Client` receive message `msg` of window `hwnd`. Raises kInvalidWindow for a handle that
/// names no window, kExternalWindow for a window of another thread, kAlreadyHandled when the
/// client is attached to that message already and kCantSubclass when the window cannot be
/// hooked; on each the window is left as it was.
void AttachMessage(ISubclass& Client, std::int32_t hwnd, std::int32_t msg);

/// Undoes one AttachMessage of `Client` for `msg`; the later clients move up one slot. Detaching
/// the window's last pair unhooks it. A client that is not attached changes nothing.
void DetachMessage(ISubclass& Client, std::int32_t hwnd, std::int32_t msg);

/// Runs message `msg` through the clients of window `hwnd`: each is called in slot order and the
/// last answer is returned. 0 for a message without clients (it is the window's own then).
std::int32_t SubclassWindowProc(std::int32_t hwnd, std::int32_t msg, std::int32_t wParam,
                                std::int32_t lParam);

/// Whether `hwnd` is a window this process's user-interface thread may change.
bool IsOwnProcessWindow(std::int32_t hwnd);

/// Raises error `n` of the table above.
[[noreturn]] void RaiseSubclassError(std::int32_t n);

} // namespace MSubclass

} // namespace ctrl
