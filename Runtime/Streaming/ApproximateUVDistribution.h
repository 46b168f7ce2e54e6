#pragma once

// How densely a mesh's texture coordinates spread over its surface: the typical ratio of a
// triangle's world-space area to its UV-space area, from which texture streaming can judge the mip
// level a texture needs on that mesh.

class Matrix4x4f;
class Mesh;
struct Vector2f;
struct Vector3f;

// matrix (may be null) places the mesh in the world; uvScale scales the coordinates of the UV set;
// triangles whose UV area is below minUVArea are not considered. 1 (or the matrix's default
// metric) when no triangle counts.
float ApproximateUVDistribution(const Matrix4x4f* matrix, const Mesh& mesh, const Vector2f& uvScale,
                                float minUVArea, int uvSet);
// No matrix, UV scale (1, 1), a minimum UV area of 1e-9.
float ApproximateUVDistribution(const Mesh& mesh, int uvSet);
// The squared product of the matrix's three axis scales.
float GetDefaultMetric(const Matrix4x4f& matrix);
// The largest squared ratio of a world edge's length to its UV edge's, over the three edges; an
// edge shorter than 0.001 on either side counts 0.
float EvalTriUVUsingEdgeLen(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector2f& t0,
                            const Vector2f& t1, const Vector2f& t2);
