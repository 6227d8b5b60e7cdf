/*
 * Binds handlers all or nothing and passes collisions on as shared copies.
 */
#include "script/LuaHandlerMap.h"

#include "platform/physics/Physics.h"

#include <memory>
#include <set>
#include <stdexcept>

namespace ScriptKit {

void LuaHandlerMap::Bind(const std::vector<std::string>& names,
                         const std::vector<engine::lua::LuaFunction>& funcs) {
    // Surplus names are ignored; two names for three functions throw about handler 3.
    if (names.size() < funcs.size())
        throw std::runtime_error("handler " + std::to_string(names.size() + 1) + " has no name");
    // Catches a name repeated within this call, which handlers_ cannot show before the final loop.
    std::set<std::string> adding;
    for (std::size_t i = 0; i < funcs.size(); ++i)
        if (handlers_.contains(names[i]) || !adding.insert(names[i]).second)
            throw std::runtime_error("handler \"" + names[i] + "\" is already bound");
    for (std::size_t i = 0; i < funcs.size(); ++i) handlers_.emplace(names[i], funcs[i]);
}

void LuaHandlerMap::CallCollision(const std::string& name, const engine::Collision& collision) const {
    // Checking first avoids copying the record for an unbound name.
    if (Has(name)) Call(name, std::make_shared<engine::Collision>(collision));
}

}  // namespace ScriptKit
