/*
 * Fills a settings record with its defaults and finds the record in force, so a caller of
 * GetGISettings always gets one and need not test for null.
 */
#include "Runtime/Graphics/GISettings.h"

#include "Runtime/Graphics/LightmapSettings.h"

void GISettings::Reset()
{
    m_BounceScale = 1.0f;
    m_IndirectOutputScale = 1.0f;
    m_AlbedoBoost = 1.0f;
    m_EnvironmentLightingMode = 0;
    m_EnableBakedLightmaps = true;
    m_EnableRealtimeLightmaps = true;
}

GISettings& GetGISettings()
{
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        return settings->m_GISettings;
    // No scene settings (tools, tests): one record with the defaults.
    static GISettings s_Settings;
    return s_Settings;
}
