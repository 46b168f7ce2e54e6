#pragma once

// The least of the procedural material: textures reload through it, and without procedural
// materials there is nothing to reload.

class ProceduralMaterial
{
  public:
    static void ReloadAll(bool unload, bool load) {}
};
