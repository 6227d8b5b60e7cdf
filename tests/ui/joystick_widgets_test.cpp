// The stick's companions, driven by touches as a player makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/system/Input.h"
#include "ui/JoystickWidgets.h"

namespace ui_test {
namespace {

// Adds a canvas and a capture of plain log messages to the toolkit's test world. Tests place
// sticks on the canvas, move simulated fingers, advance frames and then compare component state or
// the captured lines.
class JoystickWidgetsTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
        lines = LogStream::Instance().Subscribe(
            [this](const std::string& text, const std::string&, LogType type) {
                // Warnings and errors are left out, so a test can compare the complete list with
                // the messages it expects.
                if (type == LogType::Log) logged.push_back(text);
            });
    }
    void TearDown() override {
        // The callback holds a pointer to this fixture, so it must be unsubscribed before the
        // fixture is destroyed.
        LogStream::Instance().Unsubscribe(lines);
        UiTest::TearDown();
    }
    // A stick that takes touches anywhere on the screen.
    VirtualJoystick* MakeStick(Rect r) {
        auto* rt = MakeRect("Stick", canvas->transform(), r);
        auto* j = rt->gameObject()->AddComponent<VirtualJoystick>();
        j->area = {0, 0, 1280, 720};
        return j;
    }
    // Holds a finger down (two frames, so every component has seen it).
    static void Press(Vector2 p, int finger = 0) {
        InputSimulator::Down(p, finger);
        Frames(2);
    }
    // Lifting also runs two frames, so the components have reacted to the release before a test
    // checks them or presses again.
    static void Lift(Vector2 p, int finger = 0) {
        InputSimulator::Up(p, finger);
        Frames(2);
    }
    Canvas* canvas = nullptr;
    std::vector<std::string> logged;
    LogStream::HandlerId lines = 0;
};

TEST_F(JoystickWidgetsTest, TranslucentPlaceholderRestsWhereTheStickDoesAndFadesWhileItIsHeld) {
    auto* area = MakeRect("Area", canvas->transform(), {50, 60, 10, 10});
    auto* stick = MakeStick({400, 300, 100, 100});
    auto* go = MakeRect("Placeholder", canvas->transform(), {0, 0, 100, 100})->gameObject();
    auto* p = go->AddComponent<TranslucentJoyStick>();
    ASSERT_NE(p->cg.get(), nullptr) << "a canvas group is added when the object has none";
    p->cg->set_alpha(0.3f);
    p->areaTrf = area;
    p->joyStickGO = stick->gameObject();
    // The fields are filled in after AddComponent, so Init is called by hand once they are all
    // set.
    p->Init();
    EXPECT_EQ(p->joyStick.get(), stick);
    EXPECT_EQ(stick->transform()->position(), area->position()) << "the stick starts in its area";
    EXPECT_FLOAT_EQ(p->cg->alpha(), 1);

    stick->transform()->set_position({700, 200, 0});
    Frames(1);
    EXPECT_EQ(go->transform()->position(), (Vector3{700, 200, 0})) << "it follows the stick";
    EXPECT_FLOAT_EQ(p->cg->alpha(), 1) << "at rest the placeholder shows";

    // The point lies outside the stick's own 100 by 100 rectangle; the stick takes it because
    // MakeStick widened its touch area to the whole screen.
    Press({640, 360});
    EXPECT_TRUE(stick->held());
    EXPECT_FLOAT_EQ(p->cg->alpha(), 0) << "the stick shows: the placeholder hides";
    InputSimulator::Move({660, 360});
    Frames(2);
    EXPECT_FLOAT_EQ(p->cg->alpha(), 0);
    Lift({660, 360});
    EXPECT_FLOAT_EQ(p->cg->alpha(), 1);

    Press({640, 360});
    // The finger is still down here, so alpha can return to 1 only because the stick was disabled,
    // not because of a release.
    stick->set_enabled(false);
    Frames(1);
    EXPECT_FLOAT_EQ(p->cg->alpha(), 1) << "a disabled stick is not shown, even while held";
}

TEST_F(JoystickWidgetsTest, TranslucentPlaceholderWithoutAStickStaysPut) {
    auto* go = MakeRect("Placeholder", canvas->transform(), {5, 6, 10, 10})->gameObject();
    auto* p = go->AddComponent<TranslucentJoyStick>();
    // This object has a transform but no VirtualJoystick. The placeholder can therefore still take
    // its position, while there is no held state that could hide it.
    auto* bare = GameObject::Create("NoStick");
    p->joyStickGO = bare;
    p->Init();
    EXPECT_EQ(p->joyStick.get(), nullptr);
    Press({640, 360});
    EXPECT_EQ(go->transform()->position(), bare->transform()->position());
    EXPECT_FLOAT_EQ(p->cg->alpha(), 1);
    DestroyImmediate(bare);
    Frames(1);  // the authored object is gone: nothing to follow, no crash
    EXPECT_FLOAT_EQ(p->cg->alpha(), 1);
}

TEST_F(JoystickWidgetsTest, FakeJoystickCopiesTheRealOneAndShowsOnlyWhileItIsHidden) {
    // Width and height differ on purpose, as they do for the thumb below, so swapped sizes would
    // fail the checks. The scales of 2 and 0.5 likewise differ from the default of 1, which shows
    // that they were really copied.
    auto* stick = MakeStick({400, 300, 120, 130});
    auto* realRt = static_cast<RectTransform*>(stick->transform());
    realRt->set_localScale({2, 2, 1});
    auto* realThumb = MakeRect("Thumb", realRt, {0, 0, 40, 45});
    realThumb->set_localScale({0.5f, 0.5f, 1});

    auto* img = MakeGraphic("Fake", canvas->transform(), {0, 0, 10, 10});
    auto* fakeThumb = MakeRect("FakeThumb", img->transform(), {0, 0, 10, 10});
    auto* f = img->gameObject()->AddComponent<ZebFamework::ZebFakeJoystick>();
    f->realJoyStickTrf = realRt;
    f->realThumbTrf = realThumb;
    f->fakeThumbTrf = fakeThumb;
    // Init is not called in this test: one frame after the fields are assigned must be enough to
    // find the stick and the image and to copy position, scale and size.
    Frames(1);
    auto* rt = static_cast<RectTransform*>(img->transform());
    EXPECT_EQ(f->joyStick.get(), stick);
    EXPECT_EQ(f->imgCom.get(), img);
    EXPECT_EQ(rt->position(), realRt->position());
    EXPECT_EQ(rt->localScale(), (Vector3{2, 2, 1}));
    EXPECT_EQ(rt->sizeDelta(), (Vector2{120, 130}));
    EXPECT_EQ(fakeThumb->localScale(), (Vector3{0.5f, 0.5f, 1}));
    EXPECT_EQ(fakeThumb->sizeDelta(), (Vector2{40, 45}));
    EXPECT_TRUE(img->enabled());

    realRt->set_position({900, 100, 0});
    Frames(1);
    EXPECT_EQ(rt->position(), (Vector3{900, 100, 0}));
    // Only the image's enabled flag is switched, so the object stays active and can show itself
    // again after the release.
    Press({640, 360});
    EXPECT_FALSE(img->enabled()) << "the real stick shows";
    Lift({640, 360});
    EXPECT_TRUE(img->enabled());
}

TEST_F(JoystickWidgetsTest, FakeJoystickWithoutItsFieldsDoesNothing) {
    auto* img = MakeGraphic("Fake", canvas->transform(), {3, 4, 10, 10});
    // None of the transforms is assigned, so a press must neither hide the image nor move it from
    // (3, 4).
    img->gameObject()->AddComponent<ZebFamework::ZebFakeJoystick>();
    Press({640, 360});
    EXPECT_TRUE(img->enabled());
    EXPECT_EQ(img->transform()->position(), (Vector3{3, 4, 0}));
}

TEST_F(JoystickWidgetsTest, TouchStartLoggerLogsEachLandingWhileEnabled) {
    auto* go = GameObject::Create("Touches");
    auto* g = go->AddComponent<TouchGesture>();
    // This logger is given no recognizer and is expected to hear the TouchGesture beside it on the
    // same object.
    auto* a = go->AddComponent<TouchStartLogger>();
    Press({30, 40});
    // The first finger is still down when the second lands, so a logger that repeated held touches
    // would add extra lines. The half in 500.5 shows that coordinates are written with one
    // decimal.
    InputSimulator::Down({500.5f, 7}, 1);
    Frames(2);
    EXPECT_EQ(logged, (std::vector<std::string>{"Touch In(30.0, 40.0)", "Touch In(500.5, 7.0)"}))
        << "each touch once, when it lands";
    Lift({30, 40});
    Lift({500.5f, 7}, 1);

    logged.clear();
    auto* other = GameObject::Create("Other")->AddComponent<TouchStartLogger>();
    other->recognizer = g;
    other->OnEnable();  // authored after creation: listen to this recognizer
    // With the first logger off, the single expected line must come from the other one, which
    // listens to a recognizer on a different object.
    a->set_enabled(false);
    Press({1, 2});
    EXPECT_EQ(logged, (std::vector<std::string>{"Touch In(1.0, 2.0)"})) << "only the enabled logger";
    Lift({1, 2});

    logged.clear();
    // One expected line covers two rules here: enabling an enabled logger must not add a second
    // subscription, and a logger destroyed while subscribed must not be heard any more.
    a->set_enabled(true);
    a->set_enabled(true);
    DestroyImmediate(other->gameObject());
    Press({3, 4});
    EXPECT_EQ(logged, (std::vector<std::string>{"Touch In(3.0, 4.0)"}))
        << "re-enabled once, the destroyed one gone";
    Lift({3, 4});

    logged.clear();
    a->set_enabled(false);
    // The other loggers are disabled or destroyed, so this one alone can write. Its two direct
    // OnEnable calls must still leave one subscription, hence one line for one touch.
    auto* twice = go->AddComponent<TouchStartLogger>();
    twice->OnEnable();
    twice->OnEnable();
    Press({5, 6});
    EXPECT_EQ(logged.size(), 1u) << "enabling again does not subscribe twice";
}

TEST_F(JoystickWidgetsTest, TouchStartLoggerOutlivesItsRecognizer) {
    auto* g = GameObject::Create("Touches")->AddComponent<TouchGesture>();
    // This logger has no recognizer on its object and none assigned, so disabling it below covers
    // the case of nothing to unsubscribe from.
    auto* none = GameObject::Create("Alone")->AddComponent<TouchStartLogger>();
    auto* l = GameObject::Create("Logger")->AddComponent<TouchStartLogger>();
    l->recognizer = g;
    l->OnEnable();
    // The recognizer goes while the logger is still subscribed to it, so disabling the logger
    // afterwards must not reach into the destroyed object.
    DestroyImmediate(g->gameObject());
    l->set_enabled(false);  // unsubscribing from a recognizer that is gone
    none->set_enabled(false);
    Press({1, 1});
    EXPECT_TRUE(logged.empty());
}

TEST_F(JoystickWidgetsTest, RecognizerHearsOnlyLandingTouchesAndListenersMayLeaveWhileHeard) {
    auto* g = GameObject::Create("Touches")->AddComponent<TouchGesture>();
    std::vector<int> heard;
    // The id is declared before the call because the listener captures it by reference and removes
    // itself with it. By the time a touch is heard, the assignment below has stored the real id.
    int first = 0;
    first = g->AddTouchStartListener([&](const Touch& t) {
        heard.push_back(t.fingerId);
        g->RemoveTouchStartListener(first);
    });
    // Adding 10 tells the two listeners apart in one list: finger 2 is recorded as 2 by the first
    // and as 12 by this one.
    g->AddTouchStartListener([&](const Touch& t) { heard.push_back(10 + t.fingerId); });
    // A null listener is refused, and the id 0 reports that.
    EXPECT_EQ(g->AddTouchStartListener(nullptr), 0);
    auto touch = [](int finger, TouchPhase phase) {
        Touch t;
        t.fingerId = finger;
        t.phase = phase;
        return t;
    };
    // Finger 0 gives 0 and 10, finger 1 only moved and is skipped, and finger 2 gives 2 and 12.
    // The first listener removed itself during finger 0 but still hears finger 2, because a
    // removal takes effect with the next Process call.
    g->Process({touch(0, TouchPhase::Began), touch(1, TouchPhase::Moved), touch(2, TouchPhase::Began)});
    EXPECT_EQ(heard, (std::vector<int>{0, 10, 2, 12})) << "the frame's listeners hear the whole frame";
    heard.clear();
    // Only finger 3 lands in this frame, and only the second listener is left, so the result is
    // the single value 13.
    g->Process({touch(3, TouchPhase::Began), touch(0, TouchPhase::Stationary), touch(2, TouchPhase::Ended)});
    EXPECT_EQ(heard, (std::vector<int>{13}));
    g->RemoveTouchStartListener(12345);  // unknown: nothing happens
}

}  // namespace
}  // namespace ui_test
