#pragma once

// Hands the terrain module's TerrainData registrar to the module (its ExportTerrainDataBindings
// slot). Called by the player before the managed runtime starts.
void InstallTerrainModuleBindings();
