#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class QImage;
class QWidget;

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
/// (PrepareToRelease): a control that refuses keeps the window open. Once it agreed, the frame
/// waits for the DTM's notice that the user interface has closed and then lets the control go.
///
/// Needs a QApplication and the thread's dispatcher pumping Qt's events (QtEventPump).
class UserInterfaceWindow {
public:
    /// How long close() waits for the closing notice of a control whose release was deferred.
    static constexpr std::chrono::seconds kClosingWait{10};

    UserInterfaceWindow(std::shared_ptr<FdtFrame> frame, std::shared_ptr<platform::fdt::IDtm> dtm);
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
    /// Asks the control to end (PrepareToRelease). False when it refuses: it stays open. Else
    /// waits up to kClosingWait for its closing notice, releases it and hides the window.
    bool close();
    /// Whether a control is open.
    bool isOpen() const { return m_control != nullptr; }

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

    std::shared_ptr<FdtFrame> m_frame;
    std::shared_ptr<platform::fdt::IDtm> m_dtm;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<platform::ui::Controls> m_controls;
    std::shared_ptr<platform::fdt::IDtmActiveXControl> m_control;
    std::string m_invokeId;
};

} // namespace frame
