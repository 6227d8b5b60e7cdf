// The pointer and drag bridges under the toolkit's event system, and
// LuaHelper's operations that attach them and listen to buttons and toggles.
#include "EventBridgeFixture.h"
#include "platform/toolkit/Selectable.h"
#include "script/LuaHelper.h"
#include "ui/PointerBridges.h"
#include "ui/UiEventHelpers.h"

namespace ui_test {
namespace {

using ZebFramework::LuaDragHandler;
using ZebFramework::LuaPointerHandler;
namespace H = ZebFramework::UiEventHelpers;

// Gives each test one graphic, covering x 100 to 300 and y 100 to 200, to which the bridges are
// attached. Rec(tag) makes a script callback that logs under its tag; Calls() returns the entries
// since the last call and empties the log.
class PointerBridgeTest : public EventBridgeTest {
  protected:
    void SetUp() override {
        EventBridgeTest::SetUp();
        canvas = MakeCanvas();
        MakeEventSystem();
        target = MakeGraphic("Target", canvas->transform(), {100, 100, 200, 100})->gameObject();
    }
    Canvas* canvas = nullptr;
    GameObject* target = nullptr;
};

TEST_F(PointerBridgeTest, HandlersHearTapsAndDragsWithTheirNames) {
    // Both handlers are called "hud": names are matched within one handler type, so a pointer and
    // a drag handler may share one.
    ASSERT_NE(H::AddLuaPointerHandler(*target, "hud", Rec("p")), nullptr);
    ASSERT_NE(H::AddLuaDragHandler(*target, "hud", Rec("d")), nullptr);
    Tap(150, 150);
    Frames(1);
    EXPECT_EQ(Calls(),
              "p:OnPointerEnter:data p:OnPointerDown:data p:OnPointerUp:data p:OnPointerClick:data "
              "p:OnPointerExit:data");
    Pointer(InputEvent::Phase::Down, 150, 150);
    // This move starts the drag and also counts as its first OnDrag, so two moves give one
    // OnBeginDrag and two OnDrag. Both points stay inside the target.
    Pointer(InputEvent::Phase::Move, 150, 180, 0, 1);
    Pointer(InputEvent::Phase::Move, 250, 180, 0, 2);
    Pointer(InputEvent::Phase::Up, 250, 180, 0, 3);
    Frames(5);
    // Pressed and dragged on one object: it still clicks when released over itself.
    EXPECT_EQ(Calls(),
              "p:OnPointerEnter:data p:OnPointerDown:data d:OnBeginDrag:data d:OnDrag:data d:OnDrag:data "
              "p:OnPointerUp:data p:OnPointerClick:data d:OnEndDrag:data p:OnPointerExit:data");
    EXPECT_TRUE(scriptErrors.empty());
}

TEST_F(PointerBridgeTest, EventDataReachesTheScriptAsACopyItMayKeep) {
    // The script stores each event object beyond the callback, which would fail if it were handed
    // data that is reused or gone after the event.
    Run("kept = {} function keep(name, e) kept[#kept + 1] = e end");
    H::AddLuaPointerHandler(*target, "a", Fn("keep"));
    Tap(150, 150);
    Frames(3);
    EXPECT_EQ(Eval("#kept"), "5");
    // Lua counts from 1, and the order is enter, down, up, click, exit, so entry 4 is the click.
    EXPECT_EQ(Eval("kept[4].pointerId"), "0");
    EXPECT_EQ(Eval("kept[4].pointerPress.name"), "Target") << "the click's record, read after the event";
}

TEST_F(PointerBridgeTest, AddingAndFindingPointerHandlersByName) {
    // A pointer handler without a callback is refused and no component is added. Drag handlers
    // differ, see AddingDragHandlers.
    EXPECT_EQ(H::AddLuaPointerHandler(*target, "a", {}), nullptr);
    EXPECT_EQ(warnings.back(), "[AddLuaPointerHandler] callback is null");
    EXPECT_TRUE(target->GetComponents<LuaPointerHandler>().empty());

    LuaPointerHandler* a = H::AddLuaPointerHandler(*target, "a", Rec("first"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->DisplayName(), "a");
    std::size_t warned = warnings.size();
    // nullptr here does not mean failure: the existing component keeps its place and takes the new
    // callback. A caller that needs the component can ask GetLuaPointerHandler.
    EXPECT_EQ(H::AddLuaPointerHandler(*target, "a", Rec("second")), nullptr) << "same name: rebinds";
    EXPECT_EQ(warnings.size(), warned) << "without a warning";
    EXPECT_EQ(target->GetComponents<LuaPointerHandler>().size(), 1u);
    LuaPointerHandler* b = H::AddLuaPointerHandler(*target, "b", Rec("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);

    EXPECT_EQ(H::GetLuaPointerHandler(*target, std::string("a")), a);
    EXPECT_EQ(H::GetLuaPointerHandler(*target, std::string("b")), b);
    EXPECT_EQ(H::GetLuaPointerHandler(*target, std::string("c")), nullptr);
    EXPECT_EQ(H::GetLuaPointerHandler(*target, std::nullopt), nullptr);
    EXPECT_EQ(warnings.back(), "[GetLuaPointerHandler] scriptName is null");

    // "second" appears and "first" does not, which shows the rebinding; it still comes before "b"
    // because the component kept its position.
    Tap(150, 150);
    Frames(1);
    EXPECT_EQ(
        Calls(),
        "second:OnPointerEnter:data b:OnPointerEnter:data second:OnPointerDown:data b:OnPointerDown:data "
        "second:OnPointerUp:data b:OnPointerUp:data second:OnPointerClick:data b:OnPointerClick:data "
        "second:OnPointerExit:data b:OnPointerExit:data")
        << "each handler on the object hears every event, in the order they were added";
}

// Drag handlers follow other rules than pointer handlers: a null callback warns but still adds the
// component, and a repeated name is refused with a warning instead of being rebound.
TEST_F(PointerBridgeTest, AddingDragHandlers) {
    LuaDragHandler* silent = H::AddLuaDragHandler(*target, "silent", {});
    EXPECT_EQ(warnings.back(), "[AddLuaDragHandler] callback is null");
    ASSERT_NE(silent, nullptr) << "added all the same";
    EXPECT_EQ(silent->DisplayName(), "silent");
    EXPECT_EQ(H::AddLuaDragHandler(*target, "silent", Rec("d")), nullptr);
    EXPECT_EQ(warnings.back(), "[AddLuaDragHandler] 要添加脚本名字已经存在");
    // The drag runs over the target. An empty log shows that the refused callback was not
    // attached, and no script error shows that the handler without a callback tolerates events.
    InputSimulator::Drag({150, 150}, {250, 150}, 3);
    Frames(6);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(scriptErrors.empty());
}

TEST_F(PointerBridgeTest, ClickAndToggleListenersAreTheOnlyScriptListeners) {
    auto* button = target->AddComponent<Button>();
    int native = 0;
    button->onClick.AddListener([&] { ++native; });
    H::AddClick(target, Rec("first"));
    H::AddClick(target, Rec("click"));
    // A null object is ignored, and a null callback leaves the earlier binding alone: the tap
    // below still reaches "click" once.
    H::AddClick(nullptr, Rec("click"));
    H::AddClick(target, {});
    Tap(150, 150);
    EXPECT_EQ(Calls(), "click:data");
    EXPECT_EQ(native, 0) << "every earlier listener is removed";
    H::RemoveClickListeners(target);
    H::RemoveClickListeners(nullptr);
    Tap(150, 150);
    EXPECT_EQ(Calls(), "");

    auto* go = MakeGraphic("Toggle", canvas->transform(), {400, 100, 50, 50})->gameObject();
    auto* toggle = go->AddComponent<Toggle>();
    // Appends to the script table that Calls() reads, adding the object's name and the new state.
    Run("function onToggle(g, on) log[#log + 1] = g.name .. ':' .. tostring(on) end");
    H::AddToggleEvent(go, Fn("onToggle"));
    toggle->set_isOn(false);
    toggle->set_isOn(true);
    EXPECT_EQ(Calls(), "Toggle:false Toggle:true");
    H::RemoveToggleEvents(go);
    // The toggle was left on, so this is a real change and the silence is due to the removed
    // listener.
    toggle->set_isOn(false);
    EXPECT_EQ(Calls(), "");
}

// LuaHelper has no bodies of its own for these operations; it calls through uiHooks, which
// InstallUiEventHooks fills.
TEST_F(PointerBridgeTest, LuaHelperForwardsToTheInstalledBodies) {
    using ScriptKit::LuaHelper;
    // uiHooks is static, so it is saved here and restored at the end to leave other tests with the
    // hooks they expect.
    auto saved = LuaHelper::uiHooks;
    // With empty hooks each forwarded call throws instead of quietly doing nothing.
    LuaHelper::uiHooks = {};
    EXPECT_THROW(LuaHelper::AddLuaPointerHandler(*target, "a", Rec("p")), std::runtime_error);
    EXPECT_THROW(LuaHelper::AddClick(target, Rec("c")), std::runtime_error);
    ZebFramework::InstallUiEventHooks();
    engine::Component* h = LuaHelper::AddLuaPointerHandler(*target, "a", Rec("p"));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LuaHelper::GetLuaPointerHandler(*target, std::string("a")), h);
    EXPECT_NE(LuaHelper::AddLuaDragHandler(*target, "d", Rec("d")), nullptr);
    // Added after the pointer handler, so "click:data" follows "p:OnPointerClick:data" in the log.
    target->AddComponent<Button>();
    LuaHelper::AddClick(target, Rec("click"));
    Tap(150, 150);
    EXPECT_EQ(Calls(),
              "p:OnPointerEnter:data p:OnPointerDown:data p:OnPointerUp:data p:OnPointerClick:data "
              "click:data p:OnPointerExit:data");
    LuaHelper::uiHooks = saved;
}

}  // namespace
}  // namespace ui_test
