#pragma once
// The handlers of a script bridge: a map from handler name to script
// function handle, bound from the parallel arrays scripts pass. An event
// calls the handle under its name; an unbound name is skipped, and so is a
// handle whose Lua state was closed. Script errors inside a handler go to
// the state's error reporter; the bridge stays bound and calls again next
// time.
#include <map>
#include <string>
#include <vector>

#include "platform/lua/LuaFunction.h"

namespace engine {
class Collision;
}

namespace ScriptKit {

class LuaHandlerMap {
  public:
    // Adds (names[i], funcs[i]) for each i of funcs. A name already bound,
    // or a function without a name, throws std::runtime_error and binds
    // nothing.
    void Bind(const std::vector<std::string>& names, const std::vector<engine::lua::LuaFunction>& funcs);

    bool Has(const std::string& name) const { return handlers_.contains(name); }
    // Releases every handle.
    void Clear() { handlers_.clear(); }
    const std::map<std::string, engine::lua::LuaFunction>& All() const { return handlers_; }

    template <class... A>
    void Call(const std::string& name, const A&... args) const {
        auto it = handlers_.find(name);
        if (it != handlers_.end() && it->second.IsCallable()) it->second.Call(args...);
    }

    // A collision record is handed over as a copy that scripts may keep.
    void CallCollision(const std::string& name, const engine::Collision& collision) const;

  private:
    std::map<std::string, engine::lua::LuaFunction> handlers_;
};

}  // namespace ScriptKit
