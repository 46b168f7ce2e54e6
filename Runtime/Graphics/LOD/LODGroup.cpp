#include "Runtime/Graphics/LOD/LODGroup.h"

#include <cstddef>

void LODGroup::CacheRenderer(int level, BaseRenderer* renderer)
{
    if (level < 0 || level >= kMaxLODLevels || renderer == nullptr)
        return;
    m_CachedRenderers.push_back(CachedRenderer{renderer, level});
}

void LODGroup::GetLODGroupIndexAndMask(const BaseRenderer* renderer, UInt32* index, UInt32* mask) const
{
    UInt32 levels = 0;
    for (const CachedRenderer& cached : m_CachedRenderers)
        if (cached.renderer == renderer)
            levels |= 1u << cached.level;
    *index = m_LODGroupIndex;
    *mask = levels;
}

void LODGroup::RemoveFromCachedRenderers(const BaseRenderer* renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size();)
    {
        if (m_CachedRenderers[i].renderer == renderer)
            m_CachedRenderers.erase(m_CachedRenderers.begin() + (std::ptrdiff_t)i);
        else
            ++i;
    }
}
