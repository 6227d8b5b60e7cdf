// Content version values, their comparison, PreInit's cache rule and the
// location hook, row by row.
#include <gtest/gtest.h>

#include "../platform/catalog/ContentSandbox.h"
#include "content/ContentVersion.h"
#include "managers/VersionUpdateManager.h"
#include "support/ConsoleCapture.h"

namespace {

using engine::content::LocationType;
using engine::content::ResourceLocation;
using zeb::test::ContentSandbox;
using zeb::test::WriteFile;
using ZebFramework::ContentVersion;
using ZebFramework::VersionUpdateManager;
namespace fs = std::filesystem;

// Checks the version rules in tables: how version strings parse and compare, where the stored and
// shipped values come from, when PreInit deletes the cached catalogs, and how the location hook
// rewrites ids. The values are static and partly kept in PlayerPrefs, so the fixture forgets them
// around its tests and the table loops reset whatever a previous row could have left. Tests write
// a small settings file, call the static functions and compare the result together with the
// console lines.
TEST(ContentVersion, ComparesPartByPartWithMissingPartsLowest) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Parts compare as numbers: "1.10" is above "1.9" because 10 > 9, though as text it would sort
    // below. A missing part ranks under an explicit zero, so "1.2" is lower than "1.2.0".
    const Case cases[] = {
        {"1.0.17.0", "1.0.17", 1}, {"1.0.18.0", "1.0.17.0", 1}, {"1.0.17.0", "1.0.17.0", 0},
        {"1.10", "1.9", 1},        {"1.2", "1.2.0", -1},        {"2.0", "10.0", -1},
    };
    for (const Case& c : cases) {
        auto a = ContentVersion::Parse(c.a), b = ContentVersion::Parse(c.b);
        // Stops before an empty result is dereferenced below.
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        int cmp = a->Compare(*b);
        // Compare promises a sign and no particular size, so the result is reduced to -1, 0 or 1:
        // a value of 7 gives 1 - 0 = 1, and -7 gives 0 - 1 = -1.
        EXPECT_EQ((cmp > 0) - (cmp < 0), c.sign) << c.a << " vs " << c.b;
    }
    // Two to four parts of plain digits are accepted; one part, five parts, an empty part, a sign,
    // a letter or a trailing space make the whole string unreadable.
    for (const char* bad : {"", "1", "1.2.3.4.5", "1.x", "1..2", "-1.0", "1.0 ", "v1.0"})
        EXPECT_FALSE(ContentVersion::Parse(bad)) << '"' << bad << '"';
}

class VersionRules : public ::testing::Test {
  protected:
    ContentSandbox sandbox;
    // Initialized from sandbox, which therefore has to stay declared above the paths.
    fs::path runtime = sandbox.root() / "app" / "StreamingAssets";
    fs::path catalogCache = sandbox.persistent() / "ZebContent" / "catalogs";
    zeb::test::ConsoleCapture console;

    void SetUp() override { VersionUpdateManager::ForgetVersionValues(); }
    void TearDown() override { VersionUpdateManager::ForgetVersionValues(); }

    // Writes settings with a single remote hash location. The id is pasted into the JSON
    // unescaped, so it must not contain quotes or backslashes.
    void ShipSettings(const std::string& firstId) {
        WriteFile(runtime / "settings.json",
                  R"({"m_CatalogLocations":[{"m_Keys":["RemoteCatalogHash"],"m_InternalId":")" + firstId +
                      R"(","m_ResourceType":"CatalogHash"}]})");
    }
};

TEST_F(VersionRules, ValuesComeFromSettingsOnceAndSettersPersist) {
    ShipSettings("http://cdn/game/catalog_1.0.18.0.hash");
    // The version is the part of the file name between "catalog_" and the ending:
    // catalog_1.0.18.0.hash gives 1.0.18.0.
    EXPECT_EQ(VersionUpdateManager::BaseBundleVersion(), "1.0.18.0");
    EXPECT_EQ(console.Count("http://cdn/game/catalog_1.0.18.0.hash"), 1u);
    ShipSettings("http://cdn/game/catalog_9.hash");
    EXPECT_EQ(VersionUpdateManager::BaseBundleVersion(), "1.0.18.0");  // read once per run

    EXPECT_EQ(VersionUpdateManager::CachedBundleVersion(), "1.0.17.0");  // the frame version by default
    EXPECT_EQ(VersionUpdateManager::CustomRemoteUrl(), "");
    VersionUpdateManager::SetCachedBundleVersion("2.0.0");
    VersionUpdateManager::SetCustomRemoteUrl("http://mirror/");
    // Drops the values held in memory, so the next reads can succeed only if the setters stored
    // them.
    VersionUpdateManager::ForgetVersionValues();
    EXPECT_EQ(VersionUpdateManager::CachedBundleVersion(), "2.0.0");
    EXPECT_EQ(VersionUpdateManager::CustomRemoteUrl(), "http://mirror/");

    // Without this the version read at the start would still be returned and the new settings
    // would go unread.
    VersionUpdateManager::ForgetVersionValues();
    ShipSettings("http://cdn/game/no_version_here.json");
    EXPECT_EQ(VersionUpdateManager::BaseBundleVersion(), "");
}

TEST_F(VersionRules, PreInitDropsCachedCatalogsOnlyWhenThePackageIsNewer) {
    struct Case {
        const char* what;
        const char* base;    // in the shipped settings
        const char* cached;  // stored "CachedBundleVersion", nullptr: none
        bool removed;
    };
    const Case cases[] = {
        {"nothing updated yet", "1.0.18.0", nullptr, false},
        {"package newer", "1.0.18.0", "1.0.17.0", true},
        {"same version", "1.0.17.0", "1.0.17.0", false},
        {"cache newer", "1.0.17.0", "1.0.18.0", false},
        {"missing part counts lower", "1.0.17.0", "1.0.17", true},
        {"unreadable cached version", "1.0.18.0", "latest", false},
        {"no version in the settings", "", "1.0.17.0", false},
    };
    for (const Case& c : cases) {
        VersionUpdateManager::ForgetVersionValues();
        // Takes away the hook of the previous row, so that the redirect checked at the end proves
        // this row's PreInit installed it.
        engine::content::SetInternalIdTransform(nullptr);
        // Clears the stored cached version and also the custom address that the previous row set.
        engine::PlayerPrefs::DeleteAll();
        if (c.cached) engine::PlayerPrefs::SetString("CachedBundleVersion", c.cached);
        ShipSettings(std::string("http://cdn/catalog_") + c.base + (*c.base ? ".hash" : "x.json"));
        // Written again for each row, since an earlier row may have deleted the folder.
        WriteFile(catalogCache / "catalog_1.json", "{}");
        console.Clear();
        VersionUpdateManager::PreInit();
        // The whole folder has to go, not just the file in it.
        EXPECT_EQ(!fs::exists(catalogCache), c.removed) << c.what;
        EXPECT_EQ(console.Count("检测到底包版本不低于当前版本，需要清理版本catalog缓存"), c.removed ? 1u : 0u)
            << c.what;
        // The hook is installed whatever the versions say.
        VersionUpdateManager::SetCustomRemoteUrl("http://mirror/");
        // Goes through the engine's entry point instead of calling the hook directly, which shows
        // that it is really installed. a.bundle is not shipped, so the custom address applies.
        EXPECT_EQ(engine::content::TransformInternalId(
                      {"http://cdn/a.bundle", "a.bundle", LocationType::AssetBundle}),
                  "http://mirror/a.bundle")
            << c.what;
    }
}

TEST_F(VersionRules, TheLocationHookAppliesItsRulesInOrder) {
    // Makes one bundle exist in the package; the other bundle names in the table have no file
    // there.
    WriteFile(runtime / "Android" / "shipped.bundle", "bundle");
    const std::string shipped = (runtime / "Android" / "shipped.bundle").string();
    struct Case {
        const char* rule;
        const char* customUrl;
        ResourceLocation location;
        std::string expected;
        const char* consoleLine;  // expected on the console, or nullptr
    };
    const Case cases[] = {
        {"a shipped bundle wins over the custom address",
         "http://mirror/",
         {"http://cdn/shipped.bundle", "shipped.bundle", LocationType::AssetBundle},
         shipped,
         nullptr},
        {"no custom address: the bundle id stays",
         "",
         {"http://cdn/a.bundle", "a.bundle", LocationType::AssetBundle},
         "http://cdn/a.bundle",
         nullptr},
        {"https bundles stay",
         "http://mirror/",
         {"https://cdn/a.bundle", "a.bundle", LocationType::AssetBundle},
         "https://cdn/a.bundle",
         nullptr},
        {"http bundles go to the custom address",
         "http://mirror/",
         {"http://cdn/a.bundle", "a.bundle", LocationType::AssetBundle},
         "http://mirror/a.bundle",
         "bundle更新地址重定向: http://cdn/a.bundle->http://mirror/a.bundle"},
        {"remote catalog json",
         "http://mirror/",
         {"http://cdn/catalog_1.0.0.json", "RemoteCatalog", LocationType::Catalog},
         "http://mirror/catalog_2.0.0.json",
         "catalog地址重定向: http://cdn/catalog_1.0.0.json, trans to http://mirror/catalog_2.0.0.xx"},
        {"remote catalog hash",
         "http://mirror/",
         {"http://cdn/catalog_1.0.0.hash", "RemoteCatalogHash", LocationType::CatalogHash},
         "http://mirror/catalog_2.0.0.hash",
         "catalog地址重定向: http://cdn/catalog_1.0.0.hash"},
        {"remote catalog of another ending",
         "http://mirror/",
         {"http://cdn/catalog_1.0.0.bin", "RemoteCatalog", LocationType::Catalog},
         "http://cdn/catalog_1.0.0.bin",
         "catalog地址重定向: http://cdn/catalog_1.0.0.bin"},
        {"local cached hash under the updated version",
         "http://mirror/",
         {"/data/cache/catalog_1.0.0.hash", "CachedCatalogHash", LocationType::CatalogHash},
         "/data/cache/catalog_2.0.0.hash",
         "本地缓存catalog文件名重定向: /data/cache/catalog_1.0.0.hash->/data/cache/catalog_2.0.0.hash"},
        {"local catalog json stays",
         "http://mirror/",
         {"/data/app/catalog_1.0.0.json", "LocalCatalog", LocationType::Catalog},
         "/data/app/catalog_1.0.0.json",
         nullptr},
        {"https catalogs are never rewritten",
         "http://mirror/",
         {"https://cdn/catalog_1.0.0.hash", "RemoteCatalogHash", LocationType::CatalogHash},
         "https://cdn/catalog_1.0.0.hash",
         nullptr},
        {"no custom address: catalogs stay",
         "",
         {"http://cdn/catalog_1.0.0.json", "RemoteCatalog", LocationType::Catalog},
         "http://cdn/catalog_1.0.0.json",
         nullptr},
        {"anything else stays",
         "http://mirror/",
         {"http://cdn/settings.json", "Other", LocationType::Catalog},
         "http://cdn/settings.json",
         nullptr},
    };
    // Differs from the 1.0.0 in the ids on purpose, so that a replaced version shows in the
    // result.
    VersionUpdateManager::SetCachedBundleVersion("2.0.0");
    for (const Case& c : cases) {
        VersionUpdateManager::SetCustomRemoteUrl(c.customUrl);
        // Cleared after the address is set, so that just the hook's own lines are counted.
        console.Clear();
        EXPECT_EQ(VersionUpdateManager::InternalIdTransformFunc(c.location), c.expected) << c.rule;
        const std::size_t expectedLines = c.consoleLine ? 1u : 0u;
        // Counts all console lines, so an extra message fails the row as well as a missing one.
        EXPECT_EQ(console.All().size(), expectedLines) << c.rule;
        if (c.consoleLine) {
            EXPECT_EQ(console.Count(c.consoleLine), 1u) << c.rule;
        }
    }
}

}  // namespace
