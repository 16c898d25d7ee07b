#include "frame/Commands.h"

#include "frame/FdtFrame.h"
#include "frame/NewCommand.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"

#include <algorithm>
#include <array>

namespace frame {

namespace {

constexpr std::string_view kEventsOption = "--events";
constexpr std::string_view kInstanceOption = "--instance";

bool asksForHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

const FrameCommand* commandNamed(std::string_view name) {
    for (const auto* command : frameCommands())
        if (command->name == name)
            return command;
    return nullptr;
}

} // namespace

std::span<const FrameCommand* const> frameCommands() {
    // A new command is one file and one line here.
    static const std::array commands = {
        &newCommand(),           &connectCommand(),       &readCommand(),   &uploadCommand(),
        &downloadCommand(),      &monitorCommand(),       &hartCommand(),   &versionCommand(),
        &functionsCommand(),     &invokeCommand(),        &infoCommand(),   &channelsCommand(),
        &statusCommand(),        &compareOnlineCommand(), &setCommand(),    &parametersCommand(),
        &setParametersCommand(), &exportCommand(),        &importCommand(), &compareCommand(),
        &verifyCommand(),        &documentCommand(),      &openCommand(),
    };
    return commands;
}

std::string frameUsage() {
    std::string text = "usage: fdtframe [--events] COMMAND [ARGUMENTS...]\n"
                       "       fdtframe [--events] --instance FILE COMMAND [ARGUMENTS...]\n"
                       "       fdtframe --help | COMMAND --help\n"
                       "\n"
                       "A small FDT frame: it runs the DTM against a simulated HART device.\n"
                       "Results go to stdout; progress, messages and diagnostics to stderr.\n"
                       "Exit code: 0 done, 1 the job failed, 2 bad usage.\n"
                       "\n"
                       "commands:\n";
    std::size_t width = 0;
    for (const auto* command : frameCommands())
        width = std::max(width, command->name.size());
    for (const auto* command : frameCommands()) {
        std::string name(command->name);
        name.resize(width + 2, ' ');
        text += "  " + name + std::string(command->summary) + "\n";
    }
    text += "\n"
            "options:\n"
            "  --events         print every call the DTM makes on the frame to stderr, as it\n"
            "                   comes\n"
            "  --instance FILE  keep the DTM instance in FILE, as a frame keeps its project: it\n"
            "                   is loaded from FILE (a new one when FILE does not exist) and\n"
            "                   saved there when the DTM asks for it and when the command\n"
            "                   changed it\n"
            "  --help           print this text\n";
    return text;
}

int badArgument(const FrameCommand& command, CommandContext& context, const std::string& problem) {
    context.err << "fdtframe " << command.name << ": " << problem << "\n" << command.usage;
    return 2;
}

int runFdtFrame(const std::vector<std::string>& arguments, platform::async::Clock& clock,
                std::ostream& out, std::ostream& err,
                std::shared_ptr<devices::sim::SimHartLoop> device) {
    bool events = false;
    std::filesystem::path instanceFile;
    std::size_t next = 0;
    for (; next < arguments.size() && arguments[next].starts_with("-"); ++next) {
        if (asksForHelp(arguments[next])) {
            out << frameUsage();
            return 0;
        }
        if (arguments[next] == kInstanceOption) {
            if (next + 1 == arguments.size() || arguments[next + 1].empty() ||
                !instanceFile.empty()) {
                err << "fdtframe: --instance takes one FILE\n\n" << frameUsage();
                return 2;
            }
            instanceFile = arguments[++next];
            continue;
        }
        if (arguments[next] != kEventsOption) {
            err << "fdtframe: unknown option '" << arguments[next] << "'\n\n" << frameUsage();
            return 2;
        }
        events = true;
    }
    if (next == arguments.size()) {
        err << frameUsage();
        return 2;
    }
    const auto* command = commandNamed(arguments[next]);
    if (!command) {
        err << "fdtframe: unknown command '" << arguments[next] << "'\n\n" << frameUsage();
        return 2;
    }
    std::vector<std::string> rest(arguments.begin() + static_cast<std::ptrdiff_t>(next) + 1,
                                  arguments.end());
    for (const auto& argument : rest)
        if (asksForHelp(argument)) {
            out << command->usage;
            return 0;
        }
    if (!instanceFile.empty() && !command->usesInstance) {
        err << "fdtframe " << command->name << ": runs no stored instance; --instance "
            << instanceFile.string() << " is not used here\n"
            << command->usage;
        return 2;
    }

    platform::async::Dispatcher dispatcher(clock);
    platform::async::ScopedDispatcher installed(dispatcher);
    FrameSettings settings;
    settings.messages = &err;
    settings.schemaPath = installedSchemaFolder();
    const auto frame = FdtFrame::create(std::move(settings));
    if (events)
        frame->log().echoTo(&err);
    if (!device)
        device = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    CommandContext context{std::move(rest),  out, err, clock, frame, std::move(instanceFile),
                           std::move(device)};
    int code = command->run(context);
    frame->log().echoTo(nullptr);
    // A document the frame refused is a failure of the run, whatever the command made of it.
    if (code == 0 && !frame->violations().empty())
        code = 1;
    return code;
}

} // namespace frame
