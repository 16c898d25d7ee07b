#pragma once

#include "platform/com/IUnknown.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::fdt {
class IDtm;
}

namespace frame {

class FdtFrame;
struct FrameCommand;

/// A user interface of a DTM that the frame opens where nobody looks at it, so that the DTM can
/// draw what only an open view draws (the trend's picture of its documentation). The steps are
/// those of UserInterfaceWindow.
class OffscreenWindow {
public:
    virtual ~OffscreenWindow() = default;

    /// Creates the control of `functionId`, initialises it and shows it. False, with the reason
    /// in `problem`, when the DTM names no control or the control fails.
    virtual bool open(std::int32_t functionId, std::string& problem) = 0;
    /// Turns the dispatcher until the control's first refresh is done; false after `timeout`.
    virtual bool waitForFirstRefresh(std::chrono::milliseconds timeout) = 0;
    /// Asks the control to end and lets it go; false when it refuses.
    virtual bool close() = 0;
};

/// The part of fdtframe that shows windows, in a shared object of its own: it alone links the
/// window system, which costs a command that shows nothing more to load than its own work.
/// Created by its ProgID like any class of a library that the program does not link, which loads
/// the shared object the first time; it is never unloaded.
class WindowModule : public platform::com::IUnknown {
public:
    static constexpr char kProgId[] = "fdtframe.WindowModule";

    /// `fdtframe open`.
    virtual const FrameCommand& openCommand() const = 0;
    /// Starts the window system's application on the offscreen platform, unless the process has
    /// one, and pumps its events from the thread's dispatcher, for as long as the answer is held.
    /// Hold it longer than the DTM instances whose user interfaces it draws.
    virtual std::shared_ptr<void> startOffscreen() = 0;
    /// A window for the user interfaces of `dtm` in `frame`; needs what startOffscreen() starts.
    virtual std::unique_ptr<OffscreenWindow>
    offscreenWindow(std::shared_ptr<FdtFrame> frame, std::shared_ptr<platform::fdt::IDtm> dtm) = 0;
};

/// The window module, loaded on first use. Raises ComError (cannot create object) naming the
/// reason when its shared object is not registered or cannot be loaded.
std::shared_ptr<WindowModule> loadWindowModule();

/// The offscreen windows of one command: the window module is loaded and its application started
/// with the first one, and both end with this object. Create it before the DTM instances whose
/// user interfaces it is to draw: it must outlive them.
class OffscreenWindows {
public:
    OffscreenWindows();
    ~OffscreenWindows();
    OffscreenWindows(const OffscreenWindows&) = delete;
    OffscreenWindows& operator=(const OffscreenWindows&) = delete;

    /// A window for the user interfaces of `dtm` in `frame`; nullptr, with the reason in
    /// `problem`, when the window module cannot be loaded.
    std::unique_ptr<OffscreenWindow> newWindow(std::shared_ptr<FdtFrame> frame,
                                               std::shared_ptr<platform::fdt::IDtm> dtm,
                                               std::string& problem);

private:
    std::shared_ptr<WindowModule> m_module;
    std::shared_ptr<void> m_application;
};

} // namespace frame
