// fdtframe as a user meets it: its usage, the exit codes, and the frame's log on request.
#include "frame/Commands.h"

#include "tests/support/FdtframeRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

testsupport::FdtframeRun fdtframe(const std::vector<std::string>& arguments) {
    return testsupport::runFdtframe(arguments);
}

TEST(Fdtframe, HelpListsEveryCommandAndEachCommandExplainsItself) {
    const auto help = fdtframe({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_THAT(help.out, StartsWith("usage: fdtframe"));
    EXPECT_THAT(help.out, HasSubstr("--events"));
    ASSERT_GE(frame::frameCommands().size(), 5u);
    for (const auto* command : frame::frameCommands()) {
        const std::string name(command->name);
        SCOPED_TRACE(name);
        EXPECT_THAT(help.out, HasSubstr("  " + name + " "));
        EXPECT_THAT(help.out, HasSubstr(std::string(command->summary)));
        const auto own = fdtframe({name, "--help"});
        EXPECT_EQ(own.exitCode, 0);
        EXPECT_THAT(own.out, StartsWith("usage: fdtframe " + name));
    }
}

TEST(Fdtframe, EveryCommandTakesHelpAndVersionAndRefusesAnOptionItDoesNotHave) {
    for (const auto* command : frame::frameCommands()) {
        const std::string name(command->name);
        SCOPED_TRACE(name);
        const auto help = fdtframe({name, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_THAT(help.out, HasSubstr("exit codes:"));
        if (name != "version")
            EXPECT_THAT(help.out, HasSubstr("output:"));
        const auto version = fdtframe({name, "--version"});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_THAT(version.out, StartsWith("fdtframe "));
        const auto wrong = fdtframe({name, "--no-such-option"});
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_THAT(wrong.err, HasSubstr("fdtframe " + name + ": "));
        EXPECT_THAT(wrong.err, HasSubstr("usage: fdtframe"));
    }
}

TEST(Fdtframe, AUsageErrorExitsWithTwoAndNamesWhatWasWrong) {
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
    const auto logged = fdtframe({"read", "tag", "--events", "-q"});
    EXPECT_EQ(logged.exitCode, 0);
    EXPECT_EQ(logged.out, quiet.out);
    EXPECT_EQ(quiet.err, "");
    EXPECT_THAT(logged.err, HasSubstr("[DTM-1] IFdtCommunication.ConnectRequest(\""));
    EXPECT_THAT(logged.err, HasSubstr("\"036D1498-387B-11D4-86E1-00E0987270B9\", \"<?xml"));
    // A request document is shown whole: its command number is what a reader looks for.
    EXPECT_THAT(logged.err, HasSubstr("<DataExchangeRequest commandNumber="));
    EXPECT_THAT(logged.err, HasSubstr("IFdtCommunication.TransactionRequest("));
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

} // namespace
