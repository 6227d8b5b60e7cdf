// Catalog check and update against a "remote" folder the location hook
// points at, the cached catalog at the next start, and the faults that must
// leave the catalog in use and the cache as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "ContentSandbox.h"
#include "platform/catalog/Catalog.h"
#include "platform/catalog/Sha256.h"
#include "platform/catalog/TextAsset.h"

namespace {

using namespace engine::content;
using zeb::test::ContentSandbox;
using zeb::test::ReadFile;
using zeb::test::WriteFile;
namespace fs = std::filesystem;

// Both versions are built for this address, and the hook turns it into a folder, so no network is
// needed. The closing slash matters: cutting off the whole prefix leaves a relative path, whereas
// a leading slash would make the path join drop the remote folder.
const std::string kRemote = "http://remote.test/";

// Leaves the string as it is when the text does not occur, so the hook can apply it to ids of
// either version.
void ReplaceFirst(std::string& s, const std::string& what, const std::string& with) {
    if (auto at = s.find(what); at != std::string::npos) s.replace(at, what.size(), with);
}

// Version 1 is shipped with the application and version 2 waits on the remote. Tests change files
// in the remote or the cache, then watch through Text which version's content is served.
class CatalogUpdate : public ::testing::Test {
  protected:
    ContentSandbox sandbox;
    // The same folder the sandbox configures as streaming assets, so building into it is what
    // makes version 1 the shipped one.
    fs::path shipped = sandbox.root() / "app" / "StreamingAssets";
    fs::path remote = sandbox.root() / "remote";
    fs::path catalogs = sandbox.persistent() / "ZebContent" / "catalogs";
    // Set by a test once the cache holds version 2. The shipped settings are those of version 1,
    // so the hook must then rename the cached hash it is asked for.
    bool cachedIsVersion2 = false;

    void SetUp() override {
        // a.txt differs between the versions, new.txt exists only in the second, and the icon is
        // the same in both. Text can therefore tell from a.txt alone which catalog is in use.
        const fs::path v1 = sandbox.root() / "v1", v2 = sandbox.root() / "v2";
        WriteFile(v1 / "Assets/Res/Config/a.txt", "one");
        WriteFile(v1 / "Assets/Res/UI/icon.png", zeb::test::MakePng(1, 1));
        WriteFile(v2 / "Assets/Res/Config/a.txt", "two");
        WriteFile(v2 / "Assets/Res/Config/new.txt", "new");
        WriteFile(v2 / "Assets/Res/UI/icon.png", zeb::test::MakePng(1, 1));
        ContentSandbox::Build(v1, shipped, "1", kRemote);
        ContentSandbox::Build(v2, remote, "2", kRemote);
        InstallHook();
    }

    // What the framework's hook does, reduced: the remote serves version 2
    // and is a folder here; shipped bundles win.
    void InstallHook() {
        SetInternalIdTransform([this](const ResourceLocation& l) {
            std::string id = l.internalId;
            // Bundle names follow content, so a bundle unchanged since version 1 is found here
            // under the same name and is not fetched from the remote.
            if (l.IsAssetBundle() && fs::exists(RuntimePath() + "/Android/" + l.primaryKey))
                return RuntimePath() + "/Android/" + l.primaryKey;
            if (l.primaryKey == kCachedHashKey && cachedIsVersion2)
                ReplaceFirst(id, "catalog_1.", "catalog_2.");
            if (!id.starts_with(kRemote)) return id;
            id = id.substr(kRemote.size());
            ReplaceFirst(id, "catalog_1.", "catalog_2.");
            return (remote / id).string();
        });
    }

    // Returns the asset's text, or the error in angle brackets, so one string comparison covers
    // success and failure and tests can search the reason. The text is copied before Release, as
    // the operation is not to be used after it.
    std::string Text(const std::string& key) {
        auto op = LoadAssetAsync(key, AssetKind::Text);
        op->WaitForCompletion();
        std::string text = op->Succeeded() ? std::string(op->ResultAs<engine::TextAsset>()->text())
                                           : "<" + op->error() + ">";
        Release(op);
        return text;
    }

    // Requires only that the update finishes in time, not that it succeeds: callers check the
    // status themselves, and some expect a failure.
    std::shared_ptr<CatalogsOperation> Update() {
        auto op = UpdateCatalogs({kMainCatalogId});
        EXPECT_TRUE(ContentSandbox::FramesUntilDone(op));
        return op;
    }
};

// Runs through four states: the shipped version, the update, a start from the cache, and a start
// with a damaged cache.
TEST_F(CatalogUpdate, AnUpdatedCatalogServesTheNewContentAndIsUsedAtTheNextStart) {
    EXPECT_EQ(Text("Assets/Res/Config/a.txt"), "one");
    auto check = CheckForCatalogUpdates();
    ASSERT_TRUE(ContentSandbox::FramesUntilDone(check));
    ASSERT_TRUE(check->Succeeded()) << check->error();
    EXPECT_EQ(check->Result(), std::vector<std::string>{kMainCatalogId});

    auto update = Update();
    ASSERT_TRUE(update->Succeeded()) << update->error();
    // The cached files must equal the remote's byte for byte, since the hash is taken over the
    // exact text.
    EXPECT_EQ(ReadFile(catalogs / "catalog_2.json"), ReadFile(remote / "catalog_2.json"));
    EXPECT_EQ(ReadFile(catalogs / "catalog_2.hash"), ReadFile(remote / "catalog_2.hash"));
    EXPECT_EQ(Text("Assets/Res/Config/a.txt"), "two");
    EXPECT_EQ(Text("Assets/Res/Config/new.txt"), "new");

    sandbox.Restart();
    // Must be set before the first load after the restart, or the hook would leave the version 1
    // name in place.
    cachedIsVersion2 = true;
    EXPECT_EQ(Text("Assets/Res/Config/new.txt"), "new");
    auto again = CheckForCatalogUpdates();
    ASSERT_TRUE(ContentSandbox::FramesUntilDone(again));
    EXPECT_TRUE(again->Succeeded());
    // Success with an empty list means nothing newer was found; an error would be reported through
    // the status.
    EXPECT_TRUE(again->Result().empty());

    // A cached catalog that no longer matches its hash is not trusted.
    std::string json = ReadFile(catalogs / "catalog_2.json");
    // Swaps one name for another of equal length, so the catalog stays well-formed JSON and only
    // its hash gives the change away. The next start then falls back to the shipped version.
    ReplaceFirst(json, "new.txt", "old.txt");
    WriteFile(catalogs / "catalog_2.json", json);
    sandbox.Restart();
    EXPECT_EQ(Text("Assets/Res/Config/a.txt"), "one");
}

TEST_F(CatalogUpdate, AFailedUpdateLeavesTheCatalogInUseAndTheCacheAlone) {
    const std::string good = ReadFile(remote / "catalog_2.json");
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* reason;
    };
    // Each case is aimed at one check. The added blank keeps the first catalog valid JSON, so only
    // the hash is wrong; the second gets a hash made from its broken text, so it passes that check
    // and reaches the parser. In the last, a plain file occupies the cache folder's path.
    const Case cases[] = {
        {"a catalog that does not match its hash", [&] { WriteFile(remote / "catalog_2.json", good + " "); },
         "SHA-256 does not match"},
        {"a malformed catalog with a matching hash",
         [&] {
             WriteFile(remote / "catalog_2.json", "{\"m_Version\":2");
             WriteFile(remote / "catalog_2.hash", Sha256::Of("{\"m_Version\":2") + "\n");
         },
         "not a JSON object"},
        {"no remote catalog", [&] { fs::remove(remote / "catalog_2.json"); }, "catalog_2.json"},
        {"an unwritable cache", [&] { WriteFile(catalogs, "a file where the folder should be"); },
         "cannot write"},
    };
    for (const Case& c : cases) {
        // The restart drops the previous case's state, and the rebuild repairs the remote before
        // the next fault is put in.
        sandbox.Restart();
        ContentSandbox::Build(sandbox.root() / "v2", remote, "2", kRemote);
        c.spoil();
        EXPECT_EQ(Text("Assets/Res/Config/a.txt"), "one") << c.what;
        auto update = Update();
        EXPECT_EQ(update->status(), OperationStatus::Failed) << c.what;
        EXPECT_NE(update->error().find(c.reason), std::string::npos) << c.what << ": " << update->error();
        // Asked again after the failure: the old catalog must still serve, not merely have served
        // before.
        EXPECT_EQ(Text("Assets/Res/Config/a.txt"), "one") << c.what;
        EXPECT_FALSE(fs::exists(catalogs / "catalog_2.json")) << c.what;
        std::error_code ec;
        // Clears the way for the next case, whether a folder, the plain file or nothing is there;
        // the error code keeps a failure from throwing.
        fs::remove_all(catalogs, ec);
    }
}

TEST_F(CatalogUpdate, AnUpdateLongAfterItsCheckTakesWhatTheServerHasThen) {
    auto check = CheckForCatalogUpdates();
    ASSERT_TRUE(ContentSandbox::FramesUntilDone(check));
    ASSERT_EQ(check->Result(), std::vector<std::string>{kMainCatalogId});
    // The server moves on under the same catalog name before the update.
    WriteFile(sandbox.root() / "v2/Assets/Res/Config/a.txt", "three");
    // Writes a different catalog and hash under the unchanged name catalog_2. An update that still
    // relied on the hash seen by the check would reject the new catalog.
    ContentSandbox::Build(sandbox.root() / "v2", remote, "2", kRemote);
    auto update = Update();
    ASSERT_TRUE(update->Succeeded()) << update->error();
    EXPECT_EQ(Text("Assets/Res/Config/a.txt"), "three");
    EXPECT_EQ(ReadFile(catalogs / "catalog_2.hash"), ReadFile(remote / "catalog_2.hash"));
}

// The expected outcome: partial files go with their .meta companions, even a .meta without its
// partial. Kept are those of a bundle the new catalog names, a partial that is locked, and a whole
// bundle, even one the catalog does not name.
TEST_F(CatalogUpdate, ACommitRemovesThePartialDownloadsOfBundlesTheCatalogNoLongerNames) {
    // Started first: the start prunes the cache itself.
    ASSERT_TRUE(ContentSandbox::FramesUntilDone(Initialize()));
    const fs::path bundles = sandbox.persistent() / "ZebContent" / "bundles";
    auto v2 = ContentCatalog::Parse(ReadFile(remote / "catalog_2.json"), nullptr);
    ASSERT_TRUE(v2);
    const std::string named = v2->bundles.begin()->first;
    const fs::path outside = sandbox.root() / "outside";
    WriteFile(outside / "file", "not the cache's");
    WriteFile(bundles / (named + ".partial"), "half of a bundle still to come");
    WriteFile(bundles / (named + ".partial.meta"), "sha256 x\n");
    WriteFile(bundles / "gone_0123.bundle.partial", "half of an old bundle");
    WriteFile(bundles / "gone_0123.bundle.partial.meta", "sha256 y\n");
    WriteFile(bundles / "lone_4567.bundle.partial.meta", "sha256 z\n");
    WriteFile(bundles / "whole_89ab.bundle", "a whole bundle");
    WriteFile(bundles / "busy_cdef.bundle.partial", "a transfer is writing this");
    // Links with a partial's name must be removed as links, without following them to the file or
    // folder outside the cache.
    fs::create_symlink(outside / "file", bundles / "link_file.bundle.partial");
    fs::create_directory_symlink(outside, bundles / "link_dir.bundle.partial");
    // A transfer holds its partial file locked.
    const int busy = ::open((bundles / "busy_cdef.bundle.partial").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    // flock belongs to the open file description, so the content system meets the lock when it
    // opens the file itself, although both are in one process.
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    // The lock has to last through the whole update. It is released before the assertions, so a
    // failing one cannot leave the descriptor open.
    auto update = Update();
    ::close(busy);
    ASSERT_TRUE(update->Succeeded()) << update->error();
    ASSERT_TRUE(fs::exists(catalogs / "catalog_2.json"));  // committed
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(bundles)) left.push_back(e.path().filename().string());
    std::vector<std::string> kept{"busy_cdef.bundle.partial", named + ".partial", named + ".partial.meta",
                                  "whole_89ab.bundle"};
    // A directory iterator has no fixed order, so both lists are sorted before they are compared.
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    // What the links named is untouched.
    EXPECT_EQ(ReadFile(outside / "file"), "not the cache's");
}

TEST_F(CatalogUpdate, BrokenShippedDocumentsFailTheStartWithTheReason) {
    struct Case {
        const char* what;
        fs::path file;
        const char* reason;
    };
    const Case cases[] = {
        {"malformed settings", shipped / "settings.json", "settings.json"},
        {"malformed shipped catalog", shipped / "catalog_1.json", "no catalog"},
    };
    for (const Case& c : cases) {
        sandbox.Restart();
        // Kept to put the file back after the case; otherwise the second case would also meet the
        // broken settings.
        const std::string before = ReadFile(c.file);
        WriteFile(c.file, "{ not json");
        auto init = Initialize();
        ASSERT_TRUE(ContentSandbox::FramesUntilDone(init)) << c.what;
        EXPECT_FALSE(IsInitialized()) << c.what;
        // The reason is read from a later load, not from the start's own operation: loading after
        // a failed start must report why it failed.
        std::string text = Text("Assets/Res/Config/a.txt");
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
        WriteFile(c.file, before);
    }
}

}  // namespace
