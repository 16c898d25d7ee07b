#pragma once

#include <functional>
#include <string>

namespace testsupport {

/// How a child process of a test ended.
struct ChildRun {
    /// The exit code, or -1 when the child was killed.
    int exitCode = -1;
    /// The signal that killed it, 0 when it exited.
    int signal = 0;
    /// What it wrote to its stderr.
    std::string err;
};

/// Runs `body` in a child process of the test, whose stderr is a pipe the test reads whole, and
/// answers how the child ended: with the exit code `body` answers, unless something ended it
/// before (a signal). A child that does not end within two minutes is ended by SIGALRM, so that
/// it fails the test instead of holding it. For what only a process of its own can show: its
/// standard streams, its limits, a kill.
ChildRun runInChildProcess(const std::function<int()>& body);

} // namespace testsupport
