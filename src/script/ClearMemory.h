#pragma once
namespace ScriptKit {
// Unloads the engine assets nothing references, then runs a full Lua
// collection when the script host exists.
void ClearMemory();
}  // namespace ScriptKit
