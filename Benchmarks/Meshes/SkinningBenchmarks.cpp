// The skinning kernels over 16 meshes of 65,535 vertices (beyond the last-level cache) beside a
// plain per-vertex loop, and the one-bone loop beside a copy of the same stream bytes.

#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Measures mesh skinning on generated vertex streams. SkinBenchData owns the matrices, vertices,
// influences and outputs. RunKernel hands them to the engine's kernels through a SkinMeshInfo,
// while RunScalar reads the same buffers directly. The one-bone pair reports bytes rather than
// vertices, so skinning can be set against a straight copy. Each benchmark builds its data before
// the timed loop and passes over every mesh once per iteration.
const int kMeshes = 16;
const int kVertices = 65535;
const int kBones = 64;

struct SkinBenchData
{
    int stride;
    int bonesPerVertex;
    std::vector<Matrix4x4f> bones;
    std::vector<std::vector<UInt8>> sources, dests, influences;

    // The fixed seed makes the input repeat from run to run. At equal stride the two-bone and
    // four-bone sets also get the same matrices, vertices and leading bone indices, because the
    // number of random draws does not depend on the bone count.
    SkinBenchData(int bonesPerVertex_, int stride_)
        : stride(stride_)
        , bonesPerVertex(bonesPerVertex_)
        , bones(kBones)
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (Matrix4x4f& m : bones)
        {
            for (float& f : m.m_Data)
                f = value(random);
            // Matrices are column-major, so these four elements are the bottom row. Setting it to
            // 0, 0, 0, 1 keeps each matrix affine, while the translation in elements 12 to 14
            // stays random.
            m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
            m.m_Data[15] = 1.0f;
        }
        // One bone needs only a 4-byte index. Otherwise a record holds a float weight and a 32-bit
        // index per bone: 2 * 8 = 16 bytes, or 4 * 8 = 32.
        const size_t recordSize = bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : 32;
        for (int mesh = 0; mesh < kMeshes; ++mesh)
        {
            sources.emplace_back((size_t)stride * kVertices);
            dests.emplace_back((size_t)stride * kVertices);
            influences.emplace_back(recordSize * kVertices);
            float* f = reinterpret_cast<float*>(sources.back().data());
            for (size_t i = 0; i < sources.back().size() / 4; ++i)
                f[i] = value(random);
            for (int v = 0; v < kVertices; ++v)
            {
                UInt8* r = influences.back().data() + recordSize * (size_t)v;
                float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
                SInt32 index[4];
                // Four indices are drawn even when fewer are stored. The remainder keeps each one
                // in 0 to 63, inside the bone array.
                for (SInt32& i : index)
                    i = (SInt32)(random() % kBones);
                if (bonesPerVertex == 1)
                    memcpy(r, index, 4);
                else
                {
                    memcpy(r, w, 4 * (size_t)bonesPerVertex);
                    // Indices follow all the weights, at byte 8 for two bones and byte 16 for
                    // four. RunScalar relies on this layout.
                    memcpy(r + 4 * bonesPerVertex, index, 4 * (size_t)bonesPerVertex);
                }
            }
        }
    }

    // The record borrows pointers into this object's vectors, so the object must outlive it and
    // the vectors must not be resized meanwhile.
    void Fill(SkinMeshInfo& record, int mesh)
    {
        record.bonesPerVertex = bonesPerVertex;
        record.boneCount = kBones;
        record.boneMatrices = bones.data();
        record.boneInfluences = influences[(size_t)mesh].data();
        record.influenceBytes = influences[(size_t)mesh].size();
        record.sourceVertices = sources[(size_t)mesh].data();
        record.sourceBytes = sources[(size_t)mesh].size();
        record.destVertices = dests[(size_t)mesh].data();
        record.destBytes = dests[(size_t)mesh].size();
        record.sourceStride = record.destStride = stride;
        // The stride decides the channels: 12 bytes of position plus 12 of normal make 24, and 16
        // of tangent bring it to 40. At stride 24 the tangent offset lies past the vertex, and
        // skinTangents is false.
        record.skinNormals = stride >= 24;
        record.skinTangents = stride >= 40;
        record.normalOffset = 12;
        record.tangentOffset = 24;
        record.vertexCount = kVertices;
    }
};

// The SSE2 entry point reads the bone count from the record, while the generic kernel takes it as
// a template argument. Both get the same 40-byte vertices.
template <int bones> void RunKernel(benchmark::State& state, bool vectorised)
{
    SkinBenchData data(bones, 40);
    for (auto _ : state)
        for (int mesh = 0; mesh < kMeshes; ++mesh)
        {
            SkinMeshInfo record;
            data.Fill(record, mesh);
            if (vectorised)
                SkinMeshOptimizedSSE2(record);
            else
                SkinGeneric<bones, true, true>(record);
            // Makes the output pointer count as used, so the compiler has less freedom to drop the
            // work.
            benchmark::DoNotOptimize(data.dests[(size_t)mesh].data());
        }
    // One iteration counts 16 * 65,535 = 1,048,560 vertices.
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}

// The straightforward loop: blend the bone matrices by the weights, transform each channel.
template <int bones> void RunScalar(benchmark::State& state)
{
    SkinBenchData data(bones, 40);
    for (auto _ : state)
        for (int mesh = 0; mesh < kMeshes; ++mesh)
        {
            const float* src = reinterpret_cast<const float*>(data.sources[(size_t)mesh].data());
            float* dst = reinterpret_cast<float*>(data.dests[(size_t)mesh].data());
            const UInt8* in = data.influences[(size_t)mesh].data();
            // Ten floats are one 40-byte vertex, so the step must change together with the stride
            // passed above.
            for (int v = 0; v < kVertices; ++v, src += 10, dst += 10)
            {
                float w[4];
                SInt32 index[4];
                memcpy(w, in, 4 * bones);
                memcpy(index, in + 4 * bones, 4 * bones);
                in += 8 * bones;
                // Must start at zero for every vertex, because the weighted matrices are summed
                // into it.
                float m[16] = {};
                for (int j = 0; j < bones; ++j)
                    for (int e = 0; e < 16; ++e)
                        m[e] += data.bones[(size_t)index[j]].m_Data[e] * w[j];
                for (int r = 0; r < 3; ++r)
                {
                    // Row r of column c is element 4 * c + r. Only the position adds the
                    // translation in m[12 + r]; normal and tangent are directions and use the 3 x
                    // 3 part alone, without being renormalised.
                    dst[r] = m[r] * src[0] + m[4 + r] * src[1] + m[8 + r] * src[2] + m[12 + r];
                    dst[3 + r] = m[r] * src[3] + m[4 + r] * src[4] + m[8 + r] * src[5];
                    dst[6 + r] = m[r] * src[6] + m[4 + r] * src[7] + m[8 + r] * src[8];
                }
                // The tangent's fourth component is not part of the direction, so it is copied
                // unchanged.
                dst[9] = src[9];
            }
            benchmark::DoNotOptimize(data.dests[(size_t)mesh].data());
        }
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}

void BM_SkinKernel4BonesSSE2(benchmark::State& state)
{
    RunKernel<4>(state, true);
}
void BM_SkinKernel4BonesGeneric(benchmark::State& state)
{
    RunKernel<4>(state, false);
}
void BM_SkinKernel4BonesScalar(benchmark::State& state)
{
    RunScalar<4>(state);
}
void BM_SkinKernel2BonesSSE2(benchmark::State& state)
{
    RunKernel<2>(state, true);
}
void BM_SkinKernel2BonesGeneric(benchmark::State& state)
{
    RunKernel<2>(state, false);
}
void BM_SkinKernel2BonesScalar(benchmark::State& state)
{
    RunScalar<2>(state);
}

void BM_SkinBandwidth1BoneSSE2(benchmark::State& state)
{
    SkinBenchData data(1, 24);
    for (auto _ : state)
        for (int mesh = 0; mesh < kMeshes; ++mesh)
        {
            SkinMeshInfo record;
            data.Fill(record, mesh);
            SkinMeshOptimizedSSE2(record);
            benchmark::DoNotOptimize(data.dests[(size_t)mesh].data());
        }
    // Counts each 24-byte vertex once, not separately for reading and writing, and leaves out the
    // influence bytes. The copy below counts the same way, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * kMeshes * kVertices * 24);
}

void BM_SkinBandwidth1BoneMemcpy(benchmark::State& state)
{
    SkinBenchData data(1, 24);
    for (auto _ : state)
        for (int mesh = 0; mesh < kMeshes; ++mesh)
        {
            // Copies 65,535 * 24 = 1,572,840 bytes per mesh and never touches the bones or
            // influences.
            memcpy(data.dests[(size_t)mesh].data(), data.sources[(size_t)mesh].data(),
                   data.sources[(size_t)mesh].size());
            benchmark::DoNotOptimize(data.dests[(size_t)mesh].data());
        }
    state.SetBytesProcessed(state.iterations() * kMeshes * kVertices * 24);
}
} // namespace

BENCHMARK(BM_SkinKernel4BonesSSE2)->Name("SkinKernel4Bones/OrvexSSE2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinKernel4BonesGeneric)->Name("SkinKernel4Bones/OrvexGeneric")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinKernel4BonesScalar)->Name("SkinKernel4Bones/ScalarLoop")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinKernel2BonesSSE2)->Name("SkinKernel2Bones/OrvexSSE2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinKernel2BonesGeneric)->Name("SkinKernel2Bones/OrvexGeneric")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinKernel2BonesScalar)->Name("SkinKernel2Bones/ScalarLoop")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinBandwidth1BoneSSE2)->Name("SkinBandwidth1Bone/OrvexSSE2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinBandwidth1BoneMemcpy)->Name("SkinBandwidth1Bone/Memcpy")->Unit(benchmark::kMillisecond);
