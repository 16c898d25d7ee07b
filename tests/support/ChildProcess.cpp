#include "tests/support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testsupport {

ChildRun runInChildProcess(const std::function<int()>& body) {
    ChildRun run;
    int diagnostics[2] = {-1, -1};
    if (::pipe(diagnostics) != 0) {
        run.err = "no pipe for the child's stderr";
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(diagnostics[0]);
        ::dup2(diagnostics[1], STDERR_FILENO);
        ::close(diagnostics[1]);
        ::alarm(120);
        std::_Exit(body());
    }
    ::close(diagnostics[1]);
    char piece[4096];
    for (ssize_t got; (got = ::read(diagnostics[0], piece, sizeof piece)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        run.err.append(piece, static_cast<std::size_t>(got));
    }
    ::close(diagnostics[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        run.err += "the child could not be started or waited for";
        return run;
    }
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

} // namespace testsupport
