/*
 * Routes message boxes to one handler shared by the whole process, held with its mutex in
 * function-local statics that are built on first use. Showing a box copies the handler under the
 * mutex and calls the copy, so a handler installed meanwhile takes effect from the next box.
 */
#include "platform/win/MessageBox.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace platform::win {

namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

MessageBox::Handler& installedHandler() {
    static MessageBox::Handler handler;
    return handler;
}

} // namespace

int MessageBox::show(const std::string& title, const std::string& text, int style) {
    Handler handler;
    {
        const std::lock_guard lock(handlerMutex());
        handler = installedHandler();
    }
    // Called outside the lock: a handler may show a box that runs a nested event loop.
    if (handler)
        return handler(title, text, style);
    std::cerr << "[" << title << "] " << text << std::endl;
    return defaultAnswer(style);
}

MessageBox::Handler MessageBox::setHandler(Handler handler) {
    const std::lock_guard lock(handlerMutex());
    return std::exchange(installedHandler(), std::move(handler));
}

int MessageBox::defaultAnswer(int style) {
    // Rows follow the values MB_OK to MB_RETRYCANCEL; shorter sets repeat their last button.
    // MB_YESNO + MB_DEFBUTTON2 is 260: row 4, index 1, so IDNO.
    static constexpr int kButtons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    const int buttons = style & 0x0F;
    if (buttons >= static_cast<int>(std::size(kButtons)))
        return IDOK;
    const int index = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
    return kButtons[buttons][index];
}

} // namespace platform::win
