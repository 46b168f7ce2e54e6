#pragma once

// The least of a LOD group: its index among the scene's groups and the renderers listed per LOD
// level, which the renderers' scene nodes take their LOD data from.

#include "Runtime/Utilities/Types.h"

#include <vector>

class BaseRenderer;

class LODGroup
{
  public:
    enum
    {
        kMaxLODLevels = 8
    };
    explicit LODGroup(UInt16 lodGroupIndex = 0)
        : m_LODGroupIndex(lodGroupIndex)
    {
    }
    // Lists the renderer in the level (0 .. kMaxLODLevels - 1).
    void CacheRenderer(int level, BaseRenderer* renderer);
    // The group's index and the mask of the levels that list the renderer (0 when none).
    void GetLODGroupIndexAndMask(const BaseRenderer* renderer, UInt32* index, UInt32* mask) const;
    void RemoveFromCachedRenderers(const BaseRenderer* renderer);

  private:
    struct CachedRenderer
    {
        BaseRenderer* renderer;
        int level;
    };
    UInt16 m_LODGroupIndex;
    std::vector<CachedRenderer> m_CachedRenderers;
};
