#include "Runtime/Graphics/QualitySettings.h"

void QualitySettings::InitializeDefaultQualitySettings(std::vector<QualitySetting>& levels)
{
    struct Row
    {
        const char* name;
        int pixelLights, shadows, resolution, projection, cascades;
        float distance;
        int blendWeights, textureQuality, aniso, antiAliasing, vSync;
        bool softParticles, softVegetation, realtimeProbes, billboardsFacePosition;
        float lodBias;
        int raycastBudget;
    };
    static const Row kRows[kDefaultLevelCount] = {
        {"Fastest", 0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {"Fast", 0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {"Simple", 1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 0, false, false, false, false, 0.7f, 64},
        {"Good", 2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {"Beautiful", 3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {"Fantastic", 4, 2, 3, 0, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    levels.assign(kDefaultLevelCount, QualitySetting());
    for (int i = 0; i < kDefaultLevelCount; ++i)
    {
        const Row& row = kRows[i];
        QualitySetting& level = levels[(size_t)i];
        level.name = row.name;
        level.pixelLightCount = row.pixelLights;
        level.shadows = row.shadows;
        level.shadowResolution = row.resolution;
        level.shadowProjection = row.projection;
        level.shadowCascades = row.cascades;
        level.shadowDistance = row.distance;
        level.blendWeights = row.blendWeights;
        level.textureQuality = row.textureQuality;
        level.anisotropicTextures = row.aniso;
        level.antiAliasing = row.antiAliasing;
        level.vSyncCount = row.vSync;
        level.softParticles = row.softParticles;
        level.softVegetation = row.softVegetation;
        level.realtimeReflectionProbes = row.realtimeProbes;
        level.billboardsFaceCameraPosition = row.billboardsFacePosition;
        level.lodBias = row.lodBias;
        level.particleRaycastBudget = row.raycastBudget;
    }
}

QualitySettings::QualitySettings()
{
    std::vector<QualitySetting> levels;
    InitializeDefaultQualitySettings(levels);
    m_Current = levels[kGoodLevel];
}

QualitySettings& GetQualitySettings()
{
    static QualitySettings s_Settings;
    return s_Settings;
}
