#include "platform/ui/QtMessageBox.h"

#include "platform/ui/ModalLoop.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <utility>
#include <vector>

namespace platform::ui {

namespace {

namespace win = platform::win;

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonAnswer> buttonsOf(int style) {
    switch (style & 0x0F) {
    case win::MB_OKCANCEL:
        return {{QMessageBox::Ok, win::IDOK}, {QMessageBox::Cancel, win::IDCANCEL}};
    case win::MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, win::IDABORT},
                {QMessageBox::Retry, win::IDRETRY},
                {QMessageBox::Ignore, win::IDIGNORE}};
    case win::MB_YESNOCANCEL:
        return {{QMessageBox::Yes, win::IDYES},
                {QMessageBox::No, win::IDNO},
                {QMessageBox::Cancel, win::IDCANCEL}};
    case win::MB_YESNO:
        return {{QMessageBox::Yes, win::IDYES}, {QMessageBox::No, win::IDNO}};
    case win::MB_RETRYCANCEL:
        return {{QMessageBox::Retry, win::IDRETRY}, {QMessageBox::Cancel, win::IDCANCEL}};
    default:
        return {{QMessageBox::Ok, win::IDOK}};
    }
}

QMessageBox::Icon iconOf(int style) {
    switch (style & 0xF0) {
    case win::MB_ICONERROR:
        return QMessageBox::Critical;
    case win::MB_ICONQUESTION:
        return QMessageBox::Question;
    case win::MB_ICONWARNING:
        return QMessageBox::Warning;
    case win::MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

QtMessageBox::QtMessageBox() : m_previous(win::MessageBox::setHandler(&QtMessageBox::show)) {}

QtMessageBox::~QtMessageBox() {
    win::MessageBox::setHandler(std::move(m_previous));
}

int QtMessageBox::show(const std::string& title, const std::string& text, int style) {
    const auto buttons = buttonsOf(style);
    QMessageBox box(iconOf(style), QString::fromStdString(title), QString::fromStdString(text));
    int escapeAnswer = win::MessageBox::defaultAnswer(style);
    for (const auto& [button, answer] : buttons) {
        box.addButton(button);
        if (answer == win::IDCANCEL)
            escapeAnswer = answer;
    }
    for (const auto& [button, answer] : buttons) {
        if (answer == win::MessageBox::defaultAnswer(style))
            box.setDefaultButton(button);
        if (answer == escapeAnswer)
            box.setEscapeButton(button);
    }
    runModal(box);
    if (const QAbstractButton* clicked = box.clickedButton())
        for (const auto& [button, answer] : buttons)
            if (box.button(button) == clicked)
                return answer;
    return escapeAnswer;
}

} // namespace platform::ui
