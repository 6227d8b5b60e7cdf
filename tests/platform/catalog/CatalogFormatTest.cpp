// The content root's documents and the builder that writes them.
#include <gtest/gtest.h>

#include "ContentSandbox.h"
#include "platform/catalog/BundleArchive.h"
#include "platform/catalog/Catalog.h"
#include "platform/catalog/ObjectTree.h"
#include "platform/catalog/Sha256.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace {

using namespace engine::content;
using zeb::test::ContentSandbox;
using zeb::test::ReadFile;
using zeb::test::WriteFile;
namespace fs = std::filesystem;

// Sixty-four hex digits, the length a SHA-256 has as text, so a document carrying it passes the
// hash format check. The documents built from it are only parsed, so it never has to match any
// bundle's bytes.
const std::string kHash(64, 'a');

// The arguments are spliced into the JSON without escaping. entryDep is raw JSON for the inside of
// the dependency list: "" leaves the list empty, and a key has to bring its own quotes. The
// bundle's name and the entry's bundle are separate arguments so that an entry can point at a
// bundle the document does not list.
std::string CatalogWith(const std::string& bundleName, const std::string& hash,
                        const std::string& entryBundle, const std::string& entryDep) {
    return R"({"m_Version":"1","m_Bundles":[{"m_PrimaryKey":")" + bundleName +
           R"(","m_InternalId":"{RuntimePath}/Android/b","m_Size":3,"m_Hash":")" + hash +
           R"(","m_Dependencies":[]}],"m_Entries":[{"m_Key":"Assets/a.txt","m_Bundle":")" + entryBundle +
           R"(","m_Dependencies":[)" + entryDep + "]}]}";
}

// The good catalog with its one entry under another key.
std::string CatalogKeyed(const std::string& key) {
    // 12 is the length of "Assets/a.txt", which occurs once in the document, so only the entry's
    // key changes. If the key in CatalogWith changes, this search and count must change with it:
    // replace throws when find returns npos.
    std::string json = CatalogWith("b.bundle", kHash, "b.bundle", "");
    return json.replace(json.find("Assets/a.txt"), 12, key);
}

// Each refusal must also name its cause, so the reasons pin part of the parser's wording. The
// unspoiled document has to parse at the end; without that, a parser that refused everything could
// pass much of the table.
TEST(CatalogFormat, RefusesDocumentsThatCouldMisleadALoad) {
    struct Case {
        const char* what;
        std::string json;
        const char* reason;
    };
    // The path case uses the same bad name for the bundle and for the entry, so the entry still
    // refers to a listed bundle and only the name itself can be at fault. In the last case 600
    // arrays inside the outer object make 601 levels.
    const Case cases[] = {
        {"not JSON", "{", "not a JSON object"},
        {"no lists", R"({"m_Version":"1"})", "no bundle or entry list"},
        {"a path as bundle name", CatalogWith("../../evil.bundle", kHash, "../../evil.bundle", ""),
         "plain file name"},
        {"no SHA-256", CatalogWith("b.bundle", "xyz", "b.bundle", ""), "SHA-256"},
        {"entry in an unknown bundle", CatalogWith("b.bundle", kHash, "c.bundle", ""), "unknown bundle"},
        {"dependency on an unknown key", CatalogWith("b.bundle", kHash, "b.bundle", R"("Assets/x.png")"),
         "unknown key"},
        {"an entry key leaving the content", CatalogKeyed("Assets/../../etc/passwd"),
         "entry key \"Assets/../../etc/passwd\" is not a valid content key"},
        {"an entry key that is a parent", CatalogKeyed(".."), "entry key \"..\""},
        {"an absolute entry key", CatalogKeyed("/etc/passwd"), "entry key \"/etc/passwd\""},
        {"nested too deep", R"({"m_Version":"1","x":)" + std::string(600, '[') + std::string(600, ']') + "}",
         "nests deeper than 512"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by an earlier one cannot satisfy the
        // search below.
        std::string error;
        EXPECT_FALSE(ContentCatalog::Parse(c.json, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    auto good = ContentCatalog::Parse(CatalogWith("b.bundle", kHash, "b.bundle", ""), &error);
    ASSERT_TRUE(good) << error;
    // Round trip: what Serialize writes must be accepted by Parse and still hold the entry with
    // its bundle.
    auto again = ContentCatalog::Parse(good->Serialize(), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->FindEntry("Assets/a.txt")->bundle, "b.bundle");
    // Dots inside a name are no parent step.
    EXPECT_TRUE(ContentCatalog::Parse(CatalogKeyed("Assets/..a/b..txt"), &error)) << error;
    // The depth limit is inclusive: this one fails for its missing lists only.
    std::string deepest = R"({"m_Version":"1","x":)" + std::string(511, '[') + std::string(511, ']') + "}";
    // The outer object counts as a level, so 511 arrays inside it make exactly 512. The error has
    // to be the one about missing lists, which shows that parsing got past the depth check.
    EXPECT_FALSE(ContentCatalog::Parse(deepest, &error));
    EXPECT_NE(error.find("no bundle or entry list"), std::string::npos) << error;
}

// Gives each test its own source tree with four content files and one hidden file. The tests build
// it into folders beside src and read the results back from disk.
class ContentBuild : public ::testing::Test {
  protected:
    ContentSandbox sandbox;
    // Uses sandbox, so it must stay declared after it: members are initialized in the order of
    // their declaration.
    fs::path src = sandbox.root() / "src";

    void SetUp() override {
        WriteFile(src / "Assets/Res/UI/icon.png", zeb::test::MakePng(2, 2));
        WriteFile(src / "Assets/Res/UI/Panel.prefab", R"({"name":"Panel","children":[{"name":"Icon"}]})");
        // The only reference between two files of the tree. It is what gives the material's entry,
        // and its bundle, a dependency to check.
        WriteFile(src / "Assets/Res/Fx/Glow.mat",
                  R"({"textures":{"_MainTex":{"$asset":"Assets/Res/UI/icon.png"}}})");
        WriteFile(src / "Assets/Lua/Main.lua", "print('main')\n");
        WriteFile(src / "Assets/Lua/.hidden", "not content");
    }
    // The parse error is dropped and a missing file reads as empty text, so a failed build shows
    // up only as an empty optional. Callers must test the result before using it.
    std::optional<ContentCatalog> Catalog(const fs::path& out, const std::string& version) {
        std::string error;
        return ContentCatalog::Parse(ReadFile(out / ("catalog_" + version + ".json")), &error);
    }
};

TEST_F(ContentBuild, WritesARootWhoseCatalogHashAndSettingsAgree) {
    const fs::path out = sandbox.root() / "out";
    ContentSandbox::Build(src, out, "1.0.17", "http://cdn.example/game");
    auto catalog = Catalog(out, "1.0.17");
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->entries.size(), 4u);  // the hidden file is not content
    // The hash covers the catalog file's exact bytes; the newline belongs to the hash file alone.
    EXPECT_EQ(ReadFile(out / "catalog_1.0.17.hash"),
              Sha256::Of(ReadFile(out / "catalog_1.0.17.json")) + "\n");

    std::string error;
    auto settings = RuntimeSettings::Parse(ReadFile(out / "settings.json"), &error);
    ASSERT_TRUE(settings) << error;
    // The remote was passed without a closing slash, so the builder has to supply the one before
    // the file name. The first location is the small hash file, not the catalog itself.
    EXPECT_EQ(settings->catalogLocations.front().internalId, "http://cdn.example/game/catalog_1.0.17.hash");

    // Each bundle is a zip of its keys, described by its real size and hash;
    // the material's bundle needs the texture's.
    const EntryRecord* mat = catalog->FindEntry("Assets/Res/Fx/Glow.mat");
    ASSERT_TRUE(mat);
    // An entry lists its dependencies as content keys, while a bundle lists them as bundle names,
    // hence the lookup of the icon's bundle below.
    EXPECT_EQ(mat->dependencies, std::vector<std::string>{"Assets/Res/UI/icon.png"});
    const BundleRecord* fx = catalog->FindBundle(mat->bundle);
    EXPECT_EQ(fx->dependencies,
              std::vector<std::string>{catalog->FindEntry("Assets/Res/UI/icon.png")->bundle});
    const fs::path file = out / "Android" / fx->primaryKey;
    // file_size throws when the file is missing, so the result of OfFile is dereferenced only
    // after the file was found.
    EXPECT_EQ(fx->size, static_cast<std::int64_t>(fs::file_size(file)));
    EXPECT_EQ(fx->hash, *Sha256::OfFile(file.string()));
    // The remote serves the output folder as it is: the bundle's URL is its path there.
    EXPECT_EQ(fx->internalId, "http://cdn.example/game/Android/" + fx->primaryKey);
    auto archive = BundleArchive::Open(file.string(), &error);
    ASSERT_TRUE(archive) << error;
    // The texture is referred to but not packed along: the archive holds the material alone.
    EXPECT_EQ(archive->EntryNames(), std::vector<std::string>{"Assets/Res/Fx/Glow.mat"});
}

// Builds a and b share one input; c follows a change to Main.lua only, under another version.
TEST_F(ContentBuild, BundleNamesFollowContentSoOnlyChangedBundlesAreNew) {
    ContentSandbox::Build(src, sandbox.root() / "a", "1");
    ContentSandbox::Build(src, sandbox.root() / "b", "1");
    WriteFile(src / "Assets/Lua/Main.lua", "print('changed')\n");
    ContentSandbox::Build(src, sandbox.root() / "c", "2");
    auto a = Catalog(sandbox.root() / "a", "1"), b = Catalog(sandbox.root() / "b", "1"),
         c = Catalog(sandbox.root() / "c", "2");
    // An assertion that fails inside Build returns from Build, not from this test. Checking all
    // three catalogs here stops the test before an empty one is dereferenced.
    ASSERT_TRUE(a && b && c);
    auto bundleOf = [](const ContentCatalog& cat, const char* key) { return cat.FindEntry(key)->bundle; };
    // Compares the archives' bytes, not only their names: equal input must give equal files, with
    // nothing in them that differs from run to run.
    EXPECT_EQ(ReadFile(sandbox.root() / "a/Android" / bundleOf(*a, "Assets/Lua/Main.lua")),
              ReadFile(sandbox.root() / "b/Android" / bundleOf(*b, "Assets/Lua/Main.lua")));
    EXPECT_NE(bundleOf(*a, "Assets/Lua/Main.lua"), bundleOf(*c, "Assets/Lua/Main.lua"));
    // The icon keeps its bundle name although the version went from 1 to 2, so the version plays
    // no part in the name.
    EXPECT_EQ(bundleOf(*a, "Assets/Res/UI/icon.png"), bundleOf(*c, "Assets/Res/UI/icon.png"));
    // Without a remote the bundles load from the package.
    EXPECT_EQ(
        a->FindBundle(bundleOf(*a, "Assets/Lua/Main.lua"))->internalId.rfind("{RuntimePath}/Android/", 0),
        0u);
}

TEST_F(ContentBuild, RefusesBrokenInputWithTheReason) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        ContentBuildOptions options;
        const char* reason;
        // The first seven cases rely on this default. The last two fail while content is being
        // read and say false.
        bool badOptions = true;  // refused before any content is read
    };
    const std::string out = (sandbox.root() / "out").string();
    const Case cases[] = {
        {"a version unfit for file names", [] {}, {src.string(), out, "1/../2", ""}, "version"},
        {"a remote that is not http", [] {}, {src.string(), out, "1", "ftp://x/"}, "not http"},
        {"a remote with a blank", [] {}, {src.string(), out, "1", "http://cdn/my game/"}, "a blank"},
        {"a remote with a query", [] {}, {src.string(), out, "1", "https://cdn/g?v=1"}, "query"},
        {"a remote without a host", [] {}, {src.string(), out, "1", "http:///game/"}, "with a host"},
        {"a remote of a scheme alone", [] {}, {src.string(), out, "1", "https://"}, "with a host"},
        {"no source folder", [] {}, {(sandbox.root() / "none").string(), out, "1", ""}, "no content folder"},
        {"a reference to missing content",
         [&] {
             // Both content cases write the same Bad.prefab and the later one replaces the
             // earlier, so the JSON case does not also meet the missing reference.
             WriteFile(src / "Assets/Res/UI/Bad.prefab", R"({"icon":{"$asset":"Assets/Res/UI/gone.png"}})");
         },
         {src.string(), out, "1", ""},
         "Assets/Res/UI/gone.png",
         false},
        {"a document that is not JSON",
         [&] { WriteFile(src / "Assets/Res/UI/Bad.prefab", "{oops"); },
         {src.string(), out, "1", ""},
         "Bad.prefab is not valid JSON",
         false},
    };
    for (const Case& c : cases) {
        // Runs just before its own build, so the earlier cases still see an intact source tree.
        c.prepare();
        ContentBuildReport report = BuildContent(c.options);
        EXPECT_FALSE(report.ok) << c.what;
        EXPECT_EQ(report.badOptions, c.badOptions) << c.what;
        EXPECT_NE(report.error.find(c.reason), std::string::npos) << c.what << ": " << report.error;
    }
    // What can serve is taken: a port, a path, https.
    fs::remove(src / "Assets/Res/UI/Bad.prefab");
    // One remote ends in a slash and the other does not; both forms are accepted. Bad.prefab has
    // to be gone by now, or these builds would fail on the content instead.
    for (const char* remote : {"http://127.0.0.1:8080/game", "https://cdn.example.com/a/b/"}) {
        ContentBuildReport report = BuildContent({src.string(), out, "1", remote});
        EXPECT_TRUE(report.ok) << remote << ": " << report.error;
    }
}

}  // namespace

namespace {

// Numbers in content documents that no int can hold read as the fallback
// (the conversion itself would be undefined), in members and in object trees.
TEST(CatalogFormat, WholeNumbersPastTheirRangeReadAsTheFallback) {
    // The number is pasted into the document as it stands, so "\"7\"" becomes a JSON string and
    // tests a wrong type, not a range. Fractions are cut toward zero: -3.9 reads as -3. The
    // smallest int, -2147483648, still reads as itself, while 2147483648, one past the largest,
    // gives the fallback -1.
    struct Case {
        const char* number;
        int read;
    } cases[] = {
        {"7", 7},       {"-3.9", -3},  {"-2147483648", -2147483648}, {"2147483648", -1}, {"7.7e124", -1},
        {"-1e300", -1}, {"\"7\"", -1}, {"9223372036854775807", -1},
    };
    for (const Case& c : cases) {
        auto doc = JsonValue::Parse(std::string(R"({"n":)") + c.number + "}");
        ASSERT_TRUE(doc) << c.number;
        // No case has -1 as its real number, so reading -1 can only mean that the fallback was
        // taken.
        EXPECT_EQ(doc->IntOr("n", -1), c.read) << c.number;
    }
    std::string error;
    auto tree = JsonValue::Parse(R"({"name":"Big","layer":7.7e124})");
    // The document refers to no asset, so the resolver that returns null does not matter. The
    // oversized layer must not fail the build; it reads as layer 0.
    auto built = BuildObjectTree(
        *tree, nullptr, nullptr, [](const AssetReference&) { return nullptr; }, &error);
    ASSERT_TRUE(built) << error;
    EXPECT_EQ(built->root->layer(), 0);
    // The object belongs to the shared World, and this test has no sandbox to reset it, so it is
    // removed by hand before other tests run.
    engine::World::Instance().DestroyImmediate(built->root);
}

}  // namespace
