#include "Runtime/Geometry/TangentSpace.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A unit square in the xy plane, two triangles, normal +z.
struct SquareMesh
{
    Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    int indices[6] = {0, 1, 2, 0, 2, 3};
    Matrix3x3f frames[4];

    void Run(int triangleCount = 2)
    {
        CreateTangentSpaceTangents(positions, uvs, normals, frames, 4, indices, triangleCount);
    }
};

void ExpectFrame(const Matrix3x3f& m, const Vector3f& t, const Vector3f& b, const Vector3f& n, int vertex)
{
    EXPECT_TRUE(CompareApproximately(t, m.GetColumn(0))) << vertex;
    EXPECT_TRUE(CompareApproximately(b, m.GetColumn(1))) << vertex;
    EXPECT_EQ(n, m.GetColumn(2)) << vertex;
}
} // namespace

TEST(TangentSpace, PlanarSquareFollowsTheMapping)
{
    SquareMesh mesh;
    mesh.Run();
    for (int i = 0; i < 4; ++i)
        ExpectFrame(mesh.frames[i], Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), i);

    // Mirrored u: the tangent turns round, the binormal stays.
    SquareMesh mirrored;
    for (Vector2f& uv : mirrored.uvs)
        uv.x = 1.0f - uv.x;
    mirrored.Run();
    for (int i = 0; i < 4; ++i)
        ExpectFrame(mirrored.frames[i], Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), i);

    // Scaled and rotated mapping: directions only, whatever the texture scale.
    SquareMesh rotated;
    for (Vector2f& uv : rotated.uvs)
        uv = Vector2f(uv.y * 3.0f, -uv.x * 3.0f);
    rotated.Run();
    for (int i = 0; i < 4; ++i)
        ExpectFrame(rotated.frames[i], Vector3f(0, 1, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1), i);
}

TEST(TangentSpace, DegenerateInputsDivideByNothing)
{
    // Collinear texture coordinates: ignored; the vertices fall back to B = (0, 1, 0), T = B x N.
    SquareMesh collinear;
    for (int i = 0; i < 4; ++i)
        collinear.uvs[i] = Vector2f((float)i, (float)i);
    collinear.Run();
    for (int i = 0; i < 4; ++i)
        ExpectFrame(collinear.frames[i], Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), i);

    // Valid mapping but coincident positions: zero-length directions, also ignored.
    SquareMesh collapsed;
    for (Vector3f& p : collapsed.positions)
        p = Vector3f(2, 2, 2);
    collapsed.Run();
    for (int i = 0; i < 4; ++i)
    {
        for (int c = 0; c < 9; ++c)
            EXPECT_TRUE(std::isfinite(collapsed.frames[i].GetPtr()[c])) << i;
        ExpectFrame(collapsed.frames[i], Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), i);
    }

    // An unused vertex and an out-of-range index.
    SquareMesh sparse;
    sparse.indices[0] = 7;
    sparse.Run(1);
    for (int i = 0; i < 4; ++i)
        ExpectFrame(sparse.frames[i], Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), i);
}

TEST(TangentSpace, OppositeMappingsCancelToTheFallback)
{
    // Two triangles share vertices 0 and 2 with opposite u directions: their tangents cancel.
    SquareMesh mesh;
    mesh.uvs[3] = Vector2f(2, 1); // triangle (0, 2, 3): u runs along -x there
    mesh.Run();
    const Matrix3x3f& shared = mesh.frames[0];
    Vector3f b = shared.GetColumn(1);
    EXPECT_TRUE(CompareApproximately(NormalizeRobust(b), b));
    EXPECT_TRUE(CompareApproximately(NormalizeRobust(Cross(b, Vector3f(0, 0, 1))), shared.GetColumn(0)));
    // Vertex 1 sees only the first triangle.
    ExpectFrame(mesh.frames[1], Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), 1);
}
