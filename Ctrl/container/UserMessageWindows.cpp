#include "Ctrl/container/UserMessageWindows.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "platform/async/Asynchronizer.h"
#include "platform/com/ScopeExit.h"
#include "platform/ui/ModalLoop.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace ctrl {

namespace {

constexpr std::int32_t kMinimumDelaySeconds = 2;

QStyle::StandardPixmap iconOf(std::int32_t icon) {
    switch (icon) {
    case 16:
        return QStyle::SP_MessageBoxCritical;
    case 48:
        return QStyle::SP_MessageBoxWarning;
    case 64:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_MessageBoxQuestion;
    }
}

QString translated(const std::string& text) {
    return QString::fromStdString(PlinthCtlCompat::TranslateDefault(text));
}

/// The window of one message.
QDialog* makeWindow(QWidget* parent, std::int32_t icon, const std::string& title,
                    const std::string& prompt, const std::string& help) {
    auto* window = new QDialog(parent);
    window->setObjectName("UserMessageWindow");
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(translated(title));

    auto* picture = new QLabel(window);
    const int side = window->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    picture->setPixmap(window->style()->standardIcon(iconOf(icon)).pixmap(side, side));
    auto* text = new QLabel(translated(prompt), window);
    text->setObjectName("prompt");
    text->setWordWrap(true);
    text->setToolTip(translated(help));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, window, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    auto* column = new QVBoxLayout(window);
    column->addLayout(row);
    column->addWidget(buttons);
    return window;
}

} // namespace

UserMessageWindows::UserMessageWindows() = default;

UserMessageWindows::~UserMessageWindows() {
    for (const auto& open : m_open)
        delete open->window.data();
}

std::int32_t UserMessageWindows::show(QWidget* parent, std::int32_t Icon, const std::string& Title,
                                      const std::string& Prompt, const std::string& HelpString,
                                      std::int32_t DelayTime) {
    std::int32_t displayId = 0;
    return show(parent, Icon, Title, Prompt, HelpString, DelayTime, displayId, false);
}

std::int32_t UserMessageWindows::show(QWidget* parent, std::int32_t Icon, const std::string& Title,
                                      const std::string& Prompt, const std::string& HelpString,
                                      std::int32_t DelayTime, std::int32_t& DisplayId,
                                      bool Topmost) {
    m_windowBefore = QApplication::activeWindow();
    auto open = std::make_shared<Open>();
    open->window = makeWindow(parent, Icon, Title, Prompt, HelpString);
    if (Topmost)
        open->window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    open->id = ++m_lastId;
    DisplayId = open->id;
    m_open.push_back(open);

    platform::async::Asynchronizer delay;
    if (DelayTime >= 0) {
        delay.setHandlers(
            [&open] {
                if (open->window)
                    open->window->done(QDialog::Accepted);
            },
            nullptr);
        delay.Start(std::max(DelayTime, kMinimumDelaySeconds) * 1000);
    }

    const platform::com::ScopeExit closed([&] {
        m_open.erase(std::find(m_open.begin(), m_open.end(), open));
        delete open->window.data();
    });
    const int result = platform::ui::runModal(*open->window);
    if (open->hidden || result != QDialog::Accepted)
        return kCancelled;
    return kAcknowledged;
}

void UserMessageWindows::close(Open& open) {
    open.hidden = true;
    open.window->done(QDialog::Rejected);
}

bool UserMessageWindows::hideTop() {
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        Open& open = **it;
        if (open.hidden || !open.window)
            continue;
        close(open);
        return true;
    }
    return false;
}

bool UserMessageWindows::hide(std::int32_t DisplayId) {
    for (const auto& open : m_open) {
        if (open->id != DisplayId || open->hidden || !open->window)
            continue;
        close(*open);
        return true;
    }
    return false;
}

void UserMessageWindows::hideAll() {
    // A copy: closing a window lets its show() return and take it out of the list.
    const auto open = m_open;
    for (const auto& one : open)
        if (!one->hidden && one->window)
            close(*one);
}

} // namespace ctrl
