// The behaviour bridges through the real host: lifecycle, tick lists, names,
// failing handlers and a closed host.
#include <gtest/gtest.h>

#include "core/UpdateManager.h"
#include "log/Log.h"
#include "platform/physics/Physics.h"
#include "script/LuaBehaviour.h"
#include "script/ScriptHostTest.h"
#include "script/TriggerBehaviour.h"
#include "support/ConsoleCapture.h"

namespace {

using ScriptKit::LuaBehaviour;
using ZebFramework::UpdateManager;

// Attaches script handlers to engine objects through the bridge components and checks which
// handlers run, in what order, and which tick lists the bridges join. The script loaded at Boot
// supplies BridgeTest, whose handlers note each call as name:event. Events() returns those notes
// joined by commas and starts afresh, so each check covers only what happened since the last read.
// Tests act through script or the engine object, run frames where ticks or destruction are needed,
// and then compare.
class Bridge : public zebtest::ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Boot("require('bridge_lifecycle')");
    }
    std::string Events() { return Eval<std::string>("BridgeTest.Events()"); }
    // Asks the facade for the manager on each call and dereferences it unchecked, so it may be
    // used only after Boot has succeeded.
    UpdateManager& updates() {
        return *AppFacade::Instance().GetManager<UpdateManager>(ScriptKit::ManagerName::Update);
    }
    // The first bridge on the object "Probe".
    static LuaBehaviour* Bound() { return engine::GameObject::Find("Probe")->GetComponent<LuaBehaviour>(); }
};

TEST_F(Bridge, LivesThroughAwakeStartTicksDisableAndDestroy) {
    Run(R"(
        Probe = GameObject.New("Probe")
        B = BridgeTest.Attach(Probe, "A", {"OnEnable", "OnAwake", "Start", "Update", "FixedUpdate", "LateUpdate",
                                          "OnDisable", "_BaseOnDestroy", "OnDestroy", "OnEventListener"})
    )");
    EXPECT_EQ(Events(), "A:OnAwake");  // the enable at adding ran with no handlers yet
    EXPECT_EQ(Eval<std::string>("B.luaName"), "A");
    LuaBehaviour* b = Bound();
    ASSERT_NE(b, nullptr);
    // A bridge joins the tick lists when its handlers are bound, before any frame runs. The Update
    // list stays empty although an Update handler was given.
    EXPECT_EQ(updates().FixedUpdateTasks().size(), 1u);
    EXPECT_EQ(updates().LateUpdateTasks().size(), 1u);
    EXPECT_TRUE(updates().UpdateTasks().empty());

    Frames(3);
    std::string ticks = Events();
    // rfind with position 0 tests for a prefix: Start must come before the first tick.
    EXPECT_EQ(ticks.rfind("A:Start", 0), 0u) << ticks;
    EXPECT_NE(ticks.find("A:FixedUpdate"), std::string::npos) << ticks;
    EXPECT_NE(ticks.find("A:LateUpdate"), std::string::npos) << ticks;
    EXPECT_EQ(ticks.find("A:Update"), std::string::npos) << "an Update handler is never called";

    Run("B.enabled = false");
    EXPECT_EQ(Events(), "A:OnDisable");
    Frames(2);
    EXPECT_NE(Events().find("A:LateUpdate"), std::string::npos) << "a disabled bridge keeps its ticks";
    // Enabling again must not add the bridge a second time, or its handlers would run twice per
    // tick. The list sizes below check this.
    Run("B.enabled = true");
    EXPECT_EQ(Events(), "A:OnEnable");
    EXPECT_EQ(updates().FixedUpdateTasks().size(), 1u);
    EXPECT_EQ(updates().LateUpdateTasks().size(), 1u);

    Run("Probe:SendMessage('OnEventListener', 'door opened')");
    EXPECT_EQ(Events(), "A:OnEventListener(door opened)");

    // Destruction is completed in the frame that follows. That frame may still tick, so the test
    // looks for the closing sequence inside the text instead of comparing all of it.
    Run("GameObject.Destroy(Probe)");
    Frames(1);
    std::string end = Events();
    EXPECT_NE(end.find("A:OnDisable,A:_BaseOnDestroy,A:OnDestroy"), std::string::npos) << end;
    EXPECT_TRUE(updates().FixedUpdateTasks().empty());
    EXPECT_TRUE(updates().LateUpdateTasks().empty());
}

TEST_F(Bridge, LateOnlyBridgeJoinsTheLateListAndLeavesItWhenDestroyed) {
    // Only LateUpdate is bound, so the bridge belongs in the late list alone.
    Run("Probe = GameObject.New('Probe') B = BridgeTest.Attach(Probe, 'L', {'LateUpdate', 'OnDestroy'})");
    EXPECT_TRUE(updates().FixedUpdateTasks().empty());
    ASSERT_EQ(updates().LateUpdateTasks().size(), 1u);
    EXPECT_EQ(updates().LateUpdateTasks()[0], Bound());
    Frames(1);
    EXPECT_EQ(Events(), "L:LateUpdate");
    Run("GameObject.Destroy(Probe)");
    Frames(1);
    // The frame that completes the destruction still runs LateUpdate first, so one more tick comes
    // before OnDestroy.
    EXPECT_EQ(Events(), "L:LateUpdate,L:OnDestroy");
    EXPECT_TRUE(updates().LateUpdateTasks().empty());
}

TEST_F(Bridge, NamesTellBridgesApartAndDuplicatesAreRefused) {
    // Begins capturing before the script runs, because the refused calls below write their
    // warnings while it does.
    zeb::test::ConsoleCapture console;
    Run(R"(
        Probe = GameObject.New("Probe")
        First = BridgeTest.Attach(Probe, "Hero", {"OnAwake"})
        Again = BridgeTest.Attach(Probe, "Hero", {"OnAwake"})
        Other = BridgeTest.Attach(Probe, "Shadow", {"OnAwake"})
        Empty = ScriptKit.LuaHelper.AddLuaBehaviour(Probe, "None", {}, {})
    )");
    // The second "Hero" is refused before its handlers are bound, so OnAwake is heard once for
    // that name.
    EXPECT_EQ(Events(), "Hero:OnAwake,Shadow:OnAwake");
    EXPECT_TRUE(Eval<bool>("Again == nil and Empty == nil"));
    EXPECT_EQ(console.Count("[AddLuaBehaviour] 要添加脚本名字已经存在", engine::LogType::Warning), 1u);
    EXPECT_EQ(console.Count("[AddLuaBehaviour] callback is null", engine::LogType::Warning), 1u);
    EXPECT_TRUE(Eval<bool>("ScriptKit.LuaHelper.GetLuaBehaviour(Probe, 'Shadow') == Other"));
    EXPECT_TRUE(Eval<bool>("ScriptKit.LuaHelper.GetLuaBehaviour(Probe, 'Hero') == First"));
    EXPECT_TRUE(Eval<bool>("ScriptKit.LuaHelper.GetLuaBehaviour(Probe, nil) == nil"));
    // Asking with a nil name gives nil and one warning, not an error.
    EXPECT_EQ(console.Count("[GetLuaBehaviour] scriptName is null", engine::LogType::Warning), 1u);
    // First and Other are the two. The repeated name and the empty handler list left no component
    // behind.
    EXPECT_EQ(engine::GameObject::Find("Probe")->GetComponents<LuaBehaviour>().size(), 2u)
        << "refused calls add nothing";
    // Binding a name twice on one bridge is an error and binds nothing.
    EXPECT_THROW(Run("First:SetLuaBehaviourFunc({'X', 'X'}, {print, print}, 'Hero')"),
                 engine::lua::ScriptError);
}

TEST_F(Bridge, AFailingHandlerIsLoggedThroughTheHookAndCalledAgain) {
    auto log = RecordLog();
    // Calls goes up before the error is raised, so it counts each entry into the handler, failed
    // or not.
    Run(R"(
        Calls = 0
        Probe = GameObject.New("Probe")
        ScriptKit.LuaHelper.AddLuaBehaviour(Probe, "F", {"OnEventListener"},
            {function(msg) Calls = Calls + 1 error("handler broke on " .. msg) end})
    )");
    auto* probe = engine::GameObject::Find("Probe");
    // The script error must not come out of SendMessage, and it must not unbind the handler
    // either, since the second message has to reach it.
    probe->SendMessage("OnEventListener", engine::FieldValue(std::string("one")));
    probe->SendMessage("OnEventListener", engine::FieldValue(std::string("two")));
    EXPECT_EQ(Eval<int>("Calls"), 2);
    EXPECT_EQ(zebtest::CountRecords(*log, "uncatch error, msg:"), 2u);
    // Each record carries its own error text, so of the two records only the second one mentions
    // "two".
    EXPECT_EQ(zebtest::CountRecords(*log, "handler broke on two"), 1u);
}

TEST_F(Bridge, EventsAfterTheHostClosedCallNothing) {
    Run(R"(
        Probe = GameObject.New("Probe")
        BridgeTest.Attach(Probe, "Z", {"FixedUpdate", "LateUpdate", "OnEventListener", "OnDisable", "OnDestroy"})
    )");
    auto* probe = engine::GameObject::Find("Probe");
    // Turns false once the object is gone, which lets the test confirm the destruction without
    // touching the probe pointer again.
    engine::Ref<engine::GameObject> watch(probe);
    // From here the bridge outlives its script state. Ticks, a message and the destruction each
    // reach handlers that can no longer be called. The results are read from the engine side,
    // since the state is closed.
    host().Close();
    zeb::test::ConsoleCapture console;
    Frames(2);
    probe->SendMessage("OnEventListener", engine::FieldValue(std::string("late")));
    engine::World::Instance().Destroy(probe);
    Frames(1);
    EXPECT_FALSE(watch);
    EXPECT_TRUE(console.Matching("", engine::LogType::Exception).empty());
    // The bridge must leave the tick list even though its OnDestroy handler cannot run.
    EXPECT_TRUE(updates().LateUpdateTasks().empty());
}

TEST_F(Bridge, TriggerBridgeLogsExitsAlwaysAndEntersOnlyWhenBound) {
    auto log = RecordLog();
    auto* other = engine::GameObject::Create("Rock");
    auto* collider = other->AddComponent<engine::BoxCollider>();
    auto* bare = engine::GameObject::Create("Gate")->AddComponent<ScriptKit::TriggerBehaviour>();
    // The callbacks are called directly, so no physics step is needed. Without a bound handler,
    // entering writes no record but leaving does.
    bare->OnTriggerEnter(*collider);
    bare->OnTriggerExit(*collider);
    EXPECT_EQ(zebtest::CountRecords(*log, "[cs]OnTriggerEnter,Rock"), 0u);
    EXPECT_EQ(zebtest::CountRecords(*log, "[cs]OnTriggerExit,Rock"), 1u);

    Run(R"(
        Entered = nil
        Door = GameObject.New("Door")
        T = ScriptKit.LuaHelper.AddTriggerBehaviour(Door, "T", {"OnTriggerEnter"},
            {function(other) Entered = other.name end})
        Again = ScriptKit.LuaHelper.AddTriggerBehaviour(Door, "T", {"OnTriggerEnter"}, {print})
    )");
    auto* bound = engine::GameObject::Find("Door")->GetComponent<ScriptKit::TriggerBehaviour>();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->luaName, "T");
    bound->OnTriggerEnter(*collider);
    // The log has been recording since the start of the test, so this one record comes from the
    // bound bridge and the earlier unbound call added none.
    EXPECT_EQ(zebtest::CountRecords(*log, "[cs]OnTriggerEnter,Rock"), 1u);
    EXPECT_EQ(Eval<std::string>("Entered"), "Rock");
    // As with the other bridge, a name already used on the object is refused and the script gets
    // nil.
    EXPECT_TRUE(Eval<bool>("Again == nil"));
}

}  // namespace
