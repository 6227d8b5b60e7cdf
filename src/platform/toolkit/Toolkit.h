#pragma once
// Registers the toolkit's component types with the type registry (so
// scripts, prefabs and Instantiate name them), once per process: later calls
// do nothing. Its frame work goes into each world with InstallToolkit
// (EventSystem.h).
namespace engine {
void RegisterToolkitTypes();
}  // namespace engine
