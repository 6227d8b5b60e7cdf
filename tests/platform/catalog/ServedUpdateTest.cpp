// Content updates served by nginx straight from the build output: the
// update, the offline start after it, resumed downloads, a process killed
// at every durable step of an update, a full disk and a read-only cache.
// The killed, full and read-only runs happen in a forked child, so the
// cut is a real end of the process; the parent then starts offline.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "ContentSandbox.h"
#include "platform/catalog/Catalog.h"
#include "platform/catalog/Download.h"
#include "platform/catalog/Sha256.h"
#include "platform/catalog/TextAsset.h"
#include "support/StaticServers.h"

namespace {

using namespace engine::content;
using zeb::test::ContentSandbox;
using zeb::test::ReadFile;
using zeb::test::WriteFile;
namespace fs = std::filesystem;

const std::string kPanel = "Assets/Res/UI/Panel.prefab";
const std::vector<std::string> kKeys{"Assets/Lua/Main.lua", "Assets/Res/Config/a.txt",
                                     "Assets/Res/Big/big.bytes"};

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

// One version of the game: each key's text, all marked with the version.
struct Version {
    std::map<std::string, std::string> files;
    explicit Version(const std::string& v) {
        files["Assets/Lua/Main.lua"] = "-- main " + v;
        files["Assets/Res/Config/a.txt"] = "config " + v;
        files["Assets/Res/Big/big.bytes"] = RandomBytes(768 * 1024, v == "v1" ? 1 : 2);
        files[kPanel] = R"({"name": "Panel", "uses": [{"$asset": "Assets/Lua/Main.lua"},)"
                        R"( {"$asset": "Assets/Res/Config/a.txt"}, {"$asset": "Assets/Res/Big/big.bytes"}],)"
                        R"( "version": ")" +
                        v + "\"}";
    }
    void Write(const fs::path& folder) const {
        for (auto& [key, bytes] : files) WriteFile(folder / key, bytes);
    }
};

class ServedUpdate : public ::testing::Test {
  protected:
    ContentSandbox sandbox;
    fs::path shipped = sandbox.root() / "app" / "StreamingAssets";
    fs::path site = sandbox.root() / "site";
    fs::path cache = sandbox.persistent() / "ZebContent";
    Version v1{"v1"}, v2{"v2"};
    std::unique_ptr<zeb::test::Nginx> nginx;
    std::string remote;
    bool offline = false;

    void SetUp() override {
        nginx = std::make_unique<zeb::test::Nginx>(site);
        if (!nginx->Ok()) GTEST_SKIP() << nginx->Problem();
        remote = nginx->Url() + "game/";
        v1.Write(sandbox.root() / "v1");
        v2.Write(sandbox.root() / "v2");
        // Both builds name their catalog catalog_1: the server's newer
        // content replaces the old under the same URL.
        ContentSandbox::Build(sandbox.root() / "v1", shipped, "1", remote);
        ContentSandbox::Build(sandbox.root() / "v2", site / "game", "1", remote);
        // What the framework's hook does for bundles (shipped ones win), and
        // a dead server while offline.
        SetInternalIdTransform([this](const ResourceLocation& l) {
            if (l.IsAssetBundle() && fs::exists(RuntimePath() + "/Android/" + l.primaryKey))
                return RuntimePath() + "/Android/" + l.primaryKey;
            std::string id = l.internalId;
            if (offline && id.starts_with(remote)) id = "http://127.0.0.1:9/" + id.substr(remote.size());
            return id;
        });
    }

    std::string Text(const std::string& key) {
        auto op = LoadAssetAsync(key, AssetKind::Text);
        op->WaitForCompletion();
        std::string text = op->Succeeded() ? std::string(op->ResultAs<engine::TextAsset>()->text())
                                           : "<" + op->error() + ">";
        Release(op);
        return text;
    }

    // Which version every key serves: "v1", "v2", or a description of the mix.
    std::string ServedVersion() {
        std::string seen;
        for (const std::string& key : kKeys) {
            const std::string text = Text(key);
            const char* v = text == v1.files[key] ? "v1" : text == v2.files[key] ? "v2" : nullptr;
            if (!v) return key + " gives " + text.substr(0, 80);
            if (!seen.empty() && seen != v) return "a mix of v1 and v2 (" + key + ")";
            seen = v;
        }
        return seen;
    }

    template <class Op>
    std::shared_ptr<Op> Done(std::shared_ptr<Op> op) {
        EXPECT_TRUE(ContentSandbox::FramesUntilDone(op));
        return op;
    }

    // The whole update as a game runs it: check, update, download step.
    std::string RunUpdate() {
        auto check = Done(CheckForCatalogUpdates());
        if (!check->Succeeded()) return "check: " + check->error();
        if (check->Result().empty()) return "check: no update";
        auto update = Done(UpdateCatalogs(check->Result()));
        if (!update->Succeeded()) return "update: " + update->error();
        auto download = Done(DownloadDependenciesAsync(kPanel));
        if (!download->Succeeded()) return "download: " + download->error();
        return "ok";
    }

    // Runs the update in a child process, prepared by `inChild`; the child
    // ends with 0 when the update succeeded, 1 when it failed (the reason
    // in `report`), or whatever the preparation made it do.
    int InChild(const std::function<void()>& inChild, const fs::path& report) {
        sandbox.Restart();
        // The child may run as another user: it must be able to report.
        WriteFile(report, "");
        fs::permissions(report, fs::perms(0666));
        const pid_t pid = ::fork();
        if (pid == 0) {
            inChild();
            const std::string outcome = RunUpdate();
            WriteFile(report, outcome);
            ::_exit(outcome == "ok" ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Starts again offline: the game must start and serve one whole version.
    std::string OfflineStart() {
        sandbox.Restart();
        offline = true;
        auto init = Initialize();
        EXPECT_TRUE(ContentSandbox::FramesUntilDone(init));
        std::string served = IsInitialized() ? ServedVersion() : "no start: " + Text(kKeys.front());
        offline = false;
        sandbox.Restart();
        return served;
    }
};

TEST_F(ServedUpdate, TheBuildOutputServedAsItIsUpdatesTheGameAndSurvivesAnOfflineStart) {
    EXPECT_EQ(ServedVersion(), "v1");
    // Before the download step nothing changes, not even after a restart.
    auto update = Done(UpdateCatalogs({kMainCatalogId}));
    ASSERT_TRUE(update->Succeeded()) << update->error();
    EXPECT_EQ(ServedVersion(), "v1");
    auto size = Done(GetDownloadSizeAsync(kPanel));
    EXPECT_GT(size->Result(), 768 * 1024);
    EXPECT_EQ(OfflineStart(), "v1");

    // A download of an older update, cut and never to be resumed.
    WriteFile(cache / "bundles" / "assets_old_0123456789abcdef.bundle.partial", "half");
    ASSERT_EQ(RunUpdate(), "ok");
    EXPECT_EQ(ServedVersion(), "v2");
    EXPECT_FALSE(fs::exists(cache / "bundles" / "assets_old_0123456789abcdef.bundle.partial"));
    EXPECT_EQ(OfflineStart(), "v2");
    // Every bundle came from the build's own folder layout.
    const std::string log = nginx->AccessLog();
    EXPECT_NE(log.find("GET /game/Android/"), std::string::npos) << log;
    EXPECT_EQ(log.find(" 404 "), std::string::npos) << log;
    // The check and its update fetch the hash file once.
    std::size_t hashFetches = 0;
    for (std::size_t at = 0; (at = log.find("catalog_1.hash", at)) != std::string::npos; ++at) ++hashFetches;
    EXPECT_EQ(hashFetches, 2u) << log;  // the first, unchecked update above, and the check
}

TEST_F(ServedUpdate, AStartRemovesTheDownloadedBundlesThatNoKeptCatalogNames) {
    ASSERT_EQ(RunUpdate(), "ok");
    const fs::path bundles = cache / "bundles";
    std::vector<fs::path> current;
    for (auto& e : fs::directory_iterator(bundles)) current.push_back(e.path());
    ASSERT_FALSE(current.empty());
    // An older version's bundle, a link, a folder, a partial of a bundle in
    // use, and a bundle only a staged (not yet committed) catalog names.
    const fs::path old = bundles / "assets_old_0123456789abcdef.bundle";
    const fs::path link = bundles / "assets_link_0123456789abcdef.bundle";
    const fs::path elsewhere = sandbox.root() / "elsewhere";
    const fs::path folder = bundles / "notes";
    const fs::path partial = fs::path(current.front().string() + ".partial");
    const fs::path stagedOnly = bundles / "assets_staged_0123456789abcdef.bundle";
    auto plant = [&] {
        WriteFile(old, "old");
        WriteFile(elsewhere, "not the cache's");
        fs::create_symlink(elsewhere, link);
        WriteFile(folder / "a.txt", "mine");
        WriteFile(partial, "half");
        WriteFile(stagedOnly, "next");
    };
    plant();
    WriteFile(cache / "catalogs" / "staged" / "catalog_9.json",
              R"({"m_Version": "9", "m_Bundles": [{"m_PrimaryKey": "assets_staged_0123456789abcdef.bundle",)"
              R"( "m_InternalId": "http://127.0.0.1:9/a.bundle", "m_Size": 4, "m_Hash": ")" +
                  std::string(64, '0') + R"(", "m_Dependencies": []}], "m_Entries": []})");
    EXPECT_EQ(OfflineStart(), "v2");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(ReadFile(elsewhere), "not the cache's");
    EXPECT_EQ(ReadFile(folder / "a.txt"), "mine");
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_TRUE(fs::exists(stagedOnly));
    for (const fs::path& path : current) EXPECT_TRUE(fs::exists(path)) << path;

    // A kept catalog that cannot be read: nothing is removed.
    fs::remove(elsewhere);
    plant();
    WriteFile(cache / "catalogs" / "catalog_broken.json", "{");
    EXPECT_EQ(OfflineStart(), "v2");
    EXPECT_TRUE(fs::exists(old));
}

TEST_F(ServedUpdate, ACutDownloadResumesWithARangeOnlyWhileTheServerHasTheSameFile) {
    const std::string& bytes = v2.files.at("Assets/Res/Big/big.bytes");
    WriteFile(site / "big.bin", bytes);
    const std::string hash = Sha256::Of(bytes);
    const fs::path target = sandbox.root() / "got" / "big.bin";
    auto cutAfter = [&](std::int64_t limit) {
        auto got = std::make_shared<std::int64_t>(0);
        DownloadRequest r{nginx->Url() + "big.bin",
                          target.string(),
                          static_cast<std::int64_t>(bytes.size()),
                          hash,
                          [got](std::int64_t n) { *got += n; },
                          [got, limit] { return *got >= limit; }};
        return DownloadToFile(r);
    };
    auto whole = [&](const std::string& expected) {
        return DownloadToFile({nginx->Url() + "big.bin", target.string(),
                               static_cast<std::int64_t>(bytes.size()), expected, nullptr, nullptr});
    };

    ASSERT_FALSE(cutAfter(200 * 1024).ok);
    EXPECT_FALSE(fs::exists(target));
    const auto kept = fs::file_size(target.string() + ".partial");
    EXPECT_GE(kept, 200u * 1024);
    EXPECT_LT(kept, bytes.size());
    auto resumed = whole(hash);
    ASSERT_TRUE(resumed.ok) << resumed.error;
    EXPECT_EQ(ReadFile(target), bytes);
    EXPECT_FALSE(fs::exists(target.string() + ".partial"));
    EXPECT_NE(nginx->AccessLog().find("206 range=bytes=" + std::to_string(kept) + "- if-range=\""),
              std::string::npos)
        << nginx->AccessLog();

    // The server's file changed under the same name: If-Range fails, the
    // whole new file comes, and it does not pass as the old one.
    fs::remove(target);
    ASSERT_FALSE(cutAfter(100 * 1024).ok);
    const std::string changed = RandomBytes(bytes.size(), 3);
    WriteFile(site / "big.bin", changed);
    fs::last_write_time(site / "big.bin", fs::file_time_type::clock::now() + std::chrono::hours(1));
    auto stale = whole(hash);
    EXPECT_FALSE(stale.ok);
    EXPECT_NE(stale.error.find("SHA-256 mismatch"), std::string::npos) << stale.error;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target.string() + ".partial"));

    // A partial file of another hash is not resumed at all.
    ASSERT_FALSE(cutAfter(100 * 1024).ok);
    const std::string before = nginx->AccessLog();
    auto fresh = whole(Sha256::Of(changed));
    ASSERT_TRUE(fresh.ok) << fresh.error;
    EXPECT_EQ(ReadFile(target), changed);
    EXPECT_EQ(nginx->AccessLog().substr(before.size()).find("range=bytes"), std::string::npos);

    // A link in the partial file's place is replaced, never written through.
    fs::remove(target);
    const fs::path elsewhere = sandbox.root() / "elsewhere";
    WriteFile(elsewhere, "not the download's");
    fs::create_symlink(elsewhere, target.string() + ".partial");
    auto linked = whole(Sha256::Of(changed));
    ASSERT_TRUE(linked.ok) << linked.error;
    EXPECT_TRUE(ReadFile(target) == changed);
    EXPECT_EQ(ReadFile(elsewhere).substr(0, 40), "not the download's");
}

TEST_F(ServedUpdate, AProcessKilledAtAnyStepOfAnUpdateStartsOfflineWithOneWholeVersion) {
    const fs::path report = sandbox.root() / "report";
    std::vector<std::string> steps;
    bool resumedWithRange = false;
    // A cut download of an older update: nothing will resume it, so the
    // next start removes it, committed or not.
    const fs::path orphan = cache / "bundles" / "assets_old_0123456789abcdef.bundle.partial";
    for (int k = 1;; ++k) {
        fs::remove_all(cache);
        WriteFile(orphan, "half");
        sandbox.Restart();
        const int status = InChild(
            [k, report] {
                SetUpdateStepHook([k, report, n = 0](const char* step) mutable {
                    if (++n < k) return;
                    WriteFile(report, step);
                    ::_exit(42);  // the end of the process, nothing flushed
                });
            },
            report);
        ASSERT_TRUE(status == 42 || status == 0) << "step " << k << ": " << status << " " << ReadFile(report);
        if (status == 0) break;
        const std::string step = ReadFile(report);
        steps.push_back(step);
        const bool committed = std::find(steps.begin(), steps.end(), "commit journal") != steps.end();
        EXPECT_EQ(OfflineStart(), committed ? "v2" : "v1") << "killed after \"" << step << "\"";
        EXPECT_FALSE(fs::exists(orphan)) << "killed after \"" << step << "\"";

        // Online again, the update goes on from what it had and completes.
        const std::string before = nginx->AccessLog();
        EXPECT_EQ(RunUpdate(), committed ? "check: no update" : "ok") << "after \"" << step << "\"";
        EXPECT_EQ(ServedVersion(), "v2") << "after \"" << step << "\"";
        if (step == "bundle partial")
            resumedWithRange =
                nginx->AccessLog().substr(before.size()).find(" 206 range=bytes=") != std::string::npos;
        ASSERT_LT(k, 40) << "the update never ends";
    }
    const std::vector<std::string> expected{"catalog staged json", "catalog staged hash", "bundle done",
                                            "bundle done",         "bundle partial",      "bundle done",
                                            "bundle done",         "commit journal",      "commit json",
                                            "commit hash",         "commit done"};
    std::vector<std::string> sorted = steps, want = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want) << ::testing::PrintToString(steps);
    EXPECT_TRUE(resumedWithRange) << "a cut bundle was fetched again from its first byte";
}

TEST_F(ServedUpdate, AFullDiskOrAReadOnlyCacheFailsTheUpdateAndKeepsTheLastVersion) {
    const fs::path report = sandbox.root() / "report";
    struct Case {
        const char* what;
        std::function<void()> inChild;
        const char* reason;
    };
    const fs::path cacheFolder = cache;
    const Case cases[] = {
        {"a full disk (no file may grow past 64 KiB)",
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             rlimit limit{64 * 1024, 64 * 1024};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         "download: "},
        {"a read-only cache",
         [cacheFolder] {
             for (const char* sub : {"catalogs/staged", "bundles"}) fs::create_directories(cacheFolder / sub);
             for (const char* sub : {"", "catalogs", "catalogs/staged", "bundles"})
                 fs::permissions(cacheFolder / sub, fs::perms(0555));
             if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(7);  // root writes anywhere
         },
         "update: "},
    };
    for (const Case& c : cases) {
        fs::remove_all(cache);
        ASSERT_EQ(InChild(c.inChild, report), 1) << c.what << ": " << ReadFile(report);
        const std::string outcome = ReadFile(report);
        EXPECT_TRUE(outcome.starts_with(c.reason)) << c.what << ": " << outcome;
        EXPECT_NE(outcome.find("cannot write"), std::string::npos) << c.what << ": " << outcome;
        fs::permissions(cache, fs::perms(0755));
        for (auto& e : fs::recursive_directory_iterator(cache)) {
            if (e.is_directory()) fs::permissions(e.path(), fs::perms(0755));
            EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << c.what << " left " << e.path();
        }
        EXPECT_EQ(OfflineStart(), "v1") << c.what;
        EXPECT_EQ(RunUpdate(), "ok") << c.what;
        EXPECT_EQ(ServedVersion(), "v2") << c.what;
        sandbox.Restart();
    }
}

}  // namespace
