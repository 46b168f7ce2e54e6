#pragma once

// Reordering of a mesh's vertices and triangles for the vertex cache, without changing what it
// shows. The triangle orderers model a first-in-first-out cache of CacheSize vertices.

#include "Runtime/Utilities/Types.h"

class Mesh;
struct BlendShapeVertex;

// Renumbers the vertices in the order the triangles first use them and drops the unused ones;
// bone weights and blend-shape vertices follow their vertices.
void OptimizeReorderVertexBuffer(Mesh& mesh);
// Orders each submesh's triangles for as many cache hits as the greedy choice finds.
void OptimizeIndexBuffers(Mesh& mesh);
// Orders each submesh's triangles for as many cache misses as it can: a worst case to compare with.
void DeOptimizeIndexBuffers(Mesh& mesh);

// By vertex index, as unsigned numbers: a dropped vertex's 0xFFFFFFFF sorts last.
bool CompareBlendShapeVertexIndex(const BlendShapeVertex& a, const BlendShapeVertex& b);

// The first-in-first-out cache both orderers keep. inCache holds one flag per vertex.
template <typename IndexType, int CacheSize> class VertexCacheModel
{
  public:
    explicit VertexCacheModel(UInt8* inCache);
    void Touch(IndexType vertex);
    bool InCache(IndexType vertex) const { return m_InCache[vertex] != 0; }
    unsigned GetCacheMisses() const { return m_Misses; }
    unsigned GetCacheHits() const { return m_Hits; }

  private:
    IndexType m_Entries[CacheSize]; // [0] the oldest; all ones when empty
    UInt8* m_InCache;
    unsigned m_Misses = 0;
    unsigned m_Hits = 0;
};

// Emits every source triangle once, its indices in their order: at each step the untaken triangle
// with the most cached vertices, the earliest among equals.
template <typename IndexType, int CacheSize> class VertexCacheOptimizer
{
  public:
    // dest and source hold triangleCount * 3 indices, each below vertexCount.
    void OptimizeTriangles(IndexType* dest, unsigned vertexCount, const IndexType* source,
                           unsigned triangleCount);
    unsigned GetCacheMisses() const { return m_Misses; }
    unsigned GetCacheHits() const { return m_Hits; }

  private:
    unsigned m_Misses = 0;
    unsigned m_Hits = 0;
};

// The opposite choice: the first triangle with no cached vertex, else the one with the fewest, the
// latest among equals.
template <typename IndexType, int CacheSize> class VertexCacheDeOptimizer
{
  public:
    void DeOptimizeTriangles(IndexType* dest, unsigned vertexCount, const IndexType* source,
                             unsigned triangleCount);
    unsigned GetCacheMisses() const { return m_Misses; }
    unsigned GetCacheHits() const { return m_Hits; }

  private:
    unsigned m_Misses = 0;
    unsigned m_Hits = 0;
};

extern template class VertexCacheModel<unsigned int, 16>;
extern template class VertexCacheOptimizer<unsigned int, 16>;
extern template class VertexCacheDeOptimizer<unsigned int, 16>;
