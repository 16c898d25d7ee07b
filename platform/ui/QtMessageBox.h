#pragma once

#include "platform/win/MessageBox.h"

namespace platform::ui {

/// Shows the message boxes of platform::win::MessageBox as Qt message boxes (run by runModal)
/// for as long as it lives, then puts back the handler it replaced. Buttons, icon and default
/// button follow the box's style; closing the box answers Cancel where the box has it, else its
/// only or default button.
class QtMessageBox {
public:
    QtMessageBox();
    ~QtMessageBox();
    QtMessageBox(const QtMessageBox&) = delete;
    QtMessageBox& operator=(const QtMessageBox&) = delete;

    /// Shows one box and answers the button chosen (IDOK, ...).
    static int show(const std::string& title, const std::string& text, int style);

private:
    platform::win::MessageBox::Handler m_previous;
};

} // namespace platform::ui
