#include "platform/ui/ControlWindow.h"

#include "platform/com/ComError.h"
#include "platform/ui/Control.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QtGlobal>

#include <utility>

namespace platform::ui {

namespace {

// An exception must never cross Qt's event loop: a failing handler is reported and the event
// counts as not handled.
template <class Handler> bool trapped(Handler&& handler) {
    bool handled = false;
    platform::com::trapErrors([&] { handled = std::forward<Handler>(handler)(); },
                              [](const platform::com::ComError& error) {
                                  qWarning("control event handler failed: %s", error.what());
                              });
    return handled;
}

// One of the control's notifications, trapped like any handler.
void notify(Control& control, void (Control::*notification)()) {
    trapped([&] {
        (control.*notification)();
        return true;
    });
}

} // namespace

ControlWindow::ControlWindow(Control& control) : m_control(nullptr), m_owner(control) {}

ControlWindow::~ControlWindow() {
    // The object must outlive every event its children can still raise, and must not see its
    // window half destroyed: children go first, then the object is told, then released.
    // Destroying a window that holds the focus moves the focus on while the QWidget part is
    // torn down, after this part is gone: the focus handler must not be called then.
    QObject::disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    Control* const control = m_control;
    m_control = nullptr;
    while (!children().isEmpty())
        delete children().constFirst();
    m_owner.m_window = nullptr;
    if (control)
        notify(*control, &Control::onTerminate);
    m_keepAlive.reset();
}

void ControlWindow::adopt(std::shared_ptr<Control> self) {
    m_keepAlive = std::move(self);
    m_control = &m_owner;
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* previous, QWidget* now) { focusChanged(previous, now); });
}

bool ControlWindow::event(QEvent* event) {
    if (Control* control = m_control) {
        if (trapped([&] { return control->onEvent(*event); }))
            return true;
        switch (event->type()) {
        case QEvent::Resize:
            notify(*control, &Control::onResize);
            break;
        case QEvent::Show:
            if (!event->spontaneous())
                notify(*control, &Control::onShow);
            break;
        case QEvent::Hide:
            if (!event->spontaneous())
                notify(*control, &Control::onHide);
            break;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void ControlWindow::paintEvent(QPaintEvent* /*event*/) {
    if (Control* control = m_control) {
        QPainter painter(this);
        trapped([&] {
            control->onPaint(painter);
            return true;
        });
    }
}

bool ControlWindow::contains(const QWidget* widget) const {
    return widget && (widget == this || isAncestorOf(widget));
}

void ControlWindow::focusChanged(QWidget* previous, QWidget* now) {
    Control* control = m_control;
    if (!control)
        return;
    const bool wasInside = contains(previous);
    const bool isInside = contains(now);
    if (!wasInside && isInside)
        notify(*control, &Control::onEnterFocus);
    else if (wasInside && !isInside)
        notify(*control, &Control::onExitFocus);
}

} // namespace platform::ui
