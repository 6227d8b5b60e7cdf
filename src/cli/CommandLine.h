#pragma once
// The command-line conventions of every Zeb executable (zeb, zeb-server):
// --help and --version print to standard output and exit 0; a usage error
// (unknown option, bad value, missing argument) prints the error and the
// usage of the command at fault to standard error and exits 2.
#include <CLI/CLI.hpp>

#include <optional>
#include <stdexcept>
#include <string>

#include "zeb/Version.h"

namespace zeb::cli {

constexpr int kUsageError = 2;

inline void AddVersionFlag(CLI::App& app) {
    app.set_version_flag("--version", std::string(app.get_name()) + " " + ZEB_VERSION,
                         "Print the version and exit");
}

// An option check from a parser that throws std::invalid_argument with the
// reason: a bad value is a usage error that says why.
template <class Parse>
CLI::Validator ParserCheck(Parse parse, std::string name) {
    return CLI::Validator(
        [parse](std::string& text) -> std::string {
            try {
                parse(text);
                return "";
            } catch (const std::invalid_argument& e) {
                return e.what();
            }
        },
        std::move(name));
}

// Nothing when the command line parsed (the callbacks ran); else the exit code.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
    app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
        return failed->get_name() + ": " + e.what() + "\n\n" + failed->help();
    });
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        // Help and version are "errors" of code 0 to CLI11.
        return app.exit(e) == 0 ? 0 : kUsageError;
    }
}

}  // namespace zeb::cli
