#pragma once
// The subcommands of the zeb executable, one file each.
#include <CLI/CLI.hpp>

namespace zeb::cli {

// `zeb run [CONTENT] [options]`: boots the content headless and steps frames.
void AddRunCommand(CLI::App& app, int& exitCode);
// `zeb content build SRC OUT --version V [--remote URL]`.
void AddContentCommands(CLI::App& app, int& exitCode);
// `zeb new DIR [--name NAME]`: writes a ready game.
void AddNewCommand(CLI::App& app, int& exitCode);

// The sample game's folder, found from the executable or the source tree.
std::string DefaultContentFolder();

}  // namespace zeb::cli
