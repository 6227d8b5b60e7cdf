#pragma once
// Runs a program as the CLI tests do: through the shell, stdin from
// /dev/null, its output captured. Arguments go through the shell unquoted,
// so callers pass plain words and paths without spaces.
#include <string>

namespace zebtest {

struct CommandResult {
    int code = -1;    // the exit code; -1 when a signal ended it
    int signal = 0;   // the signal that ended it (also through a shell or `timeout`)
    std::string out;  // stdout, and stderr too when merged
    std::string err;  // stderr when kept apart
};

enum class Stderr { Merged, Apart };

// `command` runs with its output in files under `scratch` (a folder of the
// test's own). The caller adds `timeout N` where a run might never end.
CommandResult RunShell(const std::string& command, const std::string& scratch,
                       Stderr stderrMode = Stderr::Merged);

}  // namespace zebtest
