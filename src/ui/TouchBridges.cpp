/*
 * Bridges native input events to script functions looked up by name. A script first hands over
 * parallel lists of names and functions, which BindHandlers checks and stores in the component's
 * handler map. Connect then points a joystick's or recognizer's callbacks at the component's entry
 * points, and each of those calls the map under its own name. Joystick vectors reach the script as
 * separate x and y numbers, gestures as a shared copy.
 */
#include "ui/TouchBridges.h"

#include <memory>
#include <stdexcept>

#include "platform/core/Ref.h"

namespace ZebFramework {

void BindHandlers(ScriptKit::LuaHandlerMap& map, const std::vector<std::string>& funcNameArr,
                  const std::vector<engine::lua::LuaFunction>& funcArr) {
    // Checked before Bind so that a mismatch, say 3 names for 2 functions, leaves the map
    // untouched.
    if (funcNameArr.size() != funcArr.size())
        throw std::runtime_error("SetLuaBehaviourFunc: " + std::to_string(funcNameArr.size()) +
                                 " names for " + std::to_string(funcArr.size()) + " functions");
    map.Bind(funcNameArr, funcArr);
}

void TouchBehaviour::SetLuaBehaviourFunc(const std::vector<std::string>& funcNameArr,
                                         const std::vector<engine::lua::LuaFunction>& funcArr,
                                         const std::string& name) {
    // Binding comes first because it can throw, and displayName then keeps its old value.
    BindHandlers(handlers_, funcNameArr, funcArr);
    displayName = name;
}

void TouchBehaviour::OnDestroy() {
    // The script's handler runs before the base class tears down, so it still sees the component
    // as a live View.
    handlers_.Call("OnDestroy");
    View::OnDestroy();
}

void TouchBehaviour::Connect(engine::VirtualJoystick& joystick) {
    // The joystick may outlive this component: each call checks it is still there.
    engine::Ref<TouchBehaviour> self(this);
    // Turns a member function into a callback that does nothing once the component is gone. It is
    // generic because the entry points take either no argument or one Vector2.
    auto with = [self](auto f) {
        return [self, f](auto... a) {
            if (TouchBehaviour* t = self.get()) (t->*f)(a...);
        };
    };
    joystick.onTouchStart = with(&TouchBehaviour::OnTouchStart);
    joystick.onTouchUp = with(&TouchBehaviour::OnTouchUp);
    joystick.onMoveStart = with(&TouchBehaviour::OnMoveStart);
    joystick.onMoveEnd = with(&TouchBehaviour::OnMoveEnd);
    joystick.onMove = with(&TouchBehaviour::OnMove);
    joystick.onMoveSpeed = with(&TouchBehaviour::OnMoveSpeed);
}

void PinchBehaviour::SetLuaBehaviourFunc(const std::vector<std::string>& funcNameArr,
                                         const std::vector<engine::lua::LuaFunction>& funcArr,
                                         const std::string& name) {
    BindHandlers(handlers_, funcNameArr, funcArr);
    displayName = name;
}

void PinchBehaviour::CallGesture(const std::string& name, const engine::Gesture& g) const {
    // The Has test spares copying the gesture when no script listens. The script gets its own
    // shared copy because g is only a reference to the caller's object.
    if (handlers_.Has(name)) handlers_.Call(name, std::make_shared<engine::Gesture>(g));
}

void PinchBehaviour::Connect(engine::TouchGesture& recognizer) {
    engine::Ref<PinchBehaviour> self(this);
    auto with = [self](auto f) {
        // Arguments are taken by reference here, so a Gesture is not copied until CallGesture
        // finds a handler for it.
        return [self, f](auto&&... a) {
            if (PinchBehaviour* p = self.get()) (p->*f)(a...);
        };
    };
    recognizer.onPinchStart = with(&PinchBehaviour::OnPinchStart);
    recognizer.onPinching = with(&PinchBehaviour::OnPinching);
    recognizer.onPinchEnd = with(&PinchBehaviour::OnPinchEnd);
    recognizer.onSwipeStart = with(&PinchBehaviour::OnSwipeStart);
    recognizer.onSwiping = with(&PinchBehaviour::OnSwiping);
    recognizer.onSwipeEnd = with(&PinchBehaviour::OnSwipeEnd);
    recognizer.onTwist = with(&PinchBehaviour::OnTwist);
    recognizer.onTwistEnd = with(&PinchBehaviour::OnTwistEnd);
}

}  // namespace ZebFramework
