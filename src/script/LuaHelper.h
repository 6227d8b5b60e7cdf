#pragma once
// Script-facing static helpers. Here: attaching and finding the behaviour
// bridges by script name. Warnings go to the engine console.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/lua/LuaFunction.h"

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace ScriptKit {

class LuaBehaviour;
class TriggerBehaviour;

class LuaHelper {
  public:
    // Adds a LuaBehaviour bound to the handlers under scriptName and runs
    // its awake step. Nothing (and a warning) when funcArr is empty or the
    // object already has a bridge of that name.
    static LuaBehaviour* AddLuaBehaviour(engine::GameObject& go, const std::string& scriptName,
                                         const std::vector<std::string>& funcNameArr,
                                         const std::vector<engine::lua::LuaFunction>& funcArr);
    // The same with TriggerBehaviour, without an awake step.
    static TriggerBehaviour* AddTriggerBehaviour(engine::GameObject& go, const std::string& scriptName,
                                                 const std::vector<std::string>& funcNameArr,
                                                 const std::vector<engine::lua::LuaFunction>& funcArr);
    // The first LuaBehaviour of the object with that name, or nothing.
    static LuaBehaviour* GetLuaBehaviour(engine::GameObject& go,
                                         const std::optional<std::string>& scriptName);

    // The interface bridges live above the script host (src/ui): these
    // forward to the bodies start-up hands in (uiHooks), and throw when none
    // was.
    static engine::Component* AddLuaPointerHandler(engine::GameObject& go, const std::string& scriptName,
                                                   const engine::lua::LuaFunction& func);
    static engine::Component* GetLuaPointerHandler(engine::GameObject& go,
                                                   const std::optional<std::string>& scriptName);
    static engine::Component* AddLuaDragHandler(engine::GameObject& go, const std::string& scriptName,
                                                const engine::lua::LuaFunction& func);
    static void AddClick(engine::GameObject* go, const engine::lua::LuaFunction& luaFunc);
    static void RemoveClickListeners(engine::GameObject* go);
    static void AddToggleEvent(engine::GameObject* go, const engine::lua::LuaFunction& luaFunc);
    static void RemoveToggleEvents(engine::GameObject* go);

    struct UiHooks {
        using Add = std::function<engine::Component*(engine::GameObject&, const std::string&,
                                                     const engine::lua::LuaFunction&)>;
        using Listen = std::function<void(engine::GameObject*, const engine::lua::LuaFunction&)>;
        using Clear = std::function<void(engine::GameObject*)>;
        Add addLuaPointerHandler;
        std::function<engine::Component*(engine::GameObject&, const std::optional<std::string>&)>
            getLuaPointerHandler;
        Add addLuaDragHandler;
        Listen addClick;
        Clear removeClickListeners;
        Listen addToggleEvent;
        Clear removeToggleEvents;
    };
    static inline UiHooks uiHooks;
};

}  // namespace ScriptKit
