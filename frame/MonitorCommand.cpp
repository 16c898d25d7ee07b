#include "frame/MonitorCommand.h"

#include "frame/Commands.h"
#include "frame/ConsoleView.h"
#include "frame/HartChannel.h"
#include "frame/OnlineSession.h"
#include "frame/SessionHost.h"
#include "frame/ValueText.h"

#include "Lib/common/CPlinthParams.h"
#include "Lib/common/interfaces/IGuiCont2.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/RefreshDefaults.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <map>

namespace frame {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

constexpr char kPrefix[] = "fdtframe monitor: ";

/// A user-interface container as the GUI bridge sees it, whose only view shows the watched
/// variables as lines of text: one line each time the value shown of one of them changes.
class MonitorView : public ConsoleView, public lib::IGuiCont2 {
public:
    MonitorView(std::vector<DDObjectRef> watched, std::ostream& out, std::ostream& messages,
                std::string language)
        : ConsoleView(messages, nullptr, std::move(language)), m_watched(std::move(watched)),
          m_out(out) {}

    /// Prints the variable's line when it is watched, its value is there and its line differs
    /// from the last one printed for it.
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override {
        const auto& definition = DDObject.ObjectDefinition();
        if (definition.Kind() != DDObjectKind::Variable ||
            std::ranges::find(m_watched, definition) == m_watched.end())
            return;
        const auto& variable = DDObject.MakeVariable();
        // The bridge also shows a variable whose value has gone and is not yet read again.
        if (!variable.Available())
            return;
        auto line = variableLine(variable, language());
        auto& last = m_lastLine[definition.Name()];
        if (line == last)
            return;
        last = std::move(line);
        // Line by line as the values come, also when the output goes to a pipe.
        m_out << last << "\n" << std::flush;
    }

    // Neither this library's module nor its thread: the bridge copies what it reports.
    std::int32_t ThreadId() override { return 0; }
    std::int32_t hAppInstance() override { return 0; }
    void CollectRefreshData(platform::hart::DDObjectList& DynData) override {
        for (const auto& ref : m_watched)
            DynData.Add(ref);
    }
    void CollectObservedData(platform::hart::DDObjectList&) override {}

private:
    std::vector<DDObjectRef> m_watched;
    std::ostream& m_out;
    std::map<std::string, std::string> m_lastLine;
};

volatile std::sig_atomic_t g_interrupted = 0;

void onInterrupt(int) {
    g_interrupted = 1;
}

/// Turns Ctrl-C and a termination request into the end of the run for its lifetime, so that
/// the session is closed and the device disconnected before the tool exits.
class InterruptGuard {
public:
    InterruptGuard()
        : m_interrupt(std::signal(SIGINT, onInterrupt)),
          m_terminate(std::signal(SIGTERM, onInterrupt)) {
        g_interrupted = 0;
    }
    ~InterruptGuard() {
        std::signal(SIGINT, m_interrupt);
        std::signal(SIGTERM, m_terminate);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    static bool interrupted() noexcept { return g_interrupted != 0; }

private:
    void (*m_interrupt)(int);
    void (*m_terminate)(int);
};

/// The seconds of "--seconds N": a whole number from 1 on.
std::optional<std::int32_t> parseSeconds(const std::string& text) {
    std::int32_t seconds = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (error != std::errc() || stop != end || seconds < 1)
        return std::nullopt;
    return seconds;
}

int run(CommandContext& context);

const FrameCommand kMonitor{
    "monitor", "show variables as the DTM's refresh of open views reads them",
    "usage: fdtframe monitor <variable name>... [--seconds N]\n"
    "  shows the variables of the simulated device as the DTM's refresh loop reads them, one\n"
    "  line each time a value changes: NAME = VALUE UNIT\n"
    "  --seconds  stop after N seconds (a whole number from 1 on); without it the command\n"
    "             runs until it is interrupted (Ctrl-C)\n",
    run, /*usesInstance=*/false};

int run(CommandContext& context) {
    const auto& arguments = context.arguments;
    std::vector<std::string> names;
    std::optional<std::chrono::milliseconds> duration;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        if (argument == "--seconds") {
            const auto seconds =
                i + 1 < arguments.size() ? parseSeconds(arguments[++i]) : std::nullopt;
            if (!seconds || duration)
                return badArgument(kMonitor, context,
                                   "--seconds takes one whole number of seconds from 1 on");
            duration = std::chrono::seconds(*seconds);
        } else if (argument.empty() || argument.starts_with("-")) {
            return badArgument(kMonitor, context, "unknown option '" + argument + "'");
        } else {
            names.push_back(argument);
        }
    }
    if (names.empty())
        return badArgument(kMonitor, context, "name at least one variable");
    auto& clock = context.clock;
    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    const InterruptGuard interrupts;
    return monitorVariables(context.frame, std::make_shared<HartChannel>(loop), names, duration,
                            context.out, context.err, &InterruptGuard::interrupted);
}

} // namespace

const FrameCommand& monitorCommand() {
    return kMonitor;
}

int monitorVariables(const std::shared_ptr<FdtFrame>& frame,
                     std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                     const std::vector<std::string>& names,
                     std::optional<std::chrono::milliseconds> duration, std::ostream& out,
                     std::ostream& err, const std::function<bool()>& stopped) {
    const auto session = openInFrameReporting(frame, communication, err, kPrefix);
    if (!session)
        return 1;
    // Values are read again as often as the DD library's settings ask of every instance of the
    // DTM; should that fail, the data set's own times serve as well.
    platform::com::ignoreErrors([&] {
        auto& set = *session->components();
        const auto& dataModel = set.DataModelClass();
        lib::CPlinthParams params;
        params.Initialize(dataModel.substr(0, dataModel.find('.')));
        lib::applyRefreshDefaults(set, params);
    });
    std::vector<DDObjectRef> watched;
    for (const auto& name : names) {
        const auto reference = session->variable(name);
        if (!reference) {
            err << kPrefix << "the device's DD has no variable named '" << name << "'\n";
            return 2;
        }
        watched.push_back(*reference);
    }
    const auto bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(session->components()->DDGUI());
    if (!bridge) {
        err << kPrefix << "the component set has no GUI bridge to refresh values with\n";
        return 1;
    }
    std::string language;
    platform::com::ignoreErrors([&] { language = bridge->LanguageID(); });
    const auto view = std::make_shared<MonitorView>(watched, out, err, language);
    bridge->RegisterCtrl(view);
    // What the data set holds already (the connect reads the device's identity) is shown at
    // once, as a view shows the values it opens with; the refresh loop reads the rest.
    const auto workerDB = session->components()->DDWorkerDB();
    for (const auto& reference : watched)
        if (const auto entry = workerDB->ReadObject(reference))
            view->ShowObject(*entry);

    auto& dispatcher = platform::async::Dispatcher::current();
    const auto stop = [&] { return stopped && stopped(); };
    if (duration) {
        dispatcher.runUntil(stop, *duration);
    } else {
        // A run without end, in slices, so that no deadline is ever computed past the clock.
        constexpr std::chrono::hours kSlice{1};
        while (!stop())
            dispatcher.runUntil(stop, kSlice);
    }
    bridge->UnregisterCtrl(view);
    session->close();
    return 0;
}

} // namespace frame
