// The touch facade with its made-up mouse touch, the gesture recognizer and
// the joystick of the host engine, and the bridges that hand their events
// to script functions.
#include <cmath>

#include "EventBridgeFixture.h"
#include "platform/services/TouchGesture.h"
#include "platform/services/VirtualJoystick.h"
#include "ui/TouchBridges.h"
#include "ui/TouchInput.h"

namespace ui_test {
namespace {

using ZebFramework::PinchBehaviour;
using ZebFramework::SimulateTouchWithMouse;
using ZebFramework::TouchBehaviour;
namespace Z = ZebFramework;

// Sets only the three fields that the recognizer and joystick tests vary; the rest keep the
// defaults of Touch. The phase defaults to Moved, so the calls after a first Began stay short.
Touch T(int id, float x, float y, TouchPhase phase = TouchPhase::Moved) {
    Touch t;
    t.fingerId = id;
    t.position = {x, y};
    t.phase = phase;
    return t;
}

// Adds nothing to EventBridgeTest; the subclass gives these tests a suite name of their own.
class TouchBridgeTest : public EventBridgeTest {};

// Each step is one frame, and the order matters, because the phase of the made-up touch follows
// from the frame before: a press gives Began, rest gives Stationary, a shift gives Moved and a
// release gives Ended.
TEST_F(TouchBridgeTest, WithoutTouchTheMouseMakesUpOneTouchThroughItsPhases) {
    Input::SetTouchSupported(false);
    struct Step {
        InputEvent::Phase phase;
        float x;
        // When false, the frame runs without a new pointer event, and x is then just the position
        // the touch should still report.
        bool event;
        int count;
        // Not compared when count is 0, so the Began in the last row is only a filler.
        TouchPhase expected;
    } steps[] = {
        {InputEvent::Phase::Down, 100, true, 1, TouchPhase::Began},
        {InputEvent::Phase::Move, 100, false, 1, TouchPhase::Stationary},  // the mouse rests
        {InputEvent::Phase::Move, 150, true, 1, TouchPhase::Moved},
        {InputEvent::Phase::Up, 150, true, 1, TouchPhase::Ended},
        {InputEvent::Phase::Move, 150, false, 0, TouchPhase::Began},  // afterwards: none
    };
    for (auto& s : steps) {
        // The height stays at 200, so any movement between steps lies in x alone.
        if (s.event) Pointer(s.phase, s.x, 200);
        Frames(1);
        SCOPED_TRACE(s.x);
        ASSERT_EQ(Z::Input::touchCount(), s.count);
        EXPECT_EQ(Z::Input::touches().size(), static_cast<std::size_t>(s.count));
        if (s.count == 0) {
            EXPECT_FALSE(SimulateTouchWithMouse::Instance().FakeTouch());
            continue;
        }
        Touch t = Z::Input::GetTouch(7);  // any index: the one touch
        EXPECT_EQ(t.phase, s.expected);
        EXPECT_EQ(t.type, TouchType::Indirect);
        EXPECT_EQ(t.fingerId, 0);
        EXPECT_EQ(t.tapCount, 1);
        EXPECT_EQ(t.position, Vector2(s.x, 200));
        EXPECT_EQ(t.rawPosition, t.position);
        // The delta is measured from the previous frame: from 100 to 150 gives 50.
        if (s.expected == TouchPhase::Moved) {
            EXPECT_EQ(t.deltaPosition, Vector2(50, 0));
        }
        // Asked twice in a frame, the touch does not change.
        EXPECT_EQ(Z::Input::GetTouch(0).phase, s.expected);
    }
    // From here the touches come from the engine. The index passed to GetTouch is a place in the
    // list and not a finger id: index 1 holds finger 3.
    Input::SetTouchSupported(true);
    Pointer(InputEvent::Phase::Down, 10, 10);
    Pointer(InputEvent::Phase::Down, 20, 20, 3);
    Frames(1);
    EXPECT_EQ(Z::Input::touchCount(), 2) << "with touch, the engine's own";
    EXPECT_EQ(Z::Input::GetTouch(1).fingerId, 3);
}

// One key event and one pointer event in the same frame cover both kinds of button: Return drives
// the named button Submit, and the press of the first pointer counts as Fire1 and as mouse button
// 0.
TEST_F(TouchBridgeTest, ButtonsPassThroughByNameAndNumber) {
    InputEvent key;
    key.kind = InputEvent::Kind::Key;
    key.key = "Return";
    Input::Enqueue(key);
    Pointer(InputEvent::Phase::Down, 10, 10);
    Frames(1);
    EXPECT_TRUE(Z::Input::GetButton("Submit"));
    EXPECT_TRUE(Z::Input::GetButtonDown("Submit"));
    EXPECT_FALSE(Z::Input::GetButton("Cancel"));
    EXPECT_TRUE(Z::Input::GetButton("Fire1")) << "mouse button 0";
    EXPECT_TRUE(Z::Input::GetMouseButtonDown(0));
    // An unknown name throws instead of reading as a button that is up, so a misspelt name in a
    // script shows at once.
    EXPECT_THROW(Z::Input::GetButton("Nope"), std::invalid_argument);
}

// Process is called by hand with one list of touches per simulated frame. Each gesture opens with
// both fingers in phase Began, which sets the distance, position and angle that later lists are
// measured against.
TEST_F(TouchBridgeTest, RecognizesPinchSwipeAndTwistFromTwoFingers) {
    auto* g = GameObject::Create("Gestures")->AddComponent<TouchGesture>();
    std::vector<std::string> seen;
    // A copy of the latest record. The end callbacks of pinch and swipe carry no record, so they
    // leave it as it was.
    Gesture lastG;
    auto note = [&](const char* n) {
        return [&seen, &lastG, n](const Gesture& x) {
            seen.push_back(n);
            lastG = x;
        };
    };
    g->onPinchStart = note("pinchStart");
    g->onPinching = note("pinching");
    g->onPinchEnd = [&] { seen.push_back("pinchEnd"); };
    g->onSwipeStart = note("swipeStart");
    g->onSwiping = note("swiping");
    g->onSwipeEnd = [&] { seen.push_back("swipeEnd"); };
    g->onTwist = note("twist");
    g->onTwistEnd = note("twistEnd");
    // Joins the names noted since the last call and empties the list, so each expectation sees
    // only the events of the calls just before it.
    auto Join = [&] {
        std::string s;
        for (auto& x : seen) s += (s.empty() ? "" : " ") + x;
        seen.clear();
        return s;
    };

    // One finger is no gesture.
    g->Process({T(0, 100, 100, TouchPhase::Began)});
    // Even a move of 200 pixels raises nothing while a single finger is down.
    g->Process({T(0, 300, 100)});
    EXPECT_EQ(Join(), "");

    // Pinch: the fingers part.
    g->Process({T(0, 100, 100, TouchPhase::Began), T(1, 200, 100, TouchPhase::Began)});
    g->Process({T(0, 95, 100), T(1, 205, 100)});  // 10: not beyond the threshold
    EXPECT_EQ(Join(), "");
    // The distance is now 120, 20 more than at the start, which passes the threshold. The call
    // that starts the pinch does not also report pinching.
    g->Process({T(0, 90, 100), T(1, 210, 100)});
    EXPECT_EQ(Join(), "pinchStart");
    g->Process({T(0, 50, 100), T(1, 250, 100)});
    EXPECT_EQ(Join(), "pinching");
    // Scale compares with the starting distance, 200 / 100 = 2, while deltaDistance compares with
    // the previous call, 200 - 120 = 80.
    EXPECT_FLOAT_EQ(lastG.scale, 2);
    EXPECT_FLOAT_EQ(lastG.deltaDistance, 80);
    EXPECT_EQ(lastG.kind, Gesture::Kind::Pinch);
    // One lifted finger is enough to end the pinch, though the other is still down.
    g->Process({T(0, 50, 100), T(1, 250, 100, TouchPhase::Ended)});
    EXPECT_EQ(Join(), "pinchEnd");

    // Swipe: both move up together.
    g->Process({T(0, 100, 100, TouchPhase::Began), T(1, 200, 100, TouchPhase::Began)});
    // The distance between the fingers stays 100, so only their common movement of 30 counts and
    // no pinch begins.
    g->Process({T(0, 100, 130), T(1, 200, 130)});
    EXPECT_EQ(Join(), "swipeStart");
    g->Process({T(0, 100, 160), T(1, 200, 160)});
    EXPECT_EQ(Join(), "swiping");
    EXPECT_EQ(lastG.direction, Vector2(0, 1));
    // totalMove runs from the Began positions, 160 - 100 = 60, and deltaMove from the previous
    // call, 160 - 130 = 30.
    EXPECT_EQ(lastG.totalMove, Vector2(0, 60));
    EXPECT_EQ(lastG.deltaMove, Vector2(0, 30));
    // An empty list ends the gesture just as an Ended phase does.
    g->Process({});
    EXPECT_EQ(Join(), "swipeEnd");

    // Twist: the line between them turns about its centre.
    auto at = [](float deg) {
        // The fingers sit on opposite ends of a circle of radius 50 about (150, 100). Their
        // distance stays 100 and their centre stays put, so neither pinch nor swipe can set in.
        float r = deg * 3.14159265f / 180;
        return std::vector<Touch>{T(0, 150 - 50 * std::cos(r), 100 - 50 * std::sin(r)),
                                  T(1, 150 + 50 * std::cos(r), 100 + 50 * std::sin(r))};
    };
    auto began = at(0);
    for (auto& t : began) t.phase = TouchPhase::Began;
    g->Process(began);
    // Three degrees are too few to start a twist, but the angle is still remembered: the next step
    // reports a delta of 10 - 3 = 7.
    g->Process(at(3));
    EXPECT_EQ(Join(), "");
    g->Process(at(10));
    EXPECT_EQ(Join(), "twist");
    EXPECT_NEAR(lastG.twistAngle, 10, 1e-3);
    EXPECT_NEAR(lastG.deltaAngle, 7, 1e-3);
    EXPECT_EQ(lastG.kind, Gesture::Kind::Twist);
    // Twist has no separate start event, so first and later turns share one callback. The angle is
    // signed and counts from the start, hence -20 and not the 30 degrees turned since the last
    // call.
    g->Process(at(-20));
    EXPECT_EQ(Join(), "twist");
    EXPECT_NEAR(lastG.twistAngle, -20, 1e-3);
    auto canceled = at(-20);
    canceled[0].phase = TouchPhase::Canceled;
    g->Process(canceled);
    EXPECT_EQ(Join(), "twistEnd");
    EXPECT_FALSE(g->twisting());
}

// Covers the path from engine touches through the recognizer to Lua functions, then bindings that
// must be refused.
TEST_F(TouchBridgeTest, PinchBehaviourHandsGestureRecordsToScripts) {
    auto* go = GameObject::Create("Map");
    auto* g = go->AddComponent<TouchGesture>();
    auto* p = go->AddComponent<PinchBehaviour>();
    EXPECT_EQ(p->DisplayName(), "PinchBehaviour");
    Run("function pinch(g) log[#log + 1] = 'pinch:' .. g.scale end");
    // Names and functions are paired by position, so the order of the names is free as long as
    // both lists agree.
    p->SetLuaBehaviourFunc({"OnPinching", "OnPinchEnd", "OnPinchStart"},
                           {Fn("pinch"), Rec("end"), Rec("start")}, "zoom");
    EXPECT_EQ(p->DisplayName(), "zoom");
    p->Connect(*g);
    // Through the frame loop: the recognizer reads the engine's touches.
    Pointer(InputEvent::Phase::Down, 100, 100, 0);
    Pointer(InputEvent::Phase::Down, 200, 100, 1);
    // The last argument spreads the moves over successive frames. Put into one frame they would
    // reach the recognizer as a single change and leave no separate start and pinching events.
    Pointer(InputEvent::Phase::Move, 50, 100, 0, 1);
    Pointer(InputEvent::Phase::Move, 250, 100, 1, 1);
    Pointer(InputEvent::Phase::Move, 0, 100, 0, 2);
    Pointer(InputEvent::Phase::Move, 300, 100, 1, 2);
    Pointer(InputEvent::Phase::Up, 0, 100, 0, 3);
    Frames(5);
    // The distances are 100, 200 and 300: the second starts the pinch, the third reports 300 / 100
    // = 3, and the lifted finger ends it.
    EXPECT_EQ(Calls(), "start:data pinch:3 end");
    EXPECT_THROW(p->SetLuaBehaviourFunc({"OnSwipeEnd", "OnPinchEnd"}, {Rec("a"), Rec("b")}, "again"),
                 std::runtime_error);
    EXPECT_EQ(p->DisplayName(), "zoom") << "a failed binding keeps the label";
    EXPECT_THROW(p->SetLuaBehaviourFunc({"OnTwist"}, {}, "x"), std::runtime_error) << "lengths differ";
}

// Process is fed by hand, so the numbers depend only on the area, radius and speed set here and
// not on the frame loop.
TEST_F(TouchBridgeTest, JoystickMovesWithinItsRadiusAndEndsOnRelease) {
    auto* j = GameObject::Create("Stick")->AddComponent<VirtualJoystick>();
    j->area = {0, 0, 200, 200};
    j->radius = 100;
    j->speed = 4;
    std::vector<std::string> seen;
    j->onTouchStart = [&] { seen.push_back("start"); };
    j->onTouchUp = [&] { seen.push_back("up"); };
    j->onMoveStart = [&] { seen.push_back("moveStart"); };
    j->onMoveEnd = [&] { seen.push_back("moveEnd"); };
    Vector2 move{0, 0}, speed{0, 0};
    j->onMove = [&](Vector2 v) {
        seen.push_back("move");
        move = v;
    };
    // Not noted in the list, so Join shows the plain moves only and the speed is checked by value.
    j->onMoveSpeed = [&](Vector2 v) { speed = v; };
    auto Join = [&] {
        std::string s;
        for (auto& x : seen) s += (s.empty() ? "" : " ") + x;
        seen.clear();
        return s;
    };

    j->Process({T(0, 300, 100, TouchPhase::Began)});
    EXPECT_EQ(Join(), "") << "outside its area";
    // The stick follows one finger by its id: in the same call it ignores the end of finger 0 and
    // takes finger 1, whose position becomes the centre for the moves below.
    j->Process({T(0, 300, 100, TouchPhase::Ended), T(1, 100, 100, TouchPhase::Began)});
    EXPECT_EQ(Join(), "start");
    j->Process({T(1, 105, 100)});
    EXPECT_EQ(Join(), "") << "inside the dead zone";
    // 50 of 100 pixels give 0.5, and times the speed of 4 that makes 2. Leaving the dead zone
    // reports the start and the first move in one call.
    j->Process({T(1, 150, 100)});
    EXPECT_EQ(Join(), "moveStart move");
    EXPECT_EQ(move, Vector2(0.5f, 0));
    EXPECT_EQ(speed, Vector2(2, 0));
    j->Process({T(1, 100, -300)});
    EXPECT_EQ(Join(), "move");
    EXPECT_EQ(move, Vector2(0, -1)) << "clamped to the radius";
    // Back within 2 pixels of the centre the movement ends, but the finger still holds the stick,
    // so no "up" follows and the next move can start again without a new touch.
    j->Process({T(1, 102, 100)});
    EXPECT_EQ(Join(), "moveEnd");
    j->Process({T(1, 180, 100)});
    // A release during movement closes the movement first and then the touch.
    j->Process({T(1, 180, 100, TouchPhase::Ended)});
    EXPECT_EQ(Join(), "moveStart move moveEnd up");
    EXPECT_FALSE(j->held());
}

TEST_F(TouchBridgeTest, TouchBehaviourForwardsJoystickEventsAndItsLifetime) {
    auto* go = GameObject::Create("Player");
    auto* t = go->AddComponent<TouchBehaviour>();
    EXPECT_EQ(t->DisplayName(), "TouchBehaviour");
    // Lifetime names and joystick names share one binding call. OnMoveStart and OnTouchUp are left
    // out on purpose to show that events without a function leave no entry.
    t->SetLuaBehaviourFunc({"Start", "OnDestroy", "OnMove", "OnMoveSpeed", "OnTouchStart", "OnMoveEnd"},
                           {Rec("Start"), Rec("OnDestroy"), Rec("OnMove"), Rec("OnMoveSpeed"),
                            Rec("OnTouchStart"), Rec("OnMoveEnd")},
                           "stick");
    Frames(1);
    EXPECT_EQ(Calls(), "Start");
    t->OnMove({0.5f, -1});
    t->OnMoveSpeed({2, 3});
    t->OnMoveStart();  // not registered: skipped
    EXPECT_EQ(Calls(), "OnMove:0.5:-1 OnMoveSpeed:2:3");

    auto* j = go->AddComponent<VirtualJoystick>();
    j->area = {0, 0, 200, 200};
    t->Connect(*j);
    // The drag covers 50 pixels upwards. With the stick's default radius and speed this arrives as
    // 0.5 for both OnMove and OnMoveSpeed.
    InputSimulator::Drag({100, 100}, {100, 150}, 1);
    Frames(4);
    EXPECT_EQ(Calls(), "OnTouchStart OnMove:0:0.5 OnMoveSpeed:0:0.5 OnMoveEnd");
    // OnMove already has its function, and a second binding is refused rather than replacing it.
    EXPECT_THROW(t->SetLuaBehaviourFunc({"OnMove"}, {Rec("again")}, "x"), std::runtime_error);
    // The destroy callback runs inside this call, so the log can be read without another frame.
    DestroyImmediate(go);
    EXPECT_EQ(Calls(), "OnDestroy");
}

}  // namespace
}  // namespace ui_test
