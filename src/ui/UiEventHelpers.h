#pragma once
// The bodies of LuaHelper's interface operations (attaching pointer and drag
// bridges, button and toggle listeners). Start-up hands them to LuaHelper
// with InstallUiEventHooks; warnings go to the engine console.
#include <optional>
#include <string>

#include "platform/lua/LuaFunction.h"

namespace engine {
class GameObject;
}

namespace ZebFramework {

class LuaPointerHandler;
class LuaDragHandler;

namespace UiEventHelpers {
LuaPointerHandler* AddLuaPointerHandler(engine::GameObject& go, const std::string& scriptName,
                                        const engine::lua::LuaFunction& func);
LuaPointerHandler* GetLuaPointerHandler(engine::GameObject& go, const std::optional<std::string>& scriptName);
LuaDragHandler* AddLuaDragHandler(engine::GameObject& go, const std::string& scriptName,
                                  const engine::lua::LuaFunction& func);
void AddClick(engine::GameObject* go, const engine::lua::LuaFunction& luaFunc);
void RemoveClickListeners(engine::GameObject* go);
void AddToggleEvent(engine::GameObject* go, const engine::lua::LuaFunction& luaFunc);
void RemoveToggleEvents(engine::GameObject* go);
}  // namespace UiEventHelpers

// Sets ScriptKit::LuaHelper::uiHooks to the functions above.
void InstallUiEventHooks();

}  // namespace ZebFramework
