#pragma once
// The behaviour bridge: a component that holds a named set of script
// handlers and calls them when the engine reports events for its object.
// Physics-step and late-frame ticks come through the UpdateManager's lists,
// which the bridge joins when its "FixedUpdate" / "LateUpdate" handlers are
// bound (a handler named "Update" is never called). Several bridges live on
// one object, told apart by luaName ("Undefine" until bound).
#include <string>
#include <vector>

#include "core/Base.h"
#include "core/UpdateManager.h"
#include "platform/core/Ref.h"
#include "platform/lua/LuaFunction.h"
#include "script/LuaHandlerMap.h"

namespace ScriptKit {

class LuaBehaviour : public View, public ZebFramework::IManagerTick {
  public:
    static constexpr const char* kUnbound = "Undefine";

    LuaBehaviour();

    std::string luaName = kUnbound;
    const std::string& LuaName() const { return luaName; }

    // Binds funcArr[i] under funcNameArr[i], then sets luaName. A name
    // already bound throws and binds nothing.
    void SetLuaBehaviourFunc(const std::vector<std::string>& funcNameArr,
                             const std::vector<engine::lua::LuaFunction>& funcArr, const std::string& name);
    // Joins the tick lists, then the "OnAwake" handler.
    void OnAwake();

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;
    void OnApplicationPause(bool paused) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;
    // Reached by the by-name message "OnEventListener".
    void OnEventListener(const std::string& eventMsg);

    void ManagerUpdate() override {}
    void ManagerFixedUpdate() override;
    void ManagerLateUpdate() override;

    const LuaHandlerMap& luaBehaviourFuncDic() const { return handlers_; }

  private:
    void AddTask();
    void RemoveTask();

    LuaHandlerMap handlers_;
    engine::Ref<ZebFramework::UpdateManager> updateMgr;
};

}  // namespace ScriptKit
