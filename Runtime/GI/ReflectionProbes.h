#pragma once

// The least of the reflection probes the render loops read: the sample a renderer is lit with.
// Probes are not blended yet, so every renderer gets the default sample.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstring>

class BaseRenderer;

struct ReflectionProbeSampleData
{
    Vector3f center;
    Vector3f extents;
    TextureID texture;
    Vector4f hdr;
    Vector4f position;
};

// Compared bytewise by the render loops: a sample is zeroed whole (padding included) before it is
// filled.
struct ReflectionSample
{
    ReflectionSample() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    ReflectionProbeSampleData probe0;
    ReflectionProbeSampleData probe1;
    float blendFactor;
};

// The sample of the scene's default reflection.
inline const ReflectionSample& GetDefaultReflectionSample()
{
    static const ReflectionSample sample;
    return sample;
}

// The blend of the probes around the renderer's bounds; the default sample while none exist.
inline void GetReflectionSample(const BaseRenderer* renderer, const AABB& bounds, const ReflectionSample& defaultSample,
                                ReflectionSample* out)
{
    std::memcpy(static_cast<void*>(out), &defaultSample, sizeof(ReflectionSample));
}

// The least of the reflection-probe manager, as the render settings use it: the default
// reflection texture and intensity. Created and destroyed by the render settings' class
// functions. Main thread only.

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
