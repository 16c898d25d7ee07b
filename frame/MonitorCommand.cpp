#include "frame/MonitorCommand.h"

#include "frame/Commands.h"
#include "frame/Console.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FdtXml.h"
#include "frame/FrameDocuments.h"
#include "frame/HartChannel.h"
#include "frame/NearestNames.h"
#include "frame/SignalTakeover.h"

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/CaseFold.h"
#include "platform/com/ComError.h"
#include "platform/com/ScopeExit.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmDocumentation.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <map>
#include <utility>

namespace frame {

namespace {

using namespace std::chrono_literals;

constexpr char kPrefix[] = "fdtframe monitor: ";
/// How often the frame asks the DTM again. The DTM reads a value from the device once it is
/// older than its refresh time; in between it answers with what it read.
constexpr std::chrono::milliseconds kInterval = 1s;

/// One value of a documentation document: its label and the line shown for it.
struct ShownValue {
    std::string label;
    std::string line;
};

/// The values a documentation document shows, in order.
std::vector<ShownValue> documentedValues(const std::string& document) {
    std::vector<ShownValue> values;
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str()))
        return values;
    for (const auto& found : doc.select_nodes("//*[local-name()='DocumentVariable']")) {
        const auto node = found.node();
        std::string label;
        std::string display;
        bool ok = true;
        for (const auto attribute : node.attributes()) {
            const auto name = localName(attribute.name());
            if (name == "name")
                label = attribute.as_string();
            else if (name == "display")
                display = attribute.as_string();
            else if (name == "statusFlag")
                ok = std::string_view(attribute.as_string()) != "error";
        }
        display = withoutBlanksAtEnds(display);
        if (!ok) {
            values.push_back({label, label + ": not read"});
            continue;
        }
        std::string line = label + " = " + display;
        const auto unit = node.select_node(
            "*[local-name()='Unit']//*[local-name()='Variable']/*[local-name()='EnumeratorEntry']");
        if (const std::string name = unit.node().attribute("name").as_string(); !name.empty())
            line += " " + name;
        values.push_back({label, line});
    }
    return values;
}

volatile std::sig_atomic_t g_interrupted = 0;

void onInterrupt(int) {
    g_interrupted = 1;
}

/// Turns Ctrl-C and a termination request into the end of the run for its lifetime, so that
/// the instance is released and the device disconnected before the tool exits. A signal the
/// process ignores stays ignored (SignalTakeover): a monitor under `nohup`, or a script's
/// background job, runs its time.
class InterruptGuard {
public:
    InterruptGuard() { g_interrupted = 0; }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    static bool interrupted() noexcept { return g_interrupted != 0; }

private:
    SignalTakeover m_interrupt{SIGINT, onInterrupt, SA_RESTART};
    SignalTakeover m_terminate{SIGTERM, onInterrupt, SA_RESTART};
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
    "monitor", "show the device's process values as they change",
    "usage: fdtframe monitor [LABEL...] [--seconds N]\n"
    "  Connects the DTM instance (the one kept in --instance FILE, which must exist and stays as\n"
    "  it is, or a new one) to the simulated device and asks it every second for the\n"
    "  documentation of its observe function, in which it shows the process values it reads\n"
    "  from the device. Shows the values labelled LABEL... (the labels it shows, such as\n"
    "  'Loop current', in any case; not the parameters' names), or all of them.\n"
    "options:\n"
    "  --seconds N  stop after N seconds (a whole number from 1 on), counted from the start,\n"
    "               the connect included: a device that does not answer holds the command no\n"
    "               longer, but for the exchange under way then (half a second); without it\n"
    "               the command runs until it is interrupted (Ctrl-C) or nobody takes its\n"
    "               output any more. LABELs are checked before the time can end the run:\n"
    "               the DTM shows its values only once it is online, and a device that\n"
    "               answers holds the connect for as long as it takes then\n"
    "output: a line each time a value changes: LABEL = VALUE UNIT, or LABEL: not read\n"
    "exit codes: 0 after the run; 1 the DTM did not connect or documents no observe function;\n"
    "  2 usage, or a LABEL the DTM does not show (with the nearest ones it does, or all of\n"
    "  them when none is near)\n",
    run};

int run(CommandContext& context) {
    const auto& arguments = context.arguments;
    std::vector<std::string> labels;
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
            labels.push_back(argument);
        }
    }
    const InterruptGuard interrupts;
    return monitorValues(context, labels, duration, &InterruptGuard::interrupted);
}

} // namespace

const FrameCommand& monitorCommand() {
    return kMonitor;
}

int monitorValues(CommandContext& context, const std::vector<std::string>& labels,
                  std::optional<std::chrono::milliseconds> duration,
                  const std::function<bool()>& stopped) {
    auto& frame = *context.frame;
    // The run's time counts from its start: a device that does not answer the connect holds it
    // no longer than one that answers. Labels to check hold it longer while a device answers:
    // the DTM shows which values it has only once it is online, and a label it does not show is
    // a usage error however long a slow device took to connect, never an empty run.
    auto& clock = platform::async::Dispatcher::current().clock();
    const auto start = clock.now();
    const auto connectWait =
        duration ? std::min<std::chrono::milliseconds>(DtmInstance::kConnectWait, *duration)
                 : DtmInstance::kConnectWait;
    const auto checkingWait = labels.empty() ? connectWait : DtmInstance::kConnectWait;
    DtmInstance dtm(context.frame, context.err, kPrefix, context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open(std::make_shared<HartChannel>(context.device)) ||
        !dtm.connect(connectWait, checkingWait))
        return dtm.finish(kExitFailed);
    std::optional<std::int32_t> observe;
    try {
        for (const auto& function :
             listedFunctions(dtm.dtm()->GetFunctions(operationStateDocument("engineering"))))
            if (function.applicationId == "fdtObserve" && function.enabled)
                observe = function.id;
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    const auto documentation =
        std::dynamic_pointer_cast<platform::fdt::IDtmDocumentation>(dtm.dtm());
    if (!observe || !documentation) {
        dtm.report("the DTM documents no observe function");
        return dtm.finish(kExitFailed);
    }
    // The DTM's progress while it prepares each documentation says nothing here.
    Console quiet(context.err, Console::Mode::Quiet);
    auto* console = std::exchange(frame.settings().console, &quiet);
    const platform::com::ScopeExit restore(
        [&frame, console] { frame.settings().console = console; });

    // An output nobody takes any more (a pipe whose reader went away, a full disk) ends the run
    // as an interruption does: what it would show is lost.
    const auto stop = [&] {
        return (stopped && stopped()) || (duration && clock.now() - start >= *duration) ||
               !context.out;
    };
    std::map<std::string, std::string> shown;
    bool checked = labels.empty();
    while (!checked || !stop()) {
        std::vector<ShownValue> values;
        try {
            const auto document = documentation->GetDocumentation(functionCallDocument(*observe));
            frame.checkDocument("GetDocumentation", document);
            values = documentedValues(document);
        } catch (const platform::com::ComError& error) {
            dtm.report(error.description());
            return dtm.finish(kExitFailed);
        }
        if (!checked) {
            std::vector<std::string> known;
            for (const auto& value : values)
                known.push_back(value.label);
            for (const auto& label : labels)
                if (std::none_of(known.begin(), known.end(), [&](const auto& name) {
                        return platform::com::equalsIgnoringCase(name, label);
                    })) {
                    // A parameter's name is no label: the labels it does show tell what to type.
                    auto hint = didYouMean(label, known);
                    if (hint.empty() && !known.empty()) {
                        hint = " (it shows ";
                        for (const auto& name : known)
                            hint += name + (&name == &known.back() ? ")" : ", ");
                    }
                    dtm.report("the DTM shows no value labelled '" + label + "'" + hint);
                    return dtm.finish(kExitUsage);
                }
            checked = true;
        }
        for (const auto& value : values) {
            const bool wanted =
                labels.empty() || std::any_of(labels.begin(), labels.end(), [&](const auto& label) {
                    return platform::com::equalsIgnoringCase(label, value.label);
                });
            auto& last = shown[value.label];
            if (!wanted || last == value.line)
                continue;
            last = value.line;
            // Line by line as the values come, also when the output goes to a pipe.
            context.out << last << "\n" << std::flush;
        }
        auto wait = kInterval;
        if (duration)
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      *duration - (clock.now() - start)));
        if (wait > std::chrono::milliseconds::zero())
            frame.waitFor(stop, wait);
    }
    return dtm.finish(kExitDone);
}

} // namespace frame
