#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/HartChannel.h"
#include "frame/UserInterfaceWindow.h"

#include "platform/async/Dispatcher.h"
#include "platform/ui/QtEventPump.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <set>

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kOpen{
    "open", "open the DTM's user interface of a function in a window",
    "usage: fdtframe open FUNCTION-ID [--seconds N] [--screenshot FILE.png]\n"
    "  starts the DTM for the sample device, asks it for the control of the function\n"
    "  (IDtmActiveXInformation), creates it, initialises it with the function-call document\n"
    "  and shows it in a window; closing the window releases it. Online functions connect to\n"
    "  the simulated device first.\n"
    "  --seconds N         close the window after N seconds (0 to 3600)\n"
    "  --screenshot FILE   after the control's first refresh (and the seconds, when given)\n"
    "                      write the window into the PNG file FILE and close it; needs no\n"
    "                      display\n"
    "output: nothing on stdout; the window, or the PNG file of --screenshot\n"
    "exit codes: 0 opened and closed; 1 the DTM offers no control for the function or the\n"
    "            control failed; 2 usage\n",
    run};

/// The standard functions that work on the device itself.
bool isOnlineFunction(std::int32_t functionId) {
    static const std::set<std::int32_t> kOnline = {2, 16, 32, 64, 128, 256, 512, 1024};
    return kOnline.contains(functionId);
}

std::optional<std::int32_t> number(const std::string& text, std::int32_t low, std::int32_t high) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

/// A QApplication for the run when the process has none. Without a display a screenshot is
/// drawn offscreen; showing a window needs one.
std::unique_ptr<QApplication> makeApplication(bool screenshot, std::string& problem) {
    if (QApplication::instance())
        return nullptr;
    const bool display =
        std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (!display) {
        if (!screenshot) {
            problem = "no display to show the window on (set DISPLAY, or use --screenshot)";
            return nullptr;
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static int argc = 1;
    static char name[] = "fdtframe";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

int run(CommandContext& context) {
    const auto& arguments = context.arguments;
    std::optional<std::int32_t> functionId;
    std::optional<std::int32_t> seconds;
    std::string screenshot;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--seconds" && i + 1 < arguments.size() && !seconds) {
            seconds = number(arguments[++i], 0, 3600);
            if (!seconds)
                return badArgument(kOpen, context, "bad number of seconds '" + arguments[i] + "'");
        } else if (arguments[i] == "--screenshot" && i + 1 < arguments.size() &&
                   screenshot.empty()) {
            screenshot = arguments[++i];
            if (screenshot.empty())
                return badArgument(kOpen, context, "empty screenshot file name");
        } else if (!functionId && !arguments[i].starts_with("-")) {
            functionId = number(arguments[i], 0, INT32_MAX);
            if (!functionId)
                return badArgument(kOpen, context, "bad function id '" + arguments[i] + "'");
        } else {
            return badArgument(kOpen, context, "unexpected argument '" + arguments[i] + "'");
        }
    }
    if (!functionId)
        return badArgument(kOpen, context, "no function id");

    std::string problem;
    const auto application = makeApplication(!screenshot.empty(), problem);
    if (!problem.empty()) {
        context.err << "fdtframe open: " << problem << "\n";
        return 1;
    }
    platform::ui::QtEventPump pump(platform::async::Dispatcher::current());

    const bool online = isOnlineFunction(*functionId);
    DtmInstance dtm(context.frame, context.err, "fdtframe open: ", context.instanceFile);
    if (!dtm.open(online ? std::make_shared<HartChannel>(context.device) : nullptr) ||
        (online && !dtm.connect()))
        return dtm.finish(1);

    int code = 0;
    {
        UserInterfaceWindow window(context.frame, dtm.dtm());
        if (!window.open(*functionId, problem)) {
            dtm.report(problem);
            return dtm.finish(1);
        }
        auto& dispatcher = platform::async::Dispatcher::current();
        if (!window.waitForFirstRefresh(std::chrono::seconds(30))) {
            dtm.report("the user interface did not refresh within 30 seconds");
            code = 1;
        }
        if (seconds)
            dispatcher.runUntil([&] { return !window.isOpen(); }, std::chrono::seconds(*seconds));
        else if (screenshot.empty())
            dispatcher.runUntil([&] { return !window.isOpen(); }, std::chrono::hours(24 * 365));
        if (code == 0 && !screenshot.empty() && window.isOpen()) {
            // Views lay out what the refresh changed once control is back in the event loop:
            // let that happen before the picture is taken.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            const QImage image = window.window().grab().toImage();
            if (!image.save(QString::fromStdString(screenshot), "PNG")) {
                dtm.report("cannot write the screenshot " + screenshot);
                code = 1;
            } else {
                context.err << "fdtframe open: wrote " << screenshot << " (" << image.width() << "x"
                            << image.height() << ")\n";
            }
        }
        if (window.isOpen() && !window.close()) {
            dtm.report("the user interface refused to close");
            code = 1;
        }
    }
    return dtm.finish(code);
}

} // namespace

const FrameCommand& openCommand() {
    return kOpen;
}

} // namespace frame
