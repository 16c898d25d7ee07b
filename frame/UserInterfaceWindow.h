#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class QImage;
class QWidget;

namespace platform::async {
class Asynchronizer;
}

namespace platform::fdt {
class IDtm;
class IDtmActiveXControl;
} // namespace platform::fdt

namespace platform::ui {
class Controls;
}

namespace frame {

class FdtFrame;

/// One user interface of a DTM as the frame opens it: the control the DTM names for a function
/// (IDtmActiveXInformation), created by its ProgID, initialised with the function-call document
/// and shown in a top-level window of its own. Closing the window asks the control first
/// (PrepareToRelease): a control that refuses keeps the window open. Once it agreed, the window
/// stays until the DTM has told the frame that the user interface closed (OnApplicationClosed);
/// then the frame lets the control go.
///
/// The frame never takes a control away beneath the DTM's own code: while a dialog of the DTM
/// waits for its answer or a synchronous wait of the DTM turns the event loop (a method asking
/// the user, a command on its way to the device), a close request is remembered, and it is asked
/// for, and the window closed, once that is over.
///
/// Needs a QApplication and the thread's dispatcher pumping Qt's events (QtEventPump).
class UserInterfaceWindow {
public:
    UserInterfaceWindow(std::shared_ptr<FdtFrame> frame, std::shared_ptr<platform::fdt::IDtm> dtm);
    /// Closes an open window as close() does, and lets its control go in any case.
    ~UserInterfaceWindow();
    UserInterfaceWindow(const UserInterfaceWindow&) = delete;
    UserInterfaceWindow& operator=(const UserInterfaceWindow&) = delete;

    /// Creates the control of `functionId`, initialises it and shows the window. False, with the
    /// reason in `problem`, when the DTM names no control, it cannot be created, or Init refuses
    /// or fails.
    bool open(std::int32_t functionId, std::string& problem);
    /// Turns the dispatcher until the control has done what its Init posted (its first refresh)
    /// and Qt has laid the window out; false when that took longer than `timeout`.
    bool waitForFirstRefresh(std::chrono::milliseconds timeout);
    /// The user's request to close the window, as its close box makes it: the control is asked
    /// (PrepareToRelease) now, or, while the DTM's own code runs beneath the caller, as soon as
    /// it no longer does. False when the control refused now: it stays open. Otherwise the
    /// window closes by itself once the DTM has said that its user interface closed (at once
    /// when it has); a later refusal leaves it open.
    bool requestClose();
    /// Closes the window as the frame does when it ends: requestClose(), then turns the
    /// dispatcher until the window has closed, at most the frame's release wait; a control that
    /// agreed but has not said it closed by then is let go all the same (it ends with its
    /// window). False when the control refused. For the frame's own loop: called inside a dialog
    /// or a wait of the DTM it only makes the request.
    bool close();
    /// Whether a control is open.
    bool isOpen() const { return m_control != nullptr; }
    /// Whether a close was requested that the window still waits to carry out.
    bool isClosing() const { return m_closeRequested || m_closeAgreed; }

    QWidget& window() const;
    /// The window as its user sees it: with the modal dialogs that wait for an answer now
    /// (platform::ui runModal) drawn over it, each centred on it, as a dialog opens over its
    /// parent. The picture grows where a dialog is larger than the window. It has the screen's
    /// pixels: the window's size times the screen's pixel ratio.
    QImage picture() const;
    const std::string& invokeId() const { return m_invokeId; }
    const std::shared_ptr<platform::fdt::IDtmActiveXControl>& control() const { return m_control; }

private:
    class Window;
    class CloseBoxWatch;

    /// Asks the control, or lets it go, as far as the state of the close and of the DTM allow.
    /// False when the control refused as it was asked.
    bool carryOutClose();
    /// Lets the control go and hides the window.
    void letGo();

    std::shared_ptr<FdtFrame> m_frame;
    std::shared_ptr<platform::fdt::IDtm> m_dtm;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<platform::ui::Controls> m_controls;
    std::shared_ptr<platform::fdt::IDtmActiveXControl> m_control;
    std::string m_invokeId;
    /// A close was requested and the control not yet asked.
    bool m_closeRequested = false;
    /// The control agreed to close; the window waits for the DTM's notice.
    bool m_closeAgreed = false;
    /// Turns while a close is pending, to carry it out when it can be.
    std::unique_ptr<platform::async::Asynchronizer> m_closer;
    std::unique_ptr<CloseBoxWatch> m_closeBoxWatch;
};

} // namespace frame
