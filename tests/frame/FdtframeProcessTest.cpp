// fdtframe as its program runs, in a process of its own: what becomes of a command whose output
// cannot be written whole (a full disk, the file size limit, a reader that went away).
#include "frame/Commands.h"

#include "frame/WholeFile.h"
#include "platform/async/VirtualClock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/StoredVariable.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using testsupport::ChildRun;

/// fdtframe with `arguments`, run by runFdtFrameProcess() as its program runs it, in a child
/// process of the test on virtual time (and a simulated device of its own): its stdout is
/// `output`, its stderr a pipe the test reads. `prepare` runs in the child before, to give it a
/// limit, say. The descriptors `closed` are closed last, as a shell's ">&-" leaves them.
ChildRun runInChild(const std::vector<std::string>& arguments, int output,
                    const std::function<void()>& prepare = {},
                    std::initializer_list<int> closed = {}) {
    return testsupport::runInChildProcess([&] {
        ::dup2(output, STDOUT_FILENO);
        if (prepare)
            prepare();
        testsupport::SampleDDRegistry registry(testsupport::fdtframeRegistryKeys());
        platform::async::VirtualClock clock;
        for (const int descriptor : closed)
            ::close(descriptor);
        return frame::runFdtFrameProcess(arguments, clock);
    });
}

/// Gives a child stderr on a device that takes nothing (`prepare` of runInChild()).
void stderrOnAFullDevice() {
    const int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, STDERR_FILENO);
}

/// One command line of the table, and what its output is.
struct CommandLine {
    /// The row's name in the test's name.
    const char* name;
    /// The arguments; "@instance" stands for a stored instance, "@copy" for a copy of it of the
    /// run's own, "@new" for a file that does not exist yet, "@data" for data it exported,
    /// "@document" for its parameter document.
    std::vector<std::string> arguments;
    /// It prints a document, a list or a value on stdout.
    bool prints = true;
    /// It saves an instance file, which the file size limit holds for as well.
    bool saves = false;
    /// The exit code of a run whose output was not whole: 3 for a question, which was not
    /// answered, 1 for every other command.
    int cutExitCode = frame::kExitFailed;
};

void PrintTo(const CommandLine& line, std::ostream* out) {
    *out << ::testing::PrintToString(line.arguments);
}

/// The files the runs work on, made once for all of them.
class FdtframeProcessTest : public ::testing::TestWithParam<CommandLine> {
protected:
    static void SetUpTestSuite() {
        s_folder = testsupport::makeTempDir("process");
        const auto made = testsupport::runFdtframe({"--quiet", "--instance", instance(), "upload"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const auto exported = testsupport::runFdtframe(
            {"--instance", instance(), "export", (s_folder / "pt.data").string()});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        const auto parameters = testsupport::runFdtframe({"--instance", instance(), "parameters"});
        ASSERT_EQ(parameters.exitCode, 0) << parameters.err;
        testsupport::writeFile(s_folder / "parameters.xml", parameters.out);
    }

    static std::string instance() { return (s_folder / "pt.dtm").string(); }

    /// The arguments of `line` with the files it names made for one run, `run`.
    static std::vector<std::string> arguments(const CommandLine& line, const std::string& run) {
        std::vector<std::string> arguments;
        for (const auto& argument : line.arguments) {
            if (argument == "@instance") {
                arguments.push_back(instance());
            } else if (argument == "@copy") {
                const auto copy = s_folder / (run + ".dtm");
                std::filesystem::copy_file(instance(), copy,
                                           std::filesystem::copy_options::overwrite_existing);
                arguments.push_back(copy.string());
            } else if (argument == "@new") {
                const auto file = s_folder / (run + ".new");
                std::filesystem::remove(file);
                arguments.push_back(file.string());
            } else if (argument == "@data") {
                arguments.push_back((s_folder / "pt.data").string());
            } else if (argument == "@document") {
                arguments.push_back((s_folder / "parameters.xml").string());
            } else {
                arguments.push_back(argument);
            }
        }
        return arguments;
    }

    static std::filesystem::path s_folder;
};

std::filesystem::path FdtframeProcessTest::s_folder;

TEST_P(FdtframeProcessTest, AnOutputThatDidNotReachStdoutWholeFailsTheCommandWithTheReason) {
    const auto& line = GetParam();
    const frame::FileHandle full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full) << "no /dev/full";
    const auto onFull = runInChild(arguments(line, "full"), full.get());
    EXPECT_EQ(onFull.signal, 0) << "killed by a signal";
    if (!line.prints) {
        // Nothing was lost: the command did its job.
        EXPECT_EQ(onFull.exitCode, 0) << onFull.err;
        EXPECT_THAT(onFull.err, Not(HasSubstr("stdout")));
        return;
    }
    EXPECT_EQ(onFull.exitCode, line.cutExitCode) << onFull.err;
    EXPECT_THAT(onFull.err, HasSubstr("cannot write its output to stdout: No space left on "
                                      "device (the output is not whole)"));
    // The limit holds for the instance files that a command saves as well.
    if (line.saves)
        return;
    // Shorter than every output.
    constexpr rlim_t kLimit = 4;
    const auto output = s_folder / "output";
    const frame::FileHandle file(
        ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(file);
    const auto limited = runInChild(arguments(line, "limited"), file.get(), [] {
        const struct rlimit limit { kLimit, kLimit };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(limited.signal, 0) << "killed by a signal";
    EXPECT_EQ(limited.exitCode, line.cutExitCode) << limited.err;
    EXPECT_THAT(limited.err, HasSubstr("cannot write its output to stdout: File too large (the "
                                       "output is not whole)"));
    EXPECT_EQ(std::filesystem::file_size(output), kLimit);
}

constexpr int kQuestion = frame::kExitNotAnswered;

// Every command of the tool as a user runs it, and the tool's own --help and --version.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, FdtframeProcessTest,
    ::testing::Values(
        CommandLine{.name = "Help", .arguments = {"--help"}},
        CommandLine{.name = "VersionOption", .arguments = {"--version"}},
        CommandLine{.name = "UploadHelp", .arguments = {"upload", "--help"}},
        CommandLine{.name = "New", .arguments = {"--instance", "@new", "new"}, .saves = true},
        CommandLine{.name = "Upload", .arguments = {"upload"}},
        CommandLine{.name = "UploadIntoAFile",
                    .arguments = {"--instance", "@copy", "upload"},
                    .saves = true},
        CommandLine{.name = "Read", .arguments = {"read"}},
        CommandLine{.name = "Set",
                    .arguments = {"--instance", "@copy", "set", "pv_damping=2.5"},
                    .saves = true},
        CommandLine{.name = "Parameters", .arguments = {"--instance", "@instance", "parameters"}},
        CommandLine{.name = "SetParameters",
                    .arguments = {"--instance", "@copy", "set-parameters", "@document"},
                    .prints = false,
                    .saves = true},
        CommandLine{.name = "Download",
                    .arguments = {"--instance", "@copy", "download", "pv_damping=3"},
                    .saves = true},
        CommandLine{.name = "Write",
                    .arguments = {"--instance", "@copy", "write", "pv_damping=3.5"},
                    .saves = true},
        CommandLine{.name = "Verify",
                    .arguments = {"--instance", "@instance", "verify"},
                    .cutExitCode = kQuestion},
        CommandLine{.name = "Compare",
                    .arguments = {"--instance", "@instance", "compare", "@copy"},
                    .cutExitCode = kQuestion},
        CommandLine{.name = "CompareOnline",
                    .arguments = {"--instance", "@instance", "compare-online"},
                    .cutExitCode = kQuestion},
        CommandLine{.name = "Export",
                    .arguments = {"--instance", "@instance", "export", "@new"},
                    .prints = false,
                    .saves = true},
        CommandLine{.name = "Import",
                    .arguments = {"--instance", "@copy", "import", "@data"},
                    .prints = false,
                    .saves = true},
        CommandLine{.name = "DocumentList", .arguments = {"document"}},
        CommandLine{.name = "Document", .arguments = {"document", "1"}},
        CommandLine{.name = "Functions", .arguments = {"functions"}},
        CommandLine{.name = "Invoke", .arguments = {"invoke", "-2"}},
        CommandLine{.name = "Connect", .arguments = {"connect"}},
        CommandLine{.name = "Status", .arguments = {"status"}, .cutExitCode = kQuestion},
        CommandLine{.name = "Monitor", .arguments = {"monitor", "--seconds", "2"}},
        CommandLine{.name = "Channels", .arguments = {"channels"}},
        CommandLine{.name = "Info", .arguments = {"info"}},
        CommandLine{.name = "Hart", .arguments = {"hart", "0"}},
        CommandLine{.name = "Version", .arguments = {"version"}},
        // Its window and picture need no stdout.
        CommandLine{.name = "OpenHelp", .arguments = {"open", "--help"}}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return info.param.name; });

TEST(FdtframeProcess, ABrokenPipeEndsTheRunQuietlyOnceTheInstanceIsSaved) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const auto file = (testsupport::makeTempDir("piped") / "piped.dtm").string();
    const auto upload = runInChild({"--instance", file, "upload"}, ends[1]);
    EXPECT_EQ(upload.signal, SIGPIPE) << upload.err;
    EXPECT_THAT(upload.err, HasSubstr("created the instance file " + file));
    EXPECT_THAT(upload.err, Not(HasSubstr("stdout")));
    const auto loaded = testsupport::runFdtframe({"--instance", file, "verify"});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.err;

    // A monitor without an end of its own ends when nobody reads what it shows.
    const auto monitor = runInChild({"monitor"}, ends[1]);
    EXPECT_EQ(monitor.signal, SIGPIPE) << monitor.err;
    EXPECT_EQ(monitor.err, "");
    ::close(ends[1]);
}

/// A process started with SIGPIPE ignored asked not to be killed by it: a reader that went away
/// fails the run as another write that failed does, with the reason, once the command is done.
TEST(FdtframeProcess, ABrokenPipeFailsTheRunWhenSIGPIPEIsIgnored) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const auto ignorePipe = [] { std::signal(SIGPIPE, SIG_IGN); };
    const auto file = (testsupport::makeTempDir("piped, ignored") / "piped.dtm").string();
    const auto upload = runInChild({"--instance", file, "upload"}, ends[1], ignorePipe);
    EXPECT_EQ(upload.signal, 0) << upload.err;
    EXPECT_EQ(upload.exitCode, frame::kExitFailed) << upload.err;
    EXPECT_THAT(upload.err, HasSubstr("created the instance file " + file));
    EXPECT_THAT(upload.err, HasSubstr("fdtframe upload: cannot write its output to stdout: Broken "
                                      "pipe (the output is not whole)\n"));

    const auto monitor = runInChild({"monitor"}, ends[1], ignorePipe);
    EXPECT_EQ(monitor.signal, 0) << monitor.err;
    EXPECT_EQ(monitor.exitCode, frame::kExitFailed) << monitor.err;
    EXPECT_THAT(monitor.err, HasSubstr("Broken pipe"));
    ::close(ends[1]);
}

/// The device takes a changed damping, then the save of the instance fails (the file size limit
/// stands for a full disk): the command names what the device took, and the file stays as it was,
/// the damping still marked to be written.
TEST(FdtframeProcess, ASaveThatFailsAfterTheDeviceTookValuesNamesThem) {
    const auto folder = testsupport::makeTempDir("save fails");
    const auto file = (folder / "pt.dtm").string();
    ASSERT_EQ(testsupport::runFdtframe({"--instance", file, "upload"}).exitCode, 0);
    ASSERT_EQ(testsupport::runFdtframe({"--instance", file, "set", "pv_damping=3"}).exitCode, 0);
    const auto saved = frame::readWholeFile(file);
    const auto limit = static_cast<rlim_t>(saved.size() / 2);
    const frame::FileHandle nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(nowhere);
    for (const char* command : {"write", "download"}) {
        SCOPED_TRACE(command);
        const auto run = runInChild({"-q", "--instance", file, command}, nowhere.get(), [limit] {
            const struct rlimit fileSize { limit, limit };
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
        });
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr("cannot save the instance to " + file + ": "));
        EXPECT_THAT(run.err, HasSubstr("File too large"));
        EXPECT_THAT(run.err, HasSubstr(std::string("the device took these values, but the instance "
                                                   "file does not record it: it holds them as "
                                                   "before the ") +
                                       command + ", each it marked still marked to be written:\n"));
        EXPECT_THAT(run.err, HasSubstr("\n  Damping = 3.0 s"));
        EXPECT_EQ(frame::readWholeFile(file), saved);
    }
}

TEST(FdtframeProcess, TheEventsAskedForFailTheRunWhenStderrLostThem) {
    const frame::FileHandle nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(nowhere);
    // The progress and messages of a run are no output of its: only the calls it was asked for.
    EXPECT_EQ(runInChild({"connect"}, nowhere.get(), stderrOnAFullDevice).exitCode, 0);
    EXPECT_EQ(runInChild({"--events", "connect"}, nowhere.get(), stderrOnAFullDevice).exitCode, 1);
}

/// A run started without stderr or stdout (a shell's "2>&-", ">&-"): no file the run opens
/// takes the closed stream's place, and an output asked for that reaches nobody is no success.
TEST_F(FdtframeProcessTest, AClosedStandardStreamIsNoPlaceForAFileNorForTheOutputAskedFor) {
    const frame::FileHandle nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(nowhere);
    const struct {
        std::vector<std::string> command;
        bool prints;
    } writers[] = {
        {{"new"}, true},
        {{"set", "pv_damping=2.5"}, true},
        {{"set-parameters", "@document"}, false},
        {{"import", "@data"}, false},
        {{"upload"}, true},
    };
    // A missing instance file is made by a save, one that is there is opened first.
    for (const auto& writer : writers)
        for (const std::string instance : {"@new", "@copy"})
            for (const int closed : {STDERR_FILENO, STDOUT_FILENO}) {
                if (writer.command.front() == "new" && instance == "@copy")
                    continue;
                SCOPED_TRACE(writer.command.front() + " " + instance +
                             (closed == STDOUT_FILENO ? " >&-" : " 2>&-"));
                CommandLine line{.name = "", .arguments = {"--quiet", "--instance", instance}};
                line.arguments.insert(line.arguments.end(), writer.command.begin(),
                                      writer.command.end());
                const auto run = arguments(line, "closed");
                const auto& file = run[2];
                const auto result = runInChild(run, nowhere.get(), {}, {closed});
                const bool lost = closed == STDOUT_FILENO && writer.prints;
                EXPECT_EQ(result.exitCode, lost ? 1 : 0) << result.err;
                if (lost) {
                    EXPECT_THAT(result.err, HasSubstr("stdout is closed (as a shell's '>&-' leaves "
                                                      "it): the output asked for reached nobody"));
                }
                // Whole: it loads, and holds what the command gave it.
                const auto loaded = testsupport::runFdtframe({"--instance", file, "verify"});
                EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
                if (writer.command.front() == "set") {
                    EXPECT_EQ(testsupport::storedVariable(file, "FDTDATA", "pv_damping")->value,
                              "R8 2.5");
                }
            }
}

/// The calls a question was asked to show with it are part of its answer: lost with stderr
/// (full, or closed), the question is not answered.
TEST_F(FdtframeProcessTest, AQuestionWhoseEventsStderrLostIsNotAnswered) {
    const frame::FileHandle nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(nowhere);
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {{"--instance", "@instance", "verify"}, kQuestion},
        {{"--instance", "@instance", "compare", "@copy"}, kQuestion},
        {{"--instance", "@instance", "compare-online"}, kQuestion},
        {{"status"}, kQuestion},
        {{"connect"}, frame::kExitFailed},
    };
    for (const auto& c : cases) {
        auto withEvents = arguments({.name = "", .arguments = c.arguments}, "events");
        withEvents.insert(withEvents.begin(), "--events");
        SCOPED_TRACE(::testing::PrintToString(withEvents));
        EXPECT_EQ(runInChild(withEvents, nowhere.get(), stderrOnAFullDevice).exitCode, c.exitCode);
        EXPECT_EQ(runInChild(withEvents, nowhere.get(), {}, {STDERR_FILENO}).exitCode, c.exitCode);
    }
}

} // namespace
