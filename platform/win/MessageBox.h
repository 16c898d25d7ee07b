#pragma once

#include <functional>
#include <string>

namespace platform::win {

// Buttons, icon and default button of a message box; combined by adding them.
inline constexpr int MB_OK = 0;
inline constexpr int MB_OKCANCEL = 1;
inline constexpr int MB_ABORTRETRYIGNORE = 2;
inline constexpr int MB_YESNOCANCEL = 3;
inline constexpr int MB_YESNO = 4;
inline constexpr int MB_RETRYCANCEL = 5;
inline constexpr int MB_ICONERROR = 16;
inline constexpr int MB_ICONQUESTION = 32;
inline constexpr int MB_ICONWARNING = 48;
inline constexpr int MB_ICONINFORMATION = 64;
inline constexpr int MB_DEFBUTTON2 = 256;
inline constexpr int MB_DEFBUTTON3 = 512;

// The button the user chose.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

/// The message boxes of the libraries, behind one replaceable handler: the frame host or the
/// control library installs one that shows a real box, tests install a recorder. Without one,
/// the text goes to the standard error stream and the box's default button is the answer, so
/// that nothing ever blocks a process without a user interface.
class MessageBox {
public:
    /// Shows the box and answers the button chosen (IDOK, ...). `style` adds buttons, icon and
    /// default button as above.
    using Handler =
        std::function<int(const std::string& title, const std::string& text, int style)>;

    static int show(const std::string& title, const std::string& text, int style);

    /// Installs `handler` for the whole process and answers the one it replaces; an empty
    /// handler restores the default.
    static Handler setHandler(Handler handler);

    /// The default button of a style: the first button, or the second or third when the style
    /// says so.
    static int defaultAnswer(int style);
};

} // namespace platform::win
