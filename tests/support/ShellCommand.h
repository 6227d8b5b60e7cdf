#pragma once
// Runs a program as the CLI tests do: through the shell, stdin from
// /dev/null, its output captured. Arguments go through the shell unquoted,
// so callers pass plain words and paths without spaces.
#include <string>

namespace zebtest {

struct CommandResult {
    int code = -1;    // the exit code; -1 when a signal ended it
    int signal = 0;   // the signal that ended it (also through a shell or `timeout`)
    std::string out;  // stdout, and stderr too unless kept apart
    std::string err;  // stderr when kept apart
};

// The caller adds `timeout N` where a run might never end.
CommandResult RunShell(const std::string& command);
// The same with stderr kept apart, in a file under `scratch` (a folder of the
// test's own).
CommandResult RunShellApart(const std::string& command, const std::string& scratch);

}  // namespace zebtest
