#pragma once
// Building the first scene: the "GameManager" host object with the entry
// component Main. Used by the command line and by tests.
#include <string>

namespace engine {
class Scene;
}

namespace ScriptKit {

// Registers the framework's component types with the engine's registry and
// hands the layers below what only start-up knows: the "StartUp" command and
// the script host's class registrations. Once per process, before the first
// scene loads.
void InstallFramework();
// The component types alone (part of InstallFramework).
void RegisterFrameworkTypes();
// Fills a scene with "GameManager" (an audio source and Main).
void BuildStartScene(engine::Scene& scene);

}  // namespace ScriptKit
