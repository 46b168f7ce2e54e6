#pragma once

// Hands the terrain module's Terrain and TerrainData registrars, and the terrain physics module's
// TerrainCollider one, to their modules' slots. Called by the player before the managed runtime
// starts.
void InstallTerrainModuleBindings();

// The managed TreeInstance and the three prototype classes against what the calls read and write,
// once the engine assembly is loaded; false, each difference logged, when one differs. The
// TerrainData unit's registration runs it on every load.
bool CheckTerrainRecordLayouts();
