#pragma once
// Compiled script chunks shared by the process's Lua states. A state that
// loads the same text under the same chunk name as one before it loads the
// bytecode LuaJIT made of it instead of parsing the text again: a thousand
// bot clients each start with the same scripts. The bytecode keeps its debug
// information, so errors and tracebacks read as for the text. Only text is
// cached (a chunk that is bytecode already goes to the loader as it is), and
// only bytecode this process made is ever loaded from the cache.
#include <lua.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::lua {

// Pushes the function of the chunk, as luaL_loadbuffer does: 0, or its
// error code with the message pushed.
int LoadSharedChunk(lua_State* L, std::string_view code, const std::string& chunkName);
// Loads that came from the cache so far (tests see that it is used).
std::size_t SharedChunkHits();

}  // namespace engine::lua
