#pragma once

// The least of the scene's lightmap settings, as rendering reads them: the workflow and
// directional modes, the baked and realtime lightmap entries with their empty defaults, the decode
// values and the probe questions. Global illumination does not load any yet: no lightmaps, and
// the probes answer false.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Vector4.h"

#include <vector>

class Texture;

struct LightmapData
{
    PPtr<Texture> m_Lightmap;         // colour
    PPtr<Texture> m_IndirectLightmap; // directional
};

struct EnlightenLightmapData
{
    PPtr<Texture> lightmap;
    PPtr<Texture> directionality;
    PPtr<Texture> normal;
};

class LightmapSettings
{
  public:
    enum
    {
        kGIWorkflowLegacy = 2,
    };

    // The legacy mode (0 single, 1 dual, 2 directional) under the legacy workflow, else 0.
    int GetLightmapsModeLegacy() const
    {
        return m_GIWorkflowMode == kGIWorkflowLegacy ? m_LightmapsModeLegacy : 0;
    }
    bool GetUseDualLightmapsInForward() const
    {
        return m_GIWorkflowMode == kGIWorkflowLegacy && m_LightmapsModeLegacy == 1;
    }
    bool HasLightProbeTetrahedra() const { return false; }
    bool AreLightProbesBaked() const { return false; }
    // The entry, or the empty default past the last.
    const LightmapData& GetLightmap(int index) const
    {
        return index >= 0 && (size_t)index < m_Lightmaps.size() ? m_Lightmaps[(size_t)index]
                                                                : m_DefaultLightmap;
    }
    const EnlightenLightmapData& GetRealtimeLightmap(int index) const
    {
        return index >= 0 && (size_t)index < m_RealtimeLightmaps.size() ? m_RealtimeLightmaps[(size_t)index]
                                                                        : m_DefaultRealtimeLightmap;
    }
    const Vector4f& GetLightmapDecodeValues() const { return m_LightmapDecodeValues; }

    int m_GIWorkflowMode = 0;
    int m_LightmapsMode = 0; // 0 off, 1 combined, 2 separate
    int m_LightmapsModeLegacy = 0;
    std::vector<LightmapData> m_Lightmaps;
    std::vector<EnlightenLightmapData> m_RealtimeLightmaps;
    LightmapData m_DefaultLightmap;
    EnlightenLightmapData m_DefaultRealtimeLightmap;
    Vector4f m_LightmapDecodeValues = Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
};

// The two lightmap indices of one object: static, then realtime; 255 is none.
struct LightmapIndices
{
    UInt16 staticIndex;
    UInt16 realtimeIndex;
};
