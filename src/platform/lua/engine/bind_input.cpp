// Input (touches, mouse, keys) and InputSimulator for scripts. Screen
// pixels, origin at the bottom left; events take effect at the next
// frame's input phase.
#include "platform/lua/engine/BindEngine.h"

#include <optional>
#include <string>

#include "platform/lua/Binder.h"
#include "platform/system/Input.h"

namespace engine::lua {

namespace {

// Gives scripts two sides of input: reading the current frame's touches, mouse and keys, and
// queueing simulated events as a device would send them. The reading side maps almost directly
// onto Input's static functions. The simulating side builds screen points from plain coordinates
// and passes its pointer number through one shared range check before anything is queued.
// Simulated events take effect from the next frame's input phase, so a script that queues a press
// has to wait before it can read it back.
int PointerArg(std::optional<int> pointer) {
    int p = pointer.value_or(0);
    // Both ends are allowed: 0 and 63 pass, -1 and 64 throw. The error names the value, so the
    // script's author can see what was passed.
    if (p < 0 || p > 63) throw ArgError("pointer: 0 to 63, got " + std::to_string(p));
    return p;
}

// Both enums are registered ahead of Touch, whose phase and type fields use them. A new enumerator
// has to be listed by hand before scripts can name it.
void BindInputState(Binder& b) {
    b.Enum<TouchPhase>("", "TouchPhase",
                       {{"Began", TouchPhase::Began},
                        {"Moved", TouchPhase::Moved},
                        {"Stationary", TouchPhase::Stationary},
                        {"Ended", TouchPhase::Ended},
                        {"Canceled", TouchPhase::Canceled}},
                       "A touch's stage in this frame");
    b.Enum<TouchType>(
        "", "TouchType",
        {{"Direct", TouchType::Direct}, {"Indirect", TouchType::Indirect}, {"Stylus", TouchType::Stylus}},
        "What made a touch: a finger, an indirect device or a stylus");
    // Bound as plain data with no engine base. To follow a finger over several frames, match on
    // fingerId: the index given to GetTouch only counts within one frame's touches.
    b.Class<Touch>("", "Touch", "One finger this frame")
        .Field("fingerId", &Touch::fingerId, "The touch's id, the same for as long as the finger stays down")
        .Field("position", &Touch::position, "Screen pixels, origin bottom left")
        .Field("deltaPosition", &Touch::deltaPosition, "Movement since the last frame, in pixels")
        .Field("phase", &Touch::phase, "Began, Moved, Stationary, Ended or Canceled")
        .Field("tapCount", &Touch::tapCount, "Taps in a row at this place")
        .Field("type", &Touch::type, "Direct finger, indirect or stylus")
        .Field("rawPosition", &Touch::rawPosition,
               "The screen point as the device reported it (position here)")
        .Field("deltaTime", &Touch::deltaTime, "Seconds since the touch last changed");
    // Values without arguments are static properties, so scripts read Input.touchCount without
    // calling it, while queries that need a button, index or key name are functions. The Down and
    // Up variants report a change in this frame; the plain ones report that the button or key is
    // held.
    b.Class<Input>("", "Input", "Touches, mouse and keys of this frame")
        .StaticProperty("touchCount", &Input::touchCount, "Number of touches this frame")
        .StaticProperty("touchSupported", &Input::touchSupported, "Whether the device has a touch screen")
        .Static("GetTouch", &Input::GetTouch, "The touch at a 0-based index of this frame's touches")
        .StaticProperty(
            "touches", [] { return Input::touches(); }, "Every touch of this frame")
        .StaticProperty("mousePosition", &Input::mousePosition, "Touch 0 is the mouse too")
        .StaticProperty("mouseScrollDelta", &Input::mouseScrollDelta, "Wheel movement this frame (y up)")
        .StaticProperty("anyKey", &Input::anyKey, "Whether any key or mouse button is held")
        .Static("GetMouseButton", &Input::GetMouseButton,
                "(button): whether it is held (0 left, 1 right, 2 middle)")
        .Static("GetMouseButtonDown", &Input::GetMouseButtonDown, "(button): whether it went down this frame")
        .Static("GetMouseButtonUp", &Input::GetMouseButtonUp, "(button): whether it was released this frame")
        .Static(
            "GetKey", [](const std::string& k) { return Input::GetKey(k); },
            "By name: \"Return\", \"Escape\", \"a\"")
        .Static(
            "GetKeyDown", [](const std::string& k) { return Input::GetKeyDown(k); },
            "(name): whether the key went down this frame")
        .Static(
            "GetKeyUp", [](const std::string& k) { return Input::GetKeyUp(k); },
            "(name): whether the key was released this frame");
}

void BindSimulator(Binder& b) {
    using S = InputSimulator;
    // Nothing here acts at once. Steps of one pointer are spread over successive frames, so a Down
    // followed directly by an Up still appears to the game as two separate frames.
    b.Class<S>("", "InputSimulator",
               "Queues touches, scroll and keys as a device would send them; each pointer's steps follow one "
               "another a frame apart, starting at the next frame")
        .Static(
            "Down",
            [](float x, float y, std::optional<int> p) {
                // PointerArg is evaluated before Down is entered, so a bad pointer number throws
                // with nothing queued; the same holds for the other pointer calls below. Down(100,
                // 200) presses pointer 0 at (100, 200).
                S::Down({x, y}, PointerArg(p));
            },
            "Down(x, y [, pointer]): presses (pointer 0 by default)")
        .Static(
            "Move",
            [](float x, float y, std::optional<int> p) {
                S::Move({x, y}, PointerArg(p));
            },
            "(x, y, pointer = 0): moves a simulated pointer to that screen point")
        .Static(
            "Up",
            [](float x, float y, std::optional<int> p) {
                S::Up({x, y}, PointerArg(p));
            },
            "(x, y, pointer = 0): releases a simulated pointer at that screen point")
        .Static(
            "Cancel",
            [](float x, float y, std::optional<int> p) {
                S::Cancel({x, y}, PointerArg(p));
            },
            "Ends the touch without a click or drop")
        .Static(
            "Tap",
            [](float x, float y, std::optional<int> p) {
                // One call covers both steps, so Tap(100, 200) queues a press of pointer 0 at that
                // point and its release one frame later.
                S::Tap({x, y}, PointerArg(p));
            },
            "Down, then up a frame later")
        .Static(
            "Drag",
            [](float x0, float y0, float x1, float y1, int frames, std::optional<int> p) {
                // The number of moves is required and comes before the optional pointer. Drag(0,
                // 0, 100, 0, 4) queues a press, four moves ending at (100, 0) and a release.
                S::Drag({x0, y0}, {x1, y1}, frames, PointerArg(p));
            },
            "Down at (x0, y0), `frames` moves to (x1, y1), then up")
        .Static(
            "Scroll",
            [](float x, float y, float delta) {
                // The wheel belongs to no pointer, so there is no pointer argument to check, only
                // the point and the signed step.
                S::Scroll({x, y}, delta);
            },
            "A wheel step at a point: positive is up")
        .Static(
            "Key", [](const std::string& name, bool down) { S::Key(name, down); },
            "Presses or releases a key by name (\"Return\" submits)");
}

}  // namespace

// The two halves share no classes.
void BindInput(Binder& binder) {
    BindInputState(binder);
    BindSimulator(binder);
}

}  // namespace engine::lua
