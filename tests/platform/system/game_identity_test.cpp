// The identity of a game that declares none, and each game's data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/system/Application.h"

namespace {

namespace fs = std::filesystem;
using engine::Application;

// Empties the folder before handing it out, so nothing from an earlier run is left in it.
fs::path Scratch(const char* name) {
    const char* base = std::getenv("ZEB_TEST_TMP");
    fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) / "identity" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(GameIdentity, EachFolderIsItsOwnGameAndTheSameFolderTheSameOne) {
    const fs::path root = Scratch("folders");
    // The first two share their last name and differ only in the parent, so only the 16 characters
    // at the end of the identifier can tell them apart.
    const fs::path a = root / "Space Game", b = root / "other" / "Space Game", digits = root / "2048";
    for (const fs::path& f : {a, b, digits}) fs::create_directories(f);
    const std::string idA = Application::FolderIdentifier(a.string());
    const std::string idB = Application::FolderIdentifier(b.string());
    // The readable part is the folder name in lower case with the space turned into an underscore.
    EXPECT_EQ(idA.rfind("local.space_game_", 0), 0u) << idA;
    EXPECT_EQ(idA.size(), std::string("local.space_game_").size() + 16) << idA;
    EXPECT_NE(idA, idB);
    EXPECT_NE(Application::GameDataPath(idA), Application::GameDataPath(idB));
    // A name that starts with a digit gets "game_" in front of it.
    EXPECT_EQ(Application::FolderIdentifier(digits.string()).rfind("local.game_2048_", 0), 0u);
    // However the folder is spelled.
    for (const fs::path& same : {a / "", root / "other" / ".." / "Space Game", a / "."})
        EXPECT_EQ(Application::FolderIdentifier(same.string()), idA) << same;
    // A declared identifier is used unchanged as the folder name.
    EXPECT_EQ(Application::GameDataPath("com.studio.racer"),
              Application::DefaultDataRoot() + "/games/com.studio.racer");
}

}  // namespace
