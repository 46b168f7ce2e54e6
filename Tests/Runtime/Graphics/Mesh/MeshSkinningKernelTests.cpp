/*
 * Runs mesh deformation along different paths and compares the bytes that come out. Seeded random
 * streams go through SkinMeshOptimizedSSE2 or DeformSkinnedMesh and are held against SkinGeneric
 * or a second destination layout, while small hand-computed cases check blend shapes, scaling,
 * allocation and refused input. A SkinMeshInfo carries raw pointers with byte sizes, so the arrays
 * behind it must stay alive and unresized until the call returns. Records made by Allocate are
 * given back through Deallocate, except the one handed to DeformSkinnedMeshJob.
 */
#include "Runtime/Graphics/Mesh/MeshSkinning.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// One combination to skin. The bone count must be 1, 2 or 4, because the record layout below and
// the generic dispatch handle just those.
struct KernelSkinCase
{
    int bones;
    bool normals;
    bool tangents;
    int vertices;
};

// Position takes 12 bytes, a normal 12 more and a tangent 16 including its w. Position alone gives
// 12, with a normal 24, and all three 40.
int KernelStride(bool normals, bool tangents)
{
    return 12 + (normals ? 12 : 0) + (tangents ? 16 : 0);
}

// Matrices, influences and a stream of random values; tangent w alternates +1 and -1.
struct KernelSkinData
{
    std::vector<Matrix4x4f, std::allocator<Matrix4x4f>> matrices;
    std::vector<UInt8> influences;
    std::vector<UInt8> source;
    int stride = 0;

    // All values come from one generator, so a seed reproduces the same data. Adding, removing or
    // reordering a draw changes everything generated after it.
    KernelSkinData(const KernelSkinCase& c, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f), weight(0.0f, 1.0f);
        const int boneCount = 5;
        matrices.resize(boneCount);
        for (Matrix4x4f& m : matrices)
        {
            for (float& f : m.m_Data)
                f = value(random);
            // Elements 12 to 14 hold the translation, so these four form the bottom row (0, 0, 0,
            // 1). That keeps each random matrix affine, and no divide by w is needed.
            m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
            m.m_Data[15] = 1.0f;
        }
        // One bone is a bare 4-byte index without a weight. Two bones take 2 * (4 + 4) = 16 bytes
        // and four take 4 * (4 + 4) = 32.
        const size_t recordSize = c.bones == 1 ? 4 : c.bones == 2 ? 16 : 32;
        influences.resize(recordSize * (size_t)c.vertices);
        for (int v = 0; v < c.vertices; ++v)
        {
            UInt8* record = influences.data() + recordSize * (size_t)v;
            if (c.bones == 1)
            {
                const SInt32 index = (SInt32)(random() % boneCount);
                memcpy(record, &index, 4);
                continue;
            }
            float w[4];
            SInt32 index[4];
            for (int j = 0; j < c.bones; ++j)
            {
                // The weights are not made to sum to 1, so both families have to agree on
                // unnormalised input as well.
                w[j] = weight(random);
                index[j] = (SInt32)(random() % boneCount);
            }
            // All weights come first, then all indices: the indices start at byte 8 for two bones
            // and at byte 16 for four.
            memcpy(record, w, 4 * (size_t)c.bones);
            memcpy(record + 4 * c.bones, index, 4 * (size_t)c.bones);
        }
        stride = KernelStride(c.normals, c.tangents);
        source.resize((size_t)stride * (size_t)c.vertices);
        for (int v = 0; v < c.vertices; ++v)
        {
            float* f = reinterpret_cast<float*>(source.data() + (size_t)stride * (size_t)v);
            for (int k = 0; k < stride / 4; ++k)
                f[k] = value(random);
            // The tangent is the last channel, so its w is the last float of the vertex: f[9] at a
            // stride of 40.
            if (c.tangents)
                f[stride / 4 - 1] = (v & 1) ? -1.0f : 1.0f;
        }
    }

    // Points the record at this object's arrays without copying them, so the data must outlive the
    // record. Several records can be filled from one object, which gives them identical input and
    // separate destinations.
    void Fill(SkinMeshInfo& record, const KernelSkinCase& c, void* dest, size_t destBytes) const
    {
        record.bonesPerVertex = c.bones;
        record.boneCount = (int)matrices.size();
        // The record's matrix pointer is not const, while this method is, hence the cast.
        record.boneMatrices = const_cast<Matrix4x4f*>(matrices.data());
        record.boneInfluences = influences.data();
        record.influenceBytes = influences.size();
        record.sourceVertices = source.data();
        record.sourceBytes = source.size();
        record.destVertices = dest;
        record.destBytes = destBytes;
        // Destination vertices are packed like the source by default. A test that wants gaps
        // overrides destStride after this call.
        record.sourceStride = record.destStride = stride;
        record.skinNormals = c.normals;
        record.skinTangents = c.tangents;
        record.normalOffset = 12;
        // Without normals the tangent moves up to follow the position directly, at byte 12 instead
        // of 24.
        record.tangentOffset = c.normals ? 24 : 12;
        record.vertexCount = c.vertices;
    }
};

// Turns the record's run-time channel flags into template arguments. Tangents without normals
// would land in the position-only branch, so callers must not pass that combination; the channel
// loop in the test below does not produce it.
template <int bones> void KernelRunGeneric(SkinMeshInfo& r)
{
    if (r.skinNormals && r.skinTangents)
        SkinGeneric<bones, true, true>(r);
    else if (r.skinNormals)
        SkinGeneric<bones, true, false>(r);
    else
        SkinGeneric<bones, false, false>(r);
}
} // namespace

// Skins the same data with both families for each bone count and channel set. The vertex counts 1,
// 2 and 7 exercise very short and odd-length streams, and 1000 a long run.
TEST(MeshSkinningKernel, VectorisedLoopsAgreeWithThePortableFamily)
{
    for (int bones : {1, 2, 4})
        for (int channels = 0; channels < 3; ++channels)
            for (int vertices : {1, 2, 7, 1000})
            {
                // Channels 0 is position only, 1 adds the normal, and 2 adds the tangent on top of
                // the normal.
                const KernelSkinCase c = {bones, channels >= 1, channels == 2, vertices};
                SCOPED_TRACE(testing::Message()
                             << bones << " bones, channels " << channels << ", " << vertices);
                KernelSkinData data(c, (unsigned)(bones * 100 + channels * 10 + vertices));
                // A guard byte after the stream shows that nothing is written past it.
                std::vector<UInt8> vectorised(data.source.size() + 1, 0xCD),
                    portable(data.source.size(), 0xCD);
                SkinMeshInfo a, b;
                // The size passed leaves out the guard byte, so as far as the record tells, the
                // buffer ends just before it.
                data.Fill(a, c, vectorised.data(), data.source.size());
                data.Fill(b, c, portable.data(), portable.size());
                ASSERT_TRUE(SkinMeshOptimizedSSE2(a));
                if (bones == 1)
                    KernelRunGeneric<1>(b);
                else if (bones == 2)
                    KernelRunGeneric<2>(b);
                else
                    KernelRunGeneric<4>(b);
                EXPECT_EQ(0xCD, vectorised.back());
                for (size_t i = 0; i < portable.size(); i += 4)
                {
                    float x, y;
                    memcpy(&x, vectorised.data() + i, 4);
                    memcpy(&y, portable.data() + i, 4);
                    // The families may round differently, so the tolerance is relative above
                    // magnitude 1 and absolute below it: a value of 50 may differ by 0.0005, a
                    // value of 0.1 by 0.00001.
                    ASSERT_NEAR(x, y, 1e-5f * std::max(1.0f, std::fabs(y))) << "byte " << i;
                }
                if (c.tangents)
                    for (int v = 0; v < vertices; ++v)
                    {
                        float w;
                        // Tangents come with normals here, so w sits at 12 + 12 + 12 = 36. It is a
                        // handedness sign that must pass through skinning untouched, hence the
                        // exact comparison.
                        memcpy(&w, vectorised.data() + (size_t)data.stride * (size_t)v + 36, 4);
                        ASSERT_EQ((v & 1) ? -1.0f : 1.0f, w);
                    }
            }
}

// Contiguous destinations take whole 16-byte stores, spaced ones exact channel stores: both give
// the same bytes, and a spaced destination's bytes between vertices stay as they were.
TEST(MeshSkinningKernel, SpacedDestinationKeepsItsGapsAndMatchesContiguous)
{
    for (int bones : {1, 2, 4})
        for (int channels = 0; channels < 3; ++channels)
        {
            const KernelSkinCase c = {bones, channels >= 1, channels == 2, 7};
            SCOPED_TRACE(testing::Message() << bones << " bones, channels " << channels);
            KernelSkinData data(c, (unsigned)(bones * 10 + channels));
            // Eight spare bytes follow each vertex, which makes the strides 20, 32 and 48 for the
            // three channel sets.
            const size_t written = (size_t)data.stride, spacedStride = written + 8;
            std::vector<UInt8> contiguous(written * 7, 0xCD), spaced(spacedStride * 7, 0xCD);
            SkinMeshInfo a, b;
            data.Fill(a, c, contiguous.data(), contiguous.size());
            data.Fill(b, c, spaced.data(), spaced.size());
            b.destStride = (int)spacedStride;
            ASSERT_TRUE(SkinMeshOptimizedSSE2(a));
            ASSERT_TRUE(SkinMeshOptimizedSSE2(b));
            for (size_t v = 0; v < 7; ++v)
            {
                EXPECT_EQ(0,
                          memcmp(contiguous.data() + v * written, spaced.data() + v * spacedStride, written))
                    << v;
                // The fill value must survive in every gap, including the one after the last
                // vertex.
                for (size_t k = written; k < spacedStride; ++k)
                    EXPECT_EQ(0xCD, spaced[v * spacedStride + k]) << v;
            }
        }
}

// The second of two pages is made inaccessible and the vertex stream ends exactly at its start.
// Reading a single byte beyond the stream then crashes the test instead of passing unnoticed.
TEST(MeshSkinningKernel, StreamEndingAtAnInaccessiblePageIsNotReadPast)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    UInt8* pages = static_cast<UInt8*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, pages);
    ASSERT_EQ(0, mprotect(pages + page, page, PROT_NONE));
    const KernelSkinCase c = {1, false, false, 100};
    KernelSkinData data(c, 7);
    // The 100 positions take 1200 bytes and the influences 400, so both fit below the boundary in
    // one page. A 16-byte load at the last 12-byte position would reach 4 bytes into the protected
    // page.
    UInt8* stream = pages + page - data.source.size();
    UInt8* influences = stream - data.influences.size();
    memcpy(stream, data.source.data(), data.source.size());
    memcpy(influences, data.influences.data(), data.influences.size());
    std::vector<UInt8> out(data.source.size());
    SkinMeshInfo record;
    data.Fill(record, c, out.data(), out.size());
    // Fill pointed the record at the vectors, so the guarded copies must replace those pointers
    // afterwards. The byte sizes stay valid because the contents are the same.
    record.sourceVertices = stream;
    record.boneInfluences = influences;
    DeformSkinnedMesh(record);
    std::vector<UInt8> expected(out.size());
    SkinMeshInfo reference;
    data.Fill(reference, c, expected.data(), expected.size());
    // The reference run reads the ordinary vectors, so it shows the right result independently of
    // the page layout.
    SkinGeneric<1, false, false>(reference);
    for (size_t i = 0; i < out.size(); i += 4)
    {
        float x, y;
        memcpy(&x, out.data() + i, 4);
        memcpy(&y, expected.data() + i, 4);
        ASSERT_NEAR(y, x, 1e-5f * std::max(1.0f, std::fabs(y)));
    }
    munmap(pages, 2 * page);
}

TEST(MeshSkinningKernel, TangentsWithoutNormalsAreWritten)
{
    // Position, then the tangent at byte 12: no vectorised loop fits.
    Matrix4x4f rotate;
    rotate.SetIdentity();
    // A quarter turn about z: x maps to y and y to -x. Position (1, 0, 0) and tangent (1, 0, 0)
    // both become (0, 1, 0), and w stays -1.
    rotate.m_Data[0] = 0.0f, rotate.m_Data[1] = 1.0f, rotate.m_Data[4] = -1.0f, rotate.m_Data[5] = 0.0f;
    const float source[7] = {1, 0, 0, 1, 0, 0, -1};
    float dest[7] = {9, 9, 9, 9, 9, 9, 9};
    const SInt32 bone = 0;
    SkinMeshInfo record;
    record.bonesPerVertex = 1;
    record.boneCount = 1;
    record.boneMatrices = &rotate;
    record.boneInfluences = &bone;
    record.influenceBytes = 4;
    record.sourceVertices = source;
    record.sourceBytes = sizeof source;
    record.destVertices = dest;
    record.destBytes = sizeof dest;
    record.sourceStride = record.destStride = 28;
    record.skinTangents = true;
    record.tangentOffset = 12;
    record.vertexCount = 1;
    // The vectorised entry point reports that it did not handle this layout; DeformSkinnedMesh
    // must still produce the result by another route.
    EXPECT_FALSE(SkinMeshOptimizedSSE2(record));
    DeformSkinnedMesh(record);
    const float expected[7] = {0, 1, 0, 0, 1, 0, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(expected[i], dest[i]) << i;
}

// Weights of 0.25 and 0.25 sum to 0.5, and that factor has to reach the translation column as well
// as the rest of the matrix.
TEST(MeshSkinningKernel, UnnormalisedWeightsScaleTranslationsToo)
{
    alignas(16) Matrix4x4f bones[2];
    for (Matrix4x4f& m : bones)
    {
        m.SetIdentity();
        m.m_Data[12] = 2.0f, m.m_Data[13] = 4.0f, m.m_Data[14] = 6.0f;
    }
    const float source[6] = {2, 4, 6, -8, 10, 12};
    float dest[6] = {};
    BoneInfluence2 influence[2] = {{{0.25f, 0.25f}, {0, 1}}, {{0.25f, 0.25f}, {1, 0}}};
    SkinMeshInfo record;
    record.bonesPerVertex = 2;
    record.boneCount = 2;
    record.boneMatrices = bones;
    record.boneInfluences = influence;
    record.influenceBytes = sizeof influence;
    record.sourceVertices = source;
    record.sourceBytes = sizeof source;
    record.destVertices = dest;
    record.destBytes = sizeof dest;
    record.sourceStride = record.destStride = 12;
    record.vertexCount = 2;
    DeformSkinnedMesh(record);
    // The blended matrix halves the position and adds (1, 2, 3). So (2, 4, 6) gives (1, 2, 3) +
    // (1, 2, 3) = (2, 4, 6), and (-8, 10, 12) gives (-4, 5, 6) + (1, 2, 3) = (-3, 7, 9).
    const float expected[6] = {2, 4, 6, -3, 7, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(expected[i], dest[i]) << i;
}

TEST(MeshSkinningKernel, TwoFrameChannelBlendsByFullWeights)
{
    // Frame 0 (full at 50) moves vertex 0 by (1, 0, 0); frame 1 (full at 100) by (0, 1, 0).
    BlendShapeData shapes;
    shapes.vertices.push_back({Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0});
    shapes.vertices.push_back({Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0});
    BlendShape frame;
    frame.firstVertex = 0, frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    frame.firstVertex = 1;
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(50.0f);
    shapes.fullWeights.push_back(100.0f);
    BlendShapeChannel channel;
    channel.frameIndex = 0, channel.frameCount = 2;
    shapes.channels.push_back(channel);

    // Weight 25 is half of frame 0's 50. Weight 75 lies midway between 50 and 100, so each frame
    // contributes half. Above 100 the last frame holds, while a tiny or negative weight moves
    // nothing.
    const struct
    {
        float weight;
        float x, y;
    } cases[] = {{25, 0.5f, 0}, {75, 0.5f, 0.5f}, {100, 0, 1}, {200, 0, 1}, {0.0001f, 0, 0}, {-30, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weight);
        const float source[3] = {0, 0, 0};
        // The 9s show that the vertex is written even when the weight is too small to move it.
        float dest[3] = {9, 9, 9};
        SkinMeshInfo* record = SkinMeshInfo::Allocate(0, 1);
        record->blendShapeWeights[0] = c.weight;
        record->blendShapeWeightCount = 1;
        // The record borrows the shapes, which are reused by the following cases after this record
        // is deallocated.
        record->blendShapes = &shapes;
        record->sourceVertices = source;
        record->sourceBytes = sizeof source;
        record->destVertices = dest;
        record->destBytes = sizeof dest;
        record->sourceStride = record->destStride = 12;
        record->vertexCount = 1;
        DeformSkinnedMesh(*record);
        SkinMeshInfo::Deallocate(record);
        EXPECT_FLOAT_EQ(c.x, dest[0]);
        EXPECT_FLOAT_EQ(c.y, dest[1]);
        // The deltas must not be added into the source stream itself.
        EXPECT_EQ(0.0f, source[0]);
    }
}

// A delta whose vertex is not below the record's vertex count (the mesh shrank under its blend
// shapes) is skipped; the buffer holds exactly the vertices, so a write past it is caught.
TEST(MeshSkinningKernel, BlendShapeDeltasPastTheVertexCountAreSkipped)
{
    BlendShapeData shapes;
    shapes.vertices.push_back({Vector3f(0, 2, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0), 0});
    shapes.vertices.push_back({Vector3f(0, 7, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0), 2});
    // The previous delta names vertex 2, the first one out of range. This one names the largest
    // index, which a signed comparison would take for -1 and let through.
    shapes.vertices.push_back({Vector3f(0, 7, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0), 0xFFFFFFFFu});
    BlendShape frame;
    frame.firstVertex = 0, frame.vertexCount = 3;
    frame.hasNormals = true;
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    BlendShapeChannel channel;
    channel.frameIndex = 0, channel.frameCount = 1;
    shapes.channels.push_back(channel);

    // Two vertices of position and normal.
    const std::vector<float> source = {1, 0, 0, 0, 1, 0, 2, 0, 0, 0, 1, 0};
    std::vector<float> buffer(source.size());
    SkinMeshInfo* record = SkinMeshInfo::Allocate(0, 1);
    record->blendShapeWeights[0] = 100.0f;
    record->blendShapeWeightCount = 1;
    record->blendShapes = &shapes;
    record->sourceVertices = source.data();
    record->sourceBytes = source.size() * sizeof(float);
    record->sourceStride = 24;
    record->skinNormals = true;
    record->normalOffset = 12;
    record->vertexCount = 2;
    // Called directly, so the result goes to the buffer argument and the record needs no
    // destination fields.
    ApplyBlendShapes(*record, reinterpret_cast<UInt8*>(buffer.data()));
    SkinMeshInfo::Deallocate(record);
    // Vertex 0 gains (0, 2, 0) in position and (0, 0, 1) in its normal, which becomes (0, 1, 1)
    // and is not renormalised. Vertex 1 is a plain copy of the source.
    const std::vector<float> expected = {1, 2, 0, 0, 1, 1, 2, 0, 0, 0, 1, 0};
    EXPECT_EQ(expected, buffer);
}

TEST(MeshSkinningKernel, RecordBlockAndCopyWithScale)
{
    // Even with zero bones the block has room for one matrix, which DeformSkinnedMesh applies to
    // the whole mesh below. Without blend shapes the weight pointer is null.
    SkinMeshInfo* record = SkinMeshInfo::Allocate(0, 0);
    ASSERT_NE(nullptr, record->boneMatrices);
    EXPECT_EQ(nullptr, record->blendShapeWeights);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(record) % 64);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(record->boneMatrices) % 64);
    record->boneMatrices[0].SetScale(Vector3f(2, 3, 4));
    const float source[6] = {1, 1, 1, 0.5f, 0.5f, 0.5f};
    float dest[6] = {};
    record->sourceVertices = source;
    record->sourceBytes = sizeof source;
    record->destVertices = dest;
    record->destBytes = sizeof dest;
    record->sourceStride = record->destStride = 24;
    record->skinNormals = true;
    record->normalOffset = 12;
    record->vertexCount = 1;
    DeformSkinnedMesh(*record);
    SkinMeshInfo::Deallocate(record);
    // The scale applies to the position only; the normal is copied through unscaled.
    const float expected[6] = {2, 3, 4, 0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(expected[i], dest[i]);

    SkinMeshInfo* both = SkinMeshInfo::Allocate(3, 2);
    // Matrices and weights share one block, the weights starting right after the third matrix.
    EXPECT_EQ(reinterpret_cast<UInt8*>(both->boneMatrices) + 3 * sizeof(Matrix4x4f),
              reinterpret_cast<UInt8*>(both->blendShapeWeights));
    SkinMeshInfo::Deallocate(both);
}

class MeshSkinningKernelErrors : public ErrorRecordingTest
{
};

TEST_F(MeshSkinningKernelErrors, ShortBuffersWriteNothingAndUnmappedJobsRelease)
{
    alignas(16) Matrix4x4f bone;
    bone.SetIdentity();
    const float source[6] = {1, 2, 3, 4, 5, 6};
    float dest[6] = {9, 9, 9, 9, 9, 9};
    const SInt32 influence[2] = {0, 0};
    SkinMeshInfo record;
    record.bonesPerVertex = 1;
    record.boneCount = 1;
    record.boneMatrices = &bone;
    record.boneInfluences = influence;
    record.influenceBytes = sizeof influence;
    record.sourceVertices = source;
    record.sourceBytes = sizeof source;
    record.destVertices = dest;
    // Two vertices need 24 bytes and only 20 are declared, so the whole call is refused, not just
    // the second vertex.
    record.destBytes = sizeof dest - 4;
    record.sourceStride = record.destStride = 12;
    record.vertexCount = 2;
    DeformSkinnedMesh(record);
    record.destBytes = sizeof dest;
    // Now the destination is large enough, but two one-bone influences need 8 bytes.
    record.influenceBytes = 4;
    DeformSkinnedMesh(record);
    for (float f : dest)
        EXPECT_EQ(9.0f, f);
    // Two refused calls leave just one recorded message.
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Skinning buffer too small", s_Errors[0]);

    SharedMeshData* shared = ORVEX_NEW(SharedMeshData, kMemVertexData)();
    // This extra reference belongs to the job, which must drop it even with no vertices to skin.
    // The test's own reference then remains, giving the count of 1.
    shared->AddRef();
    SkinMeshInfo* job = SkinMeshInfo::Allocate(1, 0);
    *job->boneMatrices = bone;
    job->sharedMeshData = shared;
    job->destVertices = dest;
    job->vertexCount = 0;
    // The record is handed over here and must not be used or deallocated afterwards.
    DeformSkinnedMeshJob(job);
    EXPECT_EQ(1, shared->GetRefCount());
    shared->Release();
}
