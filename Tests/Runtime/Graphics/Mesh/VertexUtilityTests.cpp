#include "Runtime/Graphics/Mesh/VertexUtility.h"

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <vector>

namespace
{
class VertexUtilityTest : public ErrorRecordingTest
{
  protected:
    // Welds points (x, 0, 0) with an optional colour byte per vertex.
    static WeldVerticesOutput WeldLine(const std::vector<Vector3f>& points, const std::vector<UInt8>& colors,
                                       float epsilon)
    {
        WeldVerticesInput input;
        input.vertexCount = (UInt32)points.size();
        input.channels.push_back(WeldChannel{kChannelFormatFloat, 3, reinterpret_cast<const UInt8*>(points.data()),
                                             sizeof(Vector3f), epsilon});
        if (!colors.empty())
            input.channels.push_back(WeldChannel{kChannelFormatColor, 1, colors.data(), 1, 0.0f});
        WeldVerticesOutput output;
        WeldVertices(input, output);
        return output;
    }
};

TEST_F(VertexUtilityTest, WeldingGroupsPointsWithinTheTolerance)
{
    const WeldVerticesOutput line = WeldLine({Vector3f(0, 0, 0), Vector3f(0.8f, 0, 0), Vector3f(1.6f, 0, 0)}, {}, 1.0f);
    EXPECT_EQ((std::vector<UInt32>{0, 2}), std::vector<UInt32>(line.uniqueVertices.begin(), line.uniqueVertices.end()));
    EXPECT_EQ((std::vector<UInt32>{0, 0, 1}), std::vector<UInt32>(line.remap.begin(), line.remap.end()));

    const WeldVerticesOutput apart = WeldLine({Vector3f(1, 0, 0), Vector3f(1, 0, 0)}, {1, 2}, 0.1f);
    EXPECT_EQ(2u, apart.uniqueVertices.size());
    const WeldVerticesOutput same = WeldLine({Vector3f(1, 0, 0), Vector3f(1, 0, 0)}, {3, 3}, 0.1f);
    ASSERT_EQ(1u, same.uniqueVertices.size());
    EXPECT_EQ(0u, same.uniqueVertices[0]);
}

TEST_F(VertexUtilityTest, AVertexATakenByALaterGroupIsThatGroupsOnly)
{
    // Keys in the order A (x 0), B (x 0.9), C (x 1.8), B joins A's group, then C's; A's group keeps
    // A alone and each welded vertex names a member of its own group.
    const WeldVerticesOutput out = WeldLine({Vector3f(0, 0, 0), Vector3f(1.8f, 0, 0), Vector3f(0.9f, 0, 0)}, {},
                                            1.0f);
    ASSERT_EQ(2u, out.uniqueVertices.size());
    for (UInt32 v = 0; v < 3; ++v)
        EXPECT_EQ(out.remap[out.uniqueVertices[out.remap[v]]], out.remap[v]) << v;
}

TEST_F(VertexUtilityTest, WeldingRefusesInputWithoutFloatPositionsFirst)
{
    WeldVerticesInput input;
    WeldVerticesOutput output;
    output.remap.push_back(7);
    WeldVertices(input, output);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("WeldVertices expects float3 positions as first channel", s_Errors[0]);
    EXPECT_EQ(1u, output.remap.size());
}

TEST_F(VertexUtilityTest, NormalsAndSurfaceArea)
{
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(5, 5, 5)};
    const UInt32 triangle[3] = {0, 1, 2};
    Vector3f normals[4];
    CalculateNormals(positions, triangle, 4, 1, normals);
    EXPECT_EQ(Vector3f(0, 0, 1), normals[1]);
    EXPECT_EQ(Vector3f(0, 0, 0), normals[3]); // no triangle uses it

    dynamic_array<Vector3f> square(kMemTempAlloc);
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)})
        square.push_back(p);
    dynamic_array<UInt32> indices(kMemTempAlloc);
    for (UInt32 i : {0u, 1u, 2u, 0u, 2u, 3u})
        indices.push_back(i);
    EXPECT_FLOAT_EQ(1.0f, CalculateSurfaceArea(Matrix4x4f::identity, indices, square));
}
} // namespace
