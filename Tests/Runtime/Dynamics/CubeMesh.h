#pragma once

// A cube of side 2 as a renderer holds it: 4 corners a face (24 vertices), 12 triangles wound
// outwards, each face's corners at uv (0|1, 0|1).

#include "Runtime/Graphics/Mesh/Mesh.h"

#include <vector>

// Builds the cube face by face, two faces per axis, and hands the finished arrays to the mesh.
// Corner bit 0 picks the sign along the next axis in cyclic order and bit 1 along the one after,
// so the same bits also give the uv. Vertices go in before the indices that refer to them.
inline void FillCubeMesh(Mesh& mesh)
{
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uvs;
    std::vector<UInt16> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f})
        {
            const UInt16 first = (UInt16)vertices.size();
            for (int corner = 0; corner < 4; ++corner)
            {
                float p[3];
                p[axis] = side;
                p[(axis + 1) % 3] = corner & 1 ? 1.0f : -1.0f;
                p[(axis + 2) % 3] = corner & 2 ? 1.0f : -1.0f;
                vertices.push_back(Vector3f(p[0], p[1], p[2]));
                uvs.push_back(Vector2f(corner & 1 ? 1.0f : 0.0f, corner & 2 ? 1.0f : 0.0f));
            }
            // In row 1 the edges' cross product points along +axis; row 0 swaps two corners to
            // turn it for the negative side.
            const UInt16 order[2][6] = {{0, 2, 1, 1, 2, 3}, {0, 1, 2, 2, 1, 3}};
            for (UInt16 i : order[side > 0])
                indices.push_back((UInt16)(first + i));
        }
    mesh.SetVertices(vertices.data(), vertices.size());
    mesh.SetUv(0, uvs.data(), uvs.size());
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
}
