#pragma once
// The component types of the interface widgets, for the engine's registry.
namespace ZebFramework {

// Registers each widget's type name, base and by-name messages. Start-up
// calls it once with the framework's other types.
void RegisterUiTypes();

}  // namespace ZebFramework
