/*
 * Finds which triangles share an edge by sorting edge records, so that equal edges end up side by
 * side. Init sizes the arrays, adds the faces one by one with three edge records each, and then
 * has CreateDatabase walk the sorted records and link the faces in pairs through UpdateLink. The
 * edge records are freed after that, while the faces with their links stay for the lookups in
 * AdjTriangle.
 */
#include "External/Tristripper/OrvexAdjacency.h"

#include "External/Tristripper/OrvexRevisitedRadix.h"

#include <cstddef>
#include <new>

namespace Orvex
{
UInt8 AdjTriangle::FindEdge(UInt32 a, UInt32 b) const
{
    if ((vRef[0] == a && vRef[1] == b) || (vRef[0] == b && vRef[1] == a))
        return 0;
    if ((vRef[0] == a && vRef[2] == b) || (vRef[0] == b && vRef[2] == a))
        return 1;
    if ((vRef[1] == a && vRef[2] == b) || (vRef[1] == b && vRef[2] == a))
        return 2;
    return 0xFF;
}

// Uses the edge numbers of FindEdge. For vertices 4 5 6, the edge 6->4 gives 1 and 4->6 gives
// 0xFF, or 1 when reversed.
UInt8 AdjTriangle::FindEdgeDirectional(UInt32 a, UInt32 b, bool reversed) const
{
    if (reversed)
    {
        const UInt32 t = a;
        a = b;
        b = t;
    }
    if (vRef[0] == a && vRef[1] == b)
        return 0;
    if (vRef[2] == a && vRef[0] == b)
        return 1;
    if (vRef[1] == a && vRef[2] == b)
        return 2;
    return 0xFF;
}

UInt32 AdjTriangle::OppositeVertex(UInt32 a, UInt32 b) const
{
    switch (FindEdge(a, b))
    {
    case 0:
        return vRef[2];
    case 1:
        return vRef[1];
    case 2:
        return vRef[0];
    default:
        return 0xFFFFFFFFu;
    }
}

Adjacencies::~Adjacencies()
{
    delete[] m_Edges;
    delete[] m_Faces;
}

bool Adjacencies::Init(const UInt16* indices16, const UInt32* indices32, UInt32 faceCount)
{
    delete[] m_Edges;
    delete[] m_Faces;
    m_EdgeCount = m_CurrentFaceCount = 0;
    m_FaceCount = faceCount;
    m_Faces = new (std::nothrow) AdjTriangle[faceCount];
    m_Edges = new (std::nothrow) AdjEdge[(size_t)faceCount * 3];
    if (m_Faces == nullptr || m_Edges == nullptr ||
        (indices16 == nullptr && indices32 == nullptr && faceCount > 0))
        return false;
    for (UInt32 f = 0; f < faceCount; ++f)
    {
        UInt32 v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = indices16 != nullptr ? indices16[f * 3 + k] : indices32[f * 3 + k];
        AddTriangle(v[0], v[1], v[2]);
    }
    if (!CreateDatabase())
        return false;
    delete[] m_Edges;
    m_Edges = nullptr;
    return true;
}

// Does no bounds check: Init makes room for exactly faceCount faces and three times as many edges.
// The links start out empty, and those of border edges stay so.
bool Adjacencies::AddTriangle(UInt32 a, UInt32 b, UInt32 c)
{
    AdjTriangle& face = m_Faces[m_CurrentFaceCount];
    face.vRef[0] = a;
    face.vRef[1] = b;
    face.vRef[2] = c;
    face.aTri[0] = face.aTri[1] = face.aTri[2] = kAdjNoNeighbour;
    AddEdge(a, b, m_CurrentFaceCount);
    AddEdge(a, c, m_CurrentFaceCount);
    AddEdge(b, c, m_CurrentFaceCount);
    ++m_CurrentFaceCount;
    return true;
}

// Ordering the two vertices makes both faces of an edge record the same pair: 5,2 and 2,5 both
// become 2,5.
bool Adjacencies::AddEdge(UInt32 a, UInt32 b, UInt32 face)
{
    AdjEdge& edge = m_Edges[m_EdgeCount++];
    edge.ref0 = a < b ? a : b;
    edge.ref1 = a < b ? b : a;
    edge.face = face;
    return true;
}

bool Adjacencies::CreateDatabase()
{
    if (m_EdgeCount == 0)
        return true;
    UInt32* keys = new (std::nothrow) UInt32[m_EdgeCount * 3];
    if (keys == nullptr)
        return false;
    // One allocation is cut into three columns, because the sorter takes its keys as plain arrays.
    UInt32* faces = keys;
    UInt32* refs0 = keys + m_EdgeCount;
    UInt32* refs1 = keys + m_EdgeCount * 2;
    for (UInt32 i = 0; i < m_EdgeCount; ++i)
    {
        faces[i] = m_Edges[i].face;
        refs0[i] = m_Edges[i].ref0;
        refs1[i] = m_Edges[i].ref1;
    }
    // Each sort starts from the last one's order: by larger vertex, then smaller, then face.
    RadixSorter sorter;
    const UInt32* sorted = sorter.Sort(faces, m_EdgeCount, false)
                               .Sort(refs0, m_EdgeCount, false)
                               .Sort(refs1, m_EdgeCount, false)
                               .GetRanks();
    bool ok = sorted != nullptr;
    UInt32 run[2] = {0, 0};
    UInt32 runCount = 0;
    // Starting from the first record's own vertices sends it into the matching branch, so no empty
    // run is closed before it.
    UInt32 last0 = ok ? m_Edges[sorted[0]].ref0 : 0, last1 = ok ? m_Edges[sorted[0]].ref1 : 0;
    for (UInt32 i = 0; ok && i < m_EdgeCount; ++i)
    {
        const AdjEdge& edge = m_Edges[sorted[i]];
        if (edge.ref0 == last0 && edge.ref1 == last1)
        {
            if (runCount == 2)
                ok = false; // a third face on one edge
            else
                run[runCount++] = edge.face;
        }
        else
        {
            // A new edge closes the run before it. Two faces are linked; a single face is a border
            // and needs nothing.
            if (runCount == 2)
                ok = UpdateLink(run[0], run[1], last0, last1);
            runCount = 0;
            run[runCount++] = edge.face;
            last0 = edge.ref0;
            last1 = edge.ref1;
        }
    }
    // No further record follows to close the last run, so it is linked here.
    if (ok && runCount == 2)
        ok = UpdateLink(run[0], run[1], last0, last1);
    delete[] keys;
    return ok;
}

bool Adjacencies::UpdateLink(UInt32 face0, UInt32 face1, UInt32 a, UInt32 b)
{
    AdjTriangle& t0 = m_Faces[face0];
    AdjTriangle& t1 = m_Faces[face1];
    const UInt8 e0 = t0.FindEdge(a, b);
    const UInt8 e1 = t1.FindEdge(a, b);
    if (e0 == 0xFF || e1 == 0xFF)
        return false;
    // Neighbour face 5 with its edge 2 is stored as 0x80000005. Edge numbers stop at 2, so a link
    // to a face below 2^30 cannot equal kAdjNoNeighbour.
    t0.aTri[e0] = face1 | ((UInt32)e1 << 30);
    t1.aTri[e1] = face0 | ((UInt32)e0 << 30);
    return true;
}
} // namespace Orvex
