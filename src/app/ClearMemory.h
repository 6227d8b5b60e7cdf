#pragma once
namespace ScriptKit {
// Runtime garbage collection, unloading of unreferenced engine assets, then a
// Lua collection when the script host exists. The hosts fill in the steps.
void ClearMemory();
}  // namespace ScriptKit
