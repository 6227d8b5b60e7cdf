#pragma once

namespace ZebFramework {

// Registers the world components (and the engine pieces they add: line
// renderer) with the type registry, so scenes and prefabs can name them.
// Safe to call more than once.
void RegisterWorldTypes();

}  // namespace ZebFramework
