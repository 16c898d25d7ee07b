#include "Ctrl/container/MSubclass.h"

#include "Ctrl/PlatformNames.h"
#include "Ctrl/container/ISubclass.h"
#include "platform/ui/WindowHandles.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QWidget>

#include <string>

namespace ctrl::MSubclass {

namespace {

constexpr char kErrorSource[] = "TSYHKV_H__301Ctrl.WindowProc";

/// What a window's own event handling is called in the bookkeeping: the hooks pass a message on
/// to it by letting the event go on.
constexpr qint64 kOwnHandling = 1;

// Names of the bookkeeping properties.
std::string previousName(std::int32_t hwnd) {
    return std::to_string(hwnd);
}
std::string attachmentsName(std::int32_t hwnd) {
    return "C" + std::to_string(hwnd);
}
std::string clientCountName(std::int32_t hwnd, std::int32_t msg) {
    return std::to_string(hwnd) + "#" + std::to_string(msg) + "C";
}
std::string slotName(std::int32_t hwnd, std::int32_t msg, qint64 slot) {
    return std::to_string(hwnd) + "#" + std::to_string(msg) + "#" + std::to_string(slot);
}

qint64 getProp(const QWidget& window, const std::string& name) {
    return window.property(name.c_str()).toLongLong();
}
void setProp(QWidget& window, const std::string& name, qint64 value) {
    window.setProperty(name.c_str(), QVariant(value));
}
void removeProp(QWidget& window, const std::string& name) {
    window.setProperty(name.c_str(), QVariant());
}

qint64 addressOf(ISubclass& client) {
    return static_cast<qint64>(reinterpret_cast<quintptr>(&client));
}

std::int32_t mouseKeys(const QMouseEvent& event) {
    std::int32_t keys = 0;
    if (event.buttons() & Qt::LeftButton)
        keys |= 0x0001;
    if (event.buttons() & Qt::RightButton)
        keys |= 0x0002;
    if (event.modifiers() & Qt::ShiftModifier)
        keys |= 0x0004;
    if (event.modifiers() & Qt::ControlModifier)
        keys |= 0x0008;
    if (event.buttons() & Qt::MiddleButton)
        keys |= 0x0010;
    return keys;
}

std::int32_t point(QPoint at) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(at.y() & 0xFFFF) << 16) |
                                     static_cast<std::uint32_t>(at.x() & 0xFFFF));
}

std::int32_t buttonMessage(Qt::MouseButton button, std::int32_t left) {
    switch (button) {
    case Qt::LeftButton:
        return left;
    case Qt::RightButton:
        return left + (WM_RBUTTONDOWN - WM_LBUTTONDOWN);
    case Qt::MiddleButton:
        return left + (WM_MBUTTONDOWN - WM_LBUTTONDOWN);
    default:
        return 0;
    }
}

/// A window event as the message it stands for; msg 0 for events that are no message here.
struct Message {
    std::int32_t msg = 0;
    std::int32_t wParam = 0;
    std::int32_t lParam = 0;
};

Message messageOf(QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto& mouse = static_cast<QMouseEvent&>(event);
        const std::int32_t first = event.type() == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
                                   : event.type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                                                : WM_LBUTTONDBLCLK;
        return {buttonMessage(mouse.button(), first), mouseKeys(mouse),
                point(mouse.position().toPoint())};
    }
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<QMouseEvent&>(event);
        return {WM_MOUSEMOVE, mouseKeys(mouse), point(mouse.position().toPoint())};
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return {event.type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP,
                static_cast<QKeyEvent&>(event).key(), 0};
    case QEvent::ContextMenu:
        return {WM_CONTEXTMENU, 0, point(static_cast<QContextMenuEvent&>(event).globalPos())};
    case QEvent::Shortcut:
        // A command from an accelerator or a menu.
        return {WM_COMMAND, 0, 0};
    default:
        return {};
    }
}

/// The one event filter of the hooked windows: it turns their events into messages and gives
/// those with clients to the clients.
class SubclassFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window)
            return false;
        const Message message = messageOf(*event);
        if (message.msg == 0)
            return false;
        const std::int32_t hwnd = platform::ui::WindowHandles::of(*window);
        // A context menu the mouse opens follows from the right-button messages: where clients
        // took those, the window never shows it.
        if (message.msg == WM_CONTEXTMENU &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse &&
            (getProp(*window, clientCountName(hwnd, WM_RBUTTONDOWN)) > 0 ||
             getProp(*window, clientCountName(hwnd, WM_RBUTTONUP)) > 0))
            return true;
        bool passOn = false;
        dispatch(*window, hwnd, message, passOn);
        return !passOn;
    }

public:
    /// Calls the clients of the message; `passOn` when it has none or a slot names the window's
    /// own handling. The last client's answer.
    static std::int32_t dispatch(QWidget& window, std::int32_t hwnd, const Message& message,
                                 bool& passOn) {
        std::int32_t result = 0;
        const std::string countName = clientCountName(hwnd, message.msg);
        if (getProp(window, countName) < 1) {
            passOn = true;
            return result;
        }
        // A client may detach itself or others while it runs: the count is read anew each time.
        for (qint64 slot = 1; slot <= getProp(window, countName); ++slot) {
            const qint64 address = getProp(window, slotName(hwnd, message.msg, slot));
            if (address == 0) {
                passOn = true;
                result = 0;
                continue;
            }
            auto* client = reinterpret_cast<ISubclass*>(static_cast<quintptr>(address));
            result = client->WindowProc(hwnd, message.msg, message.wParam, message.lParam);
        }
        return result;
    }
};

/// The filter of the user-interface thread, made on first use.
SubclassFilter* sharedFilter() {
    static QPointer<SubclassFilter> filter;
    if (!filter)
        filter = new SubclassFilter(QCoreApplication::instance());
    return filter;
}

QWidget* windowOf(std::int32_t hwnd) {
    return platform::ui::WindowHandles::find(hwnd);
}

} // namespace

void RaiseSubclassError(std::int32_t n) {
    const char* description = "";
    switch (n) {
    case kCantSubclass:
        description = "Can't subclass window";
        break;
    case kAlreadyHandled:
        description = "Message already handled by another class";
        break;
    case kInvalidWindow:
        description = "Invalid window";
        break;
    case kExternalWindow:
        description = "Can't modify external window";
        break;
    default:
        break;
    }
    throw ComError(static_cast<platform::com::HRESULT>(0x80040000u + static_cast<std::uint32_t>(n)),
                   kErrorSource, description);
}

bool IsOwnProcessWindow(std::int32_t hwnd) {
    const QWidget* window = windowOf(hwnd);
    return window && window->thread() == QThread::currentThread();
}

void AttachMessage(ISubclass& Client, std::int32_t hwnd, std::int32_t msg) {
    QWidget* window = windowOf(hwnd);
    if (!window)
        RaiseSubclassError(kInvalidWindow);
    if (!IsOwnProcessWindow(hwnd))
        RaiseSubclassError(kExternalWindow);
    const std::string countName = clientCountName(hwnd, msg);
    const qint64 clients = getProp(*window, countName);
    for (qint64 slot = 1; slot <= clients; ++slot)
        if (getProp(*window, slotName(hwnd, msg, slot)) == addressOf(Client))
            RaiseSubclassError(kAlreadyHandled);

    const qint64 attachments = getProp(*window, attachmentsName(hwnd));
    if (attachments == 0) {
        SubclassFilter* filter = QCoreApplication::instance() ? sharedFilter() : nullptr;
        if (!filter || filter->thread() != window->thread())
            RaiseSubclassError(kCantSubclass);
        window->installEventFilter(filter);
        setProp(*window, previousName(hwnd), kOwnHandling);
        setProp(*window, attachmentsName(hwnd), 1);
    } else {
        setProp(*window, attachmentsName(hwnd), attachments + 1);
    }
    setProp(*window, countName, clients + 1);
    setProp(*window, slotName(hwnd, msg, clients + 1), addressOf(Client));
}

void DetachMessage(ISubclass& Client, std::int32_t hwnd, std::int32_t msg) {
    QWidget* window = windowOf(hwnd);
    if (!window)
        return;
    const std::string countName = clientCountName(hwnd, msg);
    const qint64 clients = getProp(*window, countName);
    qint64 found = 0;
    for (qint64 slot = 1; slot <= clients && found == 0; ++slot)
        if (getProp(*window, slotName(hwnd, msg, slot)) == addressOf(Client))
            found = slot;
    if (found == 0)
        return;

    const qint64 attachments = getProp(*window, attachmentsName(hwnd));
    if (attachments == 1) {
        window->removeEventFilter(sharedFilter());
        removeProp(*window, previousName(hwnd));
        removeProp(*window, attachmentsName(hwnd));
    } else {
        setProp(*window, attachmentsName(hwnd), attachments - 1);
    }
    for (qint64 slot = found + 1; slot <= clients; ++slot)
        setProp(*window, slotName(hwnd, msg, slot - 1),
                getProp(*window, slotName(hwnd, msg, slot)));
    removeProp(*window, slotName(hwnd, msg, clients));
    setProp(*window, countName, clients - 1);
}

std::int32_t SubclassWindowProc(std::int32_t hwnd, std::int32_t msg, std::int32_t wParam,
                                std::int32_t lParam) {
    QWidget* window = windowOf(hwnd);
    if (!window)
        return 0;
    bool passOn = false;
    return SubclassFilter::dispatch(*window, hwnd, Message{msg, wParam, lParam}, passOn);
}

} // namespace ctrl::MSubclass
