#pragma once
// The tables the bootstrap script (vandu.lua) defines for every game, Beat
// and Routine, described for the API reference and the editor definitions.
// The conformance test checks the description against the script's tables.
namespace engine::lua {

class Binder;

void DescribeBootstrapTables(Binder& binder);

}  // namespace engine::lua
