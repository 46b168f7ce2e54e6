#pragma once

// The least of the render settings: their class post-initialisation, which runs once the
// graphics device exists and generates the built-in textures.
class RenderSettings
{
  public:
    static void PostInitializeClass();
};
