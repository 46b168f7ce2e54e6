#pragma once

// The current quality level's settings that the renderers read, until the quality settings
// manager carries them.

struct QualitySettingsLevel
{
    int blendWeights = 1; // bones per vertex: 1, 2 or 4
    bool billboardsFaceCameraPosition = false;
};

inline QualitySettingsLevel& GetQualitySettingsLevel()
{
    static QualitySettingsLevel s_Level;
    return s_Level;
}

inline void SetBillboardsFaceCameraPosition(bool enabled)
{
    GetQualitySettingsLevel().billboardsFaceCameraPosition = enabled;
}
