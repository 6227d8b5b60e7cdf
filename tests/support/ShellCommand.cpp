/*
 * Runs a command line through popen and turns its wait status into a CommandResult. Both public
 * calls share one helper and differ only in where the shell sends stderr: into the captured
 * stream, or into a file that is read back after the command has ended.
 */
#include "support/ShellCommand.h"

#include <sys/wait.h>

#include <cstdio>

#include "platform/system/FileRead.h"

namespace zebtest {

namespace {

CommandResult Run(const std::string& command) {
    CommandResult r;
    FILE* pipe = ::popen((command + " </dev/null").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.out.append(buffer, n);
    // The pipe is read to its end first, so a child with much output cannot block on a full pipe
    // while pclose waits for it. Exit code 137 gives signal 9 and leaves code at 137.
    const int status = ::pclose(pipe);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    // The shell reports a child's death by a signal as 128 + signal.
    if (r.code > 128 && r.code < 160) r.signal = r.code - 128;
    return r;
}

}  // namespace

CommandResult RunShell(const std::string& command) {
    return Run(command + " 2>&1");
}

CommandResult RunShellApart(const std::string& command, const std::string& scratch) {
    const std::string err = scratch + "/stderr.txt";
    CommandResult r = Run(command + " 2>" + err);
    r.err = engine::ReadWholeFile(err).value_or("");
    return r;
}

}  // namespace zebtest
