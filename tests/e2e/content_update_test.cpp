// The whole content update flow against zeb-server on 127.0.0.1: content
// version 1 ships with the application, version 2 is served; PreInit and
// the hook with "CustomRemoteUrl", the catalog check finds the update, the
// size query, the download with progress, the new asset loads. Then the
// same with a server that drops connections and one that corrupts bundles,
// each leaving version 1 intact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "../platform/catalog/ContentSandbox.h"
#include "content/ResourceManager.h"
#include "managers/VersionUpdateManager.h"
#include "platform/catalog/Catalog.h"
#include "platform/catalog/Sha256.h"
#include "platform/core/GameObject.h"
#include "support/ConsoleCapture.h"
#include "support/ServerProcess.h"

namespace {

using zeb::test::ContentSandbox;
using zeb::test::ReadFile;
using zeb::test::WriteFile;
using ZebFramework::ResourceManager;
using ZebFramework::VersionUpdateManager;
namespace fs = std::filesystem;

std::string Noise(std::size_t bytes) {
    // The fixed seed gives the same bytes on every run, so builds of this asset are repeatable.
    // Random bytes also hardly shrink under compression, which keeps the download large.
    std::mt19937 random(7);
    std::string out(bytes, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
}

// Builds with the command line, as a studio's pipeline would.
void BuildWithCli(const fs::path& src, const fs::path& out, const std::string& version) {
    // Paths are quoted for the shell. The remote address on port 9 is only a placeholder built
    // into the catalog; StartGame supplies the real one, and the tests look for the redirect
    // messages. Errors of the command stay visible, as only standard output is discarded.
    const std::string command = std::string("\"") + ZEB_CLI_PATH + "\" content build \"" + src.string() +
                                "\" \"" + out.string() + "\" --version " + version +
                                " --remote http://127.0.0.1:9/ > /dev/null";
    // A failed ASSERT returns from this helper only, not from its caller, and it requires the
    // helper to return void.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::map<std::string, std::string> Hashes(const fs::path& folder) {
    std::map<std::string, std::string> out;
    // Keyed by file name, so comparing two of these maps catches a file added, removed or renamed
    // as well as one whose bytes changed. Subfolders are not descended into.
    for (auto& f : fs::directory_iterator(folder))
        out[f.path().filename().string()] = *engine::content::Sha256::OfFile(f.path().string());
    return out;
}

class ContentUpdateE2E : public ::testing::Test {
  protected:
    // Must stay the first member: the paths below are computed from it, and members are
    // initialized in the order of their declaration.
    ContentSandbox sandbox;
    zeb::test::ConsoleCapture console;
    fs::path shipped = sandbox.root() / "app" / "StreamingAssets";
    fs::path served = sandbox.root() / "served";
    fs::path bundleCache = sandbox.persistent() / "ZebContent" / "bundles";
    // 3 << 20 is 3145728 bytes, 3 MiB.
    const std::string bigAsset = Noise(3 << 20);
    VersionUpdateManager* updates = nullptr;
    ResourceManager* resources = nullptr;

    void SetUp() override {
        const fs::path v1 = sandbox.root() / "v1", v2 = sandbox.root() / "v2";
        // The icon and the script are the same in both versions. The text of a.txt therefore tells
        // which version is in use, and big.bytes, which only version 2 has, can come only from the
        // server.
        for (const fs::path& v : {v1, v2}) {
            WriteFile(v / "Assets/Res/UI/icon.png", zeb::test::MakePng(2, 2));
            WriteFile(v / "Assets/Lua/Main.lua", "print('main')");
        }
        WriteFile(v1 / "Assets/Res/Config/a.txt", "version 1");
        WriteFile(v2 / "Assets/Res/Config/a.txt", "version 2");
        WriteFile(v2 / "Assets/Res/Config/big.bytes", bigAsset);
        BuildWithCli(v1, shipped, "1.0.0");
        BuildWithCli(v2, served, "2.0.0");
    }

    // What the game does at start and what its scripts set for the update.
    void StartGame(int port) {
        engine::PlayerPrefs::SetString("CustomRemoteUrl", "http://127.0.0.1:" + std::to_string(port) + "/");
        engine::PlayerPrefs::SetString("CachedBundleVersion", "2.0.0");
        VersionUpdateManager::ForgetVersionValues();
        VersionUpdateManager::PreInit();
        // Initialization needs frames to finish. If it does not, the function returns here and the
        // two components are not created.
        ASSERT_TRUE(ContentSandbox::FramesUntilDone(engine::content::Initialize()));
        auto* host = engine::GameObject::Create("GameManager");
        updates = host->AddComponent<VersionUpdateManager>();
        resources = host->AddComponent<ResourceManager>();
    }

    int CheckCatalog() {
        // -1 stands for "not answered yet", so any result from 0 up ends the wait. If the frames
        // run out first, the expectation fails and -1 is returned.
        int result = -1;
        updates->CheckCatalogAsync([&](int r) { result = r; });
        EXPECT_TRUE(ContentSandbox::FramesUntil([&] { return result >= 0; }));
        return result;
    }

    std::pair<int, std::int64_t> DownloadSize(const std::string& key) {
        // An optional, because every size is a possible answer. A callback without a size gives
        // -1, which stays distinct from 0, nothing left to download.
        std::optional<std::pair<int, std::int64_t>> result;
        updates->CheckDownloadSizeAsync(
            key, [&](int r, std::optional<std::int64_t> b) { result.emplace(r, b.value_or(-1)); });
        EXPECT_TRUE(ContentSandbox::FramesUntil([&] { return result.has_value(); }));
        return result.value_or(std::pair<int, std::int64_t>{-1, -1});
    }

    int Download(const std::string& key, std::vector<std::pair<float, float>>* progress = nullptr) {
        int result = -1;
        updates->StartDownloadAsync(
            key, [&](int r) { result = r; },
            [&, progress](float percent, float overall) {
                // Progress is recorded only for callers that passed a vector; the others just wait
                // for the result.
                if (progress) progress->emplace_back(percent, overall);
            });
        EXPECT_TRUE(ContentSandbox::FramesUntil([&] { return result >= 0; }));
        return result;
    }

    std::string Text(const std::string& name) {
        // A failed load becomes text, so the comparison in the test fails showing the reason
        // instead of an exception ending the test.
        try {
            return resources->LoadTextContentSync(name);
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
    }

    std::int64_t ServedBundleSize(const std::string& key) {
        std::string error;
        // The expected size is read from the served catalog, going from asset to entry to bundle,
        // because a bundle need not be as large as the asset in it. The key must be in the 2.0.0
        // catalog.
        auto catalog =
            engine::content::ContentCatalog::Parse(ReadFile(served / "catalog_2.0.0.json"), &error);
        return catalog->FindBundle(catalog->FindEntry(key)->bundle)->size;
    }

    // A folder not yet created counts as empty. It is tested first because is_empty throws on a
    // missing path.
    bool BundleCacheEmpty() { return !fs::exists(bundleCache) || fs::is_empty(bundleCache); }
};

TEST_F(ContentUpdateE2E, Version2ArrivesOverHttpAndLoads) {
    zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--http", "0", "--content", served.string()});
    const int port = server.WaitReady("http");
    ASSERT_GT(port, 0) << server.Output();
    StartGame(port);
    EXPECT_EQ(Text("Config/a.txt"), "version 1");

    EXPECT_EQ(CheckCatalog(), 1);
    EXPECT_EQ(console.Count("Check catalog result: MainContentCatalog"), 1u);
    EXPECT_EQ(console.Count("Catalog更新完成: Succeeded"), 1u);
    EXPECT_GE(console.Count("catalog地址重定向: http://127.0.0.1:9/catalog_1.0.0.hash"), 1u);

    const std::string big = "Assets/Res/Config/big.bytes";
    const std::int64_t bytes = ServedBundleSize(big);
    // Nothing is cached yet, so the whole bundle is still to be fetched.
    EXPECT_EQ(DownloadSize(big), (std::pair<int, std::int64_t>{1, bytes}));
    std::vector<std::pair<float, float>> progress;
    EXPECT_EQ(Download(big, &progress), 1);
    ASSERT_FALSE(progress.empty());
    // Percent is a fraction from 0 to 1 that may repeat but never fall. The second value of each
    // pair is not checked.
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_GE(progress[i].first, 0.0f);
        EXPECT_LE(progress[i].first, 1.0f);
        if (i > 0) {
            EXPECT_GE(progress[i].first, progress[i - 1].first);
        }
    }
    EXPECT_EQ(DownloadSize(big), (std::pair<int, std::int64_t>{1, 0}));  // cached now
    auto loaded = resources->LoadTextBytesSync(big);
    EXPECT_EQ(std::string(loaded.begin(), loaded.end()), bigAsset);
    // Only big.bytes was asked for by name, yet a.txt has changed too: the update is now the
    // catalog in use.
    EXPECT_EQ(Text("Config/a.txt"), "version 2");
    EXPECT_GT(console.Count("bundle更新地址重定向: http://127.0.0.1:9/"), 0u);

    // The next start finds the updated catalog in the cache.
    sandbox.Restart();
    VersionUpdateManager::ForgetVersionValues();
    VersionUpdateManager::PreInit();
    // No catalog check has run since the restart, so version 2 can only come from what the first
    // run saved.
    EXPECT_EQ(Text("Config/a.txt"), "version 2");
}

TEST_F(ContentUpdateE2E, DroppedConnectionsLeaveVersion1Intact) {
    // Taken before the first start, so the comparison at the end covers both the failed catalog
    // and the failed bundle.
    const auto shippedBefore = Hashes(shipped / "Android");
    {
        // The catalog itself cannot arrive: nothing changes.
        zeb::test::ServerProcess server(
            ZEB_SERVER_PATH, {"--http", "0", "--content", served.string(), "--fault-drop", ".json"});
        const int port = server.WaitReady("http");
        ASSERT_GT(port, 0) << server.Output();
        StartGame(port);
        EXPECT_EQ(CheckCatalog(), 0);
        EXPECT_EQ(console.Count("Catalog更新失败", engine::LogType::Warning), 1u);
        EXPECT_EQ(Text("Config/a.txt"), "version 1");
        EXPECT_FALSE(fs::exists(sandbox.persistent() / "ZebContent" / "catalogs" / "catalog_2.0.0.json"));
    }
    // The first server ended with its block. The next one drops only bundles, so this time the
    // catalog arrives and the failure comes later, in the download.
    sandbox.Restart();
    zeb::test::ServerProcess server(ZEB_SERVER_PATH,
                                    {"--http", "0", "--content", served.string(), "--fault-drop", ".bundle"});
    const int port = server.WaitReady("http");
    ASSERT_GT(port, 0) << server.Output();
    StartGame(port);
    EXPECT_EQ(CheckCatalog(), 1);
    const std::string big = "Assets/Res/Config/big.bytes";
    EXPECT_EQ(Download(big), 0);
    EXPECT_EQ(console.Count("下载失败"), 1u);
    EXPECT_TRUE(BundleCacheEmpty());  // no partial file under any name
    // The full size is still outstanding: bytes received before the drop are not counted as
    // cached.
    EXPECT_EQ(DownloadSize(big).second, ServedBundleSize(big));
    EXPECT_EQ(Hashes(shipped / "Android"), shippedBefore);
    // The icon still loads although no bundle can be downloaded. It is the same in both versions,
    // and its length is what is compared.
    EXPECT_EQ(Text("UI/icon.png").size(), ReadFile(sandbox.root() / "v1/Assets/Res/UI/icon.png").size());

    // Without the updated catalog the game is version 1, whole.
    VersionUpdateManager::CleanCachedCatalog();
    // The catalog is cleaned before the restart, since a start would otherwise pick up a saved
    // update.
    sandbox.Restart();
    EXPECT_EQ(Text("Config/a.txt"), "version 1");
}

TEST_F(ContentUpdateE2E, CorruptedBundlesNeverReachTheCache) {
    zeb::test::ServerProcess server(
        ZEB_SERVER_PATH, {"--http", "0", "--content", served.string(), "--fault-corrupt", ".bundle"});
    const int port = server.WaitReady("http");
    ASSERT_GT(port, 0) << server.Output();
    const auto shippedBefore = Hashes(shipped / "Android");
    StartGame(port);
    EXPECT_EQ(CheckCatalog(), 1);
    EXPECT_EQ(Download("Assets/Res/Config/big.bytes"), 0);
    // A corrupted bundle is recognized by its hash. One message for one download shows that it was
    // checked once.
    EXPECT_EQ(console.Count("SHA-256 mismatch"), 1u);
    EXPECT_TRUE(BundleCacheEmpty());
    // The update never became the one in use: loads serve version 1 whole.
    EXPECT_EQ(Text("Config/a.txt"), "version 1");
    // Checked again because the load just above must not have put a bundle into the cache either.
    EXPECT_TRUE(BundleCacheEmpty());
    EXPECT_EQ(Hashes(shipped / "Android"), shippedBefore);

    VersionUpdateManager::CleanCachedCatalog();
    sandbox.Restart();
    EXPECT_EQ(Text("Config/a.txt"), "version 1");
}

TEST_F(ContentUpdateE2E, AnAppUpgradeWithNewerShippedContentWinsOverTheCache) {
    zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--http", "0", "--content", served.string()});
    const int port = server.WaitReady("http");
    ASSERT_GT(port, 0) << server.Output();
    StartGame(port);
    // These are ASSERTs because the rest of the test means nothing unless version 2 is really in
    // the cache.
    ASSERT_EQ(CheckCatalog(), 1);
    ASSERT_EQ(Download("Assets/Res/Config/big.bytes"), 1);
    EXPECT_EQ(Text("Config/a.txt"), "version 2");
    // A second update is staged, not downloaded, when the app upgrades.
    const fs::path v2b = sandbox.root() / "v2b";
    fs::copy(sandbox.root() / "v2", v2b, fs::copy_options::recursive);
    WriteFile(v2b / "Assets/Res/Config/a.txt", "version 2b");
    // Built under the same number, 2.0.0, into the folder the running server serves. The check
    // must therefore notice the update by its content, not by its version.
    BuildWithCli(v2b, served, "2.0.0");
    ASSERT_EQ(CheckCatalog(), 1);
    // Until its bundles are downloaded, the new catalog waits in the staged folder and loads keep
    // using the first version 2.
    EXPECT_EQ(Text("Config/a.txt"), "version 2");
    EXPECT_TRUE(
        fs::exists(sandbox.persistent() / "ZebContent" / "catalogs" / "staged" / "catalog_2.0.0.json"));

    // The upgraded package ships version 3; the cache holds version 2.
    const fs::path v3 = sandbox.root() / "v3";
    WriteFile(v3 / "Assets/Res/Config/a.txt", "version 3");
    WriteFile(v3 / "Assets/Lua/Main.lua", "print('main 3')");
    // The old package is removed first, so that no version 1 file remains beside those of version
    // 3.
    fs::remove_all(shipped);
    BuildWithCli(v3, shipped, "3.0.0");
    sandbox.Restart();
    VersionUpdateManager::ForgetVersionValues();
    VersionUpdateManager::PreInit();
    EXPECT_EQ(Text("Config/a.txt"), "version 3");
    // Shipped 3.0.0 is newer than the cached 2.0.0, so the whole folder goes, the staged catalog
    // included.
    EXPECT_FALSE(fs::exists(sandbox.persistent() / "ZebContent" / "catalogs"));
}

}  // namespace
