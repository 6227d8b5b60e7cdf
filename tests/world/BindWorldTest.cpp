// The world components' script surface, driven by Lua.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "WorldTest.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/engine/BindEngine.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Projector.h"
#include "platform/render/Shader.h"
#include "platform/system/FileRead.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Canvas.h"
#include "world/LineComponent.h"
#include "world/SceneUtilities.h"
#include "world/WeatherSystem.h"
#include "world/WorldData.h"
#include "world/bind_world.h"

namespace {

// The bootstrap that ships with zeb.
std::optional<std::string> ReadSampleScript(std::string_view name) {
    // The name comes without directory or extension and is looked up under the source directory
    // fixed at compile time, so the tests run on the checked-in script.
    return engine::ReadWholeFile(std::string(ZEB_SOURCE_DIR "/runtime/lua/") + std::string(name) + ".lua");
}

// Gives each test its own Lua state, bound to the engine and the world types. Tests build objects
// in C++, hand them over as Lua globals, run script text with Run and read results back through
// Eval, so both sides act on the same components.
class BindWorldTest : public worldtest::WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The reader and both sets of bindings go in before Start, so the state starts with its
        // scripts and types at hand.
        lua.SetScriptReader(ReadSampleScript);
        engine::lua::BindEngine(lua.binder());
        ZebFramework::BindWorld(lua.binder());
        lua.Start();
        // Call invokes a Lua function by its global name, so this small getter is what lets Eval
        // fetch a value.
        Run("function __get() return __result end");
    }
    void Run(const std::string& code) { lua.DoString(code, "=test"); }
    template <class R>
    R Eval(const std::string& expression) {
        // The expression is stored in the global __result, then fetched through __get and
        // converted to R. It has to fit on the right of one assignment, and if it yields several
        // values only the first is kept.
        Run("__result = " + expression);
        return lua.Call<R>("__get").value();
    }
    // As a member of the derived fixture it is destroyed before the members of WorldTest, and
    // after TearDown has run.
    engine::lua::LuaState lua;
};

TEST_F(BindWorldTest, ScriptsPlayKeyframesAndHearEachStep) {
    Run(R"(
        g = Glidepath.MotionGenerator.New(0.1)
        steps, last = 0, 0
        id = g.PlaybackUpdateEvent:AddListener(function(step) steps = steps + 1; last = step end)
        g:AddKeyframe(0, Vector3.New(0, 0, 0), Quaternion.identity)
        g:UpdatePlayback(0.1)
        g:AddKeyframe(0.1, Vector3.New(1, 0, 0), Quaternion.identity)
        g:UpdatePlayback(0.05)
        x = g.Position.x
        event = g.PlaybackUpdateEvent
        count = event:GetListenerCount()
        removed = event:RemoveListener(id)
        again = event:RemoveListener(id)
        g:UpdatePlayback(0.05)
        ok, err = pcall(function() g.PlaybackUpdateEvent:AddListener(nil) end)
        held = Glidepath.MotionGenerator.New().PlaybackUpdateEvent
        held:AddListener(function() end)
        collectgarbage()
        left = held:GetListenerCount()  -- the event keeps its generator
    )");
    // With a latency of 0.1 the first update lands exactly on the first keyframe. The next
    // keyframe is 0.1 later at x = 1, so a step of 0.05 shows the halfway point, 0.5.
    EXPECT_NEAR(Eval<double>("x"), 0.5, 1e-5);
    // Two updates ran while the listener was attached. The two AddKeyframe calls add no step of
    // their own, and the third update comes after the removal.
    EXPECT_EQ(Eval<int>("steps"), 2);
    // The buffer holds exactly one latency when the second keyframe arrives, so there is no drift
    // to correct and the step told equals the step given.
    EXPECT_NEAR(Eval<double>("last"), 0.05, 1e-6) << "told the corrected step";
    EXPECT_EQ(Eval<int>("count"), 1);
    EXPECT_TRUE(Eval<bool>("removed"));
    EXPECT_FALSE(Eval<bool>("again"));
    EXPECT_FALSE(Eval<bool>("ok"));
    // A nil listener is refused with a Lua error, which pcall turns into a false result and a
    // message.
    EXPECT_NE(Eval<std::string>("err").find("a function is needed"), std::string::npos);
    EXPECT_EQ(Eval<int>("left"), 1);
    EXPECT_DOUBLE_EQ(Eval<double>("Glidepath.MotionGenerator.FormatEulerAngle180(270)"), -90.0);
    EXPECT_TRUE(Eval<bool>("g.CurrentKeyframe.InterpolationTime >= 0"));
}

TEST_F(BindWorldTest, JointsAndCellsFromScripts) {
    // PushValue leaves the component on the Lua stack, and lua_setglobal pops it and gives it a
    // name. The pair keeps the stack balanced, and the other tests repeat it for each object they
    // share.
    engine::lua::PushValue(lua.Raw(), engine::GameObject::Create("room")->AddComponent<ZebFramework::Cell>());
    lua_setglobal(lua.Raw(), "cell");
    Run(R"(
        j = ZebFramework.Joint.New()
        j.type = ZebFramework.Joint.Type.Left
        cell:AddJoint(j)
    )");
    EXPECT_EQ(Eval<int>("j:GetLocalLeft()"), 2);
    EXPECT_TRUE(Eval<bool>("cell:IsJointAvailable(ZebFramework.Joint.Type.Left)"));
    EXPECT_FALSE(Eval<bool>("cell:HasJoint(ZebFramework.Joint.Type.Up)"));
    EXPECT_EQ(Eval<int>("cell:GetAvailableJointsCount()"), 1);
    Run(R"(
        up = ZebFramework.Joint.New()
        up.type = ZebFramework.Joint.Type.Up
        up.isUsed = true
        right = ZebFramework.Joint.New()
        right.type = ZebFramework.Joint.Type.Right
        cell.joints = {j, up, right}
        stale = {'a', 'b', 'c', 'd'}
        cell:GetAvailableJoints(stale)
        ok, err = pcall(function() cell:GetAvailableJoints(3) end)
    )");
    // The assignment replaces the whole list: j, already added through AddJoint, appears once, as
    // the first of three.
    EXPECT_EQ(Eval<int>("#cell.joints"), 3);
    EXPECT_TRUE(Eval<bool>("cell.joints[2] == up")) << "the same joint, not a copy";
    // The table arrives with four strings. Of the three joints only up is marked used, so j and
    // right remain, in list order, and nothing stale is left behind them.
    EXPECT_EQ(Eval<int>("#stale"), 2) << "emptied, then the unused joints";
    EXPECT_TRUE(Eval<bool>("stale[1] == j and stale[2] == right and stale[3] == nil"));
    EXPECT_FALSE(Eval<bool>("ok"));
    EXPECT_NE(Eval<std::string>("err").find("a table to fill is needed"), std::string::npos);
}

TEST_F(BindWorldTest, AutoProjectorAndRopeWidthFromScripts) {
    auto* shadowed = engine::GameObject::Create("tree");
    engine::lua::PushValue(lua.Raw(), shadowed->AddComponent<ZebFramework::AutoProjector>());
    lua_setglobal(lua.Raw(), "auto");
    engine::lua::PushValue(lua.Raw(),
                           engine::GameObject::Create("shadow")->AddComponent<engine::Projector>());
    lua_setglobal(lua.Raw(), "projector");
    Run("auto.shadowProjector = projector");
    // Called directly instead of waiting for a renderer to report it. The script's view of the
    // projector then shows the change, so the component switched off the very object the script
    // assigned.
    shadowed->GetComponent<ZebFramework::AutoProjector>()->OnBecameInvisible();
    EXPECT_TRUE(Eval<bool>("auto.shadowProjector == projector"));
    EXPECT_FALSE(Eval<bool>("projector.enabled"));

    auto* end = engine::GameObject::Create("end");
    end->transform()->set_position(engine::Vector3(1, 0, 0));
    auto* rope = engine::GameObject::Create("rope")->AddComponent<ZebFramework::LineComponent>();
    rope->m_EndPoint = end->transform();
    engine::lua::PushValue(lua.Raw(), rope);
    lua_setglobal(lua.Raw(), "rope");
    // Set before the first frame, so the rope's set-up already sees this width and not the default
    // one.
    Run("rope.m_LineWidth = 0.05");
    Frames(1);  // set up with that width
    // The test never adds a LineRenderer; the rope has put one on its own object during the frame
    // above.
    auto* line = rope->gameObject()->GetComponent<engine::LineRenderer>();
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->startWidth, 0.05f);
    Run("rope.m_LineWidth = 0.2");
    Frames(1);
    EXPECT_FLOAT_EQ(line->startWidth, 0.2f) << "a later width reaches the renderer";
    EXPECT_FLOAT_EQ(line->endWidth, 0.2f);
}

TEST_F(BindWorldTest, BillboardFromScripts) {
    engine::Screen::SetResolution(800, 600);
    engine::GameObject::Create("cam")->AddComponent<engine::Camera>()->orthographic = false;
    auto* canvas = engine::GameObject::Create("canvas")->AddComponent<engine::Canvas>();
    auto* label = engine::GameObject::Create("label");
    label->AddComponent<engine::RectTransform>()->SetParent(canvas->transform(), false);
    label->AddComponent<engine::CanvasGroup>();
    engine::lua::PushValue(lua.Raw(), label->AddComponent<ZebFramework::Billboard>());
    lua_setglobal(lua.Raw(), "board");
    engine::lua::PushValue(lua.Raw(), canvas);
    lua_setglobal(lua.Raw(), "canvas");
    engine::lua::PushValue(lua.Raw(), engine::GameObject::Create("target")->transform());
    lua_setglobal(lua.Raw(), "target");
    Run(R"(
        target.position = Vector3.New(0, 0, 10)
        board:BindBaseInfo(target, Vector3.New(0, 0, 2.5), canvas, 2, 25)
    )");
    EXPECT_DOUBLE_EQ(Eval<double>("board.disRegion[2]"), 30.0);
    EXPECT_DOUBLE_EQ(Eval<double>("board.baseScale.x"), 2.0);
    // The target stands at z = 10 and the offset adds 2.5, which gives the 12.5. The scale
    // expected below, 4, is the base scale of 2 doubled.
    Frames(1);  // the point 12.5 ahead: twice the base scale, a quarter faded in
    EXPECT_NEAR(label->transform()->localScale().x, 4, 1e-4);
    EXPECT_NEAR(Eval<double>("board.canvasGroup.alpha"), 0.125, 1e-4);
    // No frame runs between this assignment and the check, so the label must be hidden by the
    // assignment itself.
    Run("board.fld = target");
    EXPECT_DOUBLE_EQ(Eval<double>("board.canvasGroup.alpha"), 0.0);
}

TEST_F(BindWorldTest, BoxCasterOnlyAfterRequire) {
    // Merely indexing the name does not bind the type; it stays nil until the script requires it.
    EXPECT_TRUE(Eval<bool>("ZebFramework.BoxCaster == nil"));
    Run("require('ZebFramework.BoxCaster')");
    EXPECT_FALSE(Eval<bool>("ZebFramework.BoxCaster == nil"));
}

TEST_F(BindWorldTest, ScriptsDriveTheWeatherAndHearTheHours) {
    auto* root = engine::GameObject::Create("Weather");
    auto* rain = engine::GameObject::Create("Rain");
    // Both children carry their LightInfo before the weather system is added to the parent, so it
    // finds them in place from the start.
    rain->transform()->SetParent(root->transform());
    rain->AddComponent<ZebFramework::LightInfo>();
    auto* sunny = engine::GameObject::Create("Sunny");
    sunny->transform()->SetParent(root->transform());
    sunny->AddComponent<ZebFramework::LightInfo>();
    EXPECT_TRUE(Eval<bool>("ZebFramework.ZebWeatherSystem == nil")) << "on demand";
    // The type is bound before an instance is pushed, so the script can use its members on the
    // global set below.
    Run("require('ZebFramework.ZebWeatherSystem')");
    engine::lua::PushValue(lua.Raw(), root->AddComponent<ZebFramework::ZebWeatherSystem>());
    lua_setglobal(lua.Raw(), "weather");
    Run(R"(
        hours = {}
        weather:SetLuaBehaviourFunc({'HourlyUpdate'}, {function(h) hours[#hours + 1] = h end}, 'sky')
        weather.lightInfo.weatherId = 0
        weather.lightInfo.windSpeed = Vector2.New(0.5, 0)
        weather.lightInfo.intensity = AnimationCurve.Linear(0, 0, 24, 1)
        rain = weather.lightInfo
        weather.timeSpeeder = 3600 * 50 * 1.25  -- 1.25 hours a frame
        weather:SetDate(6, 0)
        weather:BindPlayerAndCamer(GameObject.New('player').transform, nil)
        weather:TransitionWeather(0, 1, 0)
        ok, err = pcall(function()
            weather:SetLuaBehaviourFunc({'HourlyUpdate'}, {function() end}, 'again')
        end)
    )");
    // The speed factor works out at 1.25 hours for a frame of 1/50 second. From 6:00 the clock
    // reads 7.25, 8.5 and 9.75, so each frame crosses one full hour: 7, 8 and 9.
    Frames(3);
    EXPECT_EQ(Eval<int>("#hours"), 3);
    EXPECT_EQ(Eval<int>("hours[1]"), 7);
    // A second registration raises an error. The three hours recorded above also show that the
    // first function kept receiving the calls after the refused attempt.
    EXPECT_FALSE(Eval<bool>("ok"));
    EXPECT_TRUE(Eval<bool>("weather:IsTransition()"));
    // The time is kept as a fraction of the day, so 9.75 hours is about 0.406.
    EXPECT_NEAR(Eval<double>("weather.m_TimeFloat"), 9.75 / 24, 1e-4);
    EXPECT_EQ(Eval<int>("hours[3]"), 9);
    // The curve rises from 0 to 1 over 24 hours, so noon gives 0.5. The script kept this LightInfo
    // in the global rain, so it can be read by that name after the transition has begun.
    EXPECT_NEAR(Eval<double>("rain.intensity:Evaluate(12)"), 0.5, 1e-6);
    EXPECT_NEAR(Eval<double>("Shader.GetGlobalVector('_ZebCustomVector1').x"), 0.5, 1e-6);
    EXPECT_EQ(Eval<int>("CloudShadow == nil and 1 or 0"), 0);
    // Shader globals are static state that outlives the fixture, so they are cleared to keep later
    // tests from seeing these values.
    engine::Shader::ClearGlobals();
    // Native only: scripts reach the weather through the operations above.
    const std::vector<std::string> live = lua.binder().LiveMembers("ZebFramework.ZebWeatherSystem");
    // The comparison is by text, since the list holds std::string, and the member's name is added
    // to the message to tell which one leaked into the script surface.
    for (const char* member : {"GetLightInfo", "LuaCall", "ZebParamChanged"})
        EXPECT_EQ(std::count(live.begin(), live.end(), member), 0) << member;
}

}  // namespace
