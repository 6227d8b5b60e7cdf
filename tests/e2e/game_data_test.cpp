// zeb run without --data-dir: each game its own identifier, data folder and
// settings; the same game finds its own settings again. --data-dir still wins.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// A game that reports its identity and the setting another run left.
void WriteGame(const fs::path& folder, const std::string& name, const std::string& gameJson = {}) {
    fs::create_directories(folder / "Assets/Lua");
    // The script reads 'owner' before overwriting it, so SEEN is what an earlier run left, or
    // 'none'. The name is pasted into a quoted Lua string and must not contain quotes or
    // backslashes. A second call for the same folder replaces the script.
    std::ofstream(folder / "Assets/Lua/Main.lua")
        << "print('ID=' .. Application.identifier)\n"
           "print('DATA=' .. Application.persistentDataPath)\n"
           "print('SEEN=' .. PlayerPrefs.GetString('owner', 'none'))\n"
           "PlayerPrefs.SetString('owner', '"
        << name << "')\nApplication.Quit(0)\n";
    // With no JSON given, nothing is written, and a game.json from an earlier call stays.
    if (!gameJson.empty()) std::ofstream(folder / "game.json") << gameJson;
}

// The ID=, DATA= and SEEN= lines of one run with XDG_DATA_HOME at `home`.
std::map<std::string, std::string> RunGame(const fs::path& home, const fs::path& game,
                                           const std::string& extra = {}) {
    // The variable is set for this one command only. The frame limit ends a run whose script never
    // quits.
    const std::string command = "XDG_DATA_HOME='" + home.string() + "' '" + ZEB_CLI_PATH + "' run '" +
                                game.string() + "' --frames 600 " + extra + " 2>&1";
    std::map<std::string, std::string> out;
    FILE* pipe = ::popen(command.c_str(), "r");
    // Without a pipe the map is empty, so a caller's check of "exit" against "0" fails.
    if (!pipe) return out;
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = ::pclose(pipe);
    std::istringstream lines(text);
    // A key counts only at the start of a line and keeps its equals sign: "ID=com.studio.puzzle"
    // is stored under "ID=" as "com.studio.puzzle".
    for (std::string line; std::getline(lines, line);)
        for (const char* key : {"ID=", "DATA=", "SEEN="})
            if (line.rfind(key, 0) == 0) out[key] = line.substr(std::string(key).size());
    // -1 stands for a command that did not exit normally, such as one ended by a signal.
    out["exit"] = std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    out["output"] = text;
    return out;
}

TEST(GameData, EachGameHasItsOwnIdentifierDataAndSettings) {
    const fs::path root = zebtest::TempDir("e2e/game_data");
    const fs::path home = root / "home", racer = root / "racer", puzzle = root / "puzzle";
    // Settings left by an earlier run of this test would turn the expected "none" into a name.
    fs::remove_all(home);
    WriteGame(racer, "racer");
    WriteGame(puzzle, "puzzle");

    auto first = RunGame(home, racer);
    ASSERT_EQ(first["exit"], "0") << first["output"];
    auto other = RunGame(home, puzzle);
    ASSERT_EQ(other["exit"], "0") << other["output"];
    EXPECT_NE(first["ID="], other["ID="]);
    EXPECT_NE(first["DATA="], other["DATA="]);
    EXPECT_EQ(first["DATA="], (home / "zeb" / "games" / first["ID="]).string());
    EXPECT_EQ(first["SEEN="], "none");
    EXPECT_EQ(other["SEEN="], "none") << "the second game saw the first game's settings";

    // The closing slash spells the same folder differently and must not change the identifier. The
    // puzzle ran in between, so "racer" also shows that it did not overwrite this game's setting.
    auto again = RunGame(home, racer.string() + "/");
    EXPECT_EQ(again["ID="], first["ID="]);
    EXPECT_EQ(again["DATA="], first["DATA="]);
    EXPECT_EQ(again["SEEN="], "racer");

    // A declared identifier is the game's own; --data-dir still decides the folder.
    WriteGame(puzzle, "puzzle", R"({"identifier": "com.studio.puzzle"})");
    auto declared = RunGame(home, puzzle, "--data-dir '" + (root / "chosen").string() + "'");
    EXPECT_EQ(declared["ID="], "com.studio.puzzle");
    EXPECT_EQ(declared["DATA="], (root / "chosen").string());
    // The puzzle has already stored its name in its default folder; "none" shows that the chosen
    // folder is really used for settings.
    EXPECT_EQ(declared["SEEN="], "none");
    // Built, it is the same game.
    const std::string build = "'" + std::string(ZEB_CLI_PATH) + "' content build '" + puzzle.string() +
                              "' '" + (root / "built").string() + "' --version 1.0.0 > /dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);
    // The built game lies in another folder, so its identifier comes from the declaration and not
    // from the path.
    EXPECT_EQ(RunGame(home, root / "built")["ID="], "com.studio.puzzle");

    WriteGame(puzzle, "puzzle", R"({"identifier": "../escape"})");
    auto bad = RunGame(home, puzzle);
    EXPECT_EQ(bad["exit"], "2");
    EXPECT_NE(bad["output"].find("game.json"), std::string::npos) << bad["output"];
    // Under home/zeb/games the identifier "../escape" would lead to home/zeb/escape. The run must
    // end with 2 before creating it.
    EXPECT_FALSE(fs::exists(home / "zeb" / "escape"));
}

}  // namespace
