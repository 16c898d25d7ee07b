#pragma once

#include <filesystem>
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

class FdtFrame;

/// What a command of fdtframe runs with.
struct CommandContext {
    /// The arguments after the command's name.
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
};

/// One command of fdtframe. Each answers the exit code: 0 when the job it was asked for got done,
/// 1 when it did not, 2 for a bad argument (with the reason and its usage on `err`).
struct FrameCommand {
    std::string_view name;
    /// One line for the command list.
    std::string_view summary;
    /// The command's arguments and what they do, printed by `fdtframe COMMAND --help`.
    std::string_view usage;
    int (*run)(CommandContext& context);
    /// False for a command that runs no stored instance: it refuses `--instance FILE` (a usage
    /// error) rather than run without the file the user named.
    bool usesInstance = true;
};

// The commands, one file each.
const FrameCommand& versionCommand();
const FrameCommand& newCommand();
const FrameCommand& connectCommand();
const FrameCommand& readCommand();
const FrameCommand& uploadCommand();
const FrameCommand& downloadCommand();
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
const FrameCommand& openCommand();

/// Every command of fdtframe, in the order the usage lists them.
std::span<const FrameCommand* const> frameCommands();

/// Reports a bad argument of `command`: "fdtframe NAME: PROBLEM" and the command's usage on the
/// context's `err`. Answers 2, the exit code of a usage error.
int badArgument(const FrameCommand& command, CommandContext& context, const std::string& problem);

/// The whole tool: `arguments` are those after the program name ("--events", "--instance FILE",
/// "--help", the command and its arguments). Runs the command on `clock` with a dispatcher and a
/// frame of its own, against `device` (a fresh simulated device on `clock` when null: the tool
/// starts one each run). Answers the exit code: 0 success, 1 the job failed, 2 usage (no
/// command, an unknown one or a bad argument; the usage is printed on `err`). `--help` prints
/// the usage on `out`.
int runFdtFrame(const std::vector<std::string>& arguments, platform::async::Clock& clock,
                std::ostream& out, std::ostream& err,
                std::shared_ptr<devices::sim::SimHartLoop> device = nullptr);

/// The usage of the whole tool: its options and the list of commands.
std::string frameUsage();

} // namespace frame
