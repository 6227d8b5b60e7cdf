/*
 * Answers touch queries from the engine where touch is supported, and otherwise from a single
 * touch built out of mouse button 0. The made-up touch is computed on demand: the first query of a
 * frame runs Update, and later queries in that frame reuse the stored result. Virtual buttons are
 * resolved through a fixed table of keys and mouse buttons, whichever touch source is in use.
 */
#include "ui/TouchInput.h"

#include <map>
#include <stdexcept>

#include "platform/core/Context.h"
#include "platform/core/Time.h"

namespace ZebFramework {

SimulateTouchWithMouse& SimulateTouchWithMouse::Instance() {
    // The instance belongs to the current engine context, so its mouse history is kept per
    // context.
    return engine::Context::Current().Get<SimulateTouchWithMouse>();
}

void SimulateTouchWithMouse::Update() {
    float now = engine::Time::time();
    // A second pass in the same frame would measure zero movement against the prevMousePos just
    // stored, and turn a Moved touch into Stationary.
    if (now == lastUpdateTime) return;
    lastUpdateTime = now;
    engine::Vector3 mouse = engine::Input::mousePosition();
    engine::Vector3 movement = mouse - prevMousePos;
    prevMousePos = mouse;

    std::optional<engine::TouchPhase> phase;
    // Down is tested before held, so a press frame gives Began even if the button also reads as
    // held. While held, the squared movement decides: a move of (0.05, 0.05) gives 0.005 and is
    // Stationary, a move of (1, 0) gives 1 and is Moved.
    if (engine::Input::GetMouseButtonDown(0))
        phase = engine::TouchPhase::Began;
    else if (engine::Input::GetMouseButton(0))
        phase =
            glm::dot(movement, movement) < 0.01f ? engine::TouchPhase::Stationary : engine::TouchPhase::Moved;
    else if (engine::Input::GetMouseButtonUp(0))
        phase = engine::TouchPhase::Ended;
    if (!phase) {
        // The touch lasts through its Ended frame and disappears on the next updated frame without
        // button activity.
        fakeTouch.reset();
        return;
    }
    engine::Touch t;
    t.phase = *phase;
    t.type = engine::TouchType::Indirect;
    t.position = t.rawPosition = engine::Vector2(mouse);
    t.fingerId = 0;
    t.tapCount = 1;
    t.deltaTime = engine::Time::deltaTime();
    t.deltaPosition = engine::Vector2(movement);
    fakeTouch = t;
}

std::optional<engine::Touch> SimulateTouchWithMouse::FakeTouch() {
    Update();
    return fakeTouch;
}

int Input::touchCount() {
    if (touchSupported()) return engine::Input::touchCount();
    return SimulateTouchWithMouse::Instance().FakeTouch() ? 1 : 0;
}

engine::Touch Input::GetTouch(int index) {
    if (touchSupported()) return engine::Input::GetTouch(index);
    // There is at most one simulated touch, so index plays no part here. With no touch a default
    // one is returned instead of an error.
    return SimulateTouchWithMouse::Instance().FakeTouch().value_or(engine::Touch{});
}

std::vector<engine::Touch> Input::touches() {
    if (touchSupported()) return engine::Input::touches();
    auto t = SimulateTouchWithMouse::Instance().FakeTouch();
    return t ? std::vector<engine::Touch>{*t} : std::vector<engine::Touch>{};
}

namespace {
// What each virtual button reads: key names, or "mouse N".
const std::vector<std::string>& ButtonInputs(const std::string& name) {
    static const std::map<std::string, std::vector<std::string>, std::less<>> buttons{
        {"Submit", {"Return", "KeypadEnter", "Space"}},
        {"Cancel", {"Escape"}},
        {"Jump", {"Space"}},
        {"Fire1", {"LeftControl", "mouse 0"}},
        {"Fire2", {"LeftAlt", "mouse 1"}},
        {"Fire3", {"LeftShift", "mouse 2"}},
    };
    auto it = buttons.find(name);
    if (it == buttons.end()) throw std::invalid_argument("Input Button " + name + " is not setup");
    return it->second;
}

template <class Key, class Mouse>
bool AnyOf(const std::string& name, Key key, Mouse mouse) {
    for (auto& in : ButtonInputs(name)) {
        // The digit after the prefix is the button number: "mouse 1" has '1' at position 6 and
        // asks for button 1. Only a single digit is read, so table entries must stay within 0 to
        // 9. Anything without the prefix is passed on as a key name.
        if (in.rfind("mouse ", 0) == 0 ? mouse(in[6] - '0') : key(in)) return true;
    }
    return false;
}
}  // namespace

bool Input::GetButton(const std::string& name) {
    return AnyOf(
        name, [](const std::string& k) { return engine::Input::GetKey(k); }, engine::Input::GetMouseButton);
}
bool Input::GetButtonDown(const std::string& name) {
    return AnyOf(
        name, [](const std::string& k) { return engine::Input::GetKeyDown(k); },
        engine::Input::GetMouseButtonDown);
}
bool Input::GetButtonUp(const std::string& name) {
    return AnyOf(
        name, [](const std::string& k) { return engine::Input::GetKeyUp(k); },
        engine::Input::GetMouseButtonUp);
}

}  // namespace ZebFramework
