// Events that go on below an overlay: UITouchPass, PointerPassEvent and
// UIPermeate against stacked overlays, a blocking image and buttons beneath.
#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/toolkit/ScrollRect.h"
#include "platform/toolkit/Selectable.h"
#include "ui/PassThrough.h"

namespace ui_test {
namespace {

using ZebFramework::PointerPassEvent;
using ZebFramework::UIPermeate;
using ZebFramework::UITouchPass;

// Writes "name:event" for each pointer event it handles.
class Recorder : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerExitHandler {
  public:
    // Borrowed from the fixture and set by RecorderAt. Write dereferences it unchecked, so it must
    // be set before the first event arrives.
    std::vector<std::string>* log = nullptr;
    void OnPointerDown(PointerEventData&) override { Write("down"); }
    void OnPointerUp(PointerEventData&) override { Write("up"); }
    void OnPointerClick(PointerEventData&) override { Write("click"); }
    void OnPointerExit(PointerEventData&) override { Write("exit"); }

  private:
    // The name is read when the event arrives, so an object called "Top" writes "Top:down".
    void Write(const char* what) { log->push_back(gameObject()->name() + ":" + what); }
};

// Builds one canvas and stacks graphics on it. Later siblings lie in front, so a test makes the
// targets first and the overlay last.
class PassThroughTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // UIPermeate::buttonTypes holds type names, so Recorder needs a registered name before it
        // can stand in for a button.
        TypeRegistry::Instance().Register<Recorder>("PassTestButton").Base<Behaviour>();
        // buttonTypes is static and outlives the test. It is saved before being overwritten so
        // that TearDown can put it back.
        savedTypes = UIPermeate::buttonTypes;
        UIPermeate::buttonTypes = {"PassTestButton"};
        MakeEventSystem();
        canvas = MakeCanvas();
    }
    void TearDown() override {
        UIPermeate::buttonTypes = savedTypes;
        UiTest::TearDown();
    }
    // Rects are x, y, width, height: {100, 100, 200, 100} covers x 100 to 300 and y 100 to 200, so
    // a tap at (150, 150) lands inside.
    Recorder* RecorderAt(const std::string& name, Rect r) {
        auto* rec = MakeGraphic(name, canvas->transform(), r)->gameObject()->AddComponent<Recorder>();
        rec->log = &log;
        return rec;
    }
    Button* ButtonAt(const std::string& name, Rect r) {
        auto* b = MakeGraphic(name, canvas->transform(), r)->gameObject()->AddComponent<Button>();
        // A Button logs its finished click and nothing for down or up. The name is captured by
        // value because the lambda outlives this call.
        b->onClick.AddListener([this, name] { log.push_back(name + ":onClick"); });
        return b;
    }
    template <class C>
    C* Overlay(const std::string& name) {
        // The full 1280x720 rect puts every point the tests press under the overlay, including
        // points with no target beneath.
        return MakeGraphic(name, canvas->transform(), {0, 0, 1280, 720})
            ->gameObject()
            ->template AddComponent<C>();
    }

    std::vector<std::string> savedTypes;
    Canvas* canvas = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// Two kinds of target lie beneath: a Button, which reports through onClick, and a Recorder, which
// shows the separate down, up and click that reach it.
TEST_F(PassThroughTest, TouchPassHandsPressesToTheButtonBeneath) {
    ButtonAt("Button", {100, 100, 200, 100});
    RecorderAt("Other", {600, 100, 200, 100});
    Overlay<UITouchPass>("Overlay");
    Tap(150, 150);
    EXPECT_EQ(log, (Log{"Button:onClick"}));
    log.clear();
    Tap(700, 150);
    EXPECT_EQ(log, (Log{"Other:down", "Other:up", "Other:click"}));
    log.clear();
    Tap(1000, 500);
    EXPECT_TRUE(log.empty()) << "nothing beneath";
}

TEST_F(PassThroughTest, TouchPassStopsAtABlockingImageAndAtAnotherOverlay) {
    ButtonAt("Button", {100, 100, 200, 100});
    // Made after the button and 640 wide, so it covers the button and is the first thing beneath
    // the overlay at (150, 150).
    auto* plain = MakeGraphic("Plain", canvas->transform(), {0, 0, 640, 720});
    Overlay<UITouchPass>("Overlay");
    Tap(150, 150);
    EXPECT_TRUE(log.empty()) << "a raycast-target image beneath blocks";
    plain->raycastTarget = false;
    Tap(150, 150);
    EXPECT_EQ(log, (Log{"Button:onClick"})) << "it no longer blocks when it catches nothing";

    log.clear();
    // The button is still reachable through the lower overlay alone, as the previous tap showed,
    // so silence now comes from the added layer.
    Overlay<UITouchPass>("Upper");
    Tap(150, 150);
    EXPECT_TRUE(log.empty()) << "the upper overlay stops at the lower one";
}

TEST_F(PassThroughTest, TouchPassHandsADragToTheScrollViewBeneath) {
    auto* view = MakeRect("View", canvas->transform(), {100, 100, 300, 300});
    // MakeRect gives a bare rect; the Image is what lets a raycast hit the view.
    view->gameObject()->AddComponent<Image>();
    auto* content = MakeRect("Content", view, {0, 0, 300, 900});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    // Without inertia the content does not coast after release, and Unrestricted keeps it from
    // being clamped or pulled back, so its position reflects the drag alone.
    scroll->inertia = false;
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    auto* pass = Overlay<UITouchPass>("Overlay");
    Pointer(InputEvent::Phase::Down, 200, 200);
    Frames();
    // The target is already chosen at the press, before any movement.
    EXPECT_EQ(pass->dragTarget(), view->gameObject());
    // Four moves of 20 take the pointer from y 200 to 280. The check below asks for more than 40
    // of those 80, so it does not depend on the exact distance at which dragging begins.
    for (int i = 1; i <= 4; ++i) {
        Pointer(InputEvent::Phase::Move, 200, 200 + 20.0f * i);
        Frames();
    }
    Pointer(InputEvent::Phase::Up, 200, 280);
    Frames();
    EXPECT_GT(content->anchoredPosition().y, 40) << "the content followed the passed drag";
    EXPECT_EQ(pass->dragTarget(), nullptr) << "end-drag clears the target";
}

TEST_F(PassThroughTest, PointerPassEventHandlesAndPassesToTheFirstHandlerBeneath) {
    RecorderAt("Lowest", {100, 100, 200, 100});
    RecorderAt("Middle", {100, 100, 200, 100});
    auto* top = RecorderAt("Top", {100, 100, 200, 100});
    // Added after the Recorder on the same object. Handlers run in the order they were added,
    // which is why each Top entry comes before its Middle entry.
    top->gameObject()->AddComponent<PointerPassEvent>();
    Tap(150, 150);
    EXPECT_EQ(
        log, (Log{"Top:down", "Middle:down", "Top:up", "Middle:up", "Top:click", "Middle:click", "Top:exit"}))
        << "passing stops at the first object that handled the event; exit is not passed";
}

// Puts two recorders beneath one UIPermeate overlay and prepares a hole that matches Inside
// exactly. The overlay has no area until a test sets one.
class PermeateTest : public PassThroughTest {
  protected:
    void SetUp() override {
        // Must run first: RecorderAt and Overlay need the canvas it makes.
        PassThroughTest::SetUp();
        inside = RecorderAt("Inside", {100, 100, 200, 100});
        RecorderAt("Outside", {600, 100, 200, 100});
        permeate = Overlay<UIPermeate>("Permeate");
        // A bare rect without a graphic, so it catches no pointer although it is the last sibling.
        hole = MakeRect("Hole", canvas->transform(), {100, 100, 200, 100});
        // The script callbacks write to the same log as the recorders, so the tests check the
        // order between the two as well.
        permeate->onPointerRectDown = [this] { log.push_back("script:rectDown"); };
        permeate->clickCallBack = [this] { log.push_back("script:click"); };
        permeate->notClickCallBack = [this] { log.push_back("script:notClick"); };
    }
    Recorder* inside = nullptr;
    UIPermeate* permeate = nullptr;
    RectTransform* hole = nullptr;
};

// Without an area even notClickCallBack stays silent, although the tap lands on the overlay and
// above Inside.
TEST_F(PermeateTest, IdleWithoutAnArea) {
    Tap(150, 150);
    EXPECT_TRUE(log.empty());
}

TEST_F(PermeateTest, InsideTheAreaTheButtonBeneathIsPressedAndClicked) {
    permeate->SetPermeateAreaWithRectTrf(hole);
    Tap(150, 150);
    EXPECT_EQ(log, (Log{"Inside:down", "script:rectDown", "Inside:up", "Inside:click", "script:click"}));
    // The pressed button is still held in curBtn after the release.
    EXPECT_EQ(permeate->curBtn.get(), inside);
}

TEST_F(PermeateTest, OutsideTheAreaOnlyTheScriptHearsTheClick) {
    permeate->SetPermeateAreaWithRectTrf(hole);
    Tap(700, 150);
    EXPECT_EQ(log, (Log{"script:notClick"})) << "a button beneath outside the area is not reached";
    EXPECT_EQ(permeate->curBtn.get(), nullptr);
    log.clear();
    permeate->ClearPermeateArea();
    // The same point pressed Inside while the area was set; after clearing, the overlay is idle
    // again and not even notClick is heard.
    Tap(150, 150);
    EXPECT_TRUE(log.empty());
}

TEST_F(PermeateTest, DraggingOutOfTheAreaExitsTheButtonOnce) {
    permeate->SetPermeateAreaWithRectTrf(hole);
    Pointer(InputEvent::Phase::Down, 150, 150);
    Frames();
    // The area spans x 100 to 300. 200 is inside; 350 leaves it (first exit); 450 is still outside
    // and adds nothing; 250 comes back; 400 leaves again (second exit). The release at 400 still
    // sends up to Inside, but the script hears notClick.
    for (float x : {200.f, 350.f, 450.f, 250.f, 400.f}) {
        Pointer(InputEvent::Phase::Move, x, 150);
        Frames();
    }
    Pointer(InputEvent::Phase::Up, 400, 150);
    Frames();
    EXPECT_EQ(log, (Log{"Inside:down", "script:rectDown", "Inside:exit", "Inside:exit", "Inside:up",
                        "script:notClick"}))
        << "one exit each time it leaves (out, back in silently, out again); released outside: no click";
}

// The interface canvas at its fixed path stands in front of a turned camera:
// the area is tested through that camera, taken when the catcher starts.
TEST_F(PermeateTest, TheAreaIsSeenThroughTheInterfaceCamera) {
    auto* camGo = GameObject::Create("GuiCamera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographic = false;
    // With the camera moved and turned, the hole's world corners no longer equal its screen
    // corners, so a test that skipped the camera would misjudge both taps.
    camGo->transform()->set_position({-30, 12, 4});
    camGo->transform()->set_eulerAngles({-15, 70, 5});
    // The name and the parent must be in place before the first frame, because the catcher looks
    // up its camera when it starts.
    canvas->gameObject()->set_name("UICanvas(Clone)");
    canvas->transform()->SetParent(GameObject::Create("CanvasParent")->transform(), false);
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    permeate->SetPermeateAreaWithRectTrf(hole);
    // Lets the catcher start, so that uiCamera is filled before the taps.
    Frames();
    EXPECT_EQ(permeate->uiCamera.get(), cam);
    Tap(150, 150);
    Tap(700, 150);
    EXPECT_EQ(log, (Log{"Inside:down", "script:rectDown", "Inside:up", "Inside:click", "script:click",
                        "script:notClick"}));
}

}  // namespace
}  // namespace ui_test
