/*
 * Checks vertex welding, normal and area calculation, and the two strided vertex transforms on
 * small hand-made meshes. The welding tests read two linked results: remap gives the group of a
 * source vertex, and uniqueVertices gives the source vertex that stands for a group. Errors logged
 * during a call are looked up in s_Errors. The strided transform is compared with output built
 * from plain matrix products, or with fixed numbers, in buffers filled with 0xCD beforehand, so
 * bytes the call left alone can be told from bytes it wrote.
 */
#include "Runtime/Graphics/Mesh/VertexUtility.h"

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <cstring>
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
        // Positions must be the first channel, as WeldVertices refuses other input. The channel
        // holds a pointer into the caller's vector, so points has to outlive the WeldVertices
        // call.
        input.channels.push_back(WeldChannel{kChannelFormatFloat, 3,
                                             reinterpret_cast<const UInt8*>(points.data()), sizeof(Vector3f),
                                             epsilon});
        // Colours are read one byte per vertex, so colors needs as many entries as points. Their
        // tolerance is zero: colours 1 and 2 keep two vertices apart even at the same position.
        if (!colors.empty())
            input.channels.push_back(WeldChannel{kChannelFormatColor, 1, colors.data(), 1, 0.0f});
        WeldVerticesOutput output;
        WeldVertices(input, output);
        return output;
    }
};

TEST_F(VertexUtilityTest, WeldingGroupsPointsWithinTheTolerance)
{
    // Groups do not chain. With tolerance 1, the point at 0.8 joins vertex 0, but the one at 1.6
    // is too far from vertex 0 and starts group 1, although it is only 0.8 from its neighbour.
    const WeldVerticesOutput line =
        WeldLine({Vector3f(0, 0, 0), Vector3f(0.8f, 0, 0), Vector3f(1.6f, 0, 0)}, {}, 1.0f);
    EXPECT_EQ((std::vector<UInt32>{0, 2}),
              std::vector<UInt32>(line.uniqueVertices.begin(), line.uniqueVertices.end()));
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
    const WeldVerticesOutput out =
        WeldLine({Vector3f(0, 0, 0), Vector3f(1.8f, 0, 0), Vector3f(0.9f, 0, 0)}, {}, 1.0f);
    // This has to stop the test on failure, because the loop below uses group numbers as indices
    // into uniqueVertices.
    ASSERT_EQ(2u, out.uniqueVertices.size());
    // Goes from a vertex to its group, to the vertex standing for that group, and back to a group,
    // which must be the same one. If A's group still named B (vertex 2) after B had moved to C's
    // group, the last step would give C's group for A.
    for (UInt32 v = 0; v < 3; ++v)
        EXPECT_EQ(out.remap[out.uniqueVertices[out.remap[v]]], out.remap[v]) << v;
}

TEST_F(VertexUtilityTest, VertexDataWeldsOnEveryChannelAndKeysOfTheRightLength)
{
    VertexData data;
    data.Resize(3, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), 0,
                VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    // Three vertices of five floats each, position then uv, copied as one 60-byte block; this
    // relies on the default layout interleaving both channels without padding.
    const float vertices[15] = {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 5, 5}; // uv differs for the third
    memcpy(data.GetDataPtr(), vertices, sizeof(vertices));
    struct Case
    {
        std::vector<UInt32> keys;
        size_t welded;
    };
    // Vertices 0 and 1 agree in position and uv, so two vertices remain without keys. Three
    // different keys split that pair and leave three.
    const Case cases[] = {
        {{}, 2}, {{1, 2, 3}, 3}, {{1, 2}, 2}, // the wrong length: welded without the keys
    };
    for (const Case& c : cases)
    {
        dynamic_array<UInt32> keys(kMemTempAlloc);
        keys.assign(c.keys.data(), c.keys.data() + c.keys.size());
        WeldVerticesOutput output;
        WeldVertices(data, keys, 0.001f, output);
        EXPECT_EQ(c.welded, output.uniqueVertices.size()) << c.keys.size();
    }
}

TEST_F(VertexUtilityTest, WeldingRefusesInputWithoutFloatPositionsFirst)
{
    WeldVerticesInput input;
    WeldVerticesOutput output;
    // One entry is placed in the output beforehand, so the size check at the end shows that a
    // refused call neither clears nor extends it.
    output.remap.push_back(7);
    WeldVertices(input, output);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("WeldVertices expects float3 positions as first channel", s_Errors[0]);
    EXPECT_EQ(1u, output.remap.size());
}

TEST_F(VertexUtilityTest, NormalsAndSurfaceArea)
{
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                   Vector3f(5, 5, 5)};
    // With this winding the normal is (1,0,0) x (0,1,0) = (0,0,1); swapping two indices would flip
    // its sign.
    const UInt32 triangle[3] = {0, 1, 2};
    Vector3f normals[4];
    CalculateNormals(positions, triangle, 4, 1, normals);
    EXPECT_EQ(Vector3f(0, 0, 1), normals[1]);
    EXPECT_EQ(Vector3f(0, 0, 0), normals[3]); // no triangle uses it

    dynamic_array<Vector3f> square(kMemTempAlloc);
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)})
        square.push_back(p);
    dynamic_array<UInt32> indices(kMemTempAlloc);
    // Two triangles sharing the diagonal from 0 to 2, each of area 0.5, add up to the unit square.
    for (UInt32 i : {0u, 1u, 2u, 0u, 2u, 3u})
        indices.push_back(i);
    EXPECT_FLOAT_EQ(1.0f, CalculateSurfaceArea(Matrix4x4f::identity, indices, square));
}
TEST(VertexUtilityTransformTest, StridedTransformMatchesTheMatrixProductsBitForBit)
{
    // Source vertex: position, normal, tangent (xyzw), two copied floats; 52 bytes.
    const int kSourceStride = 52, kCount = 37;
    std::vector<float> source((size_t)kSourceStride / 4 * kCount);
    // Gives repeatable values of both signs: the remainder lies in 0 to 999, so each float lies
    // between -150 and 219.63.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (float)((i * 7919) % 1000) * 0.37f - 150.0f;
    const UInt8* bytes = reinterpret_cast<const UInt8*>(source.data());
    Matrix4x4f matrix;
    for (int e = 0; e < 16; ++e)
        matrix[e] = (float)((e * 37) % 11) * 0.73f - 3.1f;
    // Elements 3, 7, 11 and 15 are the bottom row. Setting it to 0, 0, 0, 1 makes the matrix
    // affine, so points need no perspective divide.
    matrix[3] = matrix[7] = matrix[11] = 0.0f;
    matrix[15] = 1.0f;
    Matrix4x4f inverse, normalMatrix;
    ASSERT_TRUE(Matrix4x4f::Invert_General3D(matrix, inverse));
    // The inverse transpose keeps normals perpendicular to their surface when the matrix scales
    // unevenly or shears.
    normalMatrix = inverse.Transpose();

    struct Case
    {
        bool normals;  // transform the normal
        bool tangents; // transform the tangent, keep its w
        int copyBytes; // copied after the normal (and white colour)
        UInt32 flags;  // GfxTransformVerticesFlags
    };
    const Case cases[] = {
        {false, false, 0, 0},
        {true, false, 0, 0},
        {true, false, 8, kGfxTransformVerticesWhiteColor},
        {true, true, 8, kGfxTransformVerticesNormalInverseTranspose},
        {true, true, 4, kGfxTransformVerticesWhiteColor | kGfxTransformVerticesNormalInverseTranspose},
    };
    for (const Case& c : cases)
    {
        const bool white = (c.flags & kGfxTransformVerticesWhiteColor) != 0;
        // The output is packed in the order position, normal, white colour, copied bytes, tangent,
        // and absent parts take no room. The third case needs 12 + 12 + 4 + 8 = 36 bytes per
        // vertex.
        const int stride = 12 + (c.normals ? 12 : 0) + (white ? 4 : 0) + c.copyBytes + (c.tangents ? 16 : 0);
        // Both buffers start out equal and end in 16 spare bytes, which the final memcmp covers
        // too, so an overrun of up to 16 bytes shows up as a difference.
        std::vector<UInt8> expected((size_t)stride * kCount + 16, 0xCD), actual(expected);
        const Matrix4x4f& normalBy =
            (c.flags & kGfxTransformVerticesNormalInverseTranspose) ? normalMatrix : matrix;
        for (int v = 0; v < kCount; ++v)
        {
            const float* in = source.data() + (size_t)v * kSourceStride / 4;
            UInt8* out = expected.data() + (size_t)v * stride;
            // Points take the matrix's translation; normals and tangents below go through
            // MultiplyVector3, which leaves it out.
            const Vector3f p = matrix.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            memcpy(out, &p, 12);
            out += 12;
            if (c.normals)
            {
                const Vector3f n = normalBy.MultiplyVector3(Vector3f(in[3], in[4], in[5]));
                memcpy(out, &n, 12);
                out += 12;
            }
            if (white)
            {
                memset(out, 0xFF, 4);
                out += 4;
            }
            // Float 10 is byte 40 of the source vertex, the same place the call below passes as
            // bytes + 40.
            memcpy(out, in + 10, (size_t)c.copyBytes);
            out += c.copyBytes;
            if (c.tangents)
            {
                // The tangent uses the plain matrix even when the normal uses the inverse
                // transpose, and its w is copied unchanged.
                const Vector3f t = matrix.MultiplyVector3(Vector3f(in[6], in[7], in[8]));
                memcpy(out, &t, 12);
                memcpy(out + 12, in + 9, 4);
            }
        }
        // The 12 and 24 are byte offsets of normal and tangent within a source vertex, and -1 says
        // the part is absent. The copied bytes come through their own pointer and stride.
        TransformVerticesStridedREF(actual.data(), matrix, kCount, bytes, c.normals ? 12 : -1,
                                    c.tangents ? 24 : -1, kSourceStride, bytes + 40, kSourceStride,
                                    c.copyBytes, c.flags);
        // Bit-for-bit, and nothing written past the last vertex.
        EXPECT_EQ(0, memcmp(expected.data(), actual.data(), expected.size())) << "stride " << stride;
    }
}

TEST(VertexUtilityTransformTest, ExtraBytesCopyWholeWordsAfterTheWhiteColour)
{
    // One 24-byte vertex: the position, then three floats to be copied.
    const float source[6] = {1, 2, 3, 10, 11, 12};
    UInt8 out[32];
    memset(out, 0xCD, sizeof(out));
    TransformVerticesStridedREF(out, Matrix4x4f::identity, 1, reinterpret_cast<const UInt8*>(source), -1, -1,
                                24, reinterpret_cast<const UInt8*>(source + 3), 24, 12,
                                kGfxTransformVerticesWhiteColor);
    float words[7];
    memcpy(words, out, sizeof(words));
    EXPECT_EQ(3.0f, words[2]);
    // The colour is compared as an integer because its bits, read as a float, form a NaN, which is
    // unequal even to itself.
    UInt32 white;
    memcpy(&white, out + 12, 4);
    EXPECT_EQ(0xFFFFFFFFu, white);
    EXPECT_EQ(12.0f, words[6]);
    EXPECT_EQ(0xCD, out[28]); // 12 + 4 + 12 bytes
    memset(out, 0xCD, sizeof(out));
    // Six bytes hold one whole 4-byte word, so bytes 12 to 15 are written and the two left over
    // are dropped.
    TransformVerticesStridedREF(out, Matrix4x4f::identity, 1, reinterpret_cast<const UInt8*>(source), -1, -1,
                                24, reinterpret_cast<const UInt8*>(source + 3), 24, 6, 0);
    EXPECT_EQ(0xCD, out[16]); // one word of the six bytes
    EXPECT_NE(0xCD, out[15]);
}

TEST(VertexUtilityTransformTest, SeparateArraysTakeTheScaleOutOfNormals)
{
    const Vector3f position(1, 2, 3), normal(0, 1, 0);
    const Vector4f tangent(1, 0, 0, -1);
    // The two scales lie on either side of the 1e-6 limit: at 2 the normal's y is brought back to
    // 1, at 1e-7 it stays 1e-7.
    for (float scale : {2.0f, 0.0000001f})
    {
        Matrix4x4f matrix;
        matrix.SetScale(Vector3f(scale, scale, scale));
        // Three floats of position, three of normal and four of tangent. The default-constructed
        // iterators stand for absent streams, which take no room, so out[4] is the normal's y and
        // out[9] the tangent's w.
        float out[10];
        TransformVerticesStridedSeparatePointersREF(
            reinterpret_cast<UInt8*>(out), matrix, 1, StrideIterator<Vector3f>(&position, 12),
            StrideIterator<Vector3f>(&normal, 12), StrideIterator<UInt32>(), StrideIterator<Vector2f>(),
            StrideIterator<Vector2f>(), StrideIterator<Vector4f>(&tangent, 16));
        EXPECT_FLOAT_EQ(scale * 2.0f, out[1]);
        // Unit normals stay unit length; a first column of at most 1e-6 leaves the 3x3 unscaled.
        EXPECT_FLOAT_EQ(scale > 1e-6f ? 1.0f : scale, out[4]);
        EXPECT_EQ(-1.0f, out[9]);
    }
}
} // namespace
