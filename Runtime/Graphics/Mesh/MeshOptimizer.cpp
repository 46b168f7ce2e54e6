#include "Runtime/Graphics/Mesh/MeshOptimizer.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

template <typename IndexType, int CacheSize>
VertexCacheModel<IndexType, CacheSize>::VertexCacheModel(UInt8* inCache)
    : m_InCache(inCache)
{
    for (int i = 0; i < CacheSize; ++i)
        m_Entries[i] = (IndexType)-1;
}

template <typename IndexType, int CacheSize>
void VertexCacheModel<IndexType, CacheSize>::Touch(IndexType vertex)
{
    if (m_InCache[vertex])
    {
        ++m_Hits;
        return;
    }
    if (m_Entries[0] != (IndexType)-1)
        m_InCache[m_Entries[0]] = 0;
    memmove(m_Entries, m_Entries + 1, sizeof(IndexType) * (CacheSize - 1));
    m_Entries[CacheSize - 1] = vertex;
    m_InCache[vertex] = 1;
    ++m_Misses;
}

namespace
{
// The greedy step shared by both orderers; Pick decides between the running choice and a candidate.
// Each step scans every untaken triangle, from the first one not yet taken.
template <typename IndexType, int CacheSize, bool Optimize>
void OrderTriangles(IndexType* dest, unsigned vertexCount, const IndexType* source, unsigned triangleCount,
                    unsigned& misses, unsigned& hits)
{
    dynamic_array<UInt8> inCache((size_t)vertexCount, (UInt8)0, kMemTempAlloc);
    dynamic_array<UInt8> taken((size_t)triangleCount, (UInt8)0, kMemTempAlloc);
    VertexCacheModel<IndexType, CacheSize> cache(inCache.data());
    unsigned firstOpen = 0;
    for (unsigned emitted = 0; emitted < triangleCount; ++emitted)
    {
        while (taken[firstOpen])
            ++firstOpen;
        unsigned pick = firstOpen;
        int best = Optimize ? 0 : 5;
        for (unsigned t = firstOpen; t < triangleCount; ++t)
        {
            if (taken[t])
                continue;
            const IndexType* tri = source + (size_t)t * 3;
            const int score = 1 + inCache[tri[0]] + inCache[tri[1]] + inCache[tri[2]];
            if (Optimize)
            {
                if (score == 4)
                {
                    pick = t;
                    break;
                }
                if (score > best)
                {
                    best = score;
                    pick = t;
                }
            }
            else
            {
                if (score == 1)
                {
                    pick = t;
                    break;
                }
                if (score <= best)
                {
                    best = score;
                    pick = t;
                }
            }
        }
        taken[pick] = 1;
        const IndexType* tri = source + (size_t)pick * 3;
        memcpy(dest + (size_t)emitted * 3, tri, 3 * sizeof(IndexType));
        cache.Touch(tri[0]);
        cache.Touch(tri[1]);
        cache.Touch(tri[2]);
    }
    misses = cache.GetCacheMisses();
    hits = cache.GetCacheHits();
}

bool IndicesBelow(const std::vector<UInt32>& indices, unsigned vertexCount)
{
    for (UInt32 index : indices)
        if (index >= vertexCount)
            return false;
    return true;
}

bool IsTriangleTopology(GfxPrimitiveType topology)
{
    return topology == kPrimitiveTriangles || topology == kPrimitiveTriangleStrip ||
           topology == kPrimitiveQuads;
}

template <bool Optimize> void ReorderIndexBuffers(Mesh& mesh)
{
    const unsigned vertexCount = mesh.GetVertexCount();
    std::vector<UInt32> triangles;
    std::vector<UInt32> ordered;
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        // Lines and points have no triangles to order; they are left as they are.
        if (!IsTriangleTopology(mesh.GetSubMesh(s).topology))
            continue;
        mesh.GetTriangles(triangles, (unsigned)s);
        if (!IndicesBelow(triangles, vertexCount))
        {
            ErrorStringObject("Mesh optimisation skipped a submesh whose indices reach past its vertices",
                              &mesh);
            continue;
        }
        ordered.assign(triangles.size(), 0);
        const unsigned triangleCount = (unsigned)(triangles.size() / 3);
        if (Optimize)
        {
            VertexCacheOptimizer<unsigned int, 16> optimizer;
            optimizer.OptimizeTriangles(ordered.data(), vertexCount, triangles.data(), triangleCount);
        }
        else
        {
            VertexCacheDeOptimizer<unsigned int, 16> deoptimizer;
            deoptimizer.DeOptimizeTriangles(ordered.data(), vertexCount, triangles.data(), triangleCount);
        }
        mesh.SetIndices(ordered.data(), (unsigned)ordered.size(), (unsigned)s, kPrimitiveTriangles);
    }
}
} // namespace

template <typename IndexType, int CacheSize>
void VertexCacheOptimizer<IndexType, CacheSize>::OptimizeTriangles(IndexType* dest, unsigned vertexCount,
                                                                   const IndexType* source,
                                                                   unsigned triangleCount)
{
    OrderTriangles<IndexType, CacheSize, true>(dest, vertexCount, source, triangleCount, m_Misses, m_Hits);
}

template <typename IndexType, int CacheSize>
void VertexCacheDeOptimizer<IndexType, CacheSize>::DeOptimizeTriangles(IndexType* dest, unsigned vertexCount,
                                                                       const IndexType* source,
                                                                       unsigned triangleCount)
{
    OrderTriangles<IndexType, CacheSize, false>(dest, vertexCount, source, triangleCount, m_Misses, m_Hits);
}

template class VertexCacheModel<unsigned int, 16>;
template class VertexCacheOptimizer<unsigned int, 16>;
template class VertexCacheDeOptimizer<unsigned int, 16>;

void OptimizeIndexBuffers(Mesh& mesh)
{
    ReorderIndexBuffers<true>(mesh);
}

void DeOptimizeIndexBuffers(Mesh& mesh)
{
    ReorderIndexBuffers<false>(mesh);
}

bool CompareBlendShapeVertexIndex(const BlendShapeVertex& a, const BlendShapeVertex& b)
{
    return a.index < b.index;
}

namespace
{
const UInt32 kUnassigned = 0xFFFFFFFFu;

// Blend-shape vertices move to their vertices' new numbers; each shape's entries of dropped
// vertices are removed and the shapes stored after it move down.
void RemapBlendShapes(BlendShapeData& data, const dynamic_array<UInt32>& oldToNew)
{
    dynamic_array<BlendShapeVertex>& vertices = data.vertices;
    for (BlendShapeVertex& v : vertices)
        v.index = v.index < oldToNew.size() ? oldToNew[v.index] : kUnassigned;
    for (size_t s = 0; s < data.shapes.size(); ++s)
    {
        BlendShape& shape = data.shapes[s];
        // A range outside the vertex list (bad data) is left alone rather than read past.
        if ((UInt64)shape.firstVertex + shape.vertexCount > vertices.size())
            continue;
        BlendShapeVertex* first = vertices.data() + shape.firstVertex;
        BlendShapeVertex* last = first + shape.vertexCount;
        std::sort(first, last, CompareBlendShapeVertexIndex);
        UInt32 dropped = 0;
        while (dropped < shape.vertexCount && last[-1 - (ptrdiff_t)dropped].index == kUnassigned)
            ++dropped;
        if (dropped == 0)
            continue;
        vertices.erase(vertices.begin() + (shape.firstVertex + shape.vertexCount - dropped),
                       vertices.begin() + (shape.firstVertex + shape.vertexCount));
        for (BlendShape& other : data.shapes)
            if (other.firstVertex > shape.firstVertex)
                other.firstVertex -= dropped;
        shape.vertexCount -= dropped;
    }
}
} // namespace

void OptimizeReorderVertexBuffer(Mesh& mesh)
{
    const unsigned vertexCount = mesh.GetVertexCount();
    const int subMeshCount = mesh.GetSubMeshCount();

    // Every submesh is renumbered before anything changes, so that a mesh with bad indices is left
    // as it was.
    dynamic_array<UInt32> oldToNew((size_t)vertexCount, kUnassigned, kMemDynamicArray);
    dynamic_array<UInt32> newToOld((size_t)vertexCount, kUnassigned, kMemDynamicArray);
    std::vector<std::vector<UInt32>> renumbered((size_t)subMeshCount);
    unsigned newCount = 0;
    for (int s = 0; s < subMeshCount; ++s)
    {
        std::vector<UInt32>& list = renumbered[(size_t)s];
        // Lines and points keep their topology; their indices are renumbered all the same.
        if (IsTriangleTopology(mesh.GetSubMesh(s).topology))
            mesh.GetTriangles(list, (unsigned)s);
        else
            mesh.GetIndices(list, (unsigned)s);
        if (!IndicesBelow(list, vertexCount))
        {
            ErrorStringObject("Mesh optimisation skipped a mesh whose indices reach past its vertices",
                              &mesh);
            return;
        }
        for (UInt32& index : list)
        {
            if (oldToNew[index] == kUnassigned)
            {
                oldToNew[index] = newCount;
                newToOld[newCount] = index;
                ++newCount;
            }
            index = oldToNew[index];
        }
    }

    // Weights are taken out while the vertices are rebuilt, then put back in the new order.
    const dynamic_array<BoneInfluence>& weights = mesh.GetSharedMeshData().m_Skin.m_Skin;
    const bool hadWeights = !weights.empty();
    dynamic_array<BoneInfluence> newWeights(kMemDynamicArray);
    if (hadWeights)
    {
        newWeights.resize_uninitialized(newCount);
        for (unsigned k = 0; k < newCount; ++k)
        {
            if (newToOld[k] < weights.size())
                newWeights[k] = weights[newToOld[k]];
            else
                memset(&newWeights[k], 0, sizeof(BoneInfluence));
        }
    }

    mesh.UnshareMeshData();
    RemapVertexDataChannels(newToOld.data(), newCount, mesh.GetVertexDataForEdit());
    for (int s = 0; s < subMeshCount; ++s)
    {
        const std::vector<UInt32>& list = renumbered[(size_t)s];
        const GfxPrimitiveType topology = mesh.GetSubMesh(s).topology;
        mesh.SetIndices(list.data(), (unsigned)list.size(), (unsigned)s,
                        IsTriangleTopology(topology) ? kPrimitiveTriangles : topology);
    }
    if (hadWeights)
        mesh.SetBoneWeights(newWeights.data(), newWeights.size());

    RemapBlendShapes(mesh.GetBlendShapeDataForEdit(), oldToNew);
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
}
