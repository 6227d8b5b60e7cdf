// `zeb new DIR [--name NAME]`: a ready game in a new folder. The files are
// written to a scratch folder beside DIR and moved into place at the end, so
// a failure leaves nothing behind and nothing is ever overwritten.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/GameSettings.h"
#include "script/ZebLuaFileUtils.h"

namespace fs = std::filesystem;

namespace zeb::cli {

namespace {

// CLI11 fills this while parsing; NewGame reads it when the subcommand's callback runs.
struct NewOptions {
    std::string dir;
    // Empty means that NewGame derives the name from the folder.
    std::string name;
};

// A raw string ends at the first closing parenthesis directly followed by a double quote, so the
// Lua text must not hold that pair. Calls such as print("x") are fine because there the quote
// comes first.
constexpr const char* kMainLua = R"(-- Main.lua: @NAME@ starts here. Zeb runs it once start-up has finished;
-- from here on the scripts drive the game.

Game = {
    frames = 0,
}

-- Every frame: the runtime's per-frame event (vandu.lua).
Beat.Update:Add(function(deltaTime)
    Game.frames = Game.frames + 1
end)

-- A routine runs across frames: it waits without holding up the game.
Routine.Start(function()
    Routine.Frames(1)
    print("@NAME@ is running")
    Routine.Wait(1)
    print("@NAME@: one second of game time, " .. Game.frames .. " frames")
end)
)";

// The commands and paths quoted here have to match what NewGame writes and the options that
// AddRunCommand registers.
constexpr const char* kReadme = R"(# @NAME@

A game for Zeb. Run it headless:

```
zeb run .                  # until stopped (Ctrl-C)
zeb run . --frames 3       # three frames, then exit
zeb run . --fps 30 --seconds 5
```

- `Assets/Lua/Main.lua`: the game starts here; `require("Foo")` loads `Assets/Lua/Foo.lua`.
- `Assets/Lua/vandu.lua`: the runtime's bootstrap (value types, `Beat`, `Routine`), a copy of the one
  that ships with Zeb. Delete it to use the shipped one; a game's own copy wins.
- `Assets/Res/`: assets, loaded by key (`Assets/Res/UI/icon.png`).
- `.luarc.json`: points the Lua language server (in VS Code, Neovim and others) at Zeb's API
  definitions, so the editor completes and type-checks `ScriptKit`, `ZebFramework`, the engine's
  globals, `Beat` and `Routine`.
- `game.json`: the game's name, identifier and version (`Application.productName`,
  `Application.identifier`, `Application.version`). Change the identifier before you ship.

`zeb content build . out --version 1.0.0` turns the folder into bundles and a catalog;
`zeb run out` runs the built content. `zeb run --help` lists every option.
)";

// Replaces each six-character marker in its own copy of the text. The search resumes behind the
// inserted name, so a name that held the marker itself could not make the loop run forever.
std::string Filled(std::string text, const std::string& name) {
    for (auto at = text.find("@NAME@"); at != std::string::npos; at = text.find("@NAME@", at + name.size()))
        text.replace(at, 6, name);
    return text;
}

// The language server's settings: LuaJIT, and Zeb's definitions as a library.
std::string LuaRcText(const fs::path& definitions) {
    // The ordered variant writes the keys in the order they are set here, where the plain json
    // type would sort them.
    nlohmann::ordered_json rc;
    rc["runtime.version"] = "LuaJIT";
    rc["workspace.library"] = nlohmann::json::array({definitions.string()});
    rc["workspace.checkThirdParty"] = false;
    return rc.dump(2) + "\n";
}

// One test at the end covers opening, writing and flushing: a stream that failed earlier stays
// failed, so flush() then converts to false too.
bool WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// Checks the name, the target and the two installed files first, so those refusals return before
// the scratch folder exists. Later failures go through the fail lambda, which removes it.
int NewGame(const NewOptions& o) {
    std::error_code ec;
    const fs::path dir = fs::absolute(o.dir, ec).lexically_normal();
    std::string name = o.name;
    // A path with a trailing slash has an empty last component, so the component above is used:
    // both /tmp/foo and /tmp/foo/ give "foo".
    if (name.empty()) name = (dir.has_filename() ? dir.filename() : dir.parent_path().filename()).string();
    if (!IsValidGameName(name)) {
        std::cerr << "zeb new: \"" << name
                  << "\" is not a valid game name: a letter, then letters, digits, '_' or "
                  << "'-' (at most 64); give one with --name\n";
        return kUsageError;
    }
    // A missing DIR passes, and so does an empty folder; a file or a filled folder is refused.
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
        std::cerr << "zeb new: " << dir.string()
                  << " already exists and is not an empty folder; nothing written\n";
        return kUsageError;
    }
    const fs::path vandu = fs::path(ZebFramework::ZebLuaFileUtils::RuntimeScriptFolder()) / "vandu.lua";
    if (!fs::is_regular_file(vandu, ec)) {
        std::cerr << "zeb new: the runtime's vandu.lua is missing at " << vandu.string()
                  << " (Zeb's installation is incomplete)\n";
        return 1;
    }

    const fs::path definitions = LuaLsFolder();
    if (!fs::is_regular_file(definitions / kLuaLsFile, ec)) {
        std::cerr << "zeb new: the editor definitions are missing at " << (definitions / kLuaLsFile).string()
                  << " (Zeb's installation is incomplete)\n";
        return 1;
    }

    // The process id keeps two simultaneous runs for the same name from sharing a scratch folder.
    const fs::path scratch = dir.parent_path() / ("." + name + ".zeb-new-" + std::to_string(::getpid()));
    auto fail = [&](const std::string& what) {
        std::cerr << "zeb new: " << what << "; nothing written\n";
        // This overwrites ec, which is harmless because the callers build their message from it
        // before the call.
        fs::remove_all(scratch, ec);
        return 1;
    };
    // create_directories also returns false, without an error, when the folder already exists;
    // hence the test of ec before its message is appended.
    if (!fs::create_directories(scratch / "Assets" / "Lua", ec) ||
        !fs::create_directories(scratch / "Assets" / "Res", ec))
        return fail("cannot create " + scratch.string() + (ec ? ": " + ec.message() : ""));
    if (!fs::copy_file(vandu, scratch / "Assets" / "Lua" / "vandu.lua", ec))
        return fail("cannot copy " + vandu.string() + ": " + ec.message());
    // The chain stops at the first file that fails.
    if (!WriteText(scratch / "Assets" / "Lua" / "Main.lua", Filled(kMainLua, name)) ||
        !WriteText(scratch / kGameSettingsFile, GameSettingsText(name, DefaultIdentifier(name), "0.1.0")) ||
        !WriteText(scratch / "README.md", Filled(kReadme, name)) ||
        !WriteText(scratch / ".luarc.json", LuaRcText(definitions)))
        return fail("cannot write into " + scratch.string());
    // Replaces DIR only when it is an empty folder (rename's own rule).
    fs::rename(scratch, dir, ec);
    if (ec) return fail("cannot create " + dir.string() + ": " + ec.message());
    // Repeats DIR as the user typed it, so the suggested command works from the same working
    // directory.
    std::cout << "Made " << name << " in " << dir.string() << "\nRun it: zeb run " << o.dir
              << " --frames 3\n";
    return 0;
}

}  // namespace

// The definitions sit next to the runtime's script folder: /opt/zeb/lua would give /opt/zeb/luals.
std::string LuaLsFolder() {
    return (fs::path(ZebFramework::ZebLuaFileUtils::RuntimeScriptFolder()).parent_path() / "luals").string();
}

// The callback holds its own shared pointer, so the options outlive this function. exitCode is
// captured by reference and must live until parsing is over.
void AddNewCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<NewOptions>();
    auto* cmd = app.add_subcommand(
        "new", "Write a ready game into a new folder: Main.lua, vandu.lua, game.json, .luarc.json");
    cmd->add_option("DIR", options->dir, "Folder to create (may exist when empty)")->required();
    cmd->add_option("--name", options->name, "The game's name (default: the folder's name)");
    cmd->callback([options, &exitCode] { exitCode = NewGame(*options); });
}

}  // namespace zeb::cli
