// A game's identity and default data folder, from its content folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/system/Application.h"

namespace {

namespace fs = std::filesystem;
using engine::Application;

fs::path Scratch(const char* name) {
    const char* base = std::getenv("ZEB_TEST_TMP");
    fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) / "identity" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Declare(const fs::path& folder, const std::string& json) {
    std::ofstream(folder / Application::kGameFileName, std::ios::binary) << json;
}

std::string IdentifierOf(const fs::path& folder) {
    std::string error;
    return Application::GameIdentifier(folder.string(), &error).value_or("error: " + error);
}

TEST(GameIdentity, EachFolderIsItsOwnGameAndTheSameFolderTheSameOne) {
    const fs::path root = Scratch("folders");
    const fs::path a = root / "Space Game", b = root / "other" / "Space Game";
    fs::create_directories(a);
    fs::create_directories(b);
    const std::string idA = IdentifierOf(a), idB = IdentifierOf(b);
    EXPECT_EQ(idA.rfind("local.space_game.", 0), 0u) << idA;
    EXPECT_NE(idA, idB);
    EXPECT_NE(Application::GameDataPath(idA), Application::GameDataPath(idB));
    EXPECT_TRUE(Application::IsValidIdentifier(idA));
    // However the folder is spelled.
    for (const fs::path& same : {a / "", root / "other" / ".." / "Space Game", a / "."})
        EXPECT_EQ(IdentifierOf(same), idA) << same;
}

TEST(GameIdentity, ADeclaredIdentifierWinsAndABadOneIsAnError) {
    const fs::path root = Scratch("declared");
    const fs::path a = root / "a", b = root / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    Declare(a, R"({"identifier": "com.studio.racer"})");
    Declare(b, R"({"identifier": "com.studio.racer", "name": "Racer"})");
    EXPECT_EQ(IdentifierOf(a), "com.studio.racer");
    EXPECT_EQ(IdentifierOf(b), "com.studio.racer");  // two copies of one game share its data
    EXPECT_EQ(Application::GameDataPath("com.studio.racer"),
              Application::DefaultDataRoot() + "/games/com.studio.racer");

    Declare(b, R"({"name": "no identifier"})");
    EXPECT_EQ(IdentifierOf(b).rfind("local.b.", 0), 0u);

    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"identifier": "../../escape"})", "\"identifier\" must be"},
        {R"({"identifier": "a/b"})", "\"identifier\" must be"},
        {R"({"identifier": ""})", "\"identifier\" must be"},
        {R"({"identifier": 7})", "\"identifier\" must be"},
        {R"(["com.studio.racer"])", "not a JSON object"},
        {R"({"identifier": )", "not readable JSON"},
    };
    for (const Case& k : cases) {
        Declare(b, k.json);
        std::string error;
        EXPECT_FALSE(Application::GameIdentifier(b.string(), &error)) << k.json;
        EXPECT_NE(error.find(k.error), std::string::npos) << error;
        EXPECT_NE(error.find((b / Application::kGameFileName).string()), std::string::npos) << error;
    }
}

}  // namespace
