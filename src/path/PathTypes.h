#pragma once

namespace Pathwright {

// Makes the path module known to the engine, once per process (later calls
// do nothing):
// - registers the component types with the TypeRegistry, with their
//   serializable fields: "Pathwright.AStarAgent", "ZebFramework.AStarFollow",
//   "Tilemap", "Tile", "ZebFramework.AStarMaze" (and "SpriteRenderer", which
//   the tiles need);
// - routes the grids' debug channel (DebugLog) to the engine console;
// - makes the engine's one random source (World::RandomRange) the source of
//   grid positions and mazes, so that a seeded run repeats exactly.
// Call it at start-up, before any scene or prefab that holds these types loads.
void RegisterPathTypes();

}  // namespace Pathwright
