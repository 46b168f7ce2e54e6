#pragma once

#include "Runtime/BaseClasses/BaseObject.h"

class TerrainData;

// What the heightmap reads of a terrain's renderer: its four neighbours, each naming its terrain
// data by instance id (loaded on demand when it is not in memory).
class TerrainRenderer
{
  public:
    explicit TerrainRenderer(PPtr<TerrainData> data)
        : m_TerrainData(data)
    {
    }
    TerrainData* GetTerrainData() const;

    TerrainRenderer* m_LeftNeighbor = nullptr;   // -x
    TerrainRenderer* m_RightNeighbor = nullptr;  // +x
    TerrainRenderer* m_BottomNeighbor = nullptr; // -z
    TerrainRenderer* m_TopNeighbor = nullptr;    // +z
    PPtr<TerrainData> m_TerrainData;
};
