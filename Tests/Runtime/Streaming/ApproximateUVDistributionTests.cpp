#include "Runtime/Streaming/ApproximateUVDistribution.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Triangles with vertices of their own; world positions in the XY plane.
struct TriangleSoup
{
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uvs;

    // A right isosceles triangle of the given legs at x, its UVs its XY scaled by uvScale.
    void Add(float x, float leg, float uvScale)
    {
        const Vector3f corners[3] = {Vector3f(x, 0, 0), Vector3f(x + leg, 0, 0), Vector3f(x, leg, 0)};
        for (const Vector3f& p : corners)
        {
            positions.push_back(p);
            uvs.emplace_back((p.x - x) * uvScale, p.y * uvScale);
        }
    }
    void AddRaw(const Vector3f (&p)[3], const Vector2f (&t)[3])
    {
        positions.insert(positions.end(), p, p + 3);
        uvs.insert(uvs.end(), t, t + 3);
    }
    TestMeshPtr Make() const
    {
        TestMeshPtr mesh = NewTestMesh();
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetUv(0, uvs.data(), uvs.size());
        std::vector<UInt32> indices(positions.size());
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = (UInt32)i;
        EXPECT_TRUE(mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles));
        return mesh;
    }
};

TestMeshPtr UnitQuad()
{
    TestMeshPtr mesh = NewTestMesh();
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0),
                                   Vector3f(0, 1, 0)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    mesh->SetVertices(positions, 4);
    mesh->SetUv(0, uvs, 4);
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
    return mesh;
}

Matrix4x4f UniformScale(float s)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = s;
    return m;
}

TEST(ApproximateUVDistributionTest, QuadScalesAndEmptyMeshes)
{
    const TestMeshPtr quad = UnitQuad();
    const TestMeshPtr empty = NewTestMesh();
    const Matrix4x4f twice = UniformScale(2.0f);
    struct Case
    {
        const Mesh* mesh;
        const Matrix4x4f* matrix;
        Vector2f uvScale;
        float expected;
    };
    const Case cases[] = {
        {quad.get(), nullptr, Vector2f(1, 1), 1.0f},
        {quad.get(), nullptr, Vector2f(2, 2), 0.25f},
        // World areas four times larger.
        {quad.get(), &twice, Vector2f(1, 1), 4.0f},
        {empty.get(), nullptr, Vector2f(1, 1), 1.0f},
        {empty.get(), &twice, Vector2f(1, 1), 64.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ApproximateUVDistribution(c.matrix, *c.mesh, c.uvScale, 1e-9f, 0));
    EXPECT_EQ(1.0f, ApproximateUVDistribution(*quad, 0));
    // A UV set the mesh lacks has no UV area anywhere.
    EXPECT_EQ(1.0f, ApproximateUVDistribution(*quad, 2));
    EXPECT_EQ(64.0f, GetDefaultMetric(twice));
}

TEST(ApproximateUVDistributionTest, SliversAndTinyTrianglesDoNotCount)
{
    TriangleSoup soup;
    soup.Add(0, 1, 1);
    soup.Add(2, 1, 1);
    // An angle of about 2.9 degrees, large enough by area; and legs of 0.0005. Both would count 100.
    const Vector3f sliver[3] = {Vector3f(4, 0, 0), Vector3f(5, 0, 0), Vector3f(5, 0.05f, 0)};
    const Vector2f sliverUV[3] = {Vector2f(0, 0), Vector2f(0.1f, 0), Vector2f(0.1f, 0.005f)};
    soup.AddRaw(sliver, sliverUV);
    soup.Add(6, 0.0005f, 0.1f);
    EXPECT_EQ(1.0f, ApproximateUVDistribution(*soup.Make(), 0));
}

// Thirty triangles, 10 of area 0.02 (ratio 100), 5 of 0.08, 15 of 0.5 (ratio 1, the last three 4):
// the small ones fall below the mean less the spread beneath it, and the last tenth of the list
// (n / 30 triangles) is never looked at.
TEST(ApproximateUVDistributionTest, SmallAreasAndTheListsLastTenthAreLeftOut)
{
    TriangleSoup soup;
    float x = 0;
    for (int i = 0; i < 10; ++i, x += 2)
        soup.Add(x, 0.2f, 0.1f);
    for (int i = 0; i < 5; ++i, x += 2)
        soup.Add(x, 0.4f, 1.0f);
    for (int i = 0; i < 15; ++i, x += 2)
        soup.Add(x, 1.0f, i < 12 ? 1.0f : 0.5f);
    EXPECT_EQ(1.0f, ApproximateUVDistribution(*soup.Make(), 0));
}

TEST(ApproximateUVDistributionTest, EdgeLengthRatio)
{
    const Vector3f p0(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0);
    const Vector2f t0(0, 0), t1(1, 0), t2(0, 1);
    EXPECT_FLOAT_EQ(4.0f, EvalTriUVUsingEdgeLen(p0, p1, p2, t0, t1, t2));
    // A collapsed UV edge counts nothing; the largest of the others (the diagonal, 2.83 over 0.5) wins.
    EXPECT_FLOAT_EQ(32.0f, EvalTriUVUsingEdgeLen(p0, p1, p2, t0, Vector2f(0.5f, 0), t0));
    EXPECT_EQ(0.0f, EvalTriUVUsingEdgeLen(p0, p1, p2, t0, t0, t0));
}
} // namespace
