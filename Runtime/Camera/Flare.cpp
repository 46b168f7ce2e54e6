#include "Runtime/Camera/Flare.h"

FlareManager& FlareManager::Get()
{
    static FlareManager* s_Manager = new FlareManager();
    return *s_Manager;
}

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].used)
        {
            m_Flares[i] = FlareEntry();
            m_Flares[i].used = true;
            return (int)i;
        }
    m_Flares.push_back(FlareEntry());
    m_Flares.back().used = true;
    return (int)m_Flares.size() - 1;
}

void FlareManager::UpdateFlare(int slot, int flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBAf& color, float fadeSpeed,
                               UInt32 ignoredLayers)
{
    if (slot < 0 || (size_t)slot >= m_Flares.size())
        return;
    FlareEntry& entry = m_Flares[(size_t)slot];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.ignoredLayers = ignoredLayers;
}

void FlareManager::DeleteFlare(int slot)
{
    if (slot >= 0 && (size_t)slot < m_Flares.size())
        m_Flares[(size_t)slot].used = false;
}
