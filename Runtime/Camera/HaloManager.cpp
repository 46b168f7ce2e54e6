#include "Runtime/Camera/HaloManager.h"

HaloManager* GetHaloManagerPtr()
{
    static HaloManager* s_Manager = new HaloManager();
    return s_Manager;
}

HaloManager& GetHaloManager()
{
    return *GetHaloManagerPtr();
}

int HaloManager::AddHalo()
{
    Halo halo;
    halo.position = Vector3f(0.0f, 0.0f, 0.0f);
    halo.color = ColorRGBA32(0, 0, 0, 255);
    halo.size = 1.0f;
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    halo.layers = 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                             UInt32 layers)
{
    for (Halo& halo : m_Halos)
        if (halo.handle == handle)
        {
            halo.position = position;
            halo.color = color;
            halo.size = size;
            halo.layers = layers;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            m_Halos.erase(m_Halos.begin() + (std::ptrdiff_t)i);
            return;
        }
}
