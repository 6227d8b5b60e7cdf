#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/Context.h"
#include "platform/system/PlayerPrefs.h"

using engine::PlayerPrefs;

namespace {

std::string TempDb(const char* name) {
    const char* base = std::getenv("ZEB_TEST_TMP");
    std::filesystem::path dir = base ? base : std::filesystem::temp_directory_path() / "zeb-prefs";
    std::filesystem::create_directories(dir);
    auto path = dir / name;
    std::filesystem::remove(path);
    return path.string();
}

TEST(PlayerPrefs, ValuesSurviveReopeningTheFile) {
    std::string db = TempDb("prefs-restart.sqlite");
    PlayerPrefs::Open(db);
    PlayerPrefs::SetString("CustomRemoteUrl", "http://example.test/content");
    PlayerPrefs::SetInt("ScriptKit_BackSound", 0);
    PlayerPrefs::SetFloat("Volume", 0.25f);
    PlayerPrefs::Close();  // as a process restart would

    PlayerPrefs::Open(db);
    EXPECT_EQ(PlayerPrefs::GetString("CustomRemoteUrl"), "http://example.test/content");
    EXPECT_EQ(PlayerPrefs::GetInt("ScriptKit_BackSound", 1), 0);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Volume"), 0.25f);
    PlayerPrefs::Close();
}

TEST(PlayerPrefs, KindsKeysAndDefaults) {
    PlayerPrefs::Open(TempDb("prefs-kinds.sqlite"));
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    EXPECT_EQ(PlayerPrefs::GetInt("k", 7), 7);
    PlayerPrefs::SetString("k", "text");
    EXPECT_TRUE(PlayerPrefs::HasKey("k"));
    EXPECT_EQ(PlayerPrefs::GetInt("k", 7), 7) << "a string is not an int";
    PlayerPrefs::SetInt("k", 3);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 3);
    EXPECT_EQ(PlayerPrefs::GetString("k", "none"), "none");
    PlayerPrefs::DeleteKey("k");
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    PlayerPrefs::SetString("quote's \"key\"", "value; DROP TABLE prefs");
    EXPECT_EQ(PlayerPrefs::GetString("quote's \"key\""), "value; DROP TABLE prefs");
    PlayerPrefs::Close();
}

TEST(PlayerPrefs, EachClientContextHasItsOwnFile) {
    PlayerPrefs::Open(TempDb("prefs-default.sqlite"));
    PlayerPrefs::SetInt("who", 0);
    {
        engine::Context client;
        engine::Context::Scope in(client);
        PlayerPrefs::Open(TempDb("prefs-client.sqlite"));
        EXPECT_FALSE(PlayerPrefs::HasKey("who"));
        PlayerPrefs::SetInt("who", 1);
    }  // the client's file closes with its context
    EXPECT_EQ(PlayerPrefs::GetInt("who"), 0);
    PlayerPrefs::Close();
}

}  // namespace
