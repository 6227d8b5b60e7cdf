#include "support/ShellCommand.h"

#include <sys/wait.h>

#include <cstdlib>

#include "platform/system/FileRead.h"

namespace zebtest {

CommandResult RunShell(const std::string& command, const std::string& scratch, Stderr stderrMode) {
    const std::string out = scratch + "/stdout.txt", err = scratch + "/stderr.txt";
    const std::string redirect =
        stderrMode == Stderr::Merged ? " >" + out + " 2>&1" : " >" + out + " 2>" + err;
    const int status = std::system((command + redirect + " </dev/null").c_str());
    CommandResult r;
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    // The shell reports a child's death by a signal as 128 + signal.
    if (r.code > 128 && r.code < 160) r.signal = r.code - 128;
    r.out = engine::ReadWholeFile(out).value_or("");
    if (stderrMode == Stderr::Apart) r.err = engine::ReadWholeFile(err).value_or("");
    return r;
}

}  // namespace zebtest
