#pragma once
// The light bridge for 3D triggers and collisions: named script handlers,
// called when the engine reports those events for the object.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/lua/LuaFunction.h"
#include "script/LuaHandlerMap.h"

namespace ScriptKit {

class TriggerBehaviour : public engine::Behaviour {
  public:
    std::string luaName = "Undefine";
    const std::string& LuaName() const { return luaName; }

    // Binds funcArr[i] under funcNameArr[i], then sets luaName. A name
    // already bound throws and binds nothing.
    void SetTriggerBehaviourFunc(const std::vector<std::string>& funcNameArr,
                                 const std::vector<engine::lua::LuaFunction>& funcArr,
                                 const std::string& name);

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    void OnDestroy() override { TriggerBehaviourFuncDic.Clear(); }

    LuaHandlerMap TriggerBehaviourFuncDic;
};

}  // namespace ScriptKit
