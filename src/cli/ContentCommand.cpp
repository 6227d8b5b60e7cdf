/*
 * Registers the content tools with the CLI11 app and connects their parsed options to the bundle
 * builder. Parsing fills one options struct; once it succeeds, CLI11 runs the callback, which
 * builds the content and turns the report into console text and an exit code.
 */
#include <iostream>
#include <memory>

#include "cli/Commands.h"
#include "platform/catalog/ContentBuilder.h"

namespace zeb::cli {

void AddContentCommands(CLI::App& app, int& exitCode) {
    auto* content = app.add_subcommand("content", "Content tools");
    content->require_subcommand(1);
    // Shared because parsing happens after this function returns: CLI11 writes into these fields
    // through references, and the copy captured by the callback keeps them alive.
    auto options = std::make_shared<engine::content::ContentBuildOptions>();
    auto* build = content->add_subcommand("build", "Turn a folder into bundles, catalog, hash and settings");
    build->add_option("SRC", options->sourceFolder, "Content folder (keys are the paths below it)")
        ->required();
    build->add_option("OUT", options->outputFolder, "Output folder: the built content root")->required();
    build->add_option("--version", options->version, "Content version, part of the catalog's file names")
        ->required();
    build->add_option("--remote", options->remoteUrl,
                      "http(s) base URL the catalogs and bundles are served from");
    // The exit code is captured by reference, so the caller's variable must outlive parsing; a
    // successful build leaves it untouched.
    build->callback([options, &exitCode] {
        engine::content::ContentBuildReport report = engine::content::BuildContent(*options);
        if (!report.ok) {
            std::cerr << "zeb content build: " << report.error << "\n";
            exitCode = report.badOptions ? 2 : 1;  // a usage error, or a build that failed
            return;
        }
        std::cout << "Built " << report.entries << " entries in " << report.bundles << " bundles into "
                  << options->outputFolder << " (version " << options->version << ")\n";
    });
}

}  // namespace zeb::cli
