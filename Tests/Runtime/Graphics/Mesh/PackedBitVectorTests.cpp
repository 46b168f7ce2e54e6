/*
 * Packs floats, integers and quaternions into bit streams and checks the exact codes, the byte
 * counts and the values that come back, then sends whole meshes through a compressed record and
 * back. A float vector keeps a start, a range and a bit size, from which its codes are decoded,
 * and the larger record is built from such vectors. Decompressing checks the record first and
 * writes to the mesh after, so the last test spoils one field at a time and expects the mesh to
 * stay as it was.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(PackedBitVectorTest, FloatsPackLowBitsFirstAndDecodeOverTheRange)
{
    // The arguments after the values are floats per item group, bytes between groups, number of
    // groups, bits per float, and whether the bits are adjusted to the range.
    const float values[3] = {0.0f, 0.5f, 1.0f};
    PackedFloatVector packed;
    packed.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(3u, packed.m_NumItems);
    EXPECT_EQ(2, packed.m_BitSize);
    ASSERT_EQ(1u, packed.m_Data.size());
    // Each code takes two bits, starting from the low end: 0, then 2 << 2 = 8, then 3 << 4 = 48,
    // which add up to 56. The top two bits stay unused.
    EXPECT_EQ(0b00111000, packed.m_Data[0]); // codes 0, 2 (1.5 + 0.5 truncated), 3
    float out[3];
    // A count of -1 decodes all the items.
    packed.UnpackFloats(out, 1, 4, 0, -1);
    EXPECT_EQ(0.0f, out[0]);
    // Code 2 of 3 decodes to 2/3, not to the 0.5 that went in: two bits leave steps of a third.
    EXPECT_FLOAT_EQ(0.6666667f, out[1]);
    EXPECT_EQ(1.0f, out[2]);
}

TEST(PackedBitVectorTest, EmptyAndEqualFloatsStoreNoBits)
{
    PackedFloatVector none;
    // With no values the minimum stays at +infinity and the maximum at -infinity, so the range is
    // -infinity. The null pointer is not read, and the 40 bits asked for are cut to 32.
    none.PackFloats(nullptr, 3, 12, 0, 40, false);
    EXPECT_EQ(0u, none.m_NumItems);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), none.m_Range);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), none.m_Start);
    EXPECT_EQ(32, none.m_BitSize);
    EXPECT_TRUE(none.m_Data.empty());

    const float same[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    PackedFloatVector equal;
    // The range is 0, so the start alone gives back each value and no bits are needed. Decoding
    // has to handle a bit size of 0 without reading the empty data.
    equal.PackFloats(same, 2, 8, 2, 10, false);
    EXPECT_EQ(0, equal.m_BitSize);
    EXPECT_EQ(0.0f, equal.m_Range);
    EXPECT_TRUE(equal.m_Data.empty());
    float out[4] = {};
    equal.UnpackFloats(out, 2, 8, 0, -1);
    for (float v : out)
        EXPECT_EQ(2.5f, v);
}

TEST(PackedBitVectorTest, AdjustingAddsOrRemovesBitsByTheRange)
{
    const float wide[2] = {0.0f, 4.0f};
    const float narrow[2] = {0.0f, 0.25f};
    PackedFloatVector a, b;
    // The bits follow the base-2 logarithm of the range, which keeps the step about the same. A
    // range of 4 adds two bits and 0.25 takes two away, so 4 / 4095 and 0.25 / 255 are both close
    // to 0.001.
    a.PackFloats(wide, 2, 8, 1, 10, true);
    b.PackFloats(narrow, 2, 8, 1, 10, true);
    EXPECT_EQ(12, a.m_BitSize);
    EXPECT_EQ(8, b.m_BitSize);
}

TEST(PackedBitVectorTest, IntsTakeTheBitsOfTheLargest)
{
    struct Case
    {
        std::vector<UInt32> values;
        int bits;
    };
    // 65535 is the largest value that fits 16 bits, and 65536 needs a 17th. A list of zeros needs
    // none.
    const Case cases[] = {{{0, 0, 0}, 0}, {{65535}, 16}, {{65536}, 17}, {{5, 3}, 3}, {{0xFFFFFFFFu, 1}, 32}};
    for (const Case& c : cases)
    {
        PackedIntVector packed;
        packed.PackInts(c.values.data(), (int)c.values.size());
        EXPECT_EQ(c.bits, packed.m_BitSize);
        // The bits are rounded up to whole bytes: one 17-bit value takes three.
        EXPECT_EQ((c.values.size() * c.bits + 7) / 8, packed.m_Data.size());
        // With a bit size of 0 there is no data to read, so the values are not fetched.
        for (size_t i = 0; i < c.values.size() && c.bits != 0; ++i)
            EXPECT_EQ(c.values[i], packed.Get(i));
    }
    const UInt16 pair[2] = {5, 3};
    PackedIntVector packed;
    packed.PackInts(pair, 2);
    ASSERT_EQ(1u, packed.m_Data.size());
    // 5 is 101 in the low three bits and 3 is 011 above it, so the byte is 5 + (3 << 3) = 29.
    EXPECT_EQ(0b00011101, packed.m_Data[0]);
}

TEST(PackedBitVectorTest, QuaternionsDropTheLargestAndTruncateTheRest)
{
    const Quaternionf quats[2] = {Quaternionf(0, 0, 0, 1), Quaternionf(-0.5f, 0.5f, 0.5f, 0.5f)};
    PackedQuatVector packed;
    packed.PackQuats(quats, 2);
    // Each quaternion takes 3 + 9 + 10 + 10 = 32 bits, so two make eight bytes.
    ASSERT_EQ(8u, packed.m_Data.size());
    PackedBitReader reader(packed.m_Data.data(), 0);
    // The three header bits hold the index of the dropped component, plus 4 if it was negative.
    // Here that is w, index 3, and positive.
    EXPECT_EQ(3u, reader.Read(3));
    // Components map from -1..1 to the code range and are truncated: 0 becomes 0.5 * 511 = 255.5,
    // stored as 255, and in ten bits 511.5, stored as 511.
    EXPECT_EQ(255u, reader.Read(9));
    EXPECT_EQ(511u, reader.Read(10));
    EXPECT_EQ(511u, reader.Read(10));
    // All four components have the same magnitude, and the first one is dropped.
    EXPECT_EQ(4u, reader.Read(3)); // x dropped, negative

    Quaternionf out[2];
    packed.UnpackQuats(out);
    // The truncation leaves a small bias: 255 / 511 * 2 - 1 is about -0.00196. The dropped w is
    // rebuilt from unit length, so it comes out just under 1.
    EXPECT_NEAR(-0.0019569, out[0].x, 1e-7);
    EXPECT_NEAR(-0.0009775, out[0].y, 1e-7);
    EXPECT_NEAR(-0.0009775, out[0].z, 1e-7);
    EXPECT_NEAR(0.9999971, out[0].w, 1e-7);
    // Unit length gives the magnitude of x alone; its minus sign comes from the header.
    EXPECT_NEAR(-0.5f, out[1].x, 0.01f);
    EXPECT_NEAR(0.5f, out[1].w, 0.01f);
}

class CompressedMeshTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        m_Mesh = static_cast<Mesh*>(ProduceNew(43));
    }
    Mesh* m_Mesh = nullptr;
};

TEST_F(CompressedMeshTest, WeightsStoreInThirtyFirstsWithTheImpliedFourth)
{
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    m_Mesh->SetVertices(positions, 3);
    // Influences on one, two and four bones, which take one, two and three stored weights.
    const BoneInfluence influences[3] = {{{1, 0, 0, 0}, {4, 0, 0, 0}},
                                         {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}},
                                         {{0.25f, 0.25f, 0.25f, 0.25f}, {3, 5, 6, 7}}};
    ASSERT_TRUE(m_Mesh->SetBoneWeights(influences, 3));
    CompressedMesh record;
    record.Compress(*m_Mesh, CompressedMesh::GetQuality(2));
    ASSERT_EQ(6u, record.m_Weights.m_NumItems);
    // The weights of a vertex add up to 31. 0.5 * 31 = 15.5 is cut to 15 and its partner takes the
    // remaining 16. 0.25 * 31 = 7.75 is cut to 7 three times, and the fourth weight, 31 - 21 = 10,
    // is not stored.
    const UInt32 weights[6] = {31, 15, 16, 7, 7, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(weights[i], record.m_Weights.Get(i));
    // One, two and four indices: the fourth bone needs its index although its weight is implied.
    EXPECT_EQ(7u, record.m_BoneIndices.m_NumItems);

    Mesh* back = static_cast<Mesh*>(ProduceNew(43));
    record.Decompress(*back);
    EXPECT_TRUE(s_Errors.empty());
    const BoneInfluence* skin = static_cast<const BoneInfluence*>(back->GetSkinInfluence(4));
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(1.0f, skin[0].weight[0]);
    EXPECT_EQ(4, skin[0].boneIndex[0]);
    EXPECT_FLOAT_EQ(15.0f / 31.0f, skin[1].weight[0]);
    EXPECT_FLOAT_EQ(16.0f / 31.0f, skin[1].weight[1]);
    EXPECT_EQ(2, skin[1].boneIndex[1]);
    EXPECT_FLOAT_EQ(10.0f / 31.0f, skin[2].weight[3]);
    EXPECT_EQ(7, skin[2].boneIndex[3]);
}

TEST_F(CompressedMeshTest, ChannelsComeBackQuantisedWithTheirSigns)
{
    // The test covers negative positions, a normal pointing down z and a tangent with a negative
    // w, since signs are what this packing could lose.
    const Vector3f positions[2] = {Vector3f(-1, 0.25f, 3), Vector3f(2, 1, -3)};
    const Vector3f normals[2] = {Vector3f(0.6f, 0, -0.8f), Vector3f(0, 0, 1)};
    const Vector4f tangents[2] = {Vector4f(1, 0, 0, -1), Vector4f(0, 0.6f, 0.8f, 1)};
    const Vector2f uv[2] = {Vector2f(0, 0), Vector2f(4, 1)};
    // Colours below 0 and above 1 would be clamped as bytes, so the channel must come back as
    // floats.
    const ColorRGBAf outside[2] = {ColorRGBAf(-1, 0, 0, 1), ColorRGBAf(2, 1, 1, 1)};
    m_Mesh->SetVertices(positions, 2);
    m_Mesh->SetNormals(normals, 2);
    m_Mesh->SetTangents(tangents, 2);
    m_Mesh->SetUv(0, uv, 2);
    m_Mesh->SetColors(outside, 2);
    // The mesh has two vertices, so the triangle repeats an index.
    const UInt16 indices[3] = {0, 1, 1};
    ASSERT_TRUE(m_Mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles));

    CompressedMesh record;
    record.Compress(*m_Mesh, CompressedMesh::GetQuality(1));
    EXPECT_EQ(0x5u, record.m_UVInfo); // set 0 present (4), two floats (1)
    Mesh* back = static_cast<Mesh*>(ProduceNew(43));
    record.Decompress(*back);
    ASSERT_EQ(2u, back->GetVertexCount());
    Vector3f p[2], n[2];
    Vector4f t[2];
    back->ExtractVertexArray(p);
    back->ExtractNormalArray(n);
    back->ExtractTangentArray(t);
    EXPECT_NEAR(0.25f, p[0].y, 1e-4f);
    EXPECT_NEAR(-3.0f, p[1].z, 1e-4f);
    // x and y are packed and z is rebuilt from unit length, sqrt(1 - 0.36) = 0.8, with its sign
    // stored apart. The tolerance allows for the few bits of x and y.
    EXPECT_NEAR(-0.8f, n[0].z, 0.02f);
    EXPECT_NEAR(1.0f, n[1].z, 0.02f);
    EXPECT_EQ(-1.0f, t[0].w);
    EXPECT_NEAR(0.8f, t[1].z, 0.02f);
    EXPECT_EQ(kChannelFormatFloat, back->GetVertexData().GetChannel(kShaderChannelColor).format);
    EXPECT_EQ(3u, back->GetTotalIndexCount());
    EXPECT_EQ(1, back->GetIndexBuffer16()[2]);
}

TEST_F(CompressedMeshTest, OlderRecordsWithoutUVInfoReadTwoSets)
{
    CompressedMesh record;
    const float positions[3] = {0, 1, 2};
    record.m_Vertices.PackFloats(positions, 3, 12, 1, 10, false);
    // Four floats for the one vertex. With m_UVInfo at 0 they are read as two sets of two floats
    // each.
    const float uv[4] = {0, 0.5f, 1, 0.25f};
    record.m_UV.PackFloats(uv, 4, 1, 1, 8, true);
    record.m_UVInfo = 0;
    record.Decompress(*m_Mesh);
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_EQ(2, m_Mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension);
    EXPECT_EQ(2, m_Mesh->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension);
}

// Each record is refused whole, with the mesh left as it was.
TEST_F(CompressedMeshTest, CorruptRecordsChangeNothing)
{
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    m_Mesh->SetVertices(positions, 3);
    const UInt16 indices[3] = {0, 1, 2};
    ASSERT_TRUE(m_Mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles));
    CompressedMesh good;
    good.Compress(*m_Mesh, CompressedMesh::GetQuality(3));
    // Shows that the untouched record passes, so each refusal below comes from the spoiled field.
    ASSERT_TRUE(good.Validate());

    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*spoil)(CompressedMesh&);
    };
    const Case cases[] = {
        {"positions not in threes", [](CompressedMesh& r) { r.m_Vertices.m_NumItems = 4; }},
        {"bits past the stream", [](CompressedMesh& r) { r.m_Vertices.m_Data.resize(1); }},
        {"more than 32 bits", [](CompressedMesh& r) { r.m_Triangles.m_BitSize = 33; }},
        {"an index past the vertices",
         [](CompressedMesh& r) {
             // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
             const UInt32 spoilt[3] = {0, 1, 3};
             r.m_Triangles.PackInts(spoilt, 3);
         }},
        {"texture coordinates for a set not there", [](CompressedMesh& r) { r.m_UVInfo = 0x66; }},
        {"weights for too few vertices",
         [](CompressedMesh& r) {
             // A weight of 31 completes a vertex by itself, so these two cover two of the three
             // vertices.
             const UInt32 weights[2] = {31, 31};
             r.m_Weights.PackInts(weights, 2);
             r.m_BoneIndices.PackInts(weights, 2);
         }},
        {"a weight run past the bones",
         [](CompressedMesh& r) {
             // Three vertices with one bone each need three indices, and two are given.
             const UInt32 weights[3] = {31, 31, 31};
             const UInt32 bones[2] = {0, 0};
             r.m_Weights.PackInts(weights, 3);
             r.m_BoneIndices.PackInts(bones, 2);
         }},
        {"normals without their signs",
         [](CompressedMesh& r) {
             // The x and y of three normals are all there, but no sign for z is set beside them.
             const float xy[6] = {0, 0, 0, 0, 0, 0};
             r.m_Normals.PackFloats(xy, 2, 8, 3, 8, false);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built afresh for each case from the fields this mesh uses, so one spoiled field does not
        // carry over into the next.
        CompressedMesh record;
        record.m_Vertices = good.m_Vertices;
        record.m_UV = good.m_UV;
        record.m_Triangles = good.m_Triangles;
        record.m_UVInfo = good.m_UVInfo;
        c.spoil(record);
        EXPECT_FALSE(record.Validate());
        s_Errors.clear();
        // Called although Validate has already failed, to show that decompressing checks for
        // itself and logs one error.
        record.Decompress(*m_Mesh);
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_NE(std::string::npos, s_Errors[0].find("Corrupt compressed mesh"));
        EXPECT_EQ(3u, m_Mesh->GetVertexCount());
        EXPECT_EQ(3u, m_Mesh->GetTotalIndexCount());
        // The counts would also match after a partial write of the same size, so a position is
        // compared too.
        Vector3f p[3];
        m_Mesh->ExtractVertexArray(p);
        EXPECT_EQ(Vector3f(1, 0, 0), p[1]);
    }
    s_Errors.clear();
}
} // namespace
