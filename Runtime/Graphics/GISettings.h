#pragma once

// The scene's global-illumination switches and scales, carried by its lightmap settings.

#include "Runtime/Utilities/Types.h"

struct GISettings
{
    float m_BounceScale;         // kept for the bake; the player reads it nowhere
    float m_IndirectOutputScale; // weight of the realtime part of every combined light probe
    float m_AlbedoBoost;
    UInt32 m_EnvironmentLightingMode; // 0: the sky takes part in realtime GI; else it is baked
    bool m_EnableBakedLightmaps;
    bool m_EnableRealtimeLightmaps;

    GISettings() { Reset(); }
    void Reset();

    // Version 2: the six fields (18 bytes), then alignment. Version 1 data also holds the bool
    // "m_DynamicEnv", which becomes the lighting mode (true or absent: 0).
    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
        transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        transfer.Align();
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
        }
    }
};

// The current scene's lightmap settings' block; without lightmap settings, one record with the
// defaults.
GISettings& GetGISettings();
