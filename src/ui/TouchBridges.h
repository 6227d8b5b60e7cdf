#pragma once
// Entry points for the virtual joystick's and the gesture recognizer's
// events, forwarded to script functions registered by name. Neither
// component subscribes to anything itself: the joystick and the recognizer
// are connected to them where the interface is put together (Connect below,
// or a script calling the entry points).
#include <string>
#include <vector>

#include "core/Base.h"
#include "platform/core/Math.h"
#include "platform/lua/LuaFunction.h"
#include "platform/services/TouchGesture.h"
#include "platform/services/VirtualJoystick.h"
#include "script/LuaHandlerMap.h"

namespace ZebFramework {

// Binds funcArr[i] under funcNameArr[i]. The arrays must be as long as each
// other; a name already bound throws and binds nothing.
void BindHandlers(ScriptKit::LuaHandlerMap& map, const std::vector<std::string>& funcNameArr,
                  const std::vector<engine::lua::LuaFunction>& funcArr);

class TouchBehaviour : public View {
  public:
    std::string displayName = "TouchBehaviour";
    const std::string& DisplayName() const { return displayName; }
    const ScriptKit::LuaHandlerMap& luaBehaviourFuncDic() const { return handlers_; }

    void SetLuaBehaviourFunc(const std::vector<std::string>& funcNameArr,
                             const std::vector<engine::lua::LuaFunction>& funcArr, const std::string& name);

    void OnTouchStart() { handlers_.Call("OnTouchStart"); }
    void OnTouchUp() { handlers_.Call("OnTouchUp"); }
    void OnMoveStart() { handlers_.Call("OnMoveStart"); }
    void OnMoveSpeed(engine::Vector2 speed) { handlers_.Call("OnMoveSpeed", speed.x, speed.y); }
    void OnMove(engine::Vector2 v) { handlers_.Call("OnMove", v.x, v.y); }
    void OnMoveEnd() { handlers_.Call("OnMoveEnd"); }

    void Start() override { handlers_.Call("Start"); }
    void OnDestroy() override;

    // Points the joystick's events at this component's entry points.
    void Connect(engine::VirtualJoystick& joystick);

  private:
    ScriptKit::LuaHandlerMap handlers_;
};

class PinchBehaviour : public engine::Behaviour {
  public:
    std::string displayName = "PinchBehaviour";
    const std::string& DisplayName() const { return displayName; }
    const ScriptKit::LuaHandlerMap& luaBehaviourFuncDic() const { return handlers_; }

    void SetLuaBehaviourFunc(const std::vector<std::string>& funcNameArr,
                             const std::vector<engine::lua::LuaFunction>& funcArr, const std::string& name);

    void OnPinchStart(const engine::Gesture& g) { CallGesture("OnPinchStart", g); }
    void OnPinching(const engine::Gesture& g) { CallGesture("OnPinching", g); }
    void OnPinchEnd() { handlers_.Call("OnPinchEnd"); }
    void OnSwipeStart(const engine::Gesture& g) { CallGesture("OnSwipeStart", g); }
    void OnSwiping(const engine::Gesture& g) { CallGesture("OnSwiping", g); }
    void OnSwipeEnd() { handlers_.Call("OnSwipeEnd"); }
    void OnTwist(const engine::Gesture& g) { CallGesture("OnTwist", g); }
    void OnTwistEnd(const engine::Gesture& g) { CallGesture("OnTwistEnd", g); }

    // Points the recognizer's events at this component's entry points.
    void Connect(engine::TouchGesture& recognizer);

  private:
    void CallGesture(const std::string& name, const engine::Gesture& g) const;
    ScriptKit::LuaHandlerMap handlers_;
};

}  // namespace ZebFramework
