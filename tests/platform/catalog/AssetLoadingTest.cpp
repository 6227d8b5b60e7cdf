// Loads by key from a built content root and from a plain folder: every
// asset kind, shared loads and their release, content scenes, bad keys.
#include <gtest/gtest.h>

#include "ContentSandbox.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/TimelineAsset.h"
#include "platform/audio/Audio.h"
#include "platform/catalog/AssetLoader.h"
#include "platform/catalog/TextAsset.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Font.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"
#include "platform/render/VideoClip.h"

namespace {

using namespace engine;
using namespace engine::content;
using zeb::test::ContentSandbox;
using zeb::test::WriteFile;
namespace fs = std::filesystem;

// A component with one field of each shape prefabs set.
class Probe : public Behaviour {
  public:
    float speed = 0;
    std::string label;
    Vector3 offset{0, 0, 0};
    Color tint{};
    // These references read as null once their object is destroyed, which the tests below use to
    // see when something was unloaded.
    Ref<GameObject> target;
    Ref<Transform> body;
    Ref<Object> icon;
    // Stays at -1 until Awake runs and then holds the speed seen at that moment. It therefore
    // tells both whether the component woke and whether its fields were filled in before. It is
    // not registered as a field, so content cannot set it.
    float speedAtAwake = -1;
    void Awake() override { speedAtAwake = speed; }
};

// The strings are the names used under "type" and "fields" in the prefab and scene files, so they
// must match that JSON exactly.
void RegisterProbe() {
    TypeRegistry::Instance()
        .Register<Probe>("Probe", "Test")
        .Base<Behaviour>()
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("offset", &Probe::offset)
        .Field("tint", &Probe::tint)
        .Field("target", &Probe::target)
        .Field("body", &Probe::body)
        .Field("icon", &Probe::icon);
}

// Wraps a body as an MP4 box: a big-endian size, a four-letter type, then the content. The size
// counts its own 4 bytes and the type's 4, so a body of 8 bytes gives 16. Calls nest, because a
// box's body may itself be boxes.
std::string Box(const std::string& type, const std::string& body) {
    std::uint32_t size = static_cast<std::uint32_t>(body.size() + 8);
    std::string out{char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return out + type + body;
}

std::string Be32(std::uint32_t v) {
    // The braces make a string of four characters, zero bytes included, where a C string would end
    // at the first zero.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// 2 s of 320x240 video at 30 frames per second.
std::string MakeMp4() {
    // 1000 ticks per second and a duration of 2000 ticks make 2 s; the zeros before them are the
    // version with its flags and the two dates.
    std::string mvhd = Be32(0) + Be32(0) + Be32(0) + Be32(1000) + Be32(2000) + std::string(80, '\0');
    // Width and height come after 76 bytes of other header fields and are 16.16 fixed point, hence
    // the shift by 16.
    std::string tkhd = std::string(76, '\0') + Be32(320u << 16) + Be32(240u << 16);
    // The track has its own clock: 1200 ticks at 600 per second, again 2 s.
    std::string mdhd = Be32(0) + Be32(0) + Be32(0) + Be32(600) + Be32(1200) + Be32(0);
    std::string hdlr = Be32(0) + Be32(0) + "vide" + std::string(13, '\0');
    // One run of 60 samples, each 20 ticks long: 60 * 20 = 1200 ticks fills the track, and 600 /
    // 20 = 30 frames per second.
    std::string stts = Be32(0) + Be32(1) + Be32(60) + Be32(20);
    std::string trak =
        Box("trak", Box("tkhd", tkhd) + Box("mdia", Box("mdhd", mdhd) + Box("hdlr", hdlr) +
                                                        Box("minf", Box("stbl", Box("stts", stts)))));
    return Box("ftyp", "isom" + Be32(0)) + Box("moov", Box("mvhd", mvhd) + trak);
}

// A TrueType header with one name table naming the family "Zebu".
std::string MakeTtf() {
    // The lengths are given explicitly because the data is full of zero bytes. The strings begin
    // at 0x12 = 18, after the 6-byte table header and one 12-byte record. That record names the
    // family (name id 1) for Windows Unicode in US English, with 8 bytes of text: four letters at
    // two bytes each, high byte first.
    std::string name = std::string("\0\0\0\1\0\x12", 6) + std::string("\0\3\0\1\x04\x09\0\1\0\x08\0\0", 12) +
                       std::string("\0Z\0e\0b\0u", 8);
    // The sfnt version and a table count of 1, followed by three search fields left at zero, 12
    // bytes in all.
    std::string header = Be32(0x00010000) + std::string("\0\1\0\0\0\0\0\0", 8);
    // The directory entry takes 16 bytes, so the table itself starts at 12 + 16 = 28.
    return header + "name" + Be32(0) + Be32(28) + Be32(static_cast<std::uint32_t>(name.size())) + name;
}

class AssetLoading : public ::testing::Test {
  protected:
    // Must be declared before src and shipped, whose initialisers call root(); members are
    // initialised in order of declaration.
    ContentSandbox sandbox;
    fs::path src = sandbox.root() / "src";
    fs::path shipped = sandbox.root() / "app" / "StreamingAssets";

    void SetUp() override {
        // Registered before anything is loaded, since prefabs and scenes create the component from
        // its type name.
        RegisterProbe();
        WriteFile(src / "Assets/Res/UI/icon.png", zeb::test::MakePng(4, 2));
        // Starts with a UTF-8 byte order mark, which must not appear in the loaded text.
        WriteFile(src / "Assets/Res/Config/a.txt", "\xEF\xBB\xBFhello");
        WriteFile(src / "Assets/Res/Audio/beep.wav", zeb::test::MakeWav(2, 8000, 0.5));
        WriteFile(src / "Assets/Res/Fonts/Zebu.ttf", MakeTtf());
        WriteFile(src / "Assets/Res/Video/intro.mp4", MakeMp4());
        WriteFile(
            src / "Assets/Res/Fx/Unlit.shader",
            R"({"name":"Test/Unlit","properties":[{"name":"_Color","type":"Color","default":[1,1,1,1]},)"
            R"({"name":"_MainTex","type":"Texture"}]})");
        // Refers to the shader and the icon by key, so loading the material brings in two more
        // assets.
        WriteFile(
            src / "Assets/Res/Fx/Glow.mat",
            R"({"shader":{"$asset":"Assets/Res/Fx/Unlit.shader"},"keywords":["_GLOW"],"floats":{"_Cutoff":0.25},)"
            R"("textures":{"_MainTex":{"$asset":"Assets/Res/UI/icon.png"}}})");
        WriteFile(src / "Assets/Res/Fx/Mirror.rendertexture", R"({"width":128,"height":64,"depth":16})");
        // The clip ends at 1 + 2.5 = 3.5, which is the duration expected of the timeline.
        WriteFile(src / "Assets/Res/Anim/Intro.playable",
                  R"({"tracks":[{"name":"Walk","clips":[{"name":"a","start":1,"duration":2.5}]}]})");
        // No default state is given, so the first one, Idle, has to be chosen.
        WriteFile(
            src / "Assets/Res/Anim/Hero.controller",
            R"({"parameters":[{"name":"speed","type":"Float"}],"layers":[{"states":[{"name":"Idle","motion":"Idle"}]}]})");
        // Holds a value for each kind of field. The $ref paths start at the prefab's root and lead
        // to children listed later in the file, one of them inactive. The component of unknown
        // type must not make the load fail.
        WriteFile(src / "Assets/Res/UI/Hero.prefab", R"({
            "name": "Hero", "layer": 3, "tag": "Player", "transform": {"position": [1, 2, 3]},
            "components": [
              {"type": "Probe", "fields": {"speed": 2.5, "label": "hi", "offset": [1, 2, 3], "tint": [1, 0, 0],
                "target": {"$ref": "Body/Hand"}, "body": {"$ref": "Body"},
                "icon": {"$asset": "Assets/Res/UI/icon.png", "$type": "Sprite"}}},
              {"type": "NoSuchType"}],
            "children": [{"name": "Body", "active": false, "children": [{"name": "Hand"}]}]})");
        WriteFile(src / "Assets/Res/Scenes/Battle.scene",
                  R"({"roots":[{"name":"Arena","components":[{"type":"Probe","fields":{"speed":7,)"
                  R"("icon":{"$asset":"Assets/Res/UI/icon.png"}}}]},{"name":"Sky"}]})");
        // This file and the two after it are well-formed JSON with faulty content. The build takes
        // them, and the fault is reported when their key is loaded.
        WriteFile(src / "Assets/Res/Anim/Broken.controller",
                  R"({"layers":[{"states":[{"name":"Idle"}],"transitions":[{"from":"Idle","to":"Run"}]}]})");
        WriteFile(src / "Assets/Res/Anim/Backwards.playable",
                  R"({"tracks":[{"name":"T","clips":[{"name":"c","start":1,"duration":-2}]}]})");
        WriteFile(
            src / "Assets/Res/Anim/Strange.playable",
            R"({"tracks":[{"name":"T","clips":[{"name":"c","duration":1,"playable":{"type":"Nope"}}]}]})");
        // Runs last because it packs what has been written under src; a file added afterwards
        // would not be in the built content.
        ContentSandbox::Build(src, shipped, "1.0.0");
    }

    // Loads a key, waits for it and expects success. It uses EXPECT because gtest's ASSERT macros
    // need a function returning void, so callers check the result themselves before using it. The
    // returned operation carries one reference, which the caller may give back with Release.
    std::shared_ptr<AssetOperation> LoadNow(const std::string& key, AssetKind kind) {
        auto op = LoadAssetAsync(key, kind);
        EXPECT_TRUE(ContentSandbox::FramesUntilDone(op)) << key;
        EXPECT_TRUE(op->Succeeded()) << key << ": " << op->error();
        return op;
    }
};

TEST_F(AssetLoading, EveryKindBecomesItsEngineObject) {
    auto text = LoadNow("Assets/Res/Config/a.txt", AssetKind::Text);
    EXPECT_EQ(text->ResultAs<TextAsset>()->text(), "hello");

    // The kind requested, not the file's extension, decides the object: the same PNG is loaded as
    // a texture here and as a sprite below.
    auto texture = LoadNow("Assets/Res/UI/icon.png", AssetKind::Texture)->ResultAs<Texture2D>();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 4);
    EXPECT_EQ(texture->GetPixel32(3, 1), (Color32{30, 10, 7, 255}));

    auto sprite = LoadNow("Assets/Res/UI/icon.png", AssetKind::Sprite)->ResultAs<Sprite>();
    ASSERT_TRUE(sprite && sprite->texture());
    // The sprite covers the whole 4 by 2 image.
    EXPECT_EQ(sprite->rect(), (Rect{0, 0, 4, 2}));
    // Bytes that are no image load as a broken texture, which draws magenta.
    auto broken = LoadNow("Assets/Res/Config/a.txt", AssetKind::Texture)->ResultAs<Texture2D>();
    ASSERT_TRUE(broken);
    // LoadNow has already checked that the operation succeeded, so bad image data shows up on the
    // texture and not as a failed load.
    EXPECT_TRUE(broken->decodeFailed());

    auto clip = LoadNow("Assets/Res/Audio/beep.wav", AssetKind::Audio)->ResultAs<AudioClip>();
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(clip->channels(), 2);

    auto font = LoadNow("Assets/Res/Fonts/Zebu.ttf", AssetKind::Font)->ResultAs<Font>();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->fontNames(), std::vector<std::string>{"Zebu"});

    auto video = LoadNow("Assets/Res/Video/intro.mp4", AssetKind::Video)->ResultAs<VideoClip>();
    ASSERT_TRUE(video);
    EXPECT_DOUBLE_EQ(video->length(), 2.0);
    EXPECT_EQ(video->width(), 320);
    EXPECT_DOUBLE_EQ(video->frameRate(), 30.0);

    auto rt =
        LoadNow("Assets/Res/Fx/Mirror.rendertexture", AssetKind::RenderTexture)->ResultAs<RenderTexture>();
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->height(), 64);
    EXPECT_EQ(rt->depth(), 16);

    auto timeline = LoadNow("Assets/Res/Anim/Intro.playable", AssetKind::Timeline)->ResultAs<PlayableAsset>();
    ASSERT_TRUE(timeline);
    // Start 1 plus duration 2.5 of the only clip.
    EXPECT_DOUBLE_EQ(timeline->duration(), 3.5);

    auto controller = LoadNow("Assets/Res/Anim/Hero.controller", AssetKind::AnimatorController)
                          ->ResultAs<RuntimeAnimatorController>();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->layers().at(0).defaultState, "Idle");
}

TEST_F(AssetLoading, MaterialHoldsItsShaderAndTextureUntilReleased) {
    auto op = LoadNow("Assets/Res/Fx/Glow.mat", AssetKind::Material);
    auto* material = op->ResultAs<Material>();
    ASSERT_TRUE(material && material->shader());
    EXPECT_EQ(material->shader()->name(), "Test/Unlit");
    // A loaded shader can be found by the name inside its file, which differs from its key.
    EXPECT_EQ(Shader::Find("Test/Unlit"), material->shader());
    EXPECT_EQ(material->GetColor("_Color"), (Color{1, 1, 1, 1}));  // the shader's default
    EXPECT_FLOAT_EQ(material->GetFloat("_Cutoff"), 0.25f);
    EXPECT_TRUE(material->IsKeywordEnabled("_GLOW"));
    // The reference watches the texture without keeping it alive, so it can show below that the
    // texture is gone.
    Ref<Texture> texture(material->mainTexture());
    ASSERT_TRUE(texture);
    // The material, its shader and its texture.
    EXPECT_EQ(AssetLoader::Instance().LoadedAssetCount(), 3u);

    EXPECT_TRUE(Release(op));
    EXPECT_FALSE(texture);  // the dependency went with the material
    EXPECT_EQ(Shader::Find("Test/Unlit"), nullptr);
    EXPECT_EQ(AssetLoader::Instance().LoadedAssetCount(), 0u);
    // The single reference was given back above, so a second release is refused.
    EXPECT_FALSE(Release(op));
}

TEST_F(AssetLoading, PrefabIsASleepingTemplateWithItsFieldsAndReferences) {
    auto op = LoadNow("Assets/Res/UI/Hero.prefab", AssetKind::Prefab);
    auto* hero = op->ResultAs<GameObject>();
    ASSERT_TRUE(hero);
    EXPECT_EQ(GameObject::Find("Hero"), nullptr);  // templates are not in play
    auto* probe = hero->GetComponent<Probe>();
    ASSERT_TRUE(probe);
    // Still the initial value: loading a template does not wake its components.
    EXPECT_EQ(probe->speedAtAwake, -1);
    EXPECT_EQ(probe->label, "hi");
    EXPECT_EQ(probe->offset, Vector3(1, 2, 3));
    // The file gives three numbers for tint, and the missing alpha becomes 1.
    EXPECT_EQ(probe->tint, (Color{1, 0, 0, 1}));
    EXPECT_EQ(probe->target.get(), hero->transform()->Find("Body/Hand")->gameObject());
    EXPECT_EQ(probe->body.get(), hero->transform()->Find("Body"));
    // The $type in the prefab asks for a sprite; the field itself would accept any Object.
    ASSERT_TRUE(dynamic_cast<Sprite*>(probe->icon.get()));

    GameObject* clone = Instantiate(hero);
    auto* cloned = clone->GetComponent<Probe>();
    EXPECT_FLOAT_EQ(cloned->speedAtAwake, 2.5f);  // fields were in place before it woke
    EXPECT_EQ(clone->layer(), 3);
    EXPECT_EQ(clone->transform()->localPosition(), Vector3(1, 2, 3));
    EXPECT_FALSE(clone->transform()->Find("Body")->gameObject()->activeSelf());
    // References inside the prefab are remapped on cloning, so the clone points to its own Hand
    // and not to the template's.
    EXPECT_EQ(cloned->target.get(), clone->transform()->Find("Body/Hand")->gameObject());

    // Taken before the release, because the raw pointer hero must not be used after it.
    Ref<GameObject> templateRef(hero);
    Release(op);
    EXPECT_FALSE(templateRef);
    EXPECT_TRUE(clone->GetComponent<Probe>());  // instances are the scene's, not the asset's
}

TEST_F(AssetLoading, LoadsOfOneKeyShareTheAssetAndTheLastReleaseUnloadsIt) {
    auto first = LoadNow("Assets/Res/UI/icon.png", AssetKind::Texture);
    auto second = LoadAssetAsync("Assets/Res/UI/icon.png", AssetKind::Texture);
    EXPECT_TRUE(second->isDone());  // already loaded: done in the same frame
    // Both calls return the same operation object, which counts its users, so each load needs a
    // release of its own.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->referenceCount(), 2);
    Ref<Texture2D> texture(first->ResultAs<Texture2D>());

    EXPECT_TRUE(Release(second));
    EXPECT_TRUE(IsValid(first));
    EXPECT_TRUE(texture);
    EXPECT_TRUE(Release(first));
    EXPECT_FALSE(IsValid(first));
    EXPECT_FALSE(texture);
    // The caller still holds the operation, but its result has been cleared and does not dangle.
    EXPECT_EQ(first->Result(), nullptr);
    // Releasing the last reference destroys the asset while its bundle stays open; closing that
    // takes this separate call.
    EXPECT_EQ(AssetLoader::Instance().UnloadUnused(), 1u);  // its bundle closes once nothing uses it
    EXPECT_EQ(AssetLoader::Instance().OpenBundleCount(), 0u);
}

TEST_F(AssetLoading, AFixedStepRunLoadsLocalContentInTheNextFrameEveryTime) {
    // Initialisation, catalog, read and decode all settle inside one frame.
    auto op = LoadAssetAsync("Assets/Res/UI/Hero.prefab", AssetKind::Prefab);
    // The first load also has to initialise the system, so it cannot finish inside the call as a
    // repeated load does.
    EXPECT_FALSE(op->isDone());
    World::Instance().Frame();
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(op->Succeeded()) << op->error();
}

TEST_F(AssetLoading, ContentScenesLoadSingleAndAdditiveAndUnload) {
    auto& scenes = World::Instance().scenes();
    // Gives the World a scene with one object, whose survival tells an additive load from a single
    // one.
    scenes.LoadScene(
        "Start", [](Scene& s) { GameObject::Create("Old", &s); }, LoadSceneMode::Single);
    auto additive = LoadSceneAsync("Assets/Res/Scenes/Battle.scene", LoadSceneMode::Additive);
    ASSERT_TRUE(ContentSandbox::FramesUntilDone(additive));
    ASSERT_TRUE(additive->Succeeded()) << additive->error();
    Scene* battle = additive->Result().scene();
    ASSERT_TRUE(battle);
    EXPECT_EQ(battle->name(), "Battle");
    EXPECT_EQ(battle->path(), "Assets/Res/Scenes/Battle.scene");
    EXPECT_EQ(battle->rootCount(), 2);
    EXPECT_TRUE(GameObject::Find("Old"));
    auto* probe = GameObject::Find("Arena")->GetComponent<Probe>();
    EXPECT_FLOAT_EQ(probe->speedAtAwake, 7.0f);
    // A copy of the reference, needed because the probe itself disappears with its scene.
    Ref<Object> icon = probe->icon;
    EXPECT_TRUE(icon);

    auto unload = UnloadSceneAsync(additive);
    ASSERT_TRUE(ContentSandbox::FramesUntilDone(unload));
    EXPECT_TRUE(unload->Succeeded());
    EXPECT_FALSE(additive->Result().IsValid());
    EXPECT_FALSE(icon);  // the scene's assets went with it
    EXPECT_TRUE(GameObject::Find("Old"));
    // The operation's scene is already gone, so a second unload reports failure instead of
    // touching another scene.
    EXPECT_FALSE(UnloadSceneAsync(additive)->Succeeded());

    // The last argument holds activation back. The operation completes and the old scene is gone,
    // but the new objects stay out of reach until Activate is called.
    auto single = LoadSceneAsync("Assets/Res/Scenes/Battle.scene", LoadSceneMode::Single, false);
    ASSERT_TRUE(ContentSandbox::FramesUntilDone(single));
    EXPECT_FALSE(GameObject::Find("Old"));
    EXPECT_FALSE(GameObject::Find("Arena"));  // not activated yet
    single->Activate();
    EXPECT_TRUE(GameObject::Find("Arena"));
}

TEST_F(AssetLoading, BadKeysAndBadBytesFailWithTheReason) {
    // The reason is a part of the expected message, so wording around it may change without
    // breaking the test.
    struct Case {
        std::string key;
        AssetKind kind;
        const char* reason;
    };
    // The cases run from the key inwards: one not in the catalog, one that climbs out with "..",
    // bytes that do not fit the requested kind, and files that parse but fail their own checks.
    const Case cases[] = {
        {"Assets/Res/UI/missing.png", AssetKind::Texture,
         "Content key \"Assets/Res/UI/missing.png\" is not in the catalog"},
        {"Assets/../../etc/passwd", AssetKind::Text, "not a valid content key"},
        {"Assets/Res/Config/a.txt", AssetKind::Prefab, "not a JSON object"},
        {"Assets/Res/UI/icon.png", AssetKind::Audio, "not a RIFF/WAVE"},
        {"Assets/Res/Anim/Broken.controller", AssetKind::AnimatorController,
         "animator controller \"Broken\": transition to unknown state \"Run\" in layer \"Base Layer\""},
        {"Assets/Res/Anim/Backwards.playable", AssetKind::Timeline,
         "timeline \"Backwards\": clip \"c\" of track \"T\" has a negative duration"},
        {"Assets/Res/Anim/Strange.playable", AssetKind::Timeline, "has an unknown playable type \"Nope\""},
    };
    for (const Case& c : cases) {
        auto op = LoadAssetAsync(c.key, c.kind);
        // Asserted, because status and error mean something only once the operation has finished.
        ASSERT_TRUE(ContentSandbox::FramesUntilDone(op)) << c.key;
        EXPECT_EQ(op->status(), OperationStatus::Failed) << c.key;
        EXPECT_NE(op->error().find(c.reason), std::string::npos) << c.key << ": " << op->error();
    }
    // Nothing was released above, so a failed load must not leave an entry behind.
    EXPECT_EQ(AssetLoader::Instance().LoadedAssetCount(), 0u);  // failures are not kept
}

TEST_F(AssetLoading, ACorruptedShippedBundleFailsOnlyItsOwnKeys) {
    // The bundle is looked up by the start of its name, which comes from the folder
    // Assets/Res/Config.
    for (auto& file : fs::directory_iterator(shipped / "Android"))
        if (file.path().filename().string().starts_with("assets_res_config_")) {
            std::string bytes = zeb::test::ReadFile(file.path());
            // An XOR with a non-zero value is certain to change the byte, and the file keeps its
            // length, so the damage lies in the content alone.
            bytes[bytes.size() / 3] ^= 0x55;
            WriteFile(file.path(), bytes);
        }
    auto broken = LoadAssetAsync("Assets/Res/Config/a.txt", AssetKind::Text);
    ASSERT_TRUE(ContentSandbox::FramesUntilDone(broken));
    EXPECT_FALSE(broken->Succeeded());
    EXPECT_NE(broken->error().find("assets_res_config_"), std::string::npos) << broken->error();
    // The icon lives in a different bundle, so it must still load after the failure.
    LoadNow("Assets/Res/UI/icon.png", AssetKind::Texture);
}

TEST_F(AssetLoading, APlainFolderServesItsFilesByPath) {
    fs::path folder = sandbox.root() / "plain";
    WriteFile(folder / "Assets/Lua/Main.lua", "return 1");
    // Replaces the built content set up by the fixture with a folder that has had no build step.
    sandbox.Configure(folder, folder / "StreamingAssets");
    auto init = Initialize();
    // Finished within the call, with no frame run in between.
    EXPECT_TRUE(init->isDone());
    auto op = LoadAssetAsync("Assets/Lua/Main.lua", AssetKind::Text);
    // Completes the load on the spot, where the other tests let World frames pass.
    op->WaitForCompletion();
    ASSERT_TRUE(op->Succeeded()) << op->error();
    EXPECT_EQ(op->ResultAs<TextAsset>()->text(), "return 1");
    auto missing = LoadAssetAsync("Assets/Lua/Nope.lua", AssetKind::Text);
    missing->WaitForCompletion();
    // The wording differs from the catalog's message for an absent key, since here the key is
    // looked for as a path in the folder.
    EXPECT_NE(missing->error().find("No content for key \"Assets/Lua/Nope.lua\""), std::string::npos);
    auto size = GetDownloadSizeAsync("Assets/Lua/Main.lua");
    ASSERT_TRUE(size->isDone());
    // The file is already local, so nothing would have to be downloaded.
    EXPECT_EQ(size->Result(), 0);
}

}  // namespace
