#pragma once

// What the script calls need of the terrain library, which sits above the bindings and fills this
// slot when the player sets up (InstallTerrainBindingHooks). Null: not installed.
struct TerrainBindingHooks
{
    float (*perlinNoise)(float x, float y); // raw noise, -1..1
};

inline TerrainBindingHooks g_TerrainBindingHooks = {};
