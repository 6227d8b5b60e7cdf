#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Context.h"
#include "platform/system/PlayerPrefs.h"
#include "support/Await.h"
#include "support/ConsoleCapture.h"
#include "support/Descriptors.h"

using engine::PlayerPrefs;
using zeb::test::DescriptorsOn;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

std::string TempDb(const char* name) {
    const char* base = std::getenv("ZEB_TEST_TMP");
    fs::path dir = base ? base : fs::temp_directory_path() / "zeb-prefs";
    fs::create_directories(dir);
    auto path = dir / name;
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(path.string() + end);
    return path.string();
}

// Sets the quiet spell for a test and puts the default back.
struct QuietSpell {
    explicit QuietSpell(std::chrono::milliseconds spell) { PlayerPrefs::SetQuietSpell(spell); }
    ~QuietSpell() { PlayerPrefs::SetQuietSpell(1s); }
};

// Runs SQL on the file as another program (or an earlier build) would.
void Sql(const std::string& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(handle);
}

// "key kind typeof(value) value" per row, in key order.
std::string Rows(const std::string& db) {
    sqlite3* handle = nullptr;
    std::string out;
    if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK) return "cannot open";
    sqlite3_exec(
        handle, "SELECT key, kind, typeof(value), value FROM prefs ORDER BY key",
        [](void* text, int n, char** values, char**) {
            for (int i = 0; i < n; ++i)
                *static_cast<std::string*>(text) += std::string(values[i] ? values[i] : "NULL") + " ";
            *static_cast<std::string*>(text) += "\n";
            return 0;
        },
        &out, nullptr);
    sqlite3_close(handle);
    return out;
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
    EXPECT_FALSE(PlayerPrefs::IsDatabaseOpen()) << "reads come from memory";
    EXPECT_EQ(DescriptorsOn(db), 0);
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

// The file is the one earlier builds wrote and read: the same table, kinds
// and value types both ways, rows of an unknown kind kept and left alone.
TEST(PlayerPrefs, TheFileFormatIsUnchanged) {
    const std::string db = TempDb("prefs-format.sqlite");
    Sql(db,
        "PRAGMA journal_mode=WAL; CREATE TABLE prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
        "INSERT INTO prefs VALUES ('name', 0, '玩家一号'), ('level', 1, 12), ('volume', 2, 0.25),"
        "('empty', 0, NULL), ('future', 7, 'opaque')");
    PlayerPrefs::Open(db);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "玩家一号");
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 12);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_EQ(PlayerPrefs::GetString("empty", "default"), "");
    EXPECT_TRUE(PlayerPrefs::HasKey("future"));
    EXPECT_EQ(PlayerPrefs::GetString("future", "none"), "none");
    EXPECT_EQ(PlayerPrefs::GetInt("future", -1), -1);

    PlayerPrefs::SetString("name", "二号");
    PlayerPrefs::SetInt("level", -3);
    PlayerPrefs::SetFloat("volume", 0.1f);
    PlayerPrefs::DeleteKey("empty");
    EXPECT_EQ(Rows(db),
              "future 7 text opaque \n"
              "level 1 integer -3 \n"
              "name 0 text 二号 \n"
              "volume 2 real 0.100000001490116 \n");
    PlayerPrefs::Close();
}

// Reads hold no descriptor; a write opens the file and it closes once the
// store is quiet; a later write opens it again.
TEST(PlayerPrefs, AQuietStoreHoldsNoDescriptorAndTheNextWriteOpensIt) {
    const std::string db = TempDb("prefs-quiet.sqlite");
    QuietSpell spell(1h);
    PlayerPrefs::Open(db);
    EXPECT_EQ(DescriptorsOn(db), 0);
    for (int i = 0; i < 50; ++i) PlayerPrefs::SetInt("frame", i);  // one open for them all
    EXPECT_TRUE(PlayerPrefs::IsDatabaseOpen());
    EXPECT_GT(DescriptorsOn(db), 0);
    PlayerPrefs::SetQuietSpell(1ms);
    ASSERT_TRUE(zeb::test::Await([] { return !PlayerPrefs::IsDatabaseOpen(); }));
    EXPECT_EQ(DescriptorsOn(db), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("frame"), 49);

    PlayerPrefs::SetQuietSpell(1h);
    PlayerPrefs::SetString("after", "the spell");
    EXPECT_TRUE(PlayerPrefs::IsDatabaseOpen());
    EXPECT_EQ(Rows(db), "after 0 text the spell \nframe 1 integer 49 \n");
    PlayerPrefs::Close();
    EXPECT_EQ(DescriptorsOn(db), 0) << "the last user's Close closes the file";
}

// More stores written at once than the process keeps open: the least
// recently written close before their spell ends; each keeps its values,
// and its next write opens it again.
TEST(PlayerPrefs, PastTheBoundTheLeastRecentlyWrittenClose) {
    QuietSpell spell(1h);
    struct Restore {
        std::size_t bound = PlayerPrefs::MaxOpenDatabases();
        ~Restore() { PlayerPrefs::SetMaxOpenDatabases(bound); }
    } restore;
    PlayerPrefs::SetMaxOpenDatabases(2);
    constexpr int kClients = 5;
    std::vector<std::unique_ptr<engine::Context>> clients;
    std::vector<std::string> paths;
    auto isOpen = [&](int c) {
        engine::Context::Scope in(*clients[c]);
        return PlayerPrefs::IsDatabaseOpen();
    };
    auto openCount = [&] {
        int n = 0;
        for (int c = 0; c < kClients; ++c) n += isOpen(c);
        return n;
    };
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<engine::Context>());
        paths.push_back(TempDb(("prefs-bound-" + std::to_string(c) + ".sqlite").c_str()));
        engine::Context::Scope in(*clients.back());
        PlayerPrefs::Open(paths.back());
        PlayerPrefs::SetInt("client", c);
    }
    ASSERT_TRUE(zeb::test::Await([&] { return openCount() <= 2; })) << openCount();
    EXPECT_TRUE(isOpen(kClients - 1)) << "the most recently written stays open";
    EXPECT_FALSE(isOpen(0));
    for (int c = 0; c < kClients; ++c) {
        engine::Context::Scope in(*clients[c]);
        EXPECT_EQ(PlayerPrefs::GetInt("client", -1), c);
        if (!PlayerPrefs::IsDatabaseOpen()) {
            EXPECT_EQ(DescriptorsOn(paths[c]), 0) << c;
        }
    }
    {
        engine::Context::Scope in(*clients[0]);
        PlayerPrefs::SetString("again", "yes");
        EXPECT_TRUE(PlayerPrefs::IsDatabaseOpen());
    }
    EXPECT_EQ(Rows(paths[0]), "again 0 text yes \nclient 1 integer 0 \n");
    clients.clear();
    for (const auto& path : paths) EXPECT_EQ(DescriptorsOn(path), 0);
}

// A process killed right after a write still has it: the first write, and
// one after the store had closed its file.
TEST(PlayerPrefs, AWriteIsDurableTheMomentItReturns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string db = TempDb("prefs-killed.sqlite");
    EXPECT_EXIT(
        {
            PlayerPrefs::Open(db);
            PlayerPrefs::SetQuietSpell(1ms);
            PlayerPrefs::SetInt("first", 1);
            if (!zeb::test::Await([] { return !PlayerPrefs::IsDatabaseOpen(); })) std::_Exit(3);
            PlayerPrefs::SetQuietSpell(1h);
            PlayerPrefs::SetString("second", "after the quiet spell");
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    PlayerPrefs::Open(db);
    EXPECT_EQ(PlayerPrefs::GetInt("first"), 1);
    EXPECT_EQ(PlayerPrefs::GetString("second"), "after the quiet spell");
    PlayerPrefs::Close();
}

// Contexts that open one path share one copy: each sees the other's writes.
TEST(PlayerPrefs, TwoContextsOnOnePathSeeEachOthersWrites) {
    const std::string db = TempDb("prefs-shared.sqlite");
    PlayerPrefs::Open(db);
    PlayerPrefs::SetInt("n", 1);
    {
        engine::Context other;
        engine::Context::Scope in(other);
        PlayerPrefs::Open(fs::path(db).parent_path().string() + "/./prefs-shared.sqlite");
        EXPECT_EQ(PlayerPrefs::GetInt("n"), 1);
        PlayerPrefs::SetInt("n", 2);
        PlayerPrefs::SetString("from", "other");
    }
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 2);
    EXPECT_EQ(PlayerPrefs::GetString("from"), "other");
    PlayerPrefs::Close();
}

// A file that cannot be opened is reported at every use, reads give the
// defaults, and a later use reads what the file holds by then.
TEST(PlayerPrefs, AnUnopenableFileIsReportedAndTriedAgain) {
    const fs::path root = fs::path(TempDb("prefs-blocked")).parent_path() / "prefs-blocked";
    fs::remove_all(root);
    std::ofstream(root) << "a file where the folder should be";
    const std::string db = (root / "prefs.sqlite").string();
    zeb::test::ConsoleCapture console;
    PlayerPrefs::Open(db);
    EXPECT_EQ(console.Count("PlayerPrefs: cannot open " + db), 1u);
    EXPECT_EQ(PlayerPrefs::GetInt("level", 5), 5);
    PlayerPrefs::SetInt("level", 6);
    EXPECT_GE(console.Count("PlayerPrefs: cannot open " + db), 3u);

    fs::remove(root);
    fs::create_directories(root);
    Sql(db,
        "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
        "INSERT INTO prefs VALUES ('level', 1, 9)");
    EXPECT_EQ(PlayerPrefs::GetInt("level", 5), 9);
    PlayerPrefs::Close();
    fs::remove_all(root);
}

// Out of descriptors: the write fails with the system's reason, and what
// the file held is still read back.
TEST(PlayerPrefs, AProcessOutOfFilesIsToldWhyAndKeepsWhatIsStored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string db = TempDb("prefs-nofile.sqlite");
    EXPECT_EXIT(
        {
            PlayerPrefs::Open(db);
            PlayerPrefs::SetInt("kept", 1);
            PlayerPrefs::SetQuietSpell(1ms);
            if (!zeb::test::Await([] { return !PlayerPrefs::IsDatabaseOpen(); })) std::_Exit(3);
            zeb::test::UseUpDescriptors();
            PlayerPrefs::SetInt("lost", 2);
            std::_Exit(PlayerPrefs::GetInt("kept") == 1 && !PlayerPrefs::HasKey("lost") ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "PlayerPrefs: cannot open .*Too many open files");
}

}  // namespace
