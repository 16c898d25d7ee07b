// fdtframe as a user meets it: its usage, the exit codes, and the frame's log on request.
#include "frame/Commands.h"

#include "frame/WholeFile.h"
#include "frame/WindowModule.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ScopeExit.h"
#include "platform/xml/Document.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/SampleDD.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

testsupport::FdtframeRun fdtframe(const std::vector<std::string>& arguments) {
    return testsupport::runFdtframe(arguments);
}

// True if the XML loader takes the whole text. A well-formed document has one root element, so
// plain lines, or a document with such lines after it, count as no document.
bool oneDocument(const std::string& text) {
    platform::xml::Document parsed;
    return parsed.loadXML(text);
}

TEST(Fdtframe, HelpListsEveryCommandAndEachCommandExplainsItself) {
    const auto help = fdtframe({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_THAT(help.out, StartsWith("usage: fdtframe"));
    EXPECT_THAT(help.out, HasSubstr("--events"));
    // The checks below sit in a loop over this list, so an empty list would let the test pass
    // without looking at a single command.
    ASSERT_GE(frame::frameCommands().size(), 5u);
    for (const auto* command : frame::frameCommands()) {
        const std::string name(command->name);
        SCOPED_TRACE(name);
        // The spaces around the name make it match as an entry of its own and not as part of
        // another: "  compare " is not found in "  compare-online ".
        EXPECT_THAT(help.out, HasSubstr("  " + name + " "));
        EXPECT_THAT(help.out, HasSubstr(std::string(command->summary)));
        const auto own = fdtframe({name, "--help"});
        EXPECT_EQ(own.exitCode, 0);
        EXPECT_THAT(own.out, StartsWith("usage: fdtframe "));
        EXPECT_THAT(own.out.substr(0, own.out.find('\n')), HasSubstr(" " + name));
        if (command->load) {
            // Listed without its module, as the module describes it.
            const testsupport::SampleDDRegistry registry(testsupport::fdtframeRegistryKeys());
            EXPECT_EQ(command->load().summary, command->summary);
        }
    }
}

TEST(Fdtframe, OpenWithoutItsWindowModuleFailsNamingWhy) {
    // A module loaded by an earlier test stays: its class is taken out for this one.
    auto& classes = platform::com::ClassRegistry::instance();
    // The empty entry takes the place of the real one, and the call hands back what was registered
    // before. That value is empty if no earlier test loaded the module, and the restore below
    // depends on telling the two cases apart.
    const auto loaded = classes.registerClass(frame::WindowModule::kProgId, {});
    // ClassRegistry is one instance for the process, so the change would reach later tests.
    // ScopeExit undoes it however the test ends, and because it is declared before the registry,
    // clock and streams, it runs after they are gone.
    const platform::com::ScopeExit restore([&] {
        if (loaded)
            classes.registerClass(frame::WindowModule::kProgId, loaded);
        else
            classes.unregisterClass(frame::WindowModule::kProgId);
    });
    const testsupport::SampleDDRegistry withoutTheModule;
    platform::async::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    // Exit code 1 marks a command that was understood but failed; a wrong command line gives 2.
    EXPECT_EQ(frame::runFdtFrame({"open", "64"}, clock, out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(), StartsWith("fdtframe open: cannot create 'fdtframe.WindowModule': "));
}

TEST(Fdtframe, EveryCommandTakesHelpAndVersionAndRefusesAnOptionItDoesNotHave) {
    for (const auto* command : frame::frameCommands()) {
        const std::string name(command->name);
        SCOPED_TRACE(name);
        const auto help = fdtframe({name, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_THAT(help.out, HasSubstr("exit codes:"));
        if (name != "version") {
            EXPECT_THAT(help.out, HasSubstr("output:"));
        }
        const auto version = fdtframe({name, "--version"});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_THAT(version.out, StartsWith("fdtframe "));
        const auto wrong = fdtframe({name, "--no-such-option"});
        EXPECT_EQ(wrong.exitCode, 2);
        // A refused option leaves stdout empty, so a script that reads the output does not take
        // the usage text for a result.
        EXPECT_EQ(wrong.out, "");
        EXPECT_THAT(wrong.err, HasSubstr("fdtframe " + name + ": "));
        EXPECT_THAT(wrong.err, HasSubstr("usage: fdtframe"));
    }
}

TEST(Fdtframe, AUsageErrorExitsWithTwoAndNamesWhatWasWrong) {
    // Each row is one command line and a piece of the message it must cause. A global option
    // alone, as in the --events row, still lacks a command and gets the same usage as no arguments
    // at all.
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{}, "usage: fdtframe [OPTIONS] COMMAND"},
        {{"--events"}, "usage: fdtframe [OPTIONS] COMMAND"},
        {{"uplod"}, "fdtframe: unknown command 'uplod' (did you mean upload"},
        {{"--nosuch", "upload"}, "fdtframe: unknown option '--nosuch'"},
        {{"--instance"}, "--instance takes one FILE"},
        {{"version", "extra"}, "usage: fdtframe version"},
        {{"connect", "--identity", "nobody"}, "usage: fdtframe connect"},
        {{"--instance", "x.inst", "hart", "0"}, "runs no stored instance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const auto run = fdtframe(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr(c.says));
    }
}

TEST(Fdtframe, VersionNamesTheProgramAndTheDtmLibrary) {
    for (const char* option : {"--version", "-V"}) {
        const auto run = fdtframe({option});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_THAT(run.out, StartsWith("fdtframe "));
        EXPECT_THAT(run.out, HasSubstr("\nDTM TSYHKV_H__301Lib "));
        EXPECT_THAT(run.out, Not(HasSubstr(".CDDComponents")));
    }
    const auto run = fdtframe({"version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.out, StartsWith("fdtframe "));
    EXPECT_THAT(run.out, HasSubstr("\nTSYHKV_H__301Lib.CDDComponents\n"));
}

TEST(Fdtframe, EventsShowsTheDTMsCallsOnTheFrameOnStderrAndLeavesTheResultAlone) {
    const auto quiet = fdtframe({"--quiet", "read", "tag"});
    // The options stand after the command here and before it in the quiet run, and both places
    // must work. -q must not silence the log that --events asks for.
    const auto logged = fdtframe({"read", "tag", "--events", "-q"});
    EXPECT_EQ(logged.exitCode, 0);
    EXPECT_EQ(logged.out, quiet.out);
    EXPECT_EQ(quiet.err, "");
    EXPECT_THAT(logged.err, HasSubstr("[DTM-1] IFdtCommunication.ConnectRequest(\""));
    EXPECT_THAT(logged.err, HasSubstr("\"036D1498-387B-11D4-86E1-00E0987270B9\", \"<?xml"));
    // A request document is shown whole: its command number is what a reader looks for.
    EXPECT_THAT(logged.err, HasSubstr("<DataExchangeRequest commandNumber="));
    EXPECT_THAT(logged.err, HasSubstr("IFdtCommunication.TransactionRequest("));
    // This check also supports the order check below. find returns npos, the largest possible
    // value, for a missing text, so without this line a log that lacks OnOnlineStateChanged would
    // still pass as being in order.
    EXPECT_THAT(logged.err, HasSubstr("[DTM-1] IDtmEvents.OnOnlineStateChanged(\"DTM-1\", true)"));
    // Calls in the order they came: the connect request before the notice that it is online.
    EXPECT_LT(logged.err.find("ConnectRequest"), logged.err.find("OnOnlineStateChanged"));
}

TEST(Fdtframe, UploadRunsTheDtmUnderTheFramesLockAndPrintsTheDataSet) {
    const auto run = fdtframe({"--events", "upload"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, StartsWith("tag = PT-101\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("[DTM-1]")));
    // The calls in the order they came, the progress shown between them.
    const auto lock = run.err.find("[DTM-1] IFdtContainer.LockDataSet(\"DTM-1\") -> true");
    // Each search starts at the place the previous one found. A missing call gives npos, and a
    // search from npos finds nothing, so the gap carries on to the last result: without a
    // SaveRequest line, save, unlock and finished are all npos. The one check on finished
    // therefore covers the presence and the order of all five lines.
    const auto progress = run.err.find("\nUpload Data from Device: 100%\n", lock);
    const auto save = run.err.find("[DTM-1] IFdtContainer.SaveRequest(\"DTM-1\")", progress);
    const auto unlock =
        run.err.find("[DTM-1] IFdtContainer.UnlockDataSet(\"DTM-1\") -> true", save);
    const auto finished = run.err.find("[DTM-1] IDtmEvents.OnUploadFinished(\"", unlock);
    EXPECT_NE(finished, std::string::npos) << run.err;
    EXPECT_THAT(run.err.substr(finished), HasSubstr("\", true)\n"));
}

TEST(Fdtframe, NewStartsTheDtmThroughTheFrameAndPrintsItsState) {
    const auto quiet = fdtframe({"new"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "DtmState: 5\n");
    EXPECT_EQ(quiet.err, "");
    const auto logged = fdtframe({"--events", "new"});
    EXPECT_EQ(logged.exitCode, 0);
    EXPECT_EQ(logged.out, quiet.out);
    // The DTM asks the frame for its schema folder first and confirms its release last.
    EXPECT_THAT(logged.err, StartsWith("[DTM-1] IFdtContainer.GetXmlSchemaPath()"));
    EXPECT_THAT(logged.err, HasSubstr("[DTM-1] IDtmEvents.OnFunctionChanged(\"DTM-1\")"));
    EXPECT_THAT(logged.err, HasSubstr("[DTM-1] IDtmEvents.OnPreparedToRelease(\"DTM-1\")\n"));
}

TEST(Fdtframe, EachCommandPrintsOneDocumentOrPlainLinesAndExitsWithItsAnswer) {
    // One FdtframeLine serves the whole table because the rows build on each other; moving or
    // removing a row can change the answer of a later one. The edit pv_damping=2 reaches instance
    // a but not the device, so compare-online exits with 1; after download the same command exits
    // with 0.
    testsupport::FdtframeLine line;
    const auto folder = testsupport::makeTempDir("commands");
    const auto a = (folder / "a.inst").string();
    const auto b = (folder / "b.inst").string();
    const auto document = (folder / "parameters.xml").string();
    const auto exported = (folder / "exported.xml").string();
    // The exit code carries the answer as well as success or failure: compare-online that finds a
    // difference exits with 1 and still prints its document. printsDocument is about stdout alone,
    // so export, which writes to a file, has false.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        bool printsDocument;
    } cases[] = {
        {{"--instance", a, "new"}, 0, false},
        {{"--instance", a, "upload"}, 0, false},
        {{"read", "tag"}, 0, false},
        {{"--instance", a, "set", "pv_damping=2"}, 0, false},
        {{"--instance", a, "parameters"}, 0, true},
        {{"--instance", b, "new"}, 0, false},
        {{"--instance", b, "set-parameters", document}, 0, false},
        {{"--instance", a, "verify"}, 0, false},
        {{"--instance", a, "compare", b}, 0, false},
        // The stored instance holds an edit the device has not seen yet.
        {{"--instance", a, "compare-online"}, 1, true},
        {{"--instance", a, "download"}, 0, false},
        {{"--instance", a, "compare-online"}, 0, true},
        {{"write", "pv_damping=2.5"}, 0, false},
        {{"--instance", a, "export", exported}, 0, false},
        {{"--instance", b, "import", exported}, 0, false},
        {{"document"}, 0, false},
        {{"document", "1"}, 0, true},
        {{"document", "--all"}, 0, true},
        {{"functions"}, 0, true},
        {{"connect"}, 0, false},
        {{"status"}, 0, true},
        {{"monitor", "pressure", "--seconds", "1"}, 0, false},
        {{"channels"}, 0, false},
        {{"channels", "DTM-1/PV_PRIMARY_VARIABLE_ID"}, 0, true},
        {{"info"}, 0, true},
        {{"hart", "0"}, 0, false},
    };
    for (const auto& c : cases) {
        auto arguments = c.arguments;
        arguments.insert(arguments.begin(), "--quiet");
        const auto run = line.run(arguments);
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(oneDocument(run.out), c.printsDocument) << run.out;
        // Keeps the output of the parameters row for the set-parameters row, which loads it into
        // instance b; that is why compare then finds a and b equal. The temporary stream closes at
        // the end of this statement, so the file is complete before the next run.
        if (c.arguments.back() == "parameters")
            std::ofstream(document) << run.out;
    }
}

TEST(Fdtframe, EachMistakeExitsWithItsCodeAndNamesWhatWasWrong) {
    testsupport::FdtframeLine line;
    const auto folder = testsupport::makeTempDir("mistakes");
    const auto typo = (folder / "typo.inst").string();
    const auto stored = (folder / "stored.inst").string();
    const auto unreachable = (folder / "no-such-folder" / "x.inst").string();
    ASSERT_EQ(line.run({"-q", "--instance", stored, "upload"}).exitCode, 0);
    // The rows run in order against one stored instance: the connect row relies on the tag change
    // in the row before it. In the unit row, 500 is given before the unit changes to bar, so it
    // counts in the old unit and is shown as 5 bar.
    const struct {
        const char* mistake;
        std::vector<std::string> arguments;
        int exitCode;
        std::string says;
        std::string out = {};
    } cases[] = {
        {"a read-only command on a missing file", {"--instance", typo, "parameters"}, 1, typo},
        {"the option after the command", {"functions", "--instance", typo}, 1, typo},
        // A question that could not be answered is no "no".
        {"compare of a missing file",
         {"--instance", typo, "compare"},
         frame::kExitNotAnswered,
         typo},
        {"a file that cannot be saved",
         {"--instance", unreachable, "set", "pv_damping=2"},
         1,
         unreachable},
        {"a misspelt variable",
         {"--instance", stored, "set", "pv_dampin=2"},
         2,
         "did you mean pv_damping"},
        {"a misspelt command", {"paramters"}, 2, "did you mean parameters"},
        {"different instances", {"compare", "--set", "pv_damping=3"}, 1, "", "different"},
        {"a malfunctioning device", {"status", "--malfunction"}, 1, "", "Device malfunction"},
        {"a value shown in the unit it has after the edits",
         {"--instance", stored, "set", "upper_range_value=500", "pressure_unit=bar"},
         0,
         "",
         "upper_range_value = 5 bar"},
        {"a tag changed offline", {"--instance", stored, "set", "tag=PT-202"}, 0, ""},
        // The device still holds its old tag, and is found by it until the new one is written.
        {"an online command after it", {"--instance", stored, "connect"}, 0, "", "tag 'PT-101'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mistake);
        auto arguments = c.arguments;
        arguments.insert(arguments.begin(), "-q");
        const auto run = line.run(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.says));
        // A failing row without an expected text must leave stdout empty. Comparing different
        // instances is the other case: it exits with 1 because the answer is no, and still prints
        // "different".
        if (c.exitCode == 0 || !c.out.empty()) {
            EXPECT_THAT(run.out, HasSubstr(c.out));
        } else {
            EXPECT_EQ(run.out, "");
        }
    }
    // None of the three rows that name this path may create the file; otherwise a mistyped name
    // would leave a stray instance behind and the next run would find it.
    EXPECT_FALSE(std::filesystem::exists(typo));
    // The save is tried again at the end of the command; its reason is told once.
    const auto unsaved = line.run({"-q", "--instance", unreachable, "set", "pv_damping=2"});
    EXPECT_EQ(unsaved.err.find("cannot save"), unsaved.err.rfind("cannot save")) << unsaved.err;
}

/// A value that no parameter document can carry is refused as the user's mistake, naming the
/// character; a value of any length is quoted by its start only. The instance stays as it was.
TEST(Fdtframe, AValueIsRefusedForItsTrueCauseAndQuotedShortly) {
    testsupport::FdtframeLine line;
    const auto stored = (testsupport::makeTempDir("values") / "stored.inst").string();
    ASSERT_EQ(line.run({"-q", "--instance", stored, "upload"}).exitCode, 0);
    const auto content = frame::readWholeFile(stored);
    const std::string many(100000, 'A');
    // The strings are split before C because a hex escape takes in all the hex digits that follow:
    // "\x01C" would be one escape, not a control character and a letter. The bytes EF BF BE are
    // the UTF-8 form of U+FFFE, so that row is refused for its character, while a byte FF cannot
    // occur in UTF-8 at all.
    const struct {
        const char* what;
        std::string argument;
        std::string says;
    } cases[] = {
        {"a control character",
         "descriptor=AB\x01"
         "C",
         "the value for 'descriptor' holds the character U+0001, which no parameter document "
         "can carry"},
        {"a noncharacter",
         "message=AB\xEF\xBF\xBE"
         "C",
         "the value for 'message' holds the character U+FFFE, which no parameter document can "
         "carry"},
        {"no UTF-8", "descriptor=AB\xFF", "holds the byte 0xFF, which is no UTF-8"},
        {"a tag of 100,000 characters", "tag=" + many,
         "the tag '" + many.substr(0, 60) + "... (100000 characters)' is longer than its 8"},
        {"a number of 100,000 characters", "pv_damping=" + many,
         "'" + many.substr(0, 60) + "... (100000 characters)' is no number for 'pv_damping'"},
        {"an argument of 100,000 characters", many,
         "'" + many.substr(0, 60) + "... (100000 characters)' is not of the form NAME=VALUE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = line.run({"-q", "--instance", stored, "set", c.argument});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.err, HasSubstr(c.says));
        // The fault lies in the argument, so the message must not put it on the instance file.
        EXPECT_THAT(run.err, Not(HasSubstr("stored instance")));
        // The quoted start is 60 characters long, so a run of 100 can only appear if more of the
        // value was printed.
        EXPECT_THAT(run.err, Not(HasSubstr(many.substr(0, 100))));
        EXPECT_EQ(frame::readWholeFile(stored), content);
    }
}

TEST(Fdtframe, UploadProgressIsOneLineOnATerminalAndFewLinesInAPipe) {
    testsupport::SampleDDRegistry registry;
    platform::async::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream terminal;
    // The sixth argument tells runFdtFrame that its error stream is a terminal; the later call
    // leaves it out and gets the output for a pipe.
    ASSERT_EQ(frame::runFdtFrame({"upload"}, clock, out, terminal, nullptr, true), 0)
        << terminal.str();
    // Redrawn in place and cleared at the end: no line is left behind.
    const auto drawn = terminal.str();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\n'), 0);
    // \r goes back to the start of the line and ESC [K erases from there to its end, so a shorter
    // text leaves nothing of a longer one behind.
    EXPECT_THAT(drawn, HasSubstr("\r\x1b[KUpload Data from Device: 100%"));
    EXPECT_THAT(drawn, testing::EndsWith("\r\x1b[K"));

    std::ostringstream piped;
    ASSERT_EQ(frame::runFdtFrame({"upload"}, clock, out, piped), 0) << piped.str();
    std::map<std::string, std::vector<int>> phases;
    std::istringstream lines(piped.str());
    for (std::string line; std::getline(lines, line);) {
        // A line is split at its last ": ", so a title may hold a colon itself. In "Upload Data
        // from Device: 100%" the colon is at index 23, and stoi reads 100 from index 25 and stops
        // at the percent sign.
        const auto colon = line.rfind(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        phases[line.substr(0, colon)].push_back(std::stoi(line.substr(colon + 2)));
    }
    EXPECT_TRUE(phases.contains("Upload Data from Device"));
    for (const auto& [title, percents] : phases) {
        SCOPED_TRACE(title);
        // Eleven lines are enough for 0, 10 and so on up to 100 percent. The order check after
        // this allows equal neighbours: the percentage may stand still but not go back.
        EXPECT_LE(percents.size(), 11u);
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    }

    std::ostringstream quiet;
    EXPECT_EQ(frame::runFdtFrame({"upload", "--quiet"}, clock, out, quiet), 0);
    EXPECT_EQ(quiet.str(), "");
}

TEST(Fdtframe, DialogsAskShowsTheDtmsQuestionAndTakesTheAnswerFromInput) {
    // The business object creates its message object from the control library, as the installed
    // tool does.
    testsupport::SampleDDRegistry registry(
        testsupport::installedRegistryKeys("TSYHKV_H__301Ctrl.reg"));
    const testsupport::ScopedSampleDDVariant asking("confirm_upload");
    platform::async::VirtualClock clock;
    // The rows give --dialogs in both spellings, with = and with a space. The default row has
    // "cancel" waiting as input and still ends with buttonOk and exit code 0, which shows that the
    // input does not decide the answer unless asking was chosen.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        int exitCode;
        const char* says;
    } cases[] = {
        {"Enter is OK", {"--dialogs=ask", "upload"}, "\n", 0, "-> buttonOk"},
        {"cancel", {"--dialogs", "ask", "upload"}, "cancel\n", 1, "-> buttonCancel"},
        {"no answer at all", {"--dialogs=ask", "upload"}, "", 1, "(no answer)"},
        // Without asking, nobody is there: each message is acknowledged, and shown with its
        // answer; --dialogs=cancel cancels each.
        {"default", {"upload"}, "cancel\n", 0, "-> buttonOk"},
        {"cancel them all", {"--dialogs=cancel", "upload"}, "", 1, "-> buttonCancel"},
        {"bad mode", {"--dialogs=maybe", "upload"}, "", 2, "--dialogs takes 'ask' or 'cancel'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        std::ostringstream err;
        // A new input for each row, so that a line one run leaves unread cannot answer the
        // question of the next.
        std::istringstream in(c.input);
        EXPECT_EQ(frame::runFdtFrame(c.arguments, clock, out, err, nullptr, false, &in), c.exitCode)
            << err.str();
        EXPECT_THAT(err.str(), HasSubstr(c.says));
        // The question is shown whether it is asked or answered by itself. Only the row with the
        // bad mode lacks it, since a usage error ends the run without an upload.
        const bool asked =
            err.str().find("Read the configuration from the device now?") != std::string::npos;
        EXPECT_EQ(asked, c.exitCode != 2);
    }
    std::ostringstream out;
    std::ostringstream err;
    // Asking needs an input stream. Without one the command line is refused with 2, while an input
    // that has merely run out counts as no answer and gives 1.
    EXPECT_EQ(frame::runFdtFrame({"--dialogs=ask", "upload"}, clock, out, err), 2)
        << "nothing to read the answers from";
    EXPECT_EQ(frame::runFdtFrame({"--help"}, clock, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("--dialogs ask|cancel"));
}

} // namespace
