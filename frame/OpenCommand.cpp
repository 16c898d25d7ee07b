#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "frame/HartChannel.h"
#include "frame/TransferInterrupts.h"
#include "frame/UnattendedDialogs.h"
#include "frame/UserInterfaceWindow.h"
#include "frame/WholeFile.h"

#include "platform/async/Asynchronizer.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/QtEventPump.h"
#include "platform/ui/QtMessageBox.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSocketNotifier>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kOpen{
    "open", "open the DTM's user interface of a function in a window",
    "usage: fdtframe open FUNCTION-ID [--language LCID] [--seconds N] [--screenshot FILE.png]\n"
    "  starts the DTM for the sample device, asks it for the control of the function\n"
    "  (IDtmActiveXInformation), creates it, initialises it with the function-call document\n"
    "  and shows it in a window; closing the window releases it (a close while a dialog of\n"
    "  the DTM waits for its answer, or a method waits for the device, is kept and carried out\n"
    "  once that has ended). A function that the DTM's function list offers only while it\n"
    "  is connected (disabled offline) connects to the simulated device first.\n"
    "  With --instance FILE, FILE keeps what the user changed in the window: an edit of the\n"
    "  data set, and a value the device took, recorded as the device's (the data set keeps\n"
    "  its own value of it, which a download leaves out until it is set again; a unit goes\n"
    "  with the data set's values given in it). SIGINT, SIGTERM or SIGHUP closes the window as\n"
    "  a close does (a dialog waiting then is cancelled), and FILE keeps the same; a second\n"
    "  one ends the run at once. A signal the process ignores stays ignored.\n"
    "  --language LCID     the DTM's language: LCID (1031 German, 1033 English), set before\n"
    "                      it connects, as a frame does\n"
    "  --seconds N         close the window after N seconds (0 to 3600)\n"
    "  --screenshot FILE   once the control has refreshed and read its first values from the\n"
    "                      device (or when the seconds, if given, are over), write the window\n"
    "                      into the PNG file FILE and close it; needs no display\n"
    "  A dialog of the DTM that nobody answers is cancelled, as Escape cancels it: in a\n"
    "  --screenshot run without --seconds at once, else when the seconds are over (a dialog\n"
    "  open then is in the picture, over the window). stderr names each one cancelled.\n"
    "output: nothing on stdout; the window, or the PNG file of --screenshot, written only when\n"
    "  the run succeeds\n"
    "exit codes: 0 opened and closed (also when a dialog was cancelled); 1 the DTM offers no\n"
    "            control for the function, the control failed or the PNG could not be\n"
    "            written, or the function reaches the device and the instance file could not\n"
    "            be saved (refused before it connects); 2 usage; 128 + the signal (130 for\n"
    "            Ctrl-C) when a signal closed the window\n",
    run};

/// Whether the function works on the device itself: the function list of a DTM that is not
/// connected offers it, but not enabled.
bool needsDevice(platform::fdt::IDtm& dtm, std::int32_t functionId) {
    const auto functions = listedFunctions(dtm.GetFunctions(operationStateDocument("engineering")));
    return std::any_of(functions.begin(), functions.end(), [&](const ListedFunction& function) {
        return function.id == functionId && !function.enabled;
    });
}

std::optional<std::int32_t> number(const std::string& text, std::int32_t low, std::int32_t high) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

/// Turns the dispatcher until the DTM's exchanges with the device have died down: no answer
/// outstanding and no new request for kQuietTime. Views read what they show by the GUI's cyclic
/// refresh after their first refresh; waiting for that makes the picture show the device's
/// values rather than the ones the views start with. The DTM asks its views what to read about
/// once a second, so a shorter quiet time could end before the first read. A DTM that never
/// falls quiet is taken as it is after kQuietLimit.
void waitForQuietChannel(const HartChannel& channel, platform::async::Dispatcher& dispatcher) {
    constexpr std::chrono::milliseconds kQuietTime{1500};
    constexpr std::chrono::seconds kQuietLimit{10};
    auto& clock = dispatcher.clock();
    std::size_t requests = channel.calls().size();
    auto lastActivity = clock.now();
    dispatcher.runUntil(
        [&] {
            if (channel.calls().size() != requests || channel.pendingResponses() > 0) {
                requests = channel.calls().size();
                lastActivity = clock.now();
            }
            return clock.now() - lastActivity >= kQuietTime;
        },
        kQuietLimit);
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
    std::optional<std::int32_t> language;
    std::string screenshot;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--seconds" && i + 1 < arguments.size() && !seconds) {
            seconds = number(arguments[++i], 0, 3600);
            if (!seconds)
                return badArgument(kOpen, context, "bad number of seconds '" + arguments[i] + "'");
        } else if (arguments[i] == "--language" && i + 1 < arguments.size() && !language) {
            language = number(arguments[++i], 1, 0xFFFF);
            if (!language)
                return badArgument(kOpen, context, "bad language id '" + arguments[i] + "'");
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
            return badArgument(
                kOpen, context,
                argumentProblem(arguments, i, {"--seconds", "--language", "--screenshot"}));
        }
    }
    if (!functionId)
        return badArgument(kOpen, context, "no function id");
    if (!screenshot.empty() && !context.instanceFile.empty() &&
        sameFile(screenshot, context.instanceFile))
        return badArgument(kOpen, context,
                           "--screenshot '" + screenshot +
                               "' is the instance file itself; the picture would replace it");

    std::string problem;
    const auto application = makeApplication(!screenshot.empty(), problem);
    if (!problem.empty()) {
        context.err << "fdtframe open: " << problem << "\n";
        return 1;
    }
    platform::ui::QtEventPump pump(platform::async::Dispatcher::current());

    DtmInstance dtm(context.frame, context.err, "fdtframe open: ", context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::Existing);
    if (!dtm.open())
        return dtm.finish(1);
    // The DTM takes another language only while it is not connected: a frame sets it first.
    if (language && !dtm.dtm()->SetLanguage(*language)) {
        dtm.report("the DTM refused the language " + std::to_string(*language));
        return dtm.finish(1);
    }
    bool online = false;
    try {
        online = needsDevice(*dtm.dtm(), *functionId);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(1);
    }
    // What the window changes on the device it changes in the instance too: a file that could
    // not take it is refused before the device is asked anything.
    const auto channel = online ? std::make_shared<HartChannel>(context.device) : nullptr;
    if (online && (!dtm.savable() || !dtm.setCommunication(channel) || !dtm.connect()))
        return dtm.finish(1);

    // SIGINT, SIGTERM and SIGHUP end the run as a close of the window does: what the device took
    // from it is saved (and named) before the run ends with 128 + the signal. Taken over until
    // the file keeps it.
    const TransferInterrupts interrupts;
    int interrupted = 0;
    int code = 0;
    // The picture is put in place once the command has succeeded: a run that fails leaves the
    // file as it was.
    std::optional<StagedFile> picture;
    std::string pictureSize;
    {
        // The DTM's message boxes show over the window, where its user is; like every other
        // dialog of the run they are cancelled when nobody is there to answer them.
        const platform::ui::QtMessageBox boxes;
        // Outlives the window, whose end may still ask something.
        UnattendedDialogs dialogs(context.err, "fdtframe open: ");
        UserInterfaceWindow window(context.frame, dtm.dtm());
        if (!window.open(*functionId, problem)) {
            dtm.report(problem);
            return dtm.finish(1);
        }
        // Nobody answers the dialogs waiting now any more, and the window is asked to close as
        // its close box asks: a call of the DTM under way (a method waiting for the device)
        // ends first. The loop the signal finds running, a dialog's too, learns of it at once.
        const auto endAtSignal = [&] {
            const int signal = TransferInterrupts::caught();
            if (signal == 0 || interrupted != 0)
                return;
            interrupted = signal;
            const auto reason = "interrupted by " + TransferInterrupts::name(signal);
            dtm.report(reason + ": the window closes, as a close does");
            dialogs.start(reason);
            window.requestClose();
        };
        std::optional<QSocketNotifier> signalled;
        if (const int wake = TransferInterrupts::wakeDescriptor(); wake >= 0) {
            signalled.emplace(wake, QSocketNotifier::Read);
            QObject::connect(&*signalled, &QSocketNotifier::activated, [wake, &endAtSignal] {
                char bytes[8];
                while (::read(wake, bytes, sizeof bytes) > 0) {
                }
                endAtSignal();
            });
        }
        // The window has closed, or a signal asked for a close that the control refused.
        const auto ended = [&] {
            endAtSignal();
            return !window.isOpen() || (interrupted != 0 && !window.isClosing());
        };

        auto& dispatcher = platform::async::Dispatcher::current();
        bool pictureTaken = false;
        const auto takePicture = [&] {
            pictureTaken = true;
            const QImage image = window.picture();
            // Encoded in memory and written as every file of the tool is, so that a failure
            // names the system's reason.
            QByteArray png;
            QBuffer buffer(&png);
            try {
                if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
                    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                                  "the picture cannot be encoded as PNG");
                picture = stageWholeFile(
                    screenshot,
                    std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                    Replace::Always, pictureMark(".png"));
            } catch (const platform::com::ComError& error) {
                dtm.report("cannot write the screenshot " + screenshot + ": " +
                           error.description());
                code = 1;
                return;
            }
            pictureSize = std::to_string(image.width()) + "x" + std::to_string(image.height());
        };

        // The end of --seconds is a timer of the dispatcher, so that it also comes while a
        // dialog's loop runs, nested in the waits below: the picture is then taken of what is
        // shown, dialog included, and the dialog is cancelled, which lets those waits end.
        bool secondsOver = false;
        platform::async::Asynchronizer deadline;
        const auto endOfSeconds = [&] {
            deadline.Stop();
            secondsOver = true;
            if (!screenshot.empty() && !platform::ui::runningModals().empty())
                takePicture();
            dialogs.start("the --seconds are over");
        };
        deadline.setHandlers(endOfSeconds, nullptr);
        if (seconds && *seconds > 0)
            deadline.Start(*seconds * 1000);
        else if (seconds)
            endOfSeconds();
        else if (!screenshot.empty())
            dialogs.start("nobody answers dialogs in a --screenshot run");

        if (!window.waitForFirstRefresh(std::chrono::seconds(30))) {
            dtm.report("the user interface did not refresh within 30 seconds");
            code = 1;
        }
        if (seconds)
            dispatcher.runUntil([&] { return secondsOver || ended(); },
                                std::chrono::seconds(*seconds));
        else if (screenshot.empty())
            dispatcher.runUntil(ended, std::chrono::hours(24 * 365));
        else if (channel)
            waitForQuietChannel(*channel, dispatcher);
        if (code == 0 && interrupted == 0 && !screenshot.empty() && !pictureTaken &&
            window.isOpen()) {
            // Views lay out what the refresh changed once control is back in the event loop:
            // let that happen before the picture is taken.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            takePicture();
        }
        // From here on the frame closes the window itself: what the closing asks, nobody
        // answers.
        dialogs.start("fdtframe closes the window");
        if (window.isOpen() && !window.close()) {
            dtm.report("the user interface refused to close");
            code = 1;
        }
    }
    if (const int signal = TransferInterrupts::caught(); signal != 0 && interrupted == 0) {
        interrupted = signal;
        dtm.report("interrupted by " + TransferInterrupts::name(signal) +
                   ": the window had closed already");
    }
    code = dtm.finish(code);
    if (const int signal = TransferInterrupts::caught(); signal != 0)
        return 128 + signal;
    if (code != 0 || !picture)
        return code;
    try {
        picture->commit();
    } catch (const platform::com::ComError& error) {
        dtm.report("cannot write the screenshot " + screenshot + ": " + error.description());
        return 1;
    }
    context.err << "fdtframe open: wrote " << screenshot << " (" << pictureSize << ")\n";
    return code;
}

} // namespace

const FrameCommand& openCommand() {
    return kOpen;
}

} // namespace frame
