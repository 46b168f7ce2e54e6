#pragma once

struct Vector2f;
struct Vector3f;
class Matrix3x3f;

// Per-vertex tangent frames of an indexed triangle mesh: column 0 the tangent (increasing u),
// column 1 the binormal (increasing v), column 2 the given unit normal. The frame is not
// orthogonalised; every triangle around a vertex counts the same. Triangles with degenerate
// texture coordinates or edges, or with an index outside the vertices, contribute nothing.
void CreateTangentSpaceTangents(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals,
                                Matrix3x3f* outFrames, int vertexCount, const int* indices,
                                int triangleCount);
