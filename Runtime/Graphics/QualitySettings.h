#pragma once

// The least of the quality settings: the level in force, one of the six default levels ("Good"
// until the settings manager loads its list). Readers take the field they need each time they
// need it. Main thread only.

#include "Runtime/Math/Vector3.h"

#include <string>
#include <vector>

struct QualitySetting
{
    std::string name = "Fastest";
    int pixelLightCount = 0;
    int shadows = 0; // 0 none, 1 hard only, 2 hard and soft
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    int shadowmapFiltering = 1;
    float shadowDistance = 15.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(0.06666667f, 0.2f, 0.46666667f);
    int blendWeights = 1; // bones per vertex: 1, 2 or 4
    int textureQuality = 1;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    int vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;
    int maxRealtimeReflectionBounces = 1;
};

class QualitySettings
{
  public:
    enum
    {
        kDefaultLevelCount = 6,
        kGoodLevel = 3,
    };
    // "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic".
    static void InitializeDefaultQualitySettings(std::vector<QualitySetting>& levels);

    QualitySettings();
    const QualitySetting& GetCurrent() const { return m_Current; }
    // Tests and, later, the loaded manager put another level in force.
    void SetCurrent(const QualitySetting& level) { m_Current = level; }

  private:
    QualitySetting m_Current;
};
QualitySettings& GetQualitySettings();
