#pragma once

// Triangle adjacency: for each face and each of its edges, the neighbouring face sharing the edge
// and that edge's number in the neighbour. Non-manifold input (three faces on one edge) is refused.

#include "Runtime/Utilities/Types.h"

namespace Orvex
{
enum : UInt32
{
    kAdjNoNeighbour = 0xFFFFFFFFu,
};

// Edge 0 joins vertices 0 and 1, edge 1 vertices 0 and 2, edge 2 vertices 1 and 2. A link holds the
// neighbour's face in bits 0-29 and its edge number in bits 30-31.
struct AdjTriangle
{
    UInt32 vRef[3];
    UInt32 aTri[3];

    // The edge of the two vertices, in either order; 0xFF when they are not an edge.
    UInt8 FindEdge(UInt32 a, UInt32 b) const;
    // The edge a->b among the directed edges v0->v1, v2->v0, v1->v2 (b->a when reversed); 0xFF
    // when the face has no such edge.
    UInt8 FindEdgeDirectional(UInt32 a, UInt32 b, bool reversed) const;
    // The vertex not on the edge (a, b); 0xFFFFFFFF when they are not an edge.
    UInt32 OppositeVertex(UInt32 a, UInt32 b) const;
};

struct AdjEdge
{
    UInt32 ref0; // smaller vertex
    UInt32 ref1; // larger vertex
    UInt32 face;
};

class Adjacencies
{
  public:
    Adjacencies() {}
    Adjacencies(const UInt16* indices16, const UInt32* indices32, UInt32 faceCount)
    {
        Init(indices16, indices32, faceCount);
    }
    ~Adjacencies();
    Adjacencies(const Adjacencies&) = delete;
    Adjacencies& operator=(const Adjacencies&) = delete;

    // Builds the links of the triangles (16-bit indices when given, else 32-bit).
    bool Init(const UInt16* indices16, const UInt32* indices32, UInt32 faceCount);
    bool AddTriangle(UInt32 a, UInt32 b, UInt32 c);
    bool AddEdge(UInt32 a, UInt32 b, UInt32 face);
    bool CreateDatabase();
    bool UpdateLink(UInt32 face0, UInt32 face1, UInt32 a, UInt32 b);

    UInt32 m_EdgeCount = 0;
    UInt32 m_CurrentFaceCount = 0;
    AdjEdge* m_Edges = nullptr; // until the links are built
    UInt32 m_FaceCount = 0;
    AdjTriangle* m_Faces = nullptr;
};
} // namespace Orvex
