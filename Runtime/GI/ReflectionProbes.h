#pragma once

// The least of the reflection-probe manager, as the render settings use it: the default
// reflection texture and intensity. No probes are found or rendered yet, so every renderer's
// sample is the default one. Created and destroyed by the render settings' class functions.
// Main thread only.

class ReflectionProbes
{
  public:
    static void InitializeClass();
    static void CleanupClass();

    // The default reflection: a cube map's instance ID (0 for none) and its intensity.
    void SetDefaultTexture(int textureInstanceID, float intensity);
    int GetDefaultTextureInstanceID() const { return m_DefaultTexture; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }

  private:
    int m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
};

// Null outside the render settings' class life.
ReflectionProbes* GetReflectionProbesPtr();
