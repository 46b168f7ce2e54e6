/*
 * Exercises the merging of duplicate mesh vertices, with and without bone influences. A weld edits
 * its arrays in place: survivors are packed to the front in their first-seen order, triangle
 * indices are rewritten, and remap records the new index for each old vertex. The return value
 * tells whether anything merged. Refused input also returns false, so those tests look at the
 * recorded errors to tell it from a mesh without duplicates.
 */
#include "Runtime/Geometry/MeshWelding.h"

#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
template <class T> dynamic_array<T> Array(std::initializer_list<T> values)
{
    dynamic_array<T> out;
    for (const T& v : values)
        out.push_back(v);
    return out;
}
// Copies into a std::vector so that whole arrays can be compared with a literal list in one
// expectation.
template <class T> std::vector<T> Vec(const dynamic_array<T>& a)
{
    return std::vector<T>(a.begin(), a.end());
}
typedef std::vector<unsigned short> Shorts;

class MeshWeldingTest : public ErrorRecordingTest
{
};

TEST_F(MeshWeldingTest, QuadOfTwoSeparateTrianglesWeldsToFourVertices)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    dynamic_array<Vector3f> vertices = Array<Vector3f>({a, b, c, c, b, d});
    dynamic_array<unsigned short> indices = Array<unsigned short>({0, 1, 2, 3, 4, 5});
    dynamic_array<unsigned short> remap;
    EXPECT_TRUE(WeldVertexArray(vertices, indices, remap));
    EXPECT_EQ(Vec(vertices), (std::vector<Vector3f>{a, b, c, d}));
    // Old vertex 3 equals c and maps to 2, old vertex 4 equals b and maps to 1, and d moves from
    // slot 5 to 3. The indices started as 0 to 5, so after rewriting they match the remap.
    EXPECT_EQ(Vec(remap), (Shorts{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(Vec(indices), (Shorts{0, 1, 2, 2, 1, 3}));
}

TEST_F(MeshWeldingTest, NothingToMergeLeavesTheArraysAsTheyWere)
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<unsigned short> indices;
    dynamic_array<unsigned short> remap;
    EXPECT_FALSE(WeldVertexArray(vertices, indices, remap));
    EXPECT_TRUE(remap.empty());

    vertices = Array<Vector3f>({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)});
    // Descending order makes an unwanted rewrite visible, since the identity remap checked below
    // differs from it.
    indices = Array<unsigned short>({2, 1, 0});
    EXPECT_FALSE(WeldVertexArray(vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[2], Vector3f(0, 0, 1));
    EXPECT_EQ(Vec(indices), (Shorts{2, 1, 0}));
    // The remap is filled in even when nothing merges, so callers can apply it without looking at
    // the return value.
    EXPECT_EQ(Vec(remap), (Shorts{0, 1, 2}));
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(MeshWeldingTest, SignedZerosMergeAndNaNsNeverDo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Vector3f first, second;
        bool merged;
    };
    // Positions are compared by value and without a tolerance. 0.0 and -0.0 are equal but differ
    // in their bits, so hashing raw bytes would keep them apart. NaN is unequal even to itself, so
    // identical NaN vertices both stay. 3.0000005f is a different float from 3 and blocks the
    // merge.
    const Case cases[] = {
        {Vector3f(0.0f, 1, 2), Vector3f(-0.0f, 1, 2), true},
        {Vector3f(1, 0.0f, 2), Vector3f(1, -0.0f, 2), true},
        {Vector3f(1, 2, 0.0f), Vector3f(1, 2, -0.0f), true},
        {Vector3f(-0.0f, -0.0f, -0.0f), Vector3f(0, 0, 0), true},
        {Vector3f(nan, 0, 0), Vector3f(nan, 0, 0), false},
        {Vector3f(1, 2, 3), Vector3f(1, 2, 3.0000005f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first.x << " " << c.first.y << " " << c.first.z);
        dynamic_array<Vector3f> vertices = Array<Vector3f>({c.first, c.second});
        // Reversed indices tell the outcomes apart: both become 0 after a merge and stay 1, 0
        // without one.
        dynamic_array<unsigned short> indices = Array<unsigned short>({1, 0});
        dynamic_array<unsigned short> remap;
        EXPECT_EQ(WeldVertexArray(vertices, indices, remap), c.merged);
        EXPECT_EQ(vertices.size(), c.merged ? 1u : 2u);
        EXPECT_EQ(Vec(remap), c.merged ? (Shorts{0, 0}) : (Shorts{0, 1}));
        EXPECT_EQ(Vec(indices), c.merged ? (Shorts{0, 0}) : (Shorts{1, 0}));
    }
}

TEST_F(MeshWeldingTest, SkinnedVerticesMergeOnlyWithMatchingInfluences)
{
    const BoneInfluence base = {{0.5f, 0.25f, 0.25f, 0.0f}, {1, 2, 3, 0}};
    BoneInfluence nearWeights = base;
    nearWeights.weight[0] += 0.0000005f; // within the tolerance
    BoneInfluence otherSecondWeight = base;
    otherSecondWeight.weight[1] = 0.3f;
    BoneInfluence otherBone = base;
    // This influence has weight 0, yet its bone index still counts in the comparison and prevents
    // the merge.
    otherBone.boneIndex[3] = 7;
    struct Case
    {
        BoneInfluence second;
        bool merged;
    };
    const Case cases[] = {{base, true}, {nearWeights, true}, {otherSecondWeight, false}, {otherBone, false}};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        const Vector3f p(1, 2, 3), q(4, 5, 6);
        dynamic_array<Vector3f> vertices = Array<Vector3f>({p, q, p});
        // The candidate pair is split by a different vertex, so q must keep index 1 while the last
        // vertex goes back to 0.
        dynamic_array<BoneInfluence> bones = Array<BoneInfluence>({base, base, cases[i].second});
        dynamic_array<unsigned short> indices = Array<unsigned short>({0, 1, 2});
        dynamic_array<unsigned short> remap;
        EXPECT_EQ(WeldVertexArray(vertices, bones, indices, remap), cases[i].merged);
        EXPECT_EQ(bones.size(), vertices.size());
        EXPECT_EQ(Vec(indices), cases[i].merged ? (Shorts{0, 1, 0}) : (Shorts{0, 1, 2}));
    }
}

TEST_F(MeshWeldingTest, SurvivingSkinDataMovesWithItsVertex)
{
    const BoneInfluence first = {{1, 0, 0, 0}, {4, 0, 0, 0}};
    const BoneInfluence second = {{1, 0, 0, 0}, {5, 0, 0, 0}};
    // Dropping the duplicate in slot 1 moves the third vertex down from slot 2. Its influence has
    // to move along: if the bones stayed behind, slot 1 would still name bone 4 instead of 5.
    dynamic_array<Vector3f> vertices =
        Array<Vector3f>({Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    dynamic_array<BoneInfluence> bones = Array<BoneInfluence>({first, first, second});
    dynamic_array<unsigned short> indices = Array<unsigned short>({0, 1, 2});
    dynamic_array<unsigned short> remap;
    EXPECT_TRUE(WeldVertexArray(vertices, bones, indices, remap));
    ASSERT_EQ(bones.size(), 2u);
    EXPECT_EQ(vertices[1], Vector3f(1, 0, 0));
    EXPECT_EQ(bones[1].boneIndex[0], 5);
}

TEST_F(MeshWeldingTest, InputsTheIndexWidthCannotDescribeAreRefused)
{
    struct Case
    {
        size_t vertexCount;
        // Zero means a mesh without skin data and is accepted; any other count has to equal the
        // vertex count.
        size_t boneCount;
        unsigned short badIndex; // appended to the indices; 0 keeps them valid
        const char* error;       // start of the logged message
    };
    // Sixteen bits address 65536 vertices, so 65537 is the first count refused. With four vertices
    // the valid indices are 0 to 3, which makes 4 the first bad one.
    const Case cases[] = {
        {65537, 0, 0, "Cannot weld 65537 vertices"},
        {4, 3, 0, "Cannot weld vertices: 3 bone influences for 4 vertices"},
        {4, 0, 4, "Cannot weld vertices: index 4 is out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Each case expects exactly one message, so those of the previous case must go first.
        s_Errors.clear();
        // All positions are equal, so a weld that went ahead despite the bad input would shrink
        // the array and be noticed.
        dynamic_array<Vector3f> vertices(c.vertexCount, Vector3f(1, 1, 1), kMemDynamicArray);
        dynamic_array<BoneInfluence> bones(c.boneCount, BoneInfluence(), kMemDynamicArray);
        dynamic_array<unsigned short> indices = Array<unsigned short>({0, 1, c.badIndex});
        dynamic_array<unsigned short> remap;
        EXPECT_FALSE(WeldVertexArray(vertices, bones, indices, remap));
        EXPECT_EQ(vertices.size(), c.vertexCount); // nothing changed
        EXPECT_EQ(Vec(indices), (Shorts{0, 1, c.badIndex}));
        ASSERT_EQ(s_Errors.size(), 1u);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(s_Errors[0].rfind(c.error, 0), 0u) << s_Errors[0];
    }

    // The largest mesh a 16-bit index can describe still welds.
    dynamic_array<Vector3f> vertices(65536, Vector3f(1, 1, 1), kMemDynamicArray);
    dynamic_array<unsigned short> indices = Array<unsigned short>({0, 65535});
    dynamic_array<unsigned short> remap;
    EXPECT_TRUE(WeldVertexArray(vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 1u);
    // The last addressable vertex is folded into the first, so index 65535 has to be rewritten as
    // well.
    EXPECT_EQ(remap[65535], 0);
    EXPECT_EQ(Vec(indices), (Shorts{0, 0}));
}
} // namespace
