#pragma once
// The subcommands of the zeb executable, one file each.
#include <CLI/CLI.hpp>

namespace engine::lua {
class LuaState;
}

namespace zeb::cli {

// `zeb run [CONTENT] [options]`: boots the content headless and steps frames.
void AddRunCommand(CLI::App& app, int& exitCode);
// `zeb content build SRC OUT --version V [--remote URL]`.
void AddContentCommands(CLI::App& app, int& exitCode);
// `zeb bots N [CONTENT] [options]`: N clients in one process, a JSON report.
void AddBotsCommand(CLI::App& app, int& exitCode);
// `zeb new DIR [--name NAME]`: writes a ready game.
void AddNewCommand(CLI::App& app, int& exitCode);

// Tests of the crash handler only: with ZEB_TEST_CRASH_HOOK set to
// "null-dereference" in the environment, scripts get a global function
// __zeb_test_crash() that dereferences null. Nothing otherwise.
void InstallCrashTestHook(engine::lua::LuaState& lua);

// Checks a --net profile (NetProfile::Parse) as a usage error.
CLI::Validator NetProfileCheck();

// The sample game's folder, found from the executable or the source tree.
std::string DefaultContentFolder();

// The Lua language server definitions `zeb docs --luals DIR` writes, and the
// folder the build and the installation put them in (share/zeb/luals beside
// the runtime's scripts), which `zeb new` points a game's editor at.
inline constexpr const char* kLuaLsFile = "zeb.lua";
std::string LuaLsFolder();

}  // namespace zeb::cli
