#pragma once

// Stateless two-dimensional gradient noise: the improved noise at z = 0 with negative coordinates
// mirrored. The raw value lies within -1..1; callers map it to about 0..1 with (n + 0.69) / 1.483.
class PerlinNoise
{
  public:
    static float Noise(float x, float y);
};

// Puts the noise into the script calls' slot; the player's set-up calls it.
void InstallTerrainBindingHooks();
