// The entry of the window module: the one class the shared object registers. Everything else it
// holds is reached through it.

#include "frame/Commands.h"
#include "frame/UserInterfaceWindow.h"
#include "frame/WindowModule.h"

#include "platform/async/Dispatcher.h"
#include "platform/com/ClassRegistry.h"
#include "platform/ui/QtEventPump.h"

#include <QApplication>

namespace frame {

namespace {

/// A QApplication on the offscreen platform, since nobody looks at what it draws; none when the
/// process has one already.
std::unique_ptr<QApplication> offscreenApplication() {
    if (QApplication::instance())
        return nullptr;
    // The application keeps argc and takes the options it knows out of argv: both are set anew
    // for each application of the process.
    static char name[] = "fdtframe";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static int argc;
    static char* argv[4];
    argc = 3;
    argv[0] = name;
    argv[1] = option;
    argv[2] = platform;
    argv[3] = nullptr;
    return std::make_unique<QApplication>(argc, argv);
}

/// The application and its pump, ended in that order's reverse.
struct OffscreenApplication {
    std::unique_ptr<QApplication> application = offscreenApplication();
    platform::ui::QtEventPump pump{platform::async::Dispatcher::current()};
};

class OffscreenUserInterface final : public OffscreenWindow {
public:
    OffscreenUserInterface(std::shared_ptr<FdtFrame> frame,
                           std::shared_ptr<platform::fdt::IDtm> dtm)
        : m_window(std::move(frame), std::move(dtm)) {}

    bool open(std::int32_t functionId, std::string& problem) override {
        return m_window.open(functionId, problem);
    }
    bool waitForFirstRefresh(std::chrono::milliseconds timeout) override {
        return m_window.waitForFirstRefresh(timeout);
    }
    bool close() override { return m_window.close(); }

private:
    UserInterfaceWindow m_window;
};

class QtWindowModule final : public WindowModule {
public:
    const FrameCommand& openCommand() const override { return frame::openCommand(); }

    std::shared_ptr<void> startOffscreen() override {
        return std::make_shared<OffscreenApplication>();
    }

    std::unique_ptr<OffscreenWindow>
    offscreenWindow(std::shared_ptr<FdtFrame> frame,
                    std::shared_ptr<platform::fdt::IDtm> dtm) override {
        return std::make_unique<OffscreenUserInterface>(std::move(frame), std::move(dtm));
    }
};

const platform::com::ClassRegistration kClass(WindowModule::kProgId,
                                              platform::com::factoryOf<QtWindowModule>());

} // namespace

} // namespace frame
