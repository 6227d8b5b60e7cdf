// LuaHelper's operations through the real host: managers, objects, script
// callbacks, QR codes, block textures, mesh UVs, levels of detail, quality,
// tweens, dialogs, scene queries, and files kept inside the game's folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/anim/PlayableDirector.h"
#include "platform/anim/TimelineAsset.h"
#include "platform/core/Transform.h"
#include "platform/physics/NavMesh.h"
#include "platform/render/Camera.h"
#include "platform/render/LODGroup.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Texture.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/QrCodec.h"
#include "platform/services/Tween.h"
#include "platform/system/DeviceServices.h"
#include "platform/system/Input.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Graphic.h"
#include "script/GamePaths.h"
#include "script/LuaHelper.h"
#include "script/ScriptHostTest.h"
#include "support/ConsoleCapture.h"

namespace {

namespace fs = std::filesystem;
using ScriptKit::LuaHelper;

// Runs the script helper's operations on a booted host, mostly through Lua. A typical test has Run
// store its results in Lua globals and Eval read them back, while engine objects, service counters
// and the captured console show the effects outside the script. Bad arguments are expected as
// ScriptError when the call comes from Lua, and as standard exceptions when C++ calls the helper
// directly. The services a test changes are process-wide, so the fixture resets them after each
// test.
class Helper : public zebtest::ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Boot();
    }
    // The base teardown comes last. A tween from KelmoraTo calls a Lua function, so tweens are
    // ended while the host is still there.
    void TearDown() override {
        engine::DeviceServices::Reset();
        engine::QualitySettings::Reset();
        engine::Tweens::KillAll();
        engine::NavMesh::Clear();
        ScriptHostTest::TearDown();
    }
    std::string persistent() { return engine::Application::persistentDataPath(); }
};

// Hands the pixels to the decoder as plain bytes, four to a pixel, so a 256 by 256 texture gives
// 262144 bytes. Callers must test the result before they use it.
std::optional<engine::QrDecoded> Decode(const engine::Texture2D& t) {
    const auto& px = t.GetPixels32();
    return engine::DecodeQr(reinterpret_cast<const std::uint8_t*>(px.data()), px.size() * 4, t.width(),
                            t.height(), engine::PixelLayout::RGBA32);
}

TEST_F(Helper, ManagersTypesAndObjects) {
    Run(R"(
        local H = ScriptKit.LuaHelper
        native = H.GetNativeManager()
        ok = native ~= nil and native.NetworkName == "unknow" and H.GetNetManager() ~= nil
             and H.GetResManager() ~= nil and H.GetGameManager() ~= nil
        typeName = H.GetType("ScriptKit.NativeManager")
        noType = H.GetType("NativeManager") == nil and H.GetType("No.Such") == nil
        parent = GameObject.New("Parent")
        for _, n in ipairs({"a", "b", "c"}) do GameObject.New(n).transform:SetParent(parent.transform) end
        local names = {}
        for _, c in ipairs(H.GetChildren(parent)) do names[#names + 1] = c.name end
        children = table.concat(names, ",")
        copy = H.Instantiate(parent, parent.transform)
        copyOk = copy.transform.parent == parent.transform and #H.GetChildren(copy) == 3
        nilIsNull = H.ObjectIsNull(nil) and not H.ObjectIsNull(parent)
        Object.Destroy(copy)
        destroyedIsNull = H.ObjectIsNull(copy)
        local roots = {}
        for _, r in ipairs(H.GetRootGameObjectBySceneIdx(0)) do roots[r.name] = true end
        rootsOk = roots.Parent and not roots.a
    )");
    EXPECT_TRUE(Eval<bool>("ok"));
    // Types are looked up by their full name; the same name without its namespace finds nothing.
    EXPECT_EQ(Eval<std::string>("typeName"), "ScriptKit.NativeManager");
    EXPECT_TRUE(Eval<bool>("noType"));
    EXPECT_EQ(Eval<std::string>("children"), "a,b,c");
    // The object is copied under itself, and the copy must have the three original children, not
    // itself as a fourth.
    EXPECT_TRUE(Eval<bool>("copyOk"));
    EXPECT_TRUE(Eval<bool>("nilIsNull"));
    // The Lua variable still holds a value after Destroy, so comparing it with nil wouldn't help.
    // The helper reports it as null at once, without a frame in between.
    EXPECT_TRUE(Eval<bool>("destroyedIsNull"));
    // The script's expression is nil, not false, when Parent is missing; comparing with true makes
    // it a boolean in each case.
    EXPECT_TRUE(Eval<bool>("rootsOk == true"));
    // An index of 7 has to raise, not answer with an empty list.
    EXPECT_THROW(Run("ScriptKit.LuaHelper.GetRootGameObjectBySceneIdx(7)"), engine::lua::ScriptError);
}

TEST_F(Helper, ScriptCallbacksWarnWithTheLength) {
    zeb::test::ConsoleCapture console;
    Run(R"(
        got = nil
        ScriptKit.LuaHelper.OnCallLuaFunc("a\0b", function(d) got = d end)
        ScriptKit.LuaHelper.OnJsonCallFunc('{"k":"中😀"}', function(d) json = d end)
        ScriptKit.LuaHelper.OnCallLuaFunc("xy", nil)
    )");
    // The explicit length is needed because the text holds a zero byte, at which a plain literal
    // would be cut to "a".
    EXPECT_EQ(Eval<std::string>("got"), std::string("a\0b", 3));
    EXPECT_EQ(Eval<std::string>("json"), R"({"k":"中😀"})");
    EXPECT_EQ(console.Count("OnCallLuaFunc length:>>3", engine::LogType::Warning), 1u);
    // The call without a function still warns with its length and doesn't raise.
    EXPECT_EQ(console.Count("OnCallLuaFunc length:>>2", engine::LogType::Warning), 1u);
    // Eleven UTF-16 units (the emoji takes two), although the UTF-8 text has fifteen bytes.
    EXPECT_EQ(console.Count(R"(OnJsonCallback data:>>{"k":"中😀"} lenght:>>11)", engine::LogType::Warning),
              1u);
}

TEST_F(Helper, TriggerBridgesWarnLikeBehaviourBridgesAndRunNoAwake) {
    zeb::test::ConsoleCapture console;
    Run(R"(
        local H = ScriptKit.LuaHelper
        local go = GameObject.New("Gate")
        awoke = false
        first = H.AddTriggerBehaviour(go, "Gate", {"OnAwake"}, {function() awoke = true end})
        again = H.AddTriggerBehaviour(go, "Gate", {"OnAwake"}, {print})
        empty = H.AddTriggerBehaviour(go, "Other", {}, {})
    )");
    // The second call fails because the name is taken on that object, the third because its lists
    // are empty. awoke stays false although OnAwake was registered and accepted.
    EXPECT_TRUE(Eval<bool>("first ~= nil and again == nil and empty == nil and not awoke"));
    EXPECT_EQ(console.Count("[AddTriggerBehaviour] 要添加脚本名字已经存在", engine::LogType::Warning), 1u);
    EXPECT_EQ(console.Count("[AddTriggerBehaviour] callback is null", engine::LogType::Warning), 1u);
}

TEST_F(Helper, QrCodesFollowTheirLevelAndOrientation) {
    Run(R"(
        local go = GameObject.New("QR")
        raw = go:AddComponent("RawImage")
        image = GameObject.New("QRImage"):AddComponent("Image")
        ScriptKit.LuaHelper.CreatQR(raw, "zeb:upright", 256, 256)
        ScriptKit.LuaHelper.CreatQR(image, "zeb:mirrored", 300, 300)
        colours = ScriptKit.LuaHelper.Encode("zeb", 64, 64)
    )");
    auto* raw = engine::GameObject::Find("QR")->GetComponent<engine::RawImage>();
    // The image holds its texture by a base type; the cast gives null for a missing texture or
    // another kind, and the assertion below stops the test then.
    auto* upright = dynamic_cast<engine::Texture2D*>(raw->texture.get());
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width(), 256);
    auto a = Decode(*upright);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "zeb:upright");
    // The two targets differ: a RawImage gets level L and an upright code, an Image gets level M
    // and a mirrored one.
    EXPECT_EQ(a->errorCorrection, "L");
    EXPECT_FALSE(a->mirrored);

    auto* image = engine::GameObject::Find("QRImage")->GetComponent<engine::Image>();
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->rect(), (engine::Rect{0, 0, 300, 300}));
    // The pivot is in pixels: 150 is half of 300, the middle of the sprite.
    EXPECT_EQ(image->sprite->pivot(), engine::Vector2(150, 150));
    auto b = Decode(*image->sprite->texture());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text, "zeb:mirrored");
    EXPECT_EQ(b->errorCorrection, "M");
    EXPECT_TRUE(b->mirrored);

    // One colour for each pixel, 4096 in all.
    EXPECT_EQ(Eval<int>("#colours"), 64 * 64);
    EXPECT_TRUE(Eval<bool>("colours[1].r == 1 and colours[1].a == 1"));  // the quiet zone is light
    // Width and height must be equal.
    EXPECT_THROW(Run("ScriptKit.LuaHelper.GenerateQRCode('x', 300, 200)"), engine::lua::ScriptError);
    // This size would mean 16,777,216 colours, and it is refused.
    EXPECT_THROW(Run("ScriptKit.LuaHelper.Encode('x', 4096, 4096)"), engine::lua::ScriptError);
}

TEST_F(Helper, CombineMeshUVsPlacesEachMeshInItsRectangle) {
    Run(R"(
        local uvs = ScriptKit.LuaHelper.CombineMeshUVs(
            {Rect.New(0, 0, 0.5, 0.5), Rect.New(0.5, 0, 0.5, 0.5)}, {{Vector2.New(1, 1)}, {Vector2.New(1, 1)}})
        out = string.format("%d %.2f,%.2f %.2f,%.2f", #uvs, uvs[1].x, uvs[1].y, uvs[2].x, uvs[2].y)
    )");
    // Each point is scaled by its rectangle's size and moved by its corner. (1, 1) becomes 0 + 1 ×
    // 0.5 = 0.5 in the first rectangle, and x = 0.5 + 1 × 0.5 = 1 in the second.
    EXPECT_EQ(Eval<std::string>("out"), "2 0.50,0.50 1.00,0.50");
    // One rectangle for two meshes: the lists must match in length.
    EXPECT_THROW(Run("ScriptKit.LuaHelper.CombineMeshUVs({Rect.New(0, 0, 1, 1)}, {{}, {}})"),
                 engine::lua::ScriptError);
}

// 8x8 DXT1 textures: 2x2 blocks of 8 bytes; each block's bytes carry the
// texture's mark and the block's number.
std::unique_ptr<engine::Texture2D> MarkedTexture(std::uint8_t mark) {
    auto t = std::make_unique<engine::Texture2D>(8, 8, engine::TextureFormat::DXT1, false);
    std::vector<std::uint8_t> raw(32);
    // i / 8 is the block number, 0 to 3, so mark 0x10 gives eight bytes each of 0x10, 0x11, 0x12
    // and 0x13. A misplaced block can then be traced to its texture and its position.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(mark + i / 8);
    t->LoadRawTextureData(raw);
    return t;
}

TEST_F(Helper, Combine4x4PutsEachTextureInItsQuarter) {
    auto t1 = MarkedTexture(0x10), t2 = MarkedTexture(0x20), t3 = MarkedTexture(0x30),
         t4 = MarkedTexture(0x40);
    // Only tex1: bottom-left quarter, the rest zero bytes.
    engine::Texture2D* alone = LuaHelper::Combine4x4(true, t1.get(), nullptr, nullptr);
    ASSERT_TRUE(alone);
    // Twice the source width, even though just one of the quarters is filled.
    EXPECT_EQ(alone->width(), 16);
    EXPECT_EQ(alone->format(), engine::TextureFormat::DXT1);
    EXPECT_TRUE(alone->isLinear());
    EXPECT_FALSE(alone->isReadable());
    // The texture gives up its readable copy, so the checks below look at the uploaded blocks.
    EXPECT_THROW(alone->GetRawTextureData(), std::runtime_error);

    // 16 by 16 pixels are 4 by 4 blocks of 8 bytes, 128 bytes in all.
    std::vector<std::uint8_t> onlyTex1(128, 0);
    // A source row has two blocks and a target row four, so the block at row r, column c moves
    // from number r * 2 + c to r * 4 + c. For row 1, column 0 that means the bytes 0x12 start at
    // offset 32.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 8; ++k)
                onlyTex1[(r * 4 + c) * 8 + k] = static_cast<std::uint8_t>(0x10 + r * 2 + c);
    EXPECT_EQ(alone->uploadedBlocks(), onlyTex1);

    // The second texture goes to the right of the first, the third above the first and the fourth
    // above the second.
    engine::Texture2D* all = LuaHelper::Combine4x4(false, t1.get(), t2.get(), t3.get(), t4.get());
    ASSERT_TRUE(all);
    // Block grid 4x4, row 0 at the bottom: the mark of each block.
    const std::uint8_t grid[4][4] = {{0x10, 0x11, 0x20, 0x21},
                                     {0x12, 0x13, 0x22, 0x23},
                                     {0x30, 0x31, 0x40, 0x41},
                                     {0x32, 0x33, 0x42, 0x43}};
    std::vector<std::uint8_t> expected(128, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 8; ++k) expected[(r * 4 + c) * 8 + k] = grid[r][c];
    EXPECT_EQ(all->uploadedBlocks(), expected);

    // A pixel format is not combined.
    engine::Texture2D rgba(8, 8);
    zeb::test::ConsoleCapture console;
    // An unsupported format gives null and a log line, not an exception.
    EXPECT_EQ(LuaHelper::Combine4x4(false, &rgba, nullptr, nullptr), nullptr);
    EXPECT_EQ(console.Count("Not supported.", engine::LogType::Log), 1u);
    std::vector<std::uint8_t> small(16);
    // 32 source bytes meet a target of 16; a copy that would pass the target's end is refused, not
    // cut short.
    EXPECT_THROW(LuaHelper::CombineBlocks(std::vector<std::uint8_t>(32), small, 8, 0, 8, 4, 8, 16),
                 std::out_of_range);
    // 2147483647 is the largest 32-bit signed value, so adding to it or multiplying it would
    // overflow. Such sizes must be refused before they can wrap round to an offset that looks
    // valid.
    EXPECT_THROW(LuaHelper::CombineBlocks({}, small, 2147483647, 2147483647, 8, 1, 64, 2147483647),
                 std::invalid_argument);
    EXPECT_THROW(LuaHelper::CombineBlocks({}, small, 0, 0, 8, 4, -8, 16), std::invalid_argument);
}

TEST_F(Helper, QualityOnlyChangesForAnotherLevel) {
    auto log = RecordLog();
    auto& facade = ZebFramework::Log::Instance();
    // Lowers the shared log level so that the records counted below get through, and keeps the old
    // level for the end of the test.
    int savedLevel = facade.LogLevel.exchange(ZebFramework::Log::DEBUG);
    int current = engine::QualitySettings::GetQualityLevel();
    int changes = engine::QualitySettings::changeCount();
    Run("ScriptKit.LuaHelper.SetQualitySetting(" + std::to_string(current) + ")");
    // Asking for the current level is answered with a log record alone and doesn't touch the
    // engine setting.
    EXPECT_EQ(engine::QualitySettings::changeCount(), changes);
    EXPECT_EQ(zebtest::CountRecords(*log, "QualitySetting未修改，无需设置"), 1u);
    // Works only while the starting level isn't 2; otherwise the call would be skipped as
    // unchanged, and the record expected below wouldn't appear.
    Run("ScriptKit.LuaHelper.SetQualitySetting(2)");
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 2);
    EXPECT_TRUE(engine::QualitySettings::lastChangeAppliedExpensive());
    EXPECT_EQ(zebtest::CountRecords(*log, "重新设置QualitySetting:2"), 1u);
    EXPECT_THROW(Run("ScriptKit.LuaHelper.SetQualitySetting(99)"), engine::lua::ScriptError);
    // The refused level leaves the earlier one in force.
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 2);
    facade.LogLevel = savedLevel;
}

TEST_F(Helper, LevelsOfDetailGetTheBillboardOnEveryLevel) {
    Run(R"(
        lodGo = GameObject.New("Lod")
        local group = lodGo:AddComponent("LODGroup")
        group:AddLevel(0.6); group:AddLevel(0.2)
        insert = GameObject.New("Tree")
        ScriptKit.LuaHelper.InsertVisibleRendererTOLODS(lodGo, insert)
        plain = GameObject.New("Plain")
        ScriptKit.LuaHelper.InsertVisibleRendererTOLODS(GameObject.New("NoGroup"), plain)
    )");
    auto* group = engine::GameObject::Find("Lod")->GetComponent<engine::LODGroup>();
    auto* billboard = engine::GameObject::Find("Tree")->GetComponent<engine::BillboardRenderer>();
    ASSERT_TRUE(billboard);
    // The group has two levels, and both must refer to the same component, not to one billboard
    // each.
    for (const engine::LOD& lod : group->GetLODs()) {
        ASSERT_EQ(lod.renderers.size(), 1u);
        EXPECT_EQ(lod.renderers[0].get(), billboard);
    }
    // Without a LODGroup there is nothing to insert into, yet the object still gets its renderer.
    EXPECT_TRUE(engine::GameObject::Find("Plain")->GetComponent<engine::BillboardRenderer>());
}

TEST_F(Helper, KelmoraToEasesThroughTheSetterUntilTheEnd) {
    Run(R"(
        values = {}
        tween = ScriptKit.LuaHelper.KelmoraTo(function(v) values[#values + 1] = v end, 0, 10, 1, Ease.Linear)
    )");
    Frames(25);  // 50 frames a second
    // 25 frames are half a second, so a linear run from 0 to 10 stands near 5. One frame adds 10 /
    // 50 = 0.2, and the tolerance lets the value be one frame early or late.
    EXPECT_NEAR(Eval<double>("values[#values]"), 5.0, 0.21);
    EXPECT_TRUE(Eval<bool>("tween:IsPlaying()"));
    Run("tween:Pause()");
    int before = Eval<int>("#values");
    Frames(5);
    // While paused, the setter isn't called at all, not even with an unchanged value.
    EXPECT_EQ(Eval<int>("#values"), before);
    Run("tween:Play()");
    // 40 frames are 0.8 seconds, more than the half second left, so the tween surely ends.
    Frames(40);
    // The last call must deliver the end value itself, with no step beyond it.
    EXPECT_DOUBLE_EQ(Eval<double>("values[#values]"), 10.0);
    EXPECT_FALSE(Eval<bool>("tween:IsActive()"));
    // 999 names no ease, and the call has to raise.
    EXPECT_THROW(Run("ScriptKit.LuaHelper.KelmoraTo(print, 0, 1, 1, 999)"), engine::lua::ScriptError);
}

TEST_F(Helper, FileDialogsCallBackOnlyWithAPath) {
    Run("answers = {}; function OnEnd(p) answers[#answers + 1] = p end");
    // No answer has been set yet, so this dialog ends without a path and the function isn't
    // called.
    Run("ScriptKit.LuaHelper.OpenFileDialog(OnEnd)");
    engine::DeviceServices::SetDialogAnswer("/home/player/picture.png");
    Run("ScriptKit.LuaHelper.SaveFileDialog(OnEnd)");
    // The joined list is the path alone, so the first dialog added nothing, not even an empty
    // entry.
    EXPECT_EQ(Eval<std::string>("table.concat(answers, ';')"), "/home/player/picture.png");
    auto s = engine::Application::settings();
    s.platform = engine::RuntimePlatform::Android;
    engine::Application::Configure(s);
    Run("ScriptKit.LuaHelper.OpenFileDialog(OnEnd)");  // phones have no dialog
    EXPECT_EQ(Eval<int>("#answers"), 1);
    // Requests are counted whether or not they lead to a path, the one on Android included.
    EXPECT_EQ(engine::DeviceServices::dialogCount(), 3);
}

TEST_F(Helper, DeviceSettingsReachTheHostServices) {
    engine::DeviceServices::SetSystemLanguage("ChineseSimplified");
    Run(R"(
        lang = ScriptKit.LuaHelper.GetSystemLanguage()
        ScriptKit.LuaHelper.PhoneVibrate()
        ScriptKit.LuaHelper.SetCorvelUserId("player-42\n")
        ScriptKit.LuaHelper.ShowAttentionMsgbox("ignored")
        ScriptKit.LuaHelper.OpenFolder("/tmp/somewhere")
    )");
    EXPECT_EQ(Eval<std::string>("lang"), "ChineseSimplified");
    EXPECT_EQ(engine::DeviceServices::vibrationCount(), 1);
    EXPECT_EQ(engine::CrashReporter::Instance().UserId(), "player-42?");  // one line in a report
    // The list holds only the folder, so the message box opened nothing.
    EXPECT_EQ(engine::DeviceServices::openedPaths(), std::vector<std::string>{"/tmp/somewhere"});
    // The region decides the script for Chinese, and the encoding after the dot doesn't matter.
    EXPECT_EQ(engine::DeviceServices::LanguageOfLocale("zh_TW.UTF-8"), "ChineseTraditional");
    EXPECT_EQ(engine::DeviceServices::LanguageOfLocale("de_DE.UTF-8"), "German");
    // A code without a match gives a name as well, not an error.
    EXPECT_EQ(engine::DeviceServices::LanguageOfLocale("xx"), "Unknown");
}

TEST_F(Helper, SceneQueriesGoThroughCamerasPhysicsAndTheNavigationMesh) {
    // An orthographic size of 5 is half the view's height, so the camera shows 10 units from
    // bottom to top. It stands 10 units back from the plane of the box, and the world origin falls
    // in the middle of the screen.
    Run(R"(
        local camGo = GameObject.New("Main Camera")
        camGo.tag = "MainCamera"
        cam = camGo:AddComponent("Camera")
        cam.orthographic = true
        cam.orthographicSize = 5
        camGo.transform.position = Vector3.New(0, 0, -10)
        screen = ScriptKit.LuaHelper.WorldToScreenPoint(Vector3.New(0, 0, 0))
        local box = GameObject.New("Box2D")
        box.transform.position = Vector3.New(2, 1, 0)
        box:AddComponent("BoxCollider2D")
    )");
    EXPECT_NEAR(Eval<double>("screen.x"), engine::Screen::width() / 2.0, 0.01);
    EXPECT_NEAR(Eval<double>("screen.y"), engine::Screen::height() / 2.0, 0.01);
    Run("canvas = GameObject.New('Canvas'):AddComponent('Canvas')");
    Frames(1);
    Run(R"(
        corner = ScriptKit.LuaHelper.ScreenToCanvasPoint(canvas, Vector2.New(0, 0))
        onCanvas = ScriptKit.LuaHelper.WorldToCanvasPoint(canvas, Vector3.New(2, 1, 0))
    )");
    // Canvas points count from the middle, so the screen's corner (0, 0) lies half the width to
    // the left and half the height down.
    EXPECT_NEAR(Eval<double>("corner.x"), -engine::Screen::width() / 2.0, 0.01);
    EXPECT_NEAR(Eval<double>("corner.y"), -engine::Screen::height() / 2.0, 0.01);
    // World (2, 1) is 2 and 1 units right and up of the view's centre: 72 pixels a unit at 720 high.
    EXPECT_NEAR(Eval<double>("onCanvas.x"), 144, 0.05);
    EXPECT_NEAR(Eval<double>("onCanvas.y"), 72, 0.05);
    EXPECT_EQ(Eval<double>("onCanvas.z"), 0);
    // The pointer over the box's centre: world (2, 1) seen by the camera.
    Run("__p = ScriptKit.LuaHelper.WorldToScreenPoint(Vector3.New(2, 1, 0))");
    // Raycast2D is given just a camera and takes the position from the pointer, so the simulated
    // input has to be placed over the box first.
    engine::InputSimulator::Down(engine::Vector2(Eval<float>("__p.x"), Eval<float>("__p.y")));
    Frames(2);
    EXPECT_TRUE(Eval<bool>("ScriptKit.LuaHelper.Raycast2D(cam).collider.gameObject.name == 'Box2D'"));
    // Moves the pointer off the box into the corner and lets go, so the next query misses and no
    // press is left over.
    engine::InputSimulator::Move(engine::Vector2(1, 1));
    engine::InputSimulator::Up(engine::Vector2(1, 1));
    Frames(3);
    // A miss still gives a result object; only its collider is nil.
    EXPECT_TRUE(Eval<bool>("ScriptKit.LuaHelper.Raycast2D(cam).collider == nil"));

    // A flat triangle at height 0 that covers the points where x + z is at most 10, so (2, 2) lies
    // inside it.
    engine::NavMesh::AddTriangles({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {0, 1, 2}, 3);
    Run("hit = ScriptKit.LuaHelper.SamplePosition(Vector3.New(2, 4, 2), 5, 1)");  // mask 1 excludes area 3:
                                                                                  // unused
    EXPECT_TRUE(Eval<bool>("hit.hit"));
    EXPECT_NEAR(Eval<double>("hit.position.y"), 0.0, 1e-5);
    // The nearest point is straight below, 4 units down and within the limit of 5.
    EXPECT_NEAR(Eval<double>("hit.distance"), 4.0, 1e-5);
    // At height 40 the mesh lies beyond the limit, and the answer says so in its hit field.
    EXPECT_FALSE(Eval<bool>("ScriptKit.LuaHelper.SamplePosition(Vector3.New(2, 40, 2), 5, -1).hit"));

    Run(R"(
        local t = GameObject.New("Turned").transform
        t.localEulerAngles = Vector3.New(10.126, 20, 30)
        angles = ScriptKit.LuaHelper.GetInspectorRotationValueMethod(t)
        ScriptKit.LuaHelper.DrawLine(Vector3.New(0, 0, 0), Vector3.New(1, 0, 0), 2)
    )");
    // 10.126 comes back rounded to two decimals, and the tolerance is small enough to tell 10.13
    // from the unrounded value.
    EXPECT_NEAR(Eval<double>("angles.x"), 10.13, 1e-4);
    EXPECT_NEAR(Eval<double>("angles.z"), 30.0, 1e-3);
    auto lines = engine::DebugLines::Visible();
    // Needed before the first entry is read, and it shows that one call draws one line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, (engine::Color{1, 0, 0, 1}));
}

TEST_F(Helper, TimelineBindingKeysAreTheOutputTracksInOrder) {
    auto* go = engine::GameObject::Create("Director");
    auto* director = go->AddComponent<engine::PlayableDirector>();
    engine::TimelineAsset timeline(
        "cut", {{"Hero", "AnimationTrack", false, {}}, {"Music", "AudioTrack", false, {}}});
    director->set_playableAsset(&timeline);
    zeb::test::ConsoleCapture console;
    EXPECT_EQ(LuaHelper::GetPlayerPrefabBindingKeys(*director), (std::vector<std::string>{"Hero", "Music"}));
    // The names are logged once, joined in the same order as the returned list.
    EXPECT_EQ(console.Count("GetPlayerPrefabBindingKeys: Hero, Music"), 1u);
    // The director still points at the timeline, a local that ends with this test, so it is
    // detached first.
    director->set_playableAsset(nullptr);
}

TEST_F(Helper, FilesStayInsideTheGameFolders) {
    Run(R"(
        local H = ScriptKit.LuaHelper
        local folder = Application.persistentDataPath .. "/Photos"
        path = H.WriteAllBytes("player1", "shot.png", "PNG\0bytes", folder)
        names = H.ReadAllPhotoName("player1", folder)
        bytes = H.ReadPhotoByName(path)
        missing = H.ReadPhotoByName(folder .. "/none.png") == nil and H.ReadAllPhotoName("nobody", folder) == nil
        H.DeleteFileByPath(folder .. "/player1")
        gone = H.ReadAllPhotoName("player1", folder) == nil
    )");
    // The path is built from the folder, the player's name and the file name; the player's folder
    // didn't exist and had to be made.
    EXPECT_EQ(Eval<std::string>("path"), persistent() + "/Photos/player1/shot.png");
    EXPECT_EQ(Eval<int>("#names"), 1);
    // Nine bytes including the zero: contents pass through Lua by length and aren't cut at the
    // zero byte.
    EXPECT_EQ(Eval<std::string>("bytes"), std::string("PNG\0bytes", 9));
    // A missing file or player gives nil, whereas a path outside the allowed folders raises, as
    // the list below shows.
    EXPECT_TRUE(Eval<bool>("missing and gone"));

    // A link inside the data folder that points out of it; writes that would
    // escape aim at a scratch folder, never at the system's.
    fs::create_directories(root + "/outside");
    fs::create_symlink(root + "/outside", persistent() + "/escape");
    Run("Outside = '" + root + "/outside'");
    // The calls try parent steps in the player and file names, a separator or nothing as the file
    // name, base folders outside or reached through ".." or the link, and reads beyond the data
    // folder. The last two aim at the data folder itself: "/escape/.." shortens to it as text, but
    // leads elsewhere once the link is followed.
    const char* refused[] = {
        R"(H.WriteAllBytes("../..", "x", "b", Application.persistentDataPath))",
        R"(H.WriteAllBytes("u", "../../x", "b", Application.persistentDataPath))",
        R"(H.WriteAllBytes("u", "a/b", "b", Application.persistentDataPath))",
        R"(H.WriteAllBytes("u", "", "b", Application.persistentDataPath))",
        R"(H.WriteAllBytes("u", "x", "b", Outside))",
        R"(H.WriteAllBytes("u", "x", "b", Application.persistentDataPath .. "/../outside"))",
        R"(H.WriteAllBytes("u", "x", "b", Application.persistentDataPath .. "/escape"))",
        R"(H.ReadAllPhotoName("", "/"))",
        R"(H.ReadPhotoByName("/etc/passwd"))",
        R"(H.DeleteFileByPath(Application.persistentDataPath))",
        R"(H.DeleteFileByPath(Application.persistentDataPath .. "/escape/.."))",
    };
    for (const char* call : refused) {
        try {
            Run(std::string("local H = ScriptKit.LuaHelper; ") + call);
            // Doesn't end the loop, so one run reports each call that was let through.
            ADD_FAILURE() << "not refused: " << call;
        } catch (const engine::lua::ScriptError& e) {
            // The message must carry the helper's name; a plain script error, such as a typo in
            // one of the calls, would otherwise pass as a refusal.
            EXPECT_NE(std::string(e.what()).find("LuaHelper."), std::string::npos) << e.what();
        }
    }
    // Raising isn't enough: none of the refused writes may have left a file at the link's target.
    EXPECT_TRUE(fs::is_empty(root + "/outside"));
    // Deleting a link removes the link, never what it points at.
    fs::create_directories(persistent() + "/real");
    std::ofstream(persistent() + "/real/keep.txt") << "x";
    fs::create_symlink(persistent() + "/real", persistent() + "/alias");
    Run("ScriptKit.LuaHelper.DeleteFileByPath(Application.persistentDataPath .. '/alias')");
    // symlink_status looks at the link itself. A plain exists follows it, and would also answer
    // false for a link left behind with its target gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(persistent() + "/alias")));
    EXPECT_TRUE(fs::exists(persistent() + "/real/keep.txt"));
    EXPECT_TRUE(fs::exists(persistent()));
}

TEST_F(Helper, PngRoundTripsThroughATexture) {
    Run(R"(
        local t = Texture2D.New(4, 2)
        t:SetPixel(1, 0, Color.New(1, 0, 0, 1))
        local png = ScriptKit.LuaHelper.EncodeTex2DToPNG(t)
        local back = ScriptKit.LuaHelper.LoadPNGtoTex2D(Texture2D.New(1, 1), png)
        ok = back.width == 4 and back.height == 2 and back:GetPixel(1, 0).r == 1 and back:GetPixel(0, 0).g == 1
    )");
    // The size comes from the PNG, as the receiving texture starts at 1 by 1. Pixel (1, 0) is red,
    // while its untouched neighbour has full green, so positions are checked along with colours.
    EXPECT_TRUE(Eval<bool>("ok"));
    // Bytes that aren't a PNG raise an error.
    EXPECT_THROW(Run("ScriptKit.LuaHelper.LoadPNGtoTex2D(Texture2D.New(1, 1), 'not a png')"),
                 engine::lua::ScriptError);
}

}  // namespace
