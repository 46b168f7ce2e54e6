/*
 * Exercises the skinning data a mesh derives from its bone weights, bind poses and blend shapes,
 * and the helpers that build and look up blend-shape frames and channels. The mesh tests set an
 * input, query a derived result, then change the input to see whether the cached result follows.
 * Much of that cache is built on request, so the order of setters, queries and ClearSkinCache
 * calls is part of what is tested. Recorded errors accumulate over a test, so a final count of one
 * also shows that the earlier steps logged nothing.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"

#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The default indices are 0 to 3, so a test names only the bones it cares about.
BoneInfluence SkinInfluence(float w0, float w1, float w2, float w3, int b0 = 0, int b1 = 1, int b2 = 2,
                            int b3 = 3)
{
    BoneInfluence influence = {{w0, w1, w2, w3}, {b0, b1, b2, b3}};
    return influence;
}

class MeshSkinningTest : public ErrorRecordingTest
{
  protected:
    // The base fixture is set up first, then the mesh gets three vertices. Bone weight arrays must
    // therefore have three entries to be accepted.
    void SetUp() override
    {
        ErrorRecordingTest::SetUp();
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        m_Mesh->SetVertices(positions, 3);
    }
    TestMeshPtr m_Mesh = NewTestMesh();
};

TEST_F(MeshSkinningTest, TwoAndOneBoneFormsComeFromTheFourBoneRecords)
{
    const BoneInfluence skin[3] = {SkinInfluence(0.5f, 0.25f, 0.25f, 0.0f, 4, 5),
                                   SkinInfluence(0, 0, 1, 0, 6, 7), SkinInfluence(0, 1, 0, 0, 8, 9)};
    ASSERT_TRUE(m_Mesh->SetBoneWeights(skin, 3));
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(m_Mesh->GetSkinInfluence(2));
    ASSERT_NE(nullptr, two);
    // The two-bone form keeps the first two weights and rescales them to sum to 1: 0.5 / 0.75 =
    // 2/3 and 0.25 / 0.75 = 1/3.
    EXPECT_FLOAT_EQ(2.0f / 3.0f, two[0].weight[0]);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, two[0].weight[1]);
    EXPECT_EQ(4, two[0].boneIndex[0]);
    EXPECT_EQ(5, two[0].boneIndex[1]);
    // Both first weights zero: all on the first bone, never NaN.
    EXPECT_EQ(1.0f, two[1].weight[0]);
    EXPECT_EQ(0.0f, two[1].weight[1]);
    const SInt32* one = static_cast<const SInt32*>(m_Mesh->GetSkinInfluence(1));
    // The one-bone form takes the first index without looking for the largest weight, so vertex 2
    // gets bone 8 although bone 9 holds all its weight.
    EXPECT_EQ(8, one[2]); // even with weight 0
    EXPECT_EQ(nullptr, m_Mesh->GetSkinInfluence(3));
    // Bone weights put position, normal and tangent in stream 0 and the rest in stream 1.
    const ColorRGBA32 colors[3] = {};
    m_Mesh->SetColors(colors, 3);
    EXPECT_EQ(1, m_Mesh->GetVertexData().GetStreamIndex(kShaderChannelColor));
    // Passing no weights removes the skin: colors return to stream 0 and the four-bone data is
    // gone.
    EXPECT_TRUE(m_Mesh->SetBoneWeights(nullptr, 0));
    EXPECT_EQ(0, m_Mesh->GetVertexData().GetStreamIndex(kShaderChannelColor));
    EXPECT_EQ(nullptr, m_Mesh->GetSkinInfluence(4));

    // Two records for three vertices are refused with a message.
    EXPECT_FALSE(m_Mesh->SetBoneWeights(skin, 2));
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
              "Mesh.vertices "
              "array.",
              s_Errors[0]);
}

TEST_F(MeshSkinningTest, BoneIndexVerificationIsCachedAndANegativeIndexSticks)
{
    BoneInfluence skin[3] = {SkinInfluence(1, 0, 0, 0, 0, 0, 0, 0), SkinInfluence(1, 0, 0, 0, 3, 0, 0, 0),
                             SkinInfluence(1, 0, 0, 0, 1, 0, 0, 0)};
    m_Mesh->SetBoneWeights(skin, 3);
    EXPECT_TRUE(m_Mesh->VerifyBoneIndices(4));
    // The largest index is 3, which needs at least four bones.
    EXPECT_FALSE(m_Mesh->VerifyBoneIndices(3));
    EXPECT_EQ(3, m_Mesh->GetMaxBoneIndex());
    // This slot has weight 0, yet its index is still checked.
    skin[2].boneIndex[3] = -1;
    m_Mesh->SetBoneWeights(skin, 3);
    EXPECT_FALSE(m_Mesh->VerifyBoneIndices(100));
    // Here -2 marks a negative index, so verification fails for any bone count; -1 below means
    // nothing is cached.
    EXPECT_EQ(-2, m_Mesh->GetMaxBoneIndex());
    EXPECT_FALSE(m_Mesh->VerifyBoneIndices(100));
    m_Mesh->ClearSkinCache();
    EXPECT_EQ(-1, m_Mesh->GetMaxBoneIndex());
}

TEST_F(MeshSkinningTest, BoneBoundsCoverTheInfluencedVerticesInBindPoseSpace)
{
    const BoneInfluence skin[3] = {SkinInfluence(1, 0, 0, 0, 0, 0, 0, 0),
                                   SkinInfluence(1, 0, 0, 0, 0, 0, 0, 0),
                                   SkinInfluence(1, 0, 0, 0, 0, 0, 0, 0)};
    m_Mesh->SetBoneWeights(skin, 3);
    Matrix4x4f poses[2];
    // The bind pose shifts the vertices by 10 in x, so their box runs from (10, 0, 0) to (11, 1,
    // 0).
    poses[0].SetTranslate(Vector3f(10, 0, 0));
    poses[1].SetIdentity();
    m_Mesh->SetBindposes(poses, 2);
    const dynamic_array<MinMaxAABB>& boxes = m_Mesh->GetCachedBonesBounds();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(Vector3f(10, 0, 0), boxes[0].m_Min);
    EXPECT_EQ(Vector3f(11, 1, 0), boxes[0].m_Max);
    // No vertex uses bone 1, so its box stays inverted, with min above max.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), boxes[1].m_Min.x);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), boxes[1].m_Max.x);

    // A blend-shape delta moves the corner the bone's box grows to.
    BlendShapeData shapes;
    // The delta belongs to vertex 1 and lowers it to z = -2. It counts although no frame refers to
    // it.
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, -2), Vector3f(), Vector3f(), 1});
    shapes.channels.resize(1);
    m_Mesh->SwapBlendShapeData(shapes);
    // Clearing the cache makes the next query build the boxes again with the delta included.
    m_Mesh->ClearSkinCache();
    EXPECT_EQ(-2.0f, m_Mesh->GetCachedBonesBounds()[0].m_Min.z);

    // New bind poses empty the boxes rather than keep ones of the old poses.
    poses[0].SetIdentity();
    m_Mesh->SetBindposes(poses, 2);
    EXPECT_EQ(0.0f, m_Mesh->GetCachedBonesBounds()[0].m_Min.x);

    // An influence naming a bone without a bind pose empties the array with a message.
    const BoneInfluence far[3] = {SkinInfluence(1, 0, 0, 0, 5, 0, 0, 0),
                                  SkinInfluence(1, 0, 0, 0, 0, 0, 0, 0),
                                  SkinInfluence(1, 0, 0, 0, 0, 0, 0, 0)};
    // Bone 5 is out of range for two bind poses, and one such vertex is enough to lose all boxes.
    m_Mesh->SetBoneWeights(far, 3);
    EXPECT_TRUE(m_Mesh->GetCachedBonesBounds().empty());
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Bone influences index is not within the number of bones.", s_Errors[0]);
}

TEST(MeshBlendShapeTest, FramesKeepOnlyTheVerticesTheyMove)
{
    struct Case
    {
        std::vector<Vector3f> positions, normals;
        UInt32 kept;
        bool hasNormals;
    };
    // In the first case only the 0.5 move is kept: the zero delta and the 0.000001 one are
    // dropped. In the second the position stands still, but the normal's change keeps the vertex.
    const Case cases[] = {
        {{Vector3f(0, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0.000001f, 0, 0)}, {}, 1, false},
        {{Vector3f(0, 0, 0)}, {Vector3f(0, 0.1f, 0)}, 1, true},
        {{}, {}, 0, false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<BlendShapeVertex> vertices(kMemTempAlloc);
        // A vertex already in the array shows that the frame appends and records its start as 1,
        // not 0.
        vertices.push_back(BlendShapeVertex());
        BlendShape frame;
        EXPECT_EQ(c.kept, SetBlendShapeVertices(c.positions, c.normals, {}, vertices, frame));
        EXPECT_EQ(1u, frame.firstVertex);
        EXPECT_EQ(c.kept, frame.vertexCount);
        EXPECT_EQ(c.hasNormals, frame.hasNormals);
        EXPECT_FALSE(frame.hasTangents);
        // Recomputing the flags from the stored vertices must agree with what was set while
        // building.
        frame.UpdateFlags(vertices);
        EXPECT_EQ(c.hasNormals, frame.hasNormals);
    }
}

TEST(MeshBlendShapeTest, ChannelsAreFoundByExactNameOrByCrc)
{
    BlendShapeData data;
    data.channels.resize(3);
    InitializeChannel("Smile", 0, 1, data.channels[0]);
    InitializeChannel("Blink", 1, 2, data.channels[1]);
    InitializeChannel("Smile", 3, 1, data.channels[2]);
    // Two channels share this name, and the first one wins. The lookup is case-sensitive.
    EXPECT_EQ(0, GetChannelIndex(data, "Smile"));
    EXPECT_EQ(-1, GetChannelIndex(data, "smile"));
    EXPECT_EQ(1, GetChannelIndex(data, data.channels[1].nameHash));
    // The standard CRC-32 check value for the digits 1 to 9, which pins down the exact hash
    // variant.
    EXPECT_EQ(0xCBF43926u,
              []
              {
                  BlendShapeChannel check;
                  InitializeChannel("123456789", 0, 0, check);
                  return check.nameHash;
              }());
    BlendShapeChannel empty;
    InitializeChannel("", 0, 0, empty);
    EXPECT_EQ(0u, empty.nameHash);
    EXPECT_STREQ("Blink", GetChannelName(data, 1));
    // Indices below 0 or at the channel count still return a string, not null.
    EXPECT_STREQ("", GetChannelName(data, -1));
    EXPECT_STREQ("", GetChannelName(data, 3));
    ClearBlendShapes(data);
    EXPECT_TRUE(data.channels.empty());
    EXPECT_TRUE(data.vertices.empty());
}
} // namespace
