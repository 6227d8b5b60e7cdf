#pragma once
// The Lua host: owns the one Lua state of the process. Creating the manager
// (during start-up) creates the state, registers the JSON modules and every
// binding; InitStart sets the search paths, runs the runtime's bootstrap and
// attaches the per-frame looper. Native code runs files and calls script
// functions by dotted name through it. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Base.h"
#include "platform/core/Ref.h"
#include "platform/lua/LuaState.h"
#include "script/LuaLooper.h"
#include "script/LuaValue.h"

namespace ScriptKit {

class LuaManager : public Manager {
  public:
    // Registers the framework's classes into a new state; start-up hands it
    // in, since the script host sits below the subsystems it would name.
    static inline std::function<void(engine::lua::Binder&)> frameworkBindings;

    // The creation steps: state, JSON modules, empty stack, bindings.
    void Awake() override;
    void OnDestroy() override { Close(); }
    // Closes a state whose close a script asked for (see CloseFromScript).
    void LateUpdate() override;

    // Search paths, bootstrap, looper. Again from a script: paths not yet
    // listed are added; the bootstrap runs once; the looper is kept.
    void InitStart();
    // ZebConst.DataBundleMode true: UpdatePath, then Util.DataPath; false:
    // LuaDir, then VanduDir. Read at the moment of the call.
    void InitLuaPath();
    void StartLooper();
    // "cjson" and "cjson.safe" in the table of loaded modules.
    void OpenCJson();
    void OpenLibs() { OpenCJson(); }

    // Runs the named script (read through the script reader). Throws
    // engine::lua::ScriptError on a missing script or a script error;
    // nothing without a state.
    void DoFile(const std::string& filename);
    // Calls the global function at a dotted name ("Network.OnSocket") with
    // the arguments and answers its results. Nothing without a state or when
    // the function is missing (the miss is reported). Throws ScriptError
    // when the function fails.
    std::optional<std::vector<LuaValue>> CallFunction(std::string_view funcName,
                                                      const std::vector<LuaValue>& args = {});
    // A full collection cycle.
    void LuaGC();
    engine::lua::LuaState* GetLuaState() const { return lua.get(); }
    LuaLooper* GetLooper() const { return loop.get(); }

    // Destroys the looper and disposes the state; a second call finds
    // nothing to do.
    void Close();
    // A script cannot close the state it is running in (the interpreter
    // would continue on freed memory): its Close takes effect at the end of
    // the frame's late pass, or at the next native Close.
    void CloseFromScript() { closeRequested_ = true; }

  private:
    void CreateState();

    std::shared_ptr<engine::lua::LuaState> lua;
    engine::Ref<LuaLooper> loop;
    bool closeRequested_ = false;
};

}  // namespace ScriptKit
