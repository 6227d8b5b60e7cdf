#pragma once
// Script exposure of the script host (src/script/bind_script.cpp).
namespace engine::lua {
class Binder;
}

namespace ScriptKit {
// Registers the script host, the bridges, LuaHelper, ByteBuffer, the script
// reader, Util and FileUtils.
void BindScript(engine::lua::Binder& binder);
}  // namespace ScriptKit
