// zeb: runs content headless and builds content.
#include <CLI/CLI.hpp>

#include "cli/Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Zeb: runs Lua-scripted game content headless, and builds content"};
    app.require_subcommand(1);
    int exitCode = 0;
    zeb::cli::AddRunCommand(app, exitCode);
    zeb::cli::AddContentCommands(app, exitCode);
    CLI11_PARSE(app, argc, argv);
    return exitCode;
}
