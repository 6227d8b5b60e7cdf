#pragma once
// The framework's whole script surface: start-up hands this to the script
// host, which calls it when it creates a state (after the engine's classes).
namespace engine::lua {
class Binder;
}

namespace ScriptKit {

// Every framework class scripts may see, under its module.
void RegisterFrameworkBindings(engine::lua::Binder& binder);

// Everything a script can reach, for the reference, the editor definitions
// and the conformance test: the engine's classes, the framework's (the
// on-demand ones opened) and the bootstrap's tables, each in its section.
void RegisterScriptSurface(engine::lua::Binder& binder);

}  // namespace ScriptKit
