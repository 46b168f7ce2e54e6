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
// The untaken triangles of one score, as a bit set with a summary of its non-empty words, so that
// the earliest and the latest are found without scanning every triangle.
class TriangleSet
{
  public:
    TriangleSet(UInt64* words, UInt64* summary, size_t wordCount)
        : m_Words(words)
        , m_Summary(summary)
        , m_SummaryCount((wordCount + 63) / 64)
    {
    }
    void Insert(unsigned t)
    {
        m_Words[t >> 6] |= 1ull << (t & 63);
        m_Summary[t >> 12] |= 1ull << ((t >> 6) & 63);
    }
    void Erase(unsigned t)
    {
        UInt64& word = m_Words[t >> 6];
        word &= ~(1ull << (t & 63));
        if (word == 0)
            m_Summary[t >> 12] &= ~(1ull << ((t >> 6) & 63));
    }
    // -1 when empty.
    int First() const
    {
        for (size_t s = 0; s < m_SummaryCount; ++s)
            if (m_Summary[s] != 0)
            {
                const size_t w = s * 64 + (size_t)__builtin_ctzll(m_Summary[s]);
                return (int)(w * 64 + (size_t)__builtin_ctzll(m_Words[w]));
            }
        return -1;
    }
    int Last() const
    {
        for (size_t s = m_SummaryCount; s-- > 0;)
            if (m_Summary[s] != 0)
            {
                const size_t w = s * 64 + (size_t)(63 - __builtin_clzll(m_Summary[s]));
                return (int)(w * 64 + (size_t)(63 - __builtin_clzll(m_Words[w])));
            }
        return -1;
    }

  private:
    UInt64* m_Words;
    UInt64* m_Summary;
    size_t m_SummaryCount;
};

// The greedy order shared by both orderers. A triangle's score is 1 + the number of its corners in
// the cache. The optimiser takes the earliest triangle of the highest score (a score of 4 being the
// highest, the first such triangle); the de-optimiser the first of score 1, else the latest of the
// lowest. Scores are kept up to date as vertices enter and leave the cache, through each vertex's
// list of triangle corners, rather than recomputed over every triangle per step: the choices are
// those of a full scan.
template <typename IndexType, int CacheSize, bool Optimize>
void OrderTriangles(IndexType* dest, unsigned vertexCount, const IndexType* source, unsigned triangleCount,
                    unsigned& misses, unsigned& hits)
{
    if (triangleCount == 0)
        return;
    const size_t cornerCount = (size_t)triangleCount * 3;
    for (size_t c = 0; c < cornerCount; ++c)
        if (source[c] >= vertexCount)
        {
            // A broken caller: the triangles are handed back in their order rather than read past.
            AssertString("Vertex cache ordering was given an index past its vertex count");
            memcpy(dest, source, cornerCount * sizeof(IndexType));
            return;
        }
    dynamic_array<UInt8> inCache((size_t)vertexCount, (UInt8)0, kMemTempAlloc);
    dynamic_array<UInt8> taken((size_t)triangleCount, (UInt8)0, kMemTempAlloc);
    dynamic_array<UInt8> score((size_t)triangleCount, (UInt8)1, kMemTempAlloc);
    // Each vertex's corners, as triangle numbers (a triangle twice where it repeats the vertex).
    dynamic_array<UInt32> firstCorner((size_t)vertexCount + 1, (UInt32)0, kMemTempAlloc);
    dynamic_array<UInt32> corners(cornerCount, kMemTempAlloc);
    for (size_t c = 0; c < cornerCount; ++c)
        ++firstCorner[(size_t)source[c] + 1];
    for (size_t v = 0; v < vertexCount; ++v)
        firstCorner[v + 1] += firstCorner[v];
    {
        dynamic_array<UInt32> fill(firstCorner);
        for (size_t c = 0; c < cornerCount; ++c)
            corners[fill[(size_t)source[c]]++] = (UInt32)(c / 3);
    }

    const size_t wordCount = ((size_t)triangleCount + 63) / 64;
    const size_t summaryCount = (wordCount + 63) / 64;
    dynamic_array<UInt64> bits(4 * (wordCount + summaryCount), (UInt64)0, kMemTempAlloc);
    UInt64* const b = bits.data();
    const size_t span = wordCount + summaryCount;
    TriangleSet levels[4] = {TriangleSet(b, b + wordCount, wordCount),
                             TriangleSet(b + span, b + span + wordCount, wordCount),
                             TriangleSet(b + 2 * span, b + 2 * span + wordCount, wordCount),
                             TriangleSet(b + 3 * span, b + 3 * span + wordCount, wordCount)};
    TriangleSet* const sets[4] = {&levels[0], &levels[1], &levels[2], &levels[3]};
    for (unsigned t = 0; t < triangleCount; ++t)
        sets[0]->Insert(t);

    auto moveCorners = [&](IndexType vertex, int delta)
    {
        for (UInt32 c = firstCorner[vertex]; c < firstCorner[(size_t)vertex + 1]; ++c)
        {
            const UInt32 t = corners[c];
            if (taken[t])
                continue;
            sets[score[t] - 1]->Erase(t);
            score[t] = (UInt8)(score[t] + delta);
            sets[score[t] - 1]->Insert(t);
        }
    };

    IndexType entries[CacheSize]; // [0] the oldest; all ones when empty
    for (int i = 0; i < CacheSize; ++i)
        entries[i] = (IndexType)-1;
    misses = hits = 0;
    for (unsigned emitted = 0; emitted < triangleCount; ++emitted)
    {
        int pick = -1;
        if (Optimize)
        {
            for (int level = 3; level >= 0 && pick < 0; --level)
                pick = sets[level]->First();
        }
        else
        {
            pick = sets[0]->First();
            for (int level = 1; level < 4 && pick < 0; ++level)
                pick = sets[level]->Last();
        }
        const unsigned t = (unsigned)pick;
        sets[score[t] - 1]->Erase(t);
        taken[t] = 1;
        const IndexType* tri = source + (size_t)t * 3;
        memcpy(dest + (size_t)emitted * 3, tri, 3 * sizeof(IndexType));
        // The cache model of VertexCacheModel, with the scores following each change.
        for (int k = 0; k < 3; ++k)
        {
            const IndexType v = tri[k];
            if (inCache[v])
            {
                ++hits;
                continue;
            }
            const IndexType evicted = entries[0];
            memmove(entries, entries + 1, sizeof(IndexType) * (CacheSize - 1));
            entries[CacheSize - 1] = v;
            ++misses;
            if (evicted != (IndexType)-1)
            {
                inCache[evicted] = 0;
                moveCorners(evicted, -1);
            }
            inCache[v] = 1;
            moveCorners(v, +1);
        }
    }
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
