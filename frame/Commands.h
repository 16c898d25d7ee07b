#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace devices::sim {
class SimHartLoop;
}

namespace platform::async {
class Clock;
}

namespace frame {

class Console;
class FdtFrame;

/// The exit codes of fdtframe. A command that answers a question (verify, compare,
/// compare-online, status) exits with 0 for "yes", 1 for "no" and 3 when it could not find out;
/// every other command with 0 when its job got done and 1 when it did not. 2 is a usage error.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotAnswered = 3;

/// What a command of fdtframe runs with.
struct CommandContext {
    /// The arguments after the command's name, without the tool's own options.
    std::vector<std::string> arguments;
    /// Results: what the command was asked for, so that documents and values can be piped.
    std::ostream& out;
    /// Progress, messages and diagnostics.
    std::ostream& err;
    /// The time of the run: the system clock in the tool, a virtual one in tests. The thread's
    /// dispatcher (Dispatcher::current()) runs on it.
    platform::async::Clock& clock;
    /// The frame the DTM runs in; with --events its log is printed on `err` as the calls come.
    std::shared_ptr<FdtFrame> frame;
    /// The file the DTM instance is kept in (`--instance FILE`); empty: a new instance each run.
    /// Commands that run an instance open it with DtmInstance, which loads and saves it.
    std::filesystem::path instanceFile = {};
    /// The simulated device on the line, on the context's clock.
    std::shared_ptr<devices::sim::SimHartLoop> device = {};
    /// Where the progress goes; also the frame's.
    Console* console = nullptr;
};

/// One command of fdtframe. Each answers its exit code (see kExitDone and the others); a usage
/// error is reported with badArgument().
struct FrameCommand {
    std::string_view name;
    /// One line for the command list.
    std::string_view summary;
    /// The command's arguments and options, what it prints and its exit codes, printed by
    /// `fdtframe COMMAND --help`.
    std::string_view usage;
    int (*run)(CommandContext& context);
    /// True for a command that answers a question (verify, compare, ...): its exit code 1 is
    /// the answer "no", and 3 says that it could not find the answer, as a failure of the run
    /// that leaves it unanswered (an output that did not reach stdout whole) does.
    bool question = false;
    /// False for a command that runs no stored instance: it refuses `--instance FILE` (a usage
    /// error) rather than run without the file the user named.
    bool usesInstance = true;
    /// Set for a command whose code is in a shared object loaded only when it runs or its usage
    /// is asked for: loads it and answers the whole command from there (raises ComError when it
    /// cannot). Name and summary stand here too, so that listing the commands loads nothing.
    const FrameCommand& (*load)() = nullptr;
};

// The commands, one file each.
const FrameCommand& versionCommand();
const FrameCommand& newCommand();
const FrameCommand& connectCommand();
const FrameCommand& readCommand();
const FrameCommand& uploadCommand();
const FrameCommand& downloadCommand();
const FrameCommand& writeCommand();
const FrameCommand& hartCommand();
const FrameCommand& monitorCommand();
const FrameCommand& infoCommand();
const FrameCommand& channelsCommand();
const FrameCommand& statusCommand();
const FrameCommand& compareOnlineCommand();
const FrameCommand& functionsCommand();
const FrameCommand& invokeCommand();
const FrameCommand& compareCommand();
const FrameCommand& verifyCommand();
const FrameCommand& documentCommand();
const FrameCommand& setCommand();
const FrameCommand& parametersCommand();
const FrameCommand& setParametersCommand();
const FrameCommand& exportCommand();
const FrameCommand& importCommand();
/// `open` as the list names it; its code is in the window module (WindowModule).
const FrameCommand& openInModule();
/// `open` itself, inside the window module.
const FrameCommand& openCommand();

/// Every command of fdtframe, in the order the usage lists them.
std::span<const FrameCommand* const> frameCommands();

/// Reports a bad argument of `command`: "fdtframe NAME: PROBLEM" and the command's usage on the
/// context's `err`. Answers kExitUsage.
int badArgument(const FrameCommand& command, CommandContext& context, const std::string& problem);

/// The whole tool: `arguments` are those after the program name: the tool's options (--events,
/// --quiet, --instance FILE, --dialogs ask|cancel, --help, --version), before or after the command,
/// the command and its own arguments; "--" ends the tool's options. With --dialogs=ask the answers
/// to the DTM's dialogs are read from `in` (a usage error without one). Runs the command on `clock`
/// with a dispatcher and a frame of its own, against `device` (a fresh simulated device on `clock`
/// when null: the tool starts one each run). Progress goes to `err` as one line redrawn in place
/// when `errIsTerminal`, else as a line per phase and tenth. Answers the exit code (see kExitDone);
/// --help and --version print on `out`. With `standardStreams`, `out` and `err` are the
/// process's stdout and stderr, and a run whose stdout or stderr goes into its own instance file
/// is refused (exit 2, said on stderr unless stderr is that file) before anything is written.
/// Once the command has run, `out` is flushed: an output that did not reach it whole (a write
/// that failed) is said on `err` with the system's reason, when `out` writes through a
/// DescriptorBuffer, and fails the run (1; 3 for a command that answers a question), but for
/// a broken pipe, which is not said. With --events, a run whose `err` failed fails as well (3
/// for a question too).
int runFdtFrame(const std::vector<std::string>& arguments, platform::async::Clock& clock,
                std::ostream& out, std::ostream& err,
                std::shared_ptr<devices::sim::SimHartLoop> device = nullptr,
                bool errIsTerminal = false, std::istream* in = nullptr,
                bool standardStreams = false);

/// fdtframe as its program runs it: runFdtFrame() on the process's stdin, stdout and stderr, on
/// `clock`, with a fresh simulated device. A write that fails (a full disk, the file size limit,
/// an I/O error) never kills the process: the command goes on, and the run ends as runFdtFrame()
/// checks its outputs. Once stdout's reader went away (a pipe closed early), the run ends
/// quietly when the command is done, killed by SIGPIPE as other tools end then; a process started
/// with SIGPIPE ignored is not killed: the broken pipe fails the run as a write that failed does,
/// said on stderr. A standard
/// stream the process was started without is opened on the null device first, before any file
/// is, so that no file of the run takes its place; what is written to a closed stdout (or, with
/// --events, stderr) fails the run as a write that failed does, stdout's said as closed. Where
/// the null device cannot be opened, nothing is run (1).
int runFdtFrameProcess(const std::vector<std::string>& arguments, platform::async::Clock& clock);

/// The problem of `arguments[i]`, which the command could not take: for one of the command's
/// `valueOptions` ("--mode", ...) that it is the last argument and lacks its value, or that it
/// is given twice; for anything else that it is unexpected.
std::string argumentProblem(const std::vector<std::string>& arguments, std::size_t i,
                            std::initializer_list<std::string_view> valueOptions);

/// The problem of a file argument that starts with "-": an option the command does not have,
/// taken for a file only when written as a path ("./-name").
std::string notAFile(const std::string& argument);

/// The usage of the whole tool: its options and the list of commands.
std::string frameUsage();

} // namespace frame
