#pragma once
// The receiver of animation events on an animated object: an event that
// names ReceiveEvent calls the script function with its string parameter.
#include <string>

#include "platform/core/Component.h"
#include "platform/lua/LuaFunction.h"

namespace ZebFramework {

class AnimatorEventComponent : public engine::Behaviour {
  public:
    engine::lua::LuaFunction onEventFunc;
    void ReceiveEvent(std::string eventParam);
    void OnDestroy() override { onEventFunc.Reset(); }
};

}  // namespace ZebFramework
