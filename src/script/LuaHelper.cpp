/*
 * Attaches script bridges to objects, finds them by script name, and forwards interface calls to
 * the functions held in uiHooks. Both Add functions for bridges share Attach, which refuses,
 * creates, then runs the caller's binding step. The interface calls depend on start-up having
 * filled uiHooks; Hook checks that on each call.
 */
#include "script/LuaHelper.h"

#include <stdexcept>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "script/LuaBehaviour.h"
#include "script/TriggerBehaviour.h"

namespace ScriptKit {

namespace {
// Returns the first match in the order GetComponents lists them, or null. The match is exact, so
// case counts.
template <class T>
T* FindNamed(const engine::GameObject& go, const std::string& name) {
    for (T* bridge : go.GetComponents<T>())
        if (bridge->luaName == name) return bridge;
    return nullptr;
}

// The attach steps shared by both bridges; bind(bridge) binds the handlers.
template <class T, class Bind>
T* Attach(engine::GameObject& go, const std::string& scriptName, bool hasFunctions, const std::string& who,
          Bind bind) {
    if (!hasFunctions) {
        engine::Debug::LogWarning("[" + who + "] callback is null");
        return nullptr;
    }
    // Names are compared within one bridge type only: a LuaBehaviour and a TriggerBehaviour on the
    // same object may share a script name.
    if (FindNamed<T>(go, scriptName)) {
        engine::Debug::LogWarning("[" + who + "] 要添加脚本名字已经存在");
        return nullptr;
    }
    go.AddComponent<T>();
    // The new bridge is picked out by the name it carries until binding replaces it. This literal
    // has to stay equal to LuaBehaviour::kUnbound, or the lookup finds nothing and bind is
    // skipped.
    T* bridge = FindNamed<T>(go, "Undefine");
    if (bridge) bind(*bridge);
    return bridge;
}
}  // namespace

LuaBehaviour* LuaHelper::AddLuaBehaviour(engine::GameObject& go, const std::string& scriptName,
                                         const std::vector<std::string>& funcNameArr,
                                         const std::vector<engine::lua::LuaFunction>& funcArr) {
    // The lambda may capture the arguments by reference because Attach runs it before returning.
    // Binding precedes OnAwake, which needs the handlers both to join the tick lists and to call
    // the script's own "OnAwake".
    return Attach<LuaBehaviour>(go, scriptName, !funcArr.empty(), "AddLuaBehaviour", [&](LuaBehaviour& b) {
        b.SetLuaBehaviourFunc(funcNameArr, funcArr, scriptName);
        b.OnAwake();
    });
}

TriggerBehaviour* LuaHelper::AddTriggerBehaviour(engine::GameObject& go, const std::string& scriptName,
                                                 const std::vector<std::string>& funcNameArr,
                                                 const std::vector<engine::lua::LuaFunction>& funcArr) {
    return Attach<TriggerBehaviour>(
        go, scriptName, !funcArr.empty(), "AddTriggerBehaviour",
        [&](TriggerBehaviour& b) { b.SetTriggerBehaviourFunc(funcNameArr, funcArr, scriptName); });
}

LuaBehaviour* LuaHelper::GetLuaBehaviour(engine::GameObject& go,
                                         const std::optional<std::string>& scriptName) {
    // Only a missing name is warned about; a name that no bridge carries gives null silently.
    if (!scriptName) {
        engine::Debug::LogWarning("[GetLuaBehaviour] scriptName is null");
        return nullptr;
    }
    return FindNamed<LuaBehaviour>(go, *scriptName);
}

namespace {
// An empty hook throws an error naming the helper, instead of the bare std::bad_function_call that
// calling it would raise. The reference returned points into uiHooks, so the function object is
// not copied.
template <class F>
const F& Hook(const F& f, const char* what) {
    if (!f)
        throw std::runtime_error(std::string("LuaHelper.") + what +
                                 ": the interface bridges are not installed");
    return f;
}
}  // namespace

engine::Component* LuaHelper::AddLuaPointerHandler(engine::GameObject& go, const std::string& scriptName,
                                                   const engine::lua::LuaFunction& func) {
    // The hook is looked up at call time, so a body installed later is used from the next call on.
    return Hook(uiHooks.addLuaPointerHandler, "AddLuaPointerHandler")(go, scriptName, func);
}
engine::Component* LuaHelper::GetLuaPointerHandler(engine::GameObject& go,
                                                   const std::optional<std::string>& scriptName) {
    return Hook(uiHooks.getLuaPointerHandler, "GetLuaPointerHandler")(go, scriptName);
}
engine::Component* LuaHelper::AddLuaDragHandler(engine::GameObject& go, const std::string& scriptName,
                                                const engine::lua::LuaFunction& func) {
    return Hook(uiHooks.addLuaDragHandler, "AddLuaDragHandler")(go, scriptName, func);
}
// The object pointer is handed on as given; what a null object means is up to the installed body.
void LuaHelper::AddClick(engine::GameObject* go, const engine::lua::LuaFunction& luaFunc) {
    Hook(uiHooks.addClick, "AddClick")(go, luaFunc);
}
void LuaHelper::RemoveClickListeners(engine::GameObject* go) {
    Hook(uiHooks.removeClickListeners, "RemoveClickListeners")(go);
}
void LuaHelper::AddToggleEvent(engine::GameObject* go, const engine::lua::LuaFunction& luaFunc) {
    Hook(uiHooks.addToggleEvent, "AddToggleEvent")(go, luaFunc);
}
void LuaHelper::RemoveToggleEvents(engine::GameObject* go) {
    Hook(uiHooks.removeToggleEvents, "RemoveToggleEvents")(go);
}

}  // namespace ScriptKit
