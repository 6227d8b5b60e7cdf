// zeb: runs content headless, makes new games and builds content.
#include "cli/CommandLine.h"
#include "cli/Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Zeb: runs Lua-scripted game content headless, makes new games and builds content", "zeb"};
    // Exactly one subcommand is required, so a bare "zeb" is a parse error.
    app.require_subcommand(1);
    zeb::cli::AddVersionFlag(app);
    int exitCode = 0;
    zeb::cli::AddRunCommand(app, exitCode);
    zeb::cli::AddBotsCommand(app, exitCode);
    zeb::cli::AddNewCommand(app, exitCode);
    zeb::cli::AddContentCommands(app, exitCode);
    // A value from parsing becomes the process's exit code at once; otherwise exitCode decides, 0
    // unless a command changed it.
    if (auto code = zeb::cli::ParseCommandLine(app, argc, argv)) return *code;
    return exitCode;
}
