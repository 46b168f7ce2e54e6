#pragma once

#include "Runtime/NavMesh/NavMeshData.h"

#include <map>

// The precise ground height under a position, from the loaded navigation data's height meshes and
// terrains: the highest surface point strictly below a probe a little above the position, in a
// small square column around it. Lookups are const and run on job threads at once; data is added
// and removed on the main thread when nothing looks up.
class HeightMeshQuery
{
  public:
    struct HeightData
    {
        const NavMeshData::HeightMeshVector* heightMeshes;
        const dynamic_array<HeightmapData>* heightmaps;
    };

    HeightMeshQuery();
    virtual ~HeightMeshQuery();

    // sampleRadius at least 0.001.
    void Init(float verticalOffset, float sampleRadius);
    // Nothing is kept for data without meshes and heightmaps; the data must outlive its entry.
    void AddHeightData(int dataId, const NavMeshData::HeightMeshVector* meshes, const dynamic_array<HeightmapData>* heightmaps);
    void RemoveHeightData(int dataId);
    bool HasHeightData() const { return !m_HeightData.empty(); }

    // Moves position[1] onto the better of the mesh and terrain heights; false, unchanged, for none.
    bool SetPositionHeight(float* position) const;
    bool GetGeometryHeight(const Vector3f& probe, float* height) const;
    bool GetTerrainHeight(const Vector3f& probe, float* height) const;

    float GetVerticalOffset() const { return m_VerticalOffset; }
    float GetSampleRadius() const { return m_SampleRadius; }

  private:
    std::map<int, HeightData> m_HeightData;
    float m_VerticalOffset;
    float m_SampleRadius;
};

// Builds a height mesh's tree, trianglesPerLeaf to a leaf, and reorders the indices to match it.
bool BuildBVTree(const dynamic_array<Vector3f>& vertices, dynamic_array<int>& indices, dynamic_array<HeightMeshBVNode>& nodes,
                 int trianglesPerLeaf);
