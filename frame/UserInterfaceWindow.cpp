#include "frame/UserInterfaceWindow.h"

#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"

#include "platform/async/Asynchronizer.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"
#include "platform/com/ScopeExit.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmActiveXControl.h"
#include "platform/fdt/IDtmActiveXInformation.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Extender.h"
#include "platform/ui/ModalLoop.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QThread>
#include <QUuid>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace frame {

namespace {

/// How often a close that waits looks whether it can be carried out.
constexpr std::int32_t kClosingPollMs = 100;

/// Whether code of the DTM runs beneath the caller: a dialog that waits for its answer, a
/// synchronous wait that turns the event loop, or an event loop of Qt's own (a menu).
bool dtmCodeRuns() {
    return platform::async::Dispatcher::current().ModalLevel() > 0 ||
           !platform::ui::runningModals().empty() || QThread::currentThread()->loopLevel() > 0;
}

/// Runs a step of a close asked for by an event (the close box, the timer): an exception must not
/// cross Qt's event loop, so a failure is reported and the control stays open.
template <class Step> void trappedClosing(Step&& step) {
    platform::com::trapErrors(std::forward<Step>(step), [](const platform::com::ComError& error) {
        qWarning("closing the window failed: %s", error.what());
    });
}

} // namespace

/// The top-level window: closing it asks the frame first, and it goes once the control has.
class UserInterfaceWindow::Window final : public QWidget {
public:
    explicit Window(std::function<bool()> mayClose) : m_mayClose(std::move(mayClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        if (m_mayClose())
            event->accept();
        else
            event->ignore();
    }

private:
    std::function<bool()> m_mayClose;
};

/// Qt drops the window manager's request to close a window (the close box, WM_DELETE_WINDOW on X)
/// while a modal dialog blocks that window, so that a user's close would do nothing while the DTM
/// asks something. On X this filter sees the request before Qt drops it and hands it to the
/// window, which keeps it; where the window is not blocked, Qt delivers it as usual. Nothing is
/// watched on other platforms.
class UserInterfaceWindow::CloseBoxWatch final : public QAbstractNativeEventFilter {
public:
    CloseBoxWatch(QWidget& window, std::function<void()> closeRequested)
        : m_window(&window), m_closeRequested(std::move(closeRequested)) {
        const auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return;
        m_protocols = atom(connection, "WM_PROTOCOLS");
        m_deleteWindow = atom(connection, "WM_DELETE_WINDOW");
        if (m_protocols != XCB_ATOM_NONE && m_deleteWindow != XCB_ATOM_NONE)
            QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~CloseBoxWatch() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    CloseBoxWatch(const CloseBoxWatch&) = delete;
    CloseBoxWatch& operator=(const CloseBoxWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !m_window)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        const QWindow* blocker = QGuiApplication::modalWindow();
        if (client->format == 32 && client->type == m_protocols &&
            client->data.data32[0] == m_deleteWindow && m_window->internalWinId() != 0 &&
            client->window == m_window->internalWinId() && blocker &&
            blocker != m_window->windowHandle())
            m_closeRequested();
        return false;
    }

private:
    static xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
        const auto cookie = xcb_intern_atom(connection, /*only_if_exists=*/0,
                                            static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_closeRequested;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
};

UserInterfaceWindow::UserInterfaceWindow(std::shared_ptr<FdtFrame> frame,
                                         std::shared_ptr<platform::fdt::IDtm> dtm)
    : m_frame(std::move(frame)), m_dtm(std::move(dtm)), m_window(std::make_unique<Window>([this] {
          trappedClosing([&] { requestClose(); });
          return !isOpen();
      })),
      m_controls(std::make_unique<platform::ui::Controls>(*m_window)),
      m_closer(std::make_unique<platform::async::Asynchronizer>()) {
    m_closer->setHandlers([this] { trappedClosing([&] { carryOutClose(); }); }, nullptr);
    m_closeBoxWatch = std::make_unique<CloseBoxWatch>(
        *m_window, [this] { trappedClosing([&] { requestClose(); }); });
}

UserInterfaceWindow::~UserInterfaceWindow() {
    m_closeBoxWatch.reset();
    if (isOpen())
        platform::com::ignoreErrors([&] { close(); });
    m_closer.reset();
    m_control.reset();
    m_controls.reset();
}

QWidget& UserInterfaceWindow::window() const {
    return *m_window;
}

QImage UserInterfaceWindow::picture() const {
    const QImage window = m_window->grab().toImage();
    const auto dialogs = platform::ui::runningModals();
    if (dialogs.empty())
        return window;
    // The window manager's frame is not in a grab: each dialog gets a title bar of its own,
    // so that the picture says which dialog waits.
    const QFontMetrics metrics(m_window->font());
    const int titleHeight = metrics.height() + 6;
    // Laid out in the window's own units and drawn at its pixel ratio: each grab holds as many
    // pixels a unit as the screen shows, and a picture of one pixel a unit would halve them.
    const qreal ratio = window.devicePixelRatio();
    const auto unitsOf = [](const QImage& image) { return image.deviceIndependentSize().toSize(); };
    std::vector<QImage> grabs;
    QSize size = unitsOf(window);
    for (QDialog* dialog : dialogs) {
        grabs.push_back(dialog->grab().toImage());
        size = size.expandedTo(unitsOf(grabs.back()) + QSize(2, titleHeight + 2));
    }
    QImage picture(size * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    const QPalette palette = m_window->palette();
    picture.fill(palette.color(QPalette::Dark));
    QPainter painter(&picture);
    const auto centred = [&](const QSize& part) {
        return QPoint((size.width() - part.width()) / 2, (size.height() - part.height()) / 2);
    };
    painter.drawImage(centred(unitsOf(window)), window);
    for (std::size_t i = 0; i < grabs.size(); ++i) {
        const QSize framed = unitsOf(grabs[i]) + QSize(2, titleHeight + 2);
        const QRect frame(centred(framed), framed);
        painter.fillRect(frame, palette.color(QPalette::Shadow));
        const QRect title(frame.topLeft() + QPoint(1, 1), QSize(frame.width() - 2, titleHeight));
        painter.fillRect(title, palette.color(QPalette::Highlight));
        painter.setPen(palette.color(QPalette::HighlightedText));
        painter.drawText(title.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         dialogs[i]->windowTitle());
        painter.drawImage(title.bottomLeft() + QPoint(0, 1), grabs[i]);
    }
    return picture;
}

bool UserInterfaceWindow::open(std::int32_t functionId, std::string& problem) {
    const std::string call = functionCallDocument(functionId);
    try {
        auto& information = dynamic_cast<platform::fdt::IDtmActiveXInformation&>(*m_dtm);
        const std::string progId = information.GetActiveXProgId(call);
        if (progId.empty()) {
            problem = "the DTM offers no user interface for function " + std::to_string(functionId);
            return false;
        }
        platform::ui::Extender& site = m_controls->Add(progId, "control");
        auto control = std::dynamic_pointer_cast<platform::fdt::IDtmActiveXControl>(site.Object());
        if (!control) {
            m_controls->Remove("control");
            problem = "the control " + progId + " is no DTM user interface";
            return false;
        }
        m_invokeId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        if (!control->Init(m_invokeId, call, m_dtm)) {
            m_controls->Remove("control");
            problem = "the DTM's control refused function " + std::to_string(functionId);
            return false;
        }
        m_control = std::move(control);
        m_window->setWindowTitle(
            QString::fromStdString("Function " + std::to_string(functionId) + " - " + progId));
        QWidget* controlWindow = site.window();
        m_window->resize(controlWindow->size());
        site.SetVisible(true);
        m_window->show();
        return true;
    } catch (const platform::com::ComError& error) {
        m_controls->Remove("control");
        problem = "the DTM's user interface failed: " + error.description();
        return false;
    }
}

bool UserInterfaceWindow::waitForFirstRefresh(std::chrono::milliseconds timeout) {
    // Signals come back in the order they were posted: this one follows what Init posted.
    bool done = false;
    platform::async::Asynchronizer marker;
    marker.setHandlers(nullptr, [&](const platform::com::Variant&) { done = true; });
    marker.Signal(platform::com::Variant(std::int16_t{0}));
    return platform::async::Dispatcher::current().runUntil([&] { return done; }, timeout);
}

bool UserInterfaceWindow::requestClose() {
    if (!isOpen())
        return true;
    if (!isClosing()) {
        m_closeRequested = true;
        m_closer->Start(kClosingPollMs);
    }
    return carryOutClose();
}

bool UserInterfaceWindow::carryOutClose() {
    // Asked or let go beneath a dialog or a wait of the DTM, the control could end while its
    // own code still runs; the timer comes back once it has returned.
    if (dtmCodeRuns())
        return true;
    if (m_closeRequested) {
        m_closeRequested = false;
        // A control that refuses, or fails to answer, stays open and waits for the next request.
        const platform::com::ScopeExit refused([&] {
            if (!m_closeAgreed)
                m_closer->Stop();
        });
        m_closeAgreed = m_control->PrepareToRelease();
        if (!m_closeAgreed)
            return false;
    }
    if (m_closeAgreed && m_frame->applicationClosed(m_invokeId))
        letGo();
    return true;
}

void UserInterfaceWindow::letGo() {
    m_closer->Stop();
    m_closeRequested = false;
    m_closeAgreed = false;
    m_control.reset();
    m_window->hide();
    m_controls->Remove("control");
}

bool UserInterfaceWindow::close() {
    if (!requestClose())
        return false;
    if (!isOpen() || dtmCodeRuns())
        return true;
    platform::async::Dispatcher::current().runUntil([&] { return !isClosing(); },
                                                    m_frame->settings().releaseWait);
    if (!isOpen())
        return true;
    if (!isClosing())
        return false; // refused when it was asked at last
    letGo();
    return true;
}

} // namespace frame
