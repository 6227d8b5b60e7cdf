#include <iostream>

#include "cli/Commands.h"

namespace zeb::cli {

void AddContentCommands(CLI::App& app, int& exitCode) {
    auto* content = app.add_subcommand("content", "Content tools");
    content->require_subcommand(1);
    auto* build = content->add_subcommand("build", "Turn a folder into bundles, catalog, hash and settings");
    build->callback([&exitCode] {
        std::cerr << "zeb content build: not available in this build\n";
        exitCode = 2;
    });
}

}  // namespace zeb::cli
