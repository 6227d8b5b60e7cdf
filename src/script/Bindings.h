#pragma once
// The framework's script surface: one registration entry that the Lua host
// calls when it creates the state (after the engine's own classes), and the
// registration function of each bind_<topic>.cpp it calls.
namespace engine::lua {
class Binder;
}

namespace ScriptKit {

// Every framework class scripts may see, under its module.
void RegisterFrameworkBindings(engine::lua::Binder& binder);

// src/script/bind_script.cpp: the script host, the bridges, LuaHelper,
// ByteBuffer, the script reader and Util.
void BindScript(engine::lua::Binder& binder);
// src/app/bind_app.cpp: the component bases, the start-up managers, the
// settings tables, FileUtils and AsyncTask.
void BindApp(engine::lua::Binder& binder);
// src/script/bind_managers.cpp: managers no subsystem binds yet.
void BindManagerClasses(engine::lua::Binder& binder);

}  // namespace ScriptKit

namespace ZebFramework {
// src/log/bind_log.cpp: ZebFramework.Log.
void BindLog(engine::lua::Binder& binder);
}  // namespace ZebFramework
