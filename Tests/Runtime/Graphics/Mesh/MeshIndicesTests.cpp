/*
 * Checks how Mesh stores index lists per submesh: what SetIndices refuses, how ranges move when a
 * neighbour changes size, and what is derived from the indices. The fixture gives each test a
 * fresh mesh of ten vertices. The submeshes share one buffer of 16-bit indices, so the expected
 * offsets are index counts times two, and refusals are read from the recorded error list.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <vector>

namespace
{
class MeshIndicesTest : public ErrorRecordingTest
{
  protected:
    void SetUp() override
    {
        ErrorRecordingTest::SetUp();
        // The y values repeat 0, 1, 2, so bounds depend on which vertices are used and can be
        // worked out by hand.
        std::vector<Vector3f> positions(10);
        for (int i = 0; i < 10; ++i)
            positions[(size_t)i] = Vector3f((float)i, (float)(i % 3), 0.0f);
        m_Mesh->SetVertices(positions.data(), positions.size());
    }
    // Asks for no particular submesh, so the triangles of all of them arrive in submesh order.
    std::vector<UInt32> Triangles() const
    {
        std::vector<UInt32> list;
        m_Mesh->GetTriangles(list);
        return list;
    }

    TestMeshPtr m_Mesh = NewTestMesh();
};

TEST_F(MeshIndicesTest, RefusedIndicesSayWhy)
{
    const UInt32 four[4] = {0, 1, 2, 3};
    const UInt32 outside[3] = {0, 1, 10};
    struct Case
    {
        const UInt32* indices;
        unsigned count, submesh;
        GfxPrimitiveType topology;
        const char* message; // null: accepted
    };
    // Ten vertices make 10 the first index out of bounds, and the mesh has a single submesh, so
    // submesh 1 does not exist. Four indices fail as triangles but pass as one quad.
    const Case cases[] = {
        {four, 4, 0, kPrimitiveTriangles,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {four, 4, 0, kPrimitiveQuads, nullptr},
        {outside, 3, 0, kPrimitiveTriangles,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, "
         "VertexCount: 10"},
        {four, 3, 1, kPrimitiveTriangles, "Failed setting triangles. Submesh index is out of bounds."},
        {nullptr, 3, 0, kPrimitiveTriangles, "failed setting triangles. triangles is NULL"},
    };
    for (const Case& c : cases)
    {
        // Errors pile up across the cases, and each case must be judged on its own message.
        s_Errors.clear();
        EXPECT_EQ(c.message == nullptr, m_Mesh->SetIndices(c.indices, c.count, c.submesh, c.topology));
        if (c.message != nullptr)
        {
            // ASSERT rather than EXPECT, because the next line reads element 0.
            ASSERT_EQ(1u, s_Errors.size());
            EXPECT_EQ(c.message, s_Errors[0]);
        }
        else
            EXPECT_TRUE(s_Errors.empty());
    }
}

TEST_F(MeshIndicesTest, ReplacingASubMeshMovesTheOnesAfterIt)
{
    const UInt16 six[6] = {0, 1, 2, 3, 4, 5};
    const UInt16 nine[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    m_Mesh->SetSubMeshCount(2);
    m_Mesh->SetIndices(six, 6, 0, kPrimitiveTriangles);
    m_Mesh->SetIndices(six, 3, 1, kPrimitiveTriangles);
    // Submesh 1 starts after six indices of 2 bytes. When submesh 0 shrinks to three indices the
    // start falls to 6, and with nine it rises to 18.
    EXPECT_EQ(12u, m_Mesh->GetSubMesh(1).firstByte);
    m_Mesh->SetIndices(six, 3, 0, kPrimitiveTriangles);
    EXPECT_EQ(6u, m_Mesh->GetSubMesh(1).firstByte);
    EXPECT_EQ(6u, m_Mesh->GetTotalIndexCount());
    m_Mesh->SetIndices(nine, 9, 0, kPrimitiveTriangles);
    EXPECT_EQ(18u, m_Mesh->GetSubMesh(1).firstByte);
    // The offset alone could be right over wrong data; the first index shows that the contents
    // moved along with it.
    EXPECT_EQ(0, m_Mesh->GetSubMeshBuffer16(1)[0]);

    // More submeshes are empty triangle lists at the end of the buffer.
    m_Mesh->SetSubMeshCount(4);
    // Nine and three indices are in use, so an empty submesh starts at 12 * 2 = 24.
    EXPECT_EQ(24u, m_Mesh->GetSubMesh(3).firstByte);
    EXPECT_EQ(kPrimitiveTriangles, m_Mesh->GetSubMesh(3).topology);
}

TEST_F(MeshIndicesTest, TheVertexRangeAndBoundsFollowTheIndices)
{
    const UInt32 indices[3] = {5, 9, 7};
    ASSERT_TRUE(m_Mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles));
    EXPECT_EQ(5u, m_Mesh->GetSubMesh(0).firstVertex);
    // The range runs from the lowest to the highest index, 5 to 9, and so counts vertices 6 and 8,
    // which no index uses.
    EXPECT_EQ(5u, m_Mesh->GetSubMesh(0).vertexCount);
    // The used vertices are (5,2,0), (9,0,0) and (7,1,0): x runs from 5 to 9 and y from 0 to 2.
    EXPECT_EQ(Vector3f(7, 1, 0), m_Mesh->GetSubMesh(0).localAABB.GetCenter());
}

TEST_F(MeshIndicesTest, TrianglesOfEveryTopologyAndTheirCounts)
{
    const UInt16 triangle[3] = {0, 1, 2};
    const UInt16 quad[4] = {3, 4, 5, 6};
    // Of the three windows only (0,1,2) is a real triangle; the other two repeat vertex 2.
    const UInt16 strip[5] = {0, 1, 2, 2, 3};
    const UInt16 lines[2] = {0, 1};
    m_Mesh->SetSubMeshCount(3);
    m_Mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    m_Mesh->SetIndices(quad, 4, 1, kPrimitiveQuads);
    m_Mesh->SetIndices(strip, 5, 2, kPrimitiveTriangleStrip);
    const std::vector<UInt32> expected = {0, 1, 2, 3, 4, 5, 3, 5, 6, 0, 1, 2};
    EXPECT_EQ(expected, Triangles());
    // Primitives are counted from the index counts, so the strip gives 5 - 2 = 3 with its
    // degenerate windows included.
    EXPECT_EQ(1u + 2u + 3u, m_Mesh->GetPrimitiveCount());
    // One from the list and one from the strip, whose degenerate windows are left out here. The
    // quad submesh adds nothing to this count.
    EXPECT_EQ(1u + 1u, m_Mesh->CalculateTriangleCount());
    EXPECT_TRUE(m_Mesh->HasTopology(kPrimitiveQuads));
    UInt32 last[3];
    // Triangles are numbered across all submeshes: the list has 0, the quad 1 and 2, and the strip
    // 3, so 4 is past the end.
    EXPECT_TRUE(m_Mesh->ExtractTriangle(3, last));
    EXPECT_FALSE(m_Mesh->ExtractTriangle(4, last));

    m_Mesh->SetIndices(lines, 2, 2, kPrimitiveLines);
    // The line submesh is skipped with one error, and the others still deliver 3 + 6 indices.
    EXPECT_EQ(9u, Triangles().size());
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Failed getting triangles. Submesh topology is lines or points.", s_Errors[0]);
    std::vector<UInt32> raw;
    // GetIndices returns the stored indices and works for any topology, lines included.
    m_Mesh->GetIndices(raw, 2);
    EXPECT_EQ((std::vector<UInt32>{0, 1}), raw);
}

TEST_F(MeshIndicesTest, ShrinkingBelowAnIndexInUseIsRefused)
{
    const UInt16 indices[3] = {0, 1, 9};
    m_Mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles);
    // Five vertices would leave index 9 pointing past the end, so the whole call is refused and
    // the old ten vertices stay.
    const Vector3f fewer[5] = {};
    m_Mesh->SetVertices(fewer, 5);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ(
        "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
        "triangles array.",
        s_Errors[0]);
    EXPECT_EQ(10u, m_Mesh->GetVertexCount());
}
} // namespace
