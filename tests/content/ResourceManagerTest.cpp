// Loads through the ResourceManager: the records by name and group and the
// four releases, loads that complete at once, failures, the synchronous
// text loads and their keys, content and build scenes.
#include <gtest/gtest.h>

#include "../platform/catalog/ContentSandbox.h"
#include "content/ResourceManager.h"
#include "content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "support/ConsoleCapture.h"

namespace {

using zeb::test::ContentSandbox;
using zeb::test::WriteFile;
using ZebFramework::AssetRefInfo;
using ZebFramework::ResourceManager;
using ZebFramework::SceneManager;
namespace fs = std::filesystem;

// Each test gets its own game folder and a fresh ResourceManager. The console capture is a member,
// so it already listens during SetUp and sees all log lines a test counts.
class ResourceManagerTest : public ::testing::Test {
  protected:
    ContentSandbox sandbox;
    zeb::test::ConsoleCapture console;
    ResourceManager* res = nullptr;

    void SetUp() override {
        const fs::path folder = sandbox.root() / "game";
        // Asset names such as UI/LoginPanel.prefab are given without Assets/Res, so the files
        // behind them are written there. The Lua script lies outside that folder and is read by
        // its whole path.
        WriteFile(folder / "Assets/Res/UI/LoginPanel.prefab",
                  R"({"name":"LoginPanel","children":[{"name":"Title"}]})");
        WriteFile(folder / "Assets/Res/UI/icon.png", zeb::test::MakePng(2, 2));
        // The hex escape ends at P, which is no hex digit, so the file starts with the byte 0x89
        // and the letters PNG, but the rest of a PNG signature never follows.
        WriteFile(folder / "Assets/Res/UI/torn.png", "\x89PNG but cut short");
        WriteFile(folder / "Assets/Res/Config/a.txt", "config a");
        WriteFile(folder / "Assets/Lua/Main.lua", "print('main')");
        WriteFile(folder / "Assets/Res/Scenes/Battle.scene", R"({"roots":[{"name":"Arena"}]})");
        sandbox.Configure(folder, folder / "StreamingAssets");
        auto* host = engine::GameObject::Create("GameManager");
        // The scene test replaces all scenes with a Single load and goes on using res; a host that
        // belonged to a scene would be destroyed there and leave res dangling.
        engine::DontDestroyOnLoad(host);
        res = host->AddComponent<ResourceManager>();
    }

    // Loads the prefab in a group and waits for the callback.
    void LoadPanel(const std::string& group) {
        // The flag is set only for a non-null asset under the requested name, so a wrong callback
        // looks like none and the wait fails. A fatal assertion leaves only this helper, not the
        // test that called it.
        bool called = false;
        res->LoadPrefabAsync(group, "UI/LoginPanel.prefab",
                             [&](engine::Object* asset, const std::string& name) {
                                 called = asset != nullptr && name == "UI/LoginPanel.prefab";
                             });
        ASSERT_TRUE(ContentSandbox::FramesUntil([&] { return called; }));
    }

    // Flattens the records of a name to group and count in the order the manager keeps them, so a
    // comparison also checks that order. It calls at(), which throws for a name without an entry;
    // a name whose records were all released still has an entry, with an empty list.
    std::vector<std::pair<std::string, int>> Records(const std::string& name) {
        std::vector<std::pair<std::string, int>> out;
        for (const AssetRefInfo& r : res->AssetsDic().at(name)) out.emplace_back(r.groupName, r.refCount);
        return out;
    }
    using Recs = std::vector<std::pair<std::string, int>>;
};

TEST_F(ResourceManagerTest, RecordsCountLoadsPerGroupAndReleaseOneRecordAtATime) {
    const std::string name = "UI/LoginPanel.prefab";
    LoadPanel("login");
    LoadPanel("login");
    LoadPanel("battle");
    // Records are merged by group: the second login load raises the count of the first record to
    // 2, while battle opens a record of its own behind it.
    EXPECT_EQ(Records(name), (Recs{{"login", 2}, {"battle", 1}}));
    // Held in a local so that its validity can still be checked after the last record is gone.
    auto handle = res->AssetsDic().at(name).front().handle;
    // The count is the sum over the records, 2 for login plus 1 for battle.
    EXPECT_EQ(handle->referenceCount(), 3);  // the first load's handle stands for all of them
    EXPECT_EQ(handle, res->AssetsDic().at(name).back().handle);

    // One call gives back one load: login goes from 2 to 1 here, and the next call takes it to 0,
    // which removes the record.
    res->ReleaseAssetByName(name, std::string("login"));
    EXPECT_EQ(Records(name), (Recs{{"login", 1}, {"battle", 1}}));
    res->ReleaseAssetByName(name, std::string("login"));
    EXPECT_EQ(Records(name), (Recs{{"battle", 1}}));
    res->ReleaseAssetByName(name);  // no group: the first record of the name
    // Only the list is emptied. The name stays in the map, or at() would throw here.
    EXPECT_TRUE(res->AssetsDic().at(name).empty());
    EXPECT_FALSE(handle->IsValid());
    // Releasing a name with no records left, and one that was never loaded, must do nothing. No
    // expectation follows; getting past both calls is the check.
    res->ReleaseAssetByName(name);
    res->ReleaseAssetByName("never/loaded.png", std::string("login"));
}

TEST_F(ResourceManagerTest, BulkUnloadsReleaseAsOftenAsLoaded) {
    LoadPanel("login");
    LoadPanel("login");
    bool icon = false;
    // This load is awaited so that the icon is available for the next one. The login load can then
    // complete inside its own call, with a null callback, and its record exists when the handles
    // are read below.
    res->LoadTextureAsync("battle", "UI/icon.png", [&](engine::Object*, const std::string&) { icon = true; });
    ASSERT_TRUE(ContentSandbox::FramesUntil([&] { return icon; }));
    res->LoadTextureAsync("login", "UI/icon.png", nullptr);
    auto panel = res->AssetsDic().at("UI/LoginPanel.prefab").front().handle;
    auto texture = res->AssetsDic().at("UI/icon.png").front().handle;

    // The panel has one login record with count 2 and must be released twice to become invalid.
    // The icon loses only its login record, so its handle goes from 2 references to 1, held by
    // battle.
    res->UnloadAssetsByGroup("login");
    EXPECT_FALSE(panel->IsValid());
    EXPECT_TRUE(res->AssetsDic().at("UI/LoginPanel.prefab").empty());
    EXPECT_EQ(Records("UI/icon.png"), (Recs{{"battle", 1}}));
    EXPECT_EQ(texture->referenceCount(), 1);

    // Loads the panel afresh after its full release, so that UnloadAllAssets still finds a live
    // record.
    LoadPanel("login");
    // No group is given, so the record of battle goes as well.
    res->UnloadAssetByName("UI/icon.png");
    EXPECT_FALSE(texture->IsValid());
    EXPECT_TRUE(res->AssetsDic().at("UI/icon.png").empty());
    res->UnloadAllAssets();
    // Unlike the releases above, which leave empty lists under their names, this one clears the
    // names too.
    EXPECT_TRUE(res->AssetsDic().empty());
}

TEST_F(ResourceManagerTest, ALoadAlreadyAvailableCompletesInTheSameFrame) {
    LoadPanel("login");
    bool called = false;
    res->LoadPrefabAsync("other", "UI/LoginPanel.prefab",
                         [&](engine::Object*, const std::string&) { called = true; });
    // No frame runs between the call and this check, so the callback must have been called from
    // inside LoadPrefabAsync.
    EXPECT_TRUE(called);
    EXPECT_EQ(Records("UI/LoginPanel.prefab"), (Recs{{"login", 1}, {"other", 1}}));
}

TEST_F(ResourceManagerTest, AFailedLoadLogsCallsNothingAndRecordsNothing) {
    bool called = false;
    res->LoadTextureAsync("login", "UI/none.png",
                          [&](engine::Object*, const std::string&) { called = true; });
    // Waits for the log line, since the callback is expected not to come and could not end the
    // wait.
    ASSERT_TRUE(ContentSandbox::FramesUntil([&] { return console.Count("Asset加载失败:UI/none.png") > 0; }));
    EXPECT_FALSE(called);
    // Uses count() because at() would throw for a name that was never entered.
    EXPECT_EQ(res->AssetsDic().count("UI/none.png"), 0u);
}

// An image whose bytes do not decode is still loaded: the script gets a
// texture (or a sprite of one) marked as broken, which draws magenta, and
// the load is recorded like any other.
TEST_F(ResourceManagerTest, AnImageThatDoesNotDecodeReachesTheScriptMarkedBroken) {
    // Both pointers are set through dynamic_cast, so the wait below ends only when each callback
    // has received an object of the expected type.
    engine::Texture2D* texture = nullptr;
    engine::Sprite* sprite = nullptr;
    res->LoadTextureAsync("login", "UI/torn.png", [&](engine::Object* asset, const std::string&) {
        texture = dynamic_cast<engine::Texture2D*>(asset);
    });
    res->LoadSpriteAsync("login", "UI/torn.png", [&](engine::Object* asset, const std::string&) {
        sprite = dynamic_cast<engine::Sprite*>(asset);
    });
    ASSERT_TRUE(ContentSandbox::FramesUntil([&] { return texture && sprite; }));
    // Checks the texture loaded directly and the one behind the sprite in the same way, since both
    // come from the same undecodable file.
    for (engine::Texture2D* t : {texture, sprite->texture()}) {
        EXPECT_TRUE(t->decodeFailed());
        EXPECT_NE(t->decodeError().find("not a PNG or JPEG"), std::string::npos) << t->decodeError();
        EXPECT_EQ(t->width(), 32);
        EXPECT_EQ(t->GetPixel32(5, 5), (engine::Color32{255, 0, 255, 255}));
    }
    EXPECT_EQ(sprite->rect().width, 32);
    // This separates a broken image from a missing file: only the missing file logs a failure.
    EXPECT_EQ(console.Count("Asset加载失败"), 0u);
    // Records go by name and group, not by kind of asset, so the texture load and the sprite load
    // share one record with count 2.
    EXPECT_EQ(Records("UI/torn.png"), (Recs{{"login", 2}}));
}

TEST_F(ResourceManagerTest, SynchronousTextLoadsUseTheirKeys) {
    // This call takes the whole path, while LoadTextContentSync takes a name below Assets/Res;
    // TextKey shows that mapping for Config/a.txt.
    auto bytes = res->LoadTextBytesSync("Assets/Lua/Main.lua");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "print('main')");
    EXPECT_EQ(res->LoadTextContentSync("Config/a.txt"), "config a");
    EXPECT_EQ(ResourceManager::TextKey("Config/a.txt"), "Assets/Res/Config/a.txt");
    try {
        res->LoadTextBytesSync("Assets/Lua/Missing.lua");
        // Reached only if nothing was thrown. An exception of another type is not caught below and
        // fails the test as well.
        ADD_FAILURE() << "a missing script must be an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Assets/Lua/Missing.lua"), std::string::npos) << e.what();
    }
    // Synchronous text loads leave no record, so a caller has nothing to release afterwards.
    EXPECT_TRUE(res->AssetsDic().empty());
}

TEST_F(ResourceManagerTest, ContentScenesLoadAdditivelyAndUnload) {
    auto& scenes = engine::World::Instance().scenes();
    scenes.LoadScene(
        "Start", [](engine::Scene&) {}, engine::LoadSceneMode::Single);
    // Doubles as the completion flag. An invalid scene stores a text too, so the wait ends and the
    // comparison shows what went wrong.
    std::string location;
    res->LoadSceneAsync(
        "Scenes/Battle.scene",
        [&](const engine::content::SceneInstance& scene, const std::string& where) {
            location = scene.IsValid() ? where : "invalid";
        },
        engine::LoadSceneMode::Additive);
    ASSERT_TRUE(ContentSandbox::FramesUntil([&] { return !location.empty(); }));
    // The callback receives the whole path, not the shorter name that was asked for; the two
    // progress lines below use the shorter name.
    EXPECT_EQ(location, "Assets/Res/Scenes/Battle.scene");
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Battle");
    EXPECT_EQ(console.Count("开始加载非build场景[Scenes/Battle.scene]..."), 1u);
    EXPECT_EQ(console.Count("非build场景[Scenes/Battle.scene]加载完成,间隔"), 1u);

    bool unloaded = false;
    // Takes no scene name, so the manager has to know by itself which additive scene it loaded.
    res->UnloadAdditiveSceneAsync([&] { unloaded = true; });
    ASSERT_TRUE(ContentSandbox::FramesUntil([&] { return unloaded; }));
    EXPECT_EQ(scenes.GetSceneByName("Battle"), nullptr);
    // Arena is the root object of the scene file and must go together with its scene.
    EXPECT_EQ(engine::GameObject::Find("Arena"), nullptr);

    // A null callback is allowed on the failing path too; the log line is then the only sign of
    // the end.
    res->LoadSceneAsync("Scenes/Nope.scene", nullptr, engine::LoadSceneMode::Additive);
    ASSERT_TRUE(ContentSandbox::FramesUntil(
        [&] { return console.Count("Scene加载失败:Assets/Res/Scenes/Nope.scene") > 0; }));
}

TEST_F(ResourceManagerTest, BuildScenesLoadByNameAndLogTheWholeMilliseconds) {
    auto& world = engine::World::Instance();
    // The clock takes frames per second: 1 / 0.4 = 2.5 s. A load that spans one frame is therefore
    // logged as exactly 2500 milliseconds.
    world.SetClock({0.4f});  // every frame lasts 2.5 seconds
    world.scenes().AddBuildScene("Level", [](engine::Scene& s) { engine::GameObject::Create("Ground", &s); });
    auto* scenes = res->gameObject()->AddComponent<SceneManager>();
    engine::Scene* active = nullptr;
    scenes->LoadSceneAsync("Level", [&](engine::Scene* s) { active = s; });
    ASSERT_TRUE(ContentSandbox::FramesUntil([&] { return active != nullptr; }));
    EXPECT_EQ(active->name(), "Level");
    EXPECT_EQ(scenes->GetActiveScene(), active);
    EXPECT_EQ(console.Count("场景[Level]加载完成,间隔2500毫秒"), 1u);

    bool called = false;
    scenes->LoadSceneAsync("Unknown", [&](engine::Scene*) { called = true; });
    // Two frames are more than the load above needed by its log, so a callback for the unknown
    // scene would have had time to arrive.
    world.Frame();
    world.Frame();
    EXPECT_FALSE(called);
    EXPECT_EQ(console.Count("Unknown", engine::LogType::Error), 1u);
}

}  // namespace
