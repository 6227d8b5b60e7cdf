// The device-free input: recorded events parsed from JSON lines, applied at
// the input phase of their frame, one change of phase per pointer a frame.
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/system/Input.h"

using namespace engine;

namespace {

// World and Input are static and outlive a test, so both are reset before each one. Input is
// cleared again afterwards so that queued events do not reach whatever runs next.
class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        World::Instance().Reset();
        World::Instance().SetClock({60});
        Input::Install();
        Input::Reset();
    }
    void TearDown() override { Input::Reset(); }
};

TEST_F(InputTest, ParsesEachKindOfLine) {
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputEvents(R"(# a comment
{"frame": 12, "pointer": 1, "phase": "down", "x": 640, "y": 360}

{"frame": 13, "phase": "cancel", "x": 1.5, "y": 2}
{"frame": 20, "scroll": -1, "x": 3, "y": 4}
{"frame": 30, "key": "Return", "down": false}
)",
                                 events, &error))
        << error;
    // The comment and the blank line yield no events.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 12);
    EXPECT_EQ(events[0].pointer, 1);
    EXPECT_EQ(events[0].phase, InputEvent::Phase::Down);
    EXPECT_EQ(events[0].position, Vector2(640, 360));
    EXPECT_EQ(events[1].pointer, 0) << "pointer defaults to 0";
    EXPECT_EQ(events[1].phase, InputEvent::Phase::Cancel);
    EXPECT_EQ(events[2].kind, InputEvent::Kind::Scroll);
    EXPECT_EQ(events[2].scroll, -1);
    EXPECT_EQ(events[3].kind, InputEvent::Kind::Key);
    EXPECT_EQ(events[3].key, "Return");
    EXPECT_FALSE(events[3].down);
}

TEST_F(InputTest, MalformedLinesAreNamed) {
    // Each want is a fragment of the message, starting with the line number counted from 1.
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"{\"frame\": 1, \"phase\": \"down\", \"x\": 1, \"y\": 1}\n{oops", "line 2: not JSON"},
        {"[1, 2]", "line 1: not a JSON object"},
        {R"({"phase": "down", "x": 1, "y": 1})", "line 1: no \"frame\""},
        {R"({"frame": -3, "phase": "down", "x": 1, "y": 1})", "line 1: \"frame\" must be a whole number"},
        {R"({"frame": 1, "phase": "hover", "x": 1, "y": 1})", "line 1: unknown phase \"hover\""},
        {R"({"frame": 1, "phase": "down", "x": "a", "y": 1})", "line 1: \"x\" is not a number"},
        {R"({"frame": 1, "phase": "down", "x": 1})", "line 1: no \"y\""},
        {R"({"frame": 1, "pointer": 2.5, "phase": "down", "x": 1, "y": 1})", "line 1: \"pointer\" must be"},
        {R"({"frame": 1, "key": "", "down": true})", "line 1: \"key\" must be a non-empty string"},
        {R"({"frame": 1, "key": "a"})", "line 1: a key event needs \"down\""},
        {R"({"frame": 1})", "line 1: neither"},
    };
    for (auto& c : cases) {
        std::vector<InputEvent> events;
        std::string error;
        EXPECT_FALSE(ParseInputEvents(c.text, events, &error)) << c.text;
        EXPECT_NE(error.find(c.want), std::string::npos) << error;
        // The first case has a good line before the bad one, and even that event is withheld.
        EXPECT_TRUE(events.empty()) << "nothing from a file with a bad line";
    }
}

TEST_F(InputTest, EventsApplyAtTheirFrameWithTouchPhases) {
    auto event = [](int frame, InputEvent::Phase phase, float x) {
        InputEvent e;
        e.frame = frame;
        e.phase = phase;
        e.position = {x, 10};
        return e;
    };
    // Queues two presses: one released within its own frame, and one that moves in its first frame
    // and again before its release.
    Input::Enqueue(event(2, InputEvent::Phase::Down, 100));
    Input::Enqueue(event(2, InputEvent::Phase::Up, 100));  // same frame: next one
    Input::Enqueue(event(5, InputEvent::Phase::Down, 300));
    Input::Enqueue(event(5, InputEvent::Phase::Move, 320));  // merged into the press
    Input::Enqueue(event(6, InputEvent::Phase::Move, 350));
    Input::Enqueue(event(7, InputEvent::Phase::Up, 360));
    std::vector<std::string> seen;
    for (int f = 1; f <= 8; ++f) {
        // Each Frame runs the input phase once, so the state read below belongs to frame f.
        World::Instance().Frame();
        std::string s = std::to_string(f) + ":";
        for (auto& t : Input::touches())
            s += std::to_string(int(t.phase)) + "@" + std::to_string(int(t.position.x)) + "d" +
                 std::to_string(int(t.deltaPosition.x));
        if (Input::GetMouseButtonDown(0)) s += " mdown";
        if (Input::GetMouseButtonUp(0)) s += " mup";
        seen.push_back(s);
    }
    // Each entry reads frame, phase number, x and change in x. The release queued for frame 2
    // waits until 3, so that the press is seen for a whole frame, and the touch is gone in 4. In
    // frame 5 the press at 300 and the move to 320 become one press at 320 with a change of 20.
    // Frame 6 then gives 350 - 320 = 30 and frame 7 gives 360 - 350 = 10.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:", "2:0@100d0 mdown", "3:3@100d0 mup", "4:",
                                              "5:0@320d20 mdown", "6:1@350d30", "7:3@360d10 mup", "8:"}));
    EXPECT_EQ(Input::pending(), 0u);
}

TEST_F(InputTest, SimulatorEventsTakeEffectNextFrame) {
    World::Instance().Frame();
    // Only the position is set; the defaults already make this a press of pointer 0 with no frame
    // to wait for.
    InputEvent e;
    e.position = {5, 6};
    Input::Enqueue(e);
    EXPECT_EQ(Input::touchCount(), 0) << "not before the next input phase";
    World::Instance().Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::mousePosition(), Vector3(5, 6, 0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    // Only one touch exists, so index 7 must not be read from the list.
    EXPECT_EQ(Input::GetTouch(7).fingerId, 0) << "out of range: a default touch";
}

}  // namespace
