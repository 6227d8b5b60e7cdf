#pragma once
// Building the first scene: the "GameManager" host object with the entry
// component Main. Used by the command line and by tests.
#include <string>

namespace engine {
class Scene;
}

namespace ScriptKit {

// Registers the framework's component types with the engine's registry.
void RegisterFrameworkTypes();
// Fills a scene with "GameManager" (an audio source and Main).
void BuildStartScene(engine::Scene& scene);

}  // namespace ScriptKit
