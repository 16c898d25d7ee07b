#include "frame/Commands.h"

#include "frame/Console.h"
#include "frame/DescriptorBuffer.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/NearestNames.h"
#include "frame/VersionCommand.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/com/ComError.h"
#include "platform/win/Utf8.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>

namespace frame {

namespace {

constexpr std::string_view kInstanceOption = "--instance";
constexpr std::string_view kDialogsOption = "--dialogs";

/// The tool's own options as one run gives them, wherever they stand.
struct ToolOptions {
    bool events = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    /// The user answers the DTMs' dialogs on stdin (--dialogs=ask).
    bool askDialogs = false;
    /// Every dialog is cancelled (--dialogs=cancel); without the option each is answered OK.
    bool cancelDialogs = false;
    std::filesystem::path instanceFile;
    const FrameCommand* command = nullptr;
    std::vector<std::string> rest;
};

const FrameCommand* commandNamed(std::string_view name) {
    for (const auto* command : frameCommands())
        if (command->name == name)
            return command;
    return nullptr;
}

std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const auto* command : frameCommands())
        names.emplace_back(command->name);
    return names;
}

/// The value of the option `name` when `arguments[i]` is it, written "NAME VALUE" (`i` then moves
/// to the value) or "NAME=VALUE"; empty when the value is missing, nullopt for another argument.
std::optional<std::string> optionValue(const std::vector<std::string>& arguments, std::size_t& i,
                                       std::string_view name) {
    const std::string& argument = arguments[i];
    if (argument == name)
        return i + 1 < arguments.size() ? arguments[++i] : std::string();
    if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=')
        return argument.substr(name.size() + 1);
    return std::nullopt;
}

/// Reads the tool's options out of `arguments`; nullopt after reporting a usage error on `err`.
std::optional<ToolOptions> readOptions(const std::vector<std::string>& arguments,
                                       std::ostream& err) {
    ToolOptions options;
    bool optionsEnd = false;
    const auto takeCommand = [&](const std::string& name) {
        options.command = commandNamed(name);
        if (!options.command)
            err << "fdtframe: unknown command '" << name << "'" << didYouMean(name, commandNames())
                << "\nRun 'fdtframe --help' for the list of commands.\n";
        return options.command != nullptr;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        if (optionsEnd || (argument != "--" && !argument.starts_with("-"))) {
            if (options.command)
                options.rest.push_back(argument);
            else if (!takeCommand(argument))
                return std::nullopt;
            continue;
        }
        if (argument == "--") {
            optionsEnd = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version" || argument == "-V") {
            options.version = true;
        } else if (argument == "--events") {
            options.events = true;
        } else if (argument == "--quiet" || argument == "-q") {
            options.quiet = true;
        } else if (const auto file = optionValue(arguments, i, kInstanceOption)) {
            if (file->empty() || !options.instanceFile.empty()) {
                err << "fdtframe: --instance takes one FILE, once\n";
                return std::nullopt;
            }
            options.instanceFile = *file;
        } else if (const auto mode = optionValue(arguments, i, kDialogsOption)) {
            if (*mode != "ask" && *mode != "cancel") {
                err << "fdtframe: --dialogs takes 'ask' or 'cancel', not '" << *mode << "'\n";
                return std::nullopt;
            }
            options.askDialogs = *mode == "ask";
            options.cancelDialogs = *mode == "cancel";
        } else if (options.command) {
            // The command's own option: the command reads it.
            options.rest.push_back(argument);
        } else {
            err << "fdtframe: unknown option '" << argument << "'"
                << didYouMean(argument, {"--events", "--quiet", "--instance", "--dialogs", "--help",
                                         "--version"})
                << "\nRun 'fdtframe --help' for the options and commands.\n";
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

std::span<const FrameCommand* const> frameCommands() {
    // A new command is one file and one line here.
    static const std::array commands = {
        &newCommand(),        &uploadCommand(),        &readCommand(),          &setCommand(),
        &parametersCommand(), &setParametersCommand(), &downloadCommand(),      &writeCommand(),
        &verifyCommand(),     &compareCommand(),       &compareOnlineCommand(), &exportCommand(),
        &importCommand(),     &documentCommand(),      &functionsCommand(),     &invokeCommand(),
        &connectCommand(),    &statusCommand(),        &monitorCommand(),       &channelsCommand(),
        &infoCommand(),       &hartCommand(),          &versionCommand(),       &openInModule(),
    };
    return commands;
}

std::string frameUsage() {
    std::string text =
        "usage: fdtframe [OPTIONS] COMMAND [ARGUMENTS...]\n"
        "       fdtframe COMMAND --help\n"
        "\n"
        "A small FDT frame: it runs the DTM against a simulated HART device.\n"
        "Results go to stdout, one document or one list per command; progress, messages and\n"
        "diagnostics go to stderr. The options may stand before or after the command.\n"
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
    std::string questions;
    for (const auto* command : frameCommands())
        if (command->question)
            questions += (questions.empty() ? "" : ", ") + std::string(command->name);
    text += "\n"
            "options:\n"
            "  --instance FILE  keep the DTM instance in FILE, as a frame keeps its project.\n"
            "                   Commands that write the instance (new, upload, set,\n"
            "                   set-parameters, import, download, write) create FILE when it\n"
            "                   does not exist; every other command needs it to exist\n"
            "  --dialogs ask|cancel\n"
            "                   how the DTM's messages and dialogs are answered; each goes to\n"
            "                   the frame, which prints it on stderr with the answer. ask: the\n"
            "                   answer is read from stdin (Enter or 'ok': OK, 'cancel': Cancel,\n"
            "                   for a dialog that asks for a value: OK with the value typed,\n"
            "                   when its type takes it; anything else is asked again, the end\n"
            "                   of the input cancels). cancel: each is cancelled. Without the\n"
            "                   option nobody is there to answer, and each is acknowledged\n"
            "                   with OK, as a message shown on a screen would be (`open` shows\n"
            "                   them in windows of the DTM instead)\n"
            "  --events         print every call the DTM makes on the frame to stderr\n"
            "  --quiet, -q      show no progress\n"
            "  --help, -h       print this text, or with a command the command's own\n"
            "  --version, -V    print the versions of fdtframe and of the DTM library\n"
            "\n"
            "exit codes:\n"
            "  0  done; for a command that answers a question\n"
            "     (" +
            questions +
            "): yes, all is well\n"
            "  1  the job failed; for a command that answers a question: no (the answer is\n"
            "     on stdout)\n"
            "  2  bad usage: an unknown command or option, a bad argument\n"
            "  3  a command that answers a question could not find the answer (the reason\n"
            "     is on stderr, nothing on stdout)\n"
            "  128 + the signal (130 for Ctrl-C): SIGINT, SIGTERM or SIGHUP came while the\n"
            "     DTM read or wrote the device, or after a write before its save; the exchange\n"
            "     under way ends, nothing more is sent, and the instance file keeps what the\n"
            "     device took (a second signal ends the run at once); or it came while `open`\n"
            "     showed a window, which closed as a close does. At any other time the\n"
            "     signals end the run as usual; one the process ignores stays ignored (nohup)\n"
            "An output that could not be written to stdout whole (a full disk, the file size\n"
            "limit, an I/O error) fails the command: stderr names the system's reason, and the\n"
            "exit code is 1 (3 for a question), whatever the command did, which stays done.\n"
            "When the reader of a pipe goes away, the command finishes its work and ends\n"
            "quietly, killed by SIGPIPE as other tools are (started with SIGPIPE ignored, it\n"
            "fails as for a write that failed). An output asked for that goes to\n"
            "a closed stream (stdout, or stderr with --events; a shell's '>&-') fails the\n"
            "command alike.\n";
    return text;
}

std::string argumentProblem(const std::vector<std::string>& arguments, std::size_t i,
                            std::initializer_list<std::string_view> valueOptions) {
    const auto& argument = arguments[i];
    if (std::find(valueOptions.begin(), valueOptions.end(), argument) != valueOptions.end()) {
        if (i + 1 == arguments.size())
            return argument + " needs a value";
        return argument + " is given twice";
    }
    return "unexpected argument '" + platform::win::excerpt(argument) + "'";
}

std::string notAFile(const std::string& argument) {
    return "unknown option '" + argument + "' (a file of that name is ./" + argument + ")";
}

int badArgument(const FrameCommand& command, CommandContext& context, const std::string& problem) {
    context.err << "fdtframe " << command.name << ": " << problem << "\n" << command.usage;
    return kExitUsage;
}

namespace {

/// What a run was, as far as the check of its outputs needs to know.
struct RunShape {
    const FrameCommand* command = nullptr;
    /// The user asked for the DTM's calls on stderr (--events).
    bool events = false;
};

/// The run of the tool itself: runFdtFrame() but for the check of its outputs at the end.
int runArguments(const std::vector<std::string>& arguments, platform::async::Clock& clock,
                 std::ostream& out, std::ostream& err,
                 std::shared_ptr<devices::sim::SimHartLoop> device, bool errIsTerminal,
                 std::istream* in, bool standardStreams, RunShape& shape) {
    const auto options = readOptions(arguments, err);
    if (!options)
        return kExitUsage;
    const auto* command = options->command;
    shape.command = command;
    shape.events = options->events;
    if (command && command->load) {
        try {
            command = &command->load();
        } catch (const platform::com::ComError& error) {
            err << "fdtframe " << command->name << ": " << error.description() << "\n";
            return kExitFailed;
        }
    }
    if (options->help) {
        out << (command ? std::string(command->usage) : frameUsage());
        return kExitDone;
    }
    if (!command && !options->version) {
        err << frameUsage();
        return kExitUsage;
    }
    if (command && !options->instanceFile.empty() && !command->usesInstance) {
        err << "fdtframe " << command->name << ": runs no stored instance; --instance "
            << options->instanceFile.string() << " is not used here\n"
            << command->usage;
        return kExitUsage;
    }

    // No output goes over the instance, whatever the shell made of stdout and stderr.
    if (command && !options->instanceFile.empty() &&
        refuseOutputInto(standardStreams, err, "fdtframe " + std::string(command->name) + ": ",
                         options->instanceFile))
        return kExitUsage;

    Console console(err, options->quiet  ? Console::Mode::Quiet
                         : errIsTerminal ? Console::Mode::Terminal
                                         : Console::Mode::Lines);
    auto& messages = console.stream();
    platform::async::Dispatcher dispatcher(clock);
    platform::async::ScopedDispatcher installed(dispatcher);
    FrameSettings settings;
    settings.messages = &messages;
    settings.console = &console;
    settings.schemaPath = installedSchemaFolder();
    settings.standardOutputs = standardStreams;
    if (options->askDialogs) {
        if (!in) {
            err << "fdtframe: --dialogs=ask needs an input to read the answers from\n";
            return kExitUsage;
        }
        settings.privateDialogs = false;
        settings.dialogAnswers = in;
    } else if (command && command->name != "open") {
        // Nobody is there to answer: the DTM's messages come to the frame all the same, so that
        // each one and the answer it got are shown, rather than the DTM acknowledging them
        // unseen. `open` is the one command that shows the DTM's windows, and its messages in
        // them.
        settings.privateDialogs = false;
    }
    const auto frame = FdtFrame::create(std::move(settings));
    if (!options->askDialogs)
        frame->setDialogFallback(DialogAnswer{
            std::string(options->cancelDialogs ? kButtonCancel : kButtonOk), std::nullopt});
    if (options->version)
        return printVersions(*frame, out, messages);
    if (options->events)
        frame->log().echoTo(&messages);
    if (!device)
        device = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    CommandContext context{
        options->rest,     out,     messages, clock, frame, options->instanceFile,
        std::move(device), &console};
    int code = command->run(context);
    frame->log().echoTo(nullptr);
    console.endProgress();
    // A document the frame refused is a failure of the run, whatever the command made of it.
    if (code == kExitDone && !frame->violations().empty())
        code = kExitFailed;
    return code;
}

/// How a write to `stream` failed; nullopt while none failed.
struct WriteFailure {
    /// The errno of the system, 0 for a stream of another kind (a test's, say) that gives none.
    int error = 0;
    /// The stream was closed when the process started: nothing written there reached anyone.
    bool closed = false;
};

std::optional<WriteFailure> writeFailure(std::ostream& stream) {
    const auto* buffer = dynamic_cast<const DescriptorBuffer*>(stream.rdbuf());
    if (buffer && buffer->failure() != 0)
        return WriteFailure{buffer->failure(), buffer->closed()};
    if (stream.bad())
        return WriteFailure{};
    return std::nullopt;
}

/// The exit code of the run that exited with `code` when what it was asked for did not reach
/// the user: a question is left unanswered, any other command failed.
int notDelivered(int code, const RunShape& shape) {
    if (shape.command && shape.command->question && (code == kExitDone || code == kExitFailed))
        return kExitNotAnswered;
    return code == kExitDone ? kExitFailed : code;
}

/// The exit code of the run that exited with `code` once its output is known to be whole or not:
/// an output that did not reach stdout whole fails a run that succeeded, and leaves a question
/// unanswered; the reason goes on `err`, unless the reader of a pipe went away and SIGPIPE ends
/// the run (`pipeKills`), which a tool does not report.
int checkedOutputs(int code, std::ostream& out, std::ostream& err, const RunShape& shape,
                   bool pipeKills) {
    out.flush();
    if (const auto failure = writeFailure(out)) {
        const std::string prefix =
            shape.command ? "fdtframe " + std::string(shape.command->name) + ": " : "fdtframe: ";
        if (failure->closed)
            err << prefix
                << "stdout is closed (as a shell's '>&-' leaves it): the output asked for "
                   "reached nobody\n";
        else if (failure->error != EPIPE || !pipeKills)
            err << prefix << "cannot write its output to stdout: "
                << (failure->error != 0 ? std::strerror(failure->error) : "the stream failed")
                << " (the output is not whole)\n";
        return notDelivered(code, shape);
    }
    // The calls of --events are what the user asked to see: a run whose stderr lost them did
    // not do what it was asked, though nothing can say so any more.
    err.flush();
    if (shape.events && writeFailure(err))
        return notDelivered(code, shape);
    return code;
}

/// runFdtFrame(), where a broken pipe goes unsaid when SIGPIPE ends the run (`pipeKills`).
int runChecked(const std::vector<std::string>& arguments, platform::async::Clock& clock,
               std::ostream& out, std::ostream& err,
               std::shared_ptr<devices::sim::SimHartLoop> device, bool errIsTerminal,
               std::istream* in, bool standardStreams, bool pipeKills) {
    RunShape shape;
    const int code = runArguments(arguments, clock, out, err, std::move(device), errIsTerminal, in,
                                  standardStreams, shape);
    return checkedOutputs(code, out, err, shape, pipeKills);
}

} // namespace

int runFdtFrame(const std::vector<std::string>& arguments, platform::async::Clock& clock,
                std::ostream& out, std::ostream& err,
                std::shared_ptr<devices::sim::SimHartLoop> device, bool errIsTerminal,
                std::istream* in, bool standardStreams) {
    return runChecked(arguments, clock, out, err, std::move(device), errIsTerminal, in,
                      standardStreams, /*pipeKills=*/true);
}

namespace {

/// Puts a buffer of its own under a standard stream for its lifetime, so that whatever writes
/// to the stream (the frame, a library's diagnostics) goes through it in order.
class InstalledBuffer {
public:
    InstalledBuffer(std::ostream& stream, int descriptor, DescriptorBuffer::Flush flush,
                    bool closed)
        : m_stream(stream), m_buffer(descriptor, flush, closed),
          m_previous(stream.rdbuf(&m_buffer)) {}
    ~InstalledBuffer() {
        m_stream.flush();
        m_stream.rdbuf(m_previous);
    }
    InstalledBuffer(const InstalledBuffer&) = delete;
    InstalledBuffer& operator=(const InstalledBuffer&) = delete;

    int failure() const noexcept { return m_buffer.failure(); }

private:
    std::ostream& m_stream;
    DescriptorBuffer m_buffer;
    std::streambuf* m_previous;
};

/// The standard streams the process was started without.
struct ClosedStreams {
    bool out = false;
    bool err = false;
    /// The null device could not be opened for one of them, which stays closed.
    bool unguarded = false;
};

/// Opens each standard stream the process was started without (a shell's "<&-", ">&-" or
/// "2>&-") on the null device before the run opens any file: a file opened while descriptor 1
/// or 2 was free would get it, and every message of the run would be written into it.
ClosedStreams openClosedStandardStreams() {
    ClosedStreams closed;
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        closed.out |= descriptor == STDOUT_FILENO;
        closed.err |= descriptor == STDERR_FILENO;
        // A new descriptor is the lowest free one: this one, the ones below it are open now.
        const int opened = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened > descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
        closed.unguarded |= opened < 0;
    }
    return closed;
}

} // namespace

int runFdtFrameProcess(const std::vector<std::string>& arguments, platform::async::Clock& clock) {
    const auto closed = openClosedStandardStreams();
    if (closed.unguarded) {
        // Some file of the run would take the closed stream's place; what is said goes to
        // stderr where it is open.
        std::cerr << "fdtframe: a standard stream is closed and the null device cannot stand in "
                     "for it: nothing is run\n"
                  << std::flush;
        return kExitFailed;
    }
    // A write into a pipe that nobody reads any more, or beyond the file size limit, fails with
    // its reason instead of killing the process in the middle of its command: the command
    // finishes what it does to the instance file and says so, and the run ends as the check of
    // its outputs decides. A process started with SIGPIPE ignored asked not to be killed by it:
    // its broken pipe is a write that failed, said and failing the run.
    const bool pipeKills = std::signal(SIGPIPE, SIG_IGN) != SIG_IGN;
    std::signal(SIGXFSZ, SIG_IGN);
    int code = kExitFailed;
    bool brokenPipe = false;
    {
        InstalledBuffer out(std::cout, STDOUT_FILENO, DescriptorBuffer::flushFor(STDOUT_FILENO),
                            closed.out);
        InstalledBuffer err(std::cerr, STDERR_FILENO, DescriptorBuffer::Flush::Always, closed.err);
        code = runChecked(arguments, clock, std::cout, std::cerr, nullptr,
                          ::isatty(STDERR_FILENO) == 1, &std::cin,
                          /*standardStreams=*/true, pipeKills);
        brokenPipe = pipeKills && out.failure() == EPIPE;
    }
    if (brokenPipe) {
        // The reader went away: the run ends as other tools end then, quietly by the signal,
        // now that its command is done.
        std::signal(SIGPIPE, SIG_DFL);
        ::raise(SIGPIPE);
    }
    return code;
}

} // namespace frame
