#pragma once
// Script-facing static helpers. Here: attaching and finding the behaviour
// bridges by script name. Warnings go to the engine console.
#include <optional>
#include <string>
#include <vector>

#include "platform/lua/LuaFunction.h"

namespace engine {
class GameObject;
}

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
};

}  // namespace ScriptKit
