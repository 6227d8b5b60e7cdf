#pragma once
// Registers the toolkit's component types with the type registry (so
// scripts, prefabs and Instantiate name them) and installs its frame work.
// Once per process; later calls do nothing.
namespace engine {
void RegisterToolkitTypes();
}  // namespace engine
