/*
 * Turns a clip's flat list of authored strings into script calls. The asset splits the list into
 * one array per method entry and hands the arrays to a new playable, which runs them through the
 * Lua host when the clip starts.
 */
#include "script/CallLuaPlayable.h"

#include "core/Facade.h"
#include "core/Names.h"
#include "log/Log.h"
#include "platform/lua/LuaState.h"
#include "script/LuaManager.h"

namespace ZebFramework {

namespace {
constexpr std::string_view kMethodMark = "TimelineFunctions.";
}

std::unique_ptr<engine::PlayableBehaviour> CallLuaPlayableAsset::CreatePlayable(engine::GameObject*) {
    auto playable = std::make_unique<CallLuaPlayable>();
    curMethodName.clear();
    curArgs.clear();
    for (const std::string& entry : args) {
        if (entry.find(kMethodMark) != std::string::npos) {
            // A new method entry closes the group before it: "TimelineFunctions.A", "1",
            // "TimelineFunctions.B" becomes {A, 1} and {B}, with the full names kept. The exchange
            // also empties curArgs for the next group.
            if (!curMethodName.empty()) playable->methodArgsList.push_back(std::exchange(curArgs, {}));
            curMethodName = entry;
        }
        curArgs.push_back(entry);
    }
    // No later entry closes the last group, so it is stored here.
    if (!curMethodName.empty()) playable->methodArgsList.push_back(std::exchange(curArgs, {}));
    curArgs.clear();
    return playable;
}

bool CallLuaPlayableAsset::SetField(std::string_view name, const engine::FieldValue& value) {
    if (name != "args") return false;
    const auto* list = value.Get<engine::FieldList>();
    if (!list) return false;
    std::vector<std::string> strings;
    for (const auto& v : *list) {
        const auto* s = v.Get<std::string>();
        // The strings are gathered aside, so one wrong element leaves args as it was.
        if (!s) return false;
        strings.push_back(*s);
    }
    args = std::move(strings);
    return true;
}

void CallLuaPlayable::OnBehaviourPlay(const engine::FrameData&) {
    if (m_playing) return;
    // Set before the calls, so further play notices do nothing until a pause clears it.
    m_playing = true;
    for (const auto& call : methodArgsList) CallMethod(call);
}

void CallLuaPlayable::CallMethod(const std::vector<std::string>& args) {
    if (args.empty()) return;
    auto* host = AppFacade::Instance().GetManager<ScriptKit::LuaManager>(ScriptKit::ManagerName::Lua);
    engine::lua::LuaState* lua = host ? host->GetLuaState() : nullptr;
    if (!lua || !lua->IsOpen()) return;
    lua_State* L = lua->Raw();
    const int top = lua_gettop(L);
    if (!lua->PushGlobal(args[0]) || !lua_isfunction(L, -1)) {
        // Restores the stack height whatever the failed lookup left on it.
        lua_settop(L, top);
        Log::Instance().errorFormat("LuaFunction无法识别！！检查method！{0}", {args[0]});
        return;
    }
    for (std::size_t i = 1; i < args.size(); ++i) lua_pushlstring(L, args[i].data(), args[i].size());
    lua->PCall(static_cast<int>(args.size() - 1), 0);
}

}  // namespace ZebFramework
