#pragma once

// A terrain's grass and detail objects drawn for one camera. So far an inert record of what it
// draws from: the reloads the terrain asks for change nothing, and nothing is queued.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Vector3.h"

class TerrainData;

class DetailRenderer
{
  public:
    DetailRenderer(PPtr<TerrainData> data, const Vector3f& position, int lightmapIndex)
        : m_Data(data)
        , m_Position(position)
        , m_LightmapIndex(lightmapIndex)
    {
    }
    void ReloadAllDetails() {}
    void ReloadDirtyDetails() {}
    // -1 for none.
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    const Vector3f& GetPosition() const { return m_Position; }

  private:
    PPtr<TerrainData> m_Data;
    Vector3f m_Position;
    int m_LightmapIndex;
};
