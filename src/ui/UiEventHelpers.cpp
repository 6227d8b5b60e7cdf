/*
 * Attaches script callbacks to game objects, either through bridge components or directly on
 * button and toggle events. Bridges are told apart by displayName, so one object can carry
 * several, and the add functions look for the name before adding a component. Click and toggle
 * functions instead clear the event's listeners and add one, so the last call wins.
 * InstallUiEventHooks puts all of these into LuaHelper's hook table, which is how scripts reach
 * them.
 */
#include "ui/UiEventHelpers.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/toolkit/Selectable.h"
#include "script/LuaHelper.h"
#include "ui/PointerBridges.h"

namespace ZebFramework::UiEventHelpers {

namespace {
// Returns the first component of type T with that displayName, or null. If two shared a name, only
// the first would be found.
template <class T>
T* FindNamed(const engine::GameObject& go, const std::string& name) {
    for (T* bridge : go.GetComponents<T>())
        if (bridge->displayName == name) return bridge;
    return nullptr;
}
}  // namespace

LuaPointerHandler* AddLuaPointerHandler(engine::GameObject& go, const std::string& scriptName,
                                        const engine::lua::LuaFunction& func) {
    // An unset function is refused before the lookup, so it cannot blank out a handler that is
    // already bound.
    if (!func.IsSet()) {
        engine::Debug::LogWarning("[AddLuaPointerHandler] callback is null");
        return nullptr;
    }
    if (LuaPointerHandler* same = FindNamed<LuaPointerHandler>(go, scriptName)) {
        // Rebinding by name is how scripts replace a handler: no warning.
        same->luaPointerHandlerFunc = func;
        // Null here means an existing handler was rebound, so callers cannot read null as failure.
        // A handler is returned only when one was newly added.
        return nullptr;
    }
    go.AddComponent<LuaPointerHandler>();
    // The new component is found by the placeholder name kUnboundBridge, and binding it gives it
    // scriptName. From then on it no longer matches the placeholder, which leaves that name free
    // for the next add.
    LuaPointerHandler* h = FindNamed<LuaPointerHandler>(go, kUnboundBridge);
    if (h) h->SetLuaPointerHandlerFunc(func, scriptName);
    return h;
}

LuaPointerHandler* GetLuaPointerHandler(engine::GameObject& go,
                                        const std::optional<std::string>& scriptName) {
    if (!scriptName) {
        engine::Debug::LogWarning("[GetLuaPointerHandler] scriptName is null");
        return nullptr;
    }
    // A name that is not attached gives null without a warning, unlike a missing name.
    return FindNamed<LuaPointerHandler>(go, *scriptName);
}

LuaDragHandler* AddLuaDragHandler(engine::GameObject& go, const std::string& scriptName,
                                  const engine::lua::LuaFunction& func) {
    // Without a function the handler is still added; its events call nothing.
    if (!func.IsSet()) engine::Debug::LogWarning("[AddLuaDragHandler] callback is null");
    // Unlike the pointer version, a name already in use is refused with a warning and the existing
    // handler keeps its function.
    if (FindNamed<LuaDragHandler>(go, scriptName)) {
        engine::Debug::LogWarning("[AddLuaDragHandler] 要添加脚本名字已经存在");
        return nullptr;
    }
    go.AddComponent<LuaDragHandler>();
    LuaDragHandler* h = FindNamed<LuaDragHandler>(go, kUnboundBridge);
    if (h) h->SetLuaDragHandlerFunc(func, scriptName);
    return h;
}

void AddClick(engine::GameObject* go, const engine::lua::LuaFunction& luaFunc) {
    // Returning here leaves earlier listeners in place, so passing an unset function does not
    // clear them. RemoveClickListeners does that.
    if (!go || !luaFunc.IsSet()) return;
    auto* button = go->GetComponent<engine::Button>();
    if (!button) return;
    // Clears the listeners added by other code too. Without this, adding a click twice would call
    // both functions on one press.
    button->onClick.RemoveAllListeners();
    engine::Ref<engine::GameObject> self(go);
    // The closure holds a checked reference instead of the raw pointer, so a click arriving after
    // the object is destroyed calls nothing.
    button->onClick.AddListener([self, luaFunc] {
        if (engine::GameObject* g = self.get()) luaFunc.Call(g);
    });
}

void RemoveClickListeners(engine::GameObject* go) {
    if (!go) return;
    if (auto* button = go->GetComponent<engine::Button>()) button->onClick.RemoveAllListeners();
}

void AddToggleEvent(engine::GameObject* go, const engine::lua::LuaFunction& luaFunc) {
    if (!go || !luaFunc.IsSet()) return;
    auto* toggle = go->GetComponent<engine::Toggle>();
    if (!toggle) return;
    // Same replace rule as in AddClick. The script function additionally receives the toggle's new
    // state as its second argument.
    toggle->onValueChanged.RemoveAllListeners();
    engine::Ref<engine::GameObject> self(go);
    toggle->onValueChanged.AddListener([self, luaFunc](bool isOn) {
        if (engine::GameObject* g = self.get()) luaFunc.Call(g, isOn);
    });
}

void RemoveToggleEvents(engine::GameObject* go) {
    if (!go) return;
    if (auto* toggle = go->GetComponent<engine::Toggle>()) toggle->onValueChanged.RemoveAllListeners();
}

}  // namespace ZebFramework::UiEventHelpers

namespace ZebFramework {

void InstallUiEventHooks() {
    namespace H = UiEventHelpers;
    auto& hooks = ScriptKit::LuaHelper::uiHooks;
    hooks.addLuaPointerHandler = H::AddLuaPointerHandler;
    hooks.getLuaPointerHandler = H::GetLuaPointerHandler;
    hooks.addLuaDragHandler = H::AddLuaDragHandler;
    hooks.addClick = H::AddClick;
    hooks.removeClickListeners = H::RemoveClickListeners;
    hooks.addToggleEvent = H::AddToggleEvent;
    hooks.removeToggleEvents = H::RemoveToggleEvents;
}

}  // namespace ZebFramework
