// Loading meshes: a 65,535-vertex skinned mesh with 3 submeshes read by the streamed reader and
// validated, beside a memcpy of the same bytes; and its level-2 compressed record decompressed
// into a mesh, beside a straightforward per-item reader of the same streams into the same floats.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Times two ways of loading a mesh, each beside a simple baseline. MakeLoadSource builds the mesh
// that all four benchmarks start from. For the raw pair, WriteLoadBytes serialises it once, and
// the timed loops either read those bytes into a mesh or just copy them. For the compressed pair,
// the mesh is packed once into a CompressedMesh, and the loops either decompress it into a mesh or
// unpack its bit streams into plain arrays. Building, writing and compressing happen before
// timing.
const unsigned kLoadVertices = 65535;

Mesh* NewLoadMesh()
{
    return ORVEX_NEW(Mesh, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
}

// Positions, normals, tangents, one uv set, bone weights and three triangle-list submeshes.
Mesh* MakeLoadSource()
{
    Mesh* mesh = NewLoadMesh();
    std::vector<Vector3f> positions(kLoadVertices), normals(kLoadVertices);
    std::vector<Vector4f> tangents(kLoadVertices);
    std::vector<Vector2f> uv(kLoadVertices);
    std::vector<BoneInfluence> weights(kLoadVertices);
    for (unsigned i = 0; i < kLoadVertices; ++i)
    {
        const float a = 0.001f * (float)i;
        positions[i] = Vector3f(sinf(a) * 10.0f, cosf(a) * 10.0f, (float)(i % 100) * 0.1f);
        normals[i] = Vector3f(sinf(a) * 0.6f, cosf(a) * 0.6f, 0.8f);
        tangents[i] = Vector4f(cosf(a), -sinf(a), 0.0f, 1.0f);
        uv[i] = Vector2f((float)(i % 256) / 255.0f, (float)(i / 256) / 255.0f);
        // The four weights add up to 1, and the bone indices stay below 30.
        weights[i] = BoneInfluence{{0.5f, 0.25f, 0.25f, 0.0f}, {(int)(i % 30), (int)(i % 7), 3, 0}};
    }
    mesh->SetVertices(positions.data(), kLoadVertices);
    mesh->SetNormals(normals.data(), kLoadVertices);
    mesh->SetTangents(tangents.data(), kLoadVertices);
    mesh->SetUv(0, uv.data(), kLoadVertices);
    mesh->SetBoneWeights(weights.data(), kLoadVertices);
    // The submeshes have to exist before indices are set on the second and third.
    mesh->SetSubMeshCount(3);
    const unsigned perSubmesh = 65535;
    std::vector<UInt16> indices(perSubmesh);
    for (int s = 0; s < 3; ++s)
    {
        // Steps of 7 scatter the vertex references, and the modulo keeps them valid and within 16
        // bits. In submesh 1, i = 10,000 gives 70,011 % 65,535 = 4,476.
        for (unsigned i = 0; i < perSubmesh; ++i)
            indices[i] = (UInt16)((i * 7 + (unsigned)s * 11) % kLoadVertices);
        mesh->SetIndices(indices.data(), perSubmesh, (unsigned)s, kPrimitiveTriangles);
    }
    return mesh;
}

// Serialises through the mesh's own transfer function, the one the load benchmark calls with a
// reader, so both directions follow one field order. The writer is completed before the array is
// returned, so the caller never sees a write still in progress.
dynamic_array<UInt8> WriteLoadBytes(Mesh& mesh)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
    mesh.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

void BM_MeshLoadRawOrvex(benchmark::State& state)
{
    Mesh* source = MakeLoadSource();
    const dynamic_array<UInt8> bytes = WriteLoadBytes(*source);
    // One mesh receives every load, so passes after the first read into a mesh that already holds
    // data.
    Mesh* mesh = NewLoadMesh();
    for (auto _ : state)
    {
        // The reader consumes its input, so each pass starts a new one at offset 0.
        MemoryCacheReader input(bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(0, nullptr, kMemBaseObject).InitRead(input, 0, bytes.size());
        mesh->VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    // Counts serialised bytes, as the memcpy benchmark does, so the two throughputs compare
    // directly.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
    ORVEX_DELETE(mesh, kMemBaseObject);
    ORVEX_DELETE(source, kMemBaseObject);
}
BENCHMARK(BM_MeshLoadRawOrvex)->Name("MeshLoadRaw/OrvexStreamedRead")->Unit(benchmark::kMicrosecond);

void BM_MeshLoadRawMemcpy(benchmark::State& state)
{
    Mesh* source = MakeLoadSource();
    const dynamic_array<UInt8> bytes = WriteLoadBytes(*source);
    std::vector<UInt8> copy(bytes.size());
    for (auto _ : state)
    {
        memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
    ORVEX_DELETE(source, kMemBaseObject);
}
BENCHMARK(BM_MeshLoadRawMemcpy)->Name("MeshLoadRaw/Memcpy")->Unit(benchmark::kMicrosecond);

void BM_MeshLoadCompressedOrvex(benchmark::State& state)
{
    Mesh* source = MakeLoadSource();
    CompressedMesh record;
    // The plain reader compresses with the same quality level; a different one would change the
    // bit sizes and make the pair incomparable.
    record.Compress(*source, CompressedMesh::GetQuality(2));
    Mesh* mesh = NewLoadMesh();
    for (auto _ : state)
    {
        record.Decompress(*mesh);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kLoadVertices);
    ORVEX_DELETE(mesh, kMemBaseObject);
    ORVEX_DELETE(source, kMemBaseObject);
}
BENCHMARK(BM_MeshLoadCompressedOrvex)->Name("MeshLoadCompressed/OrvexDecompress")->Unit(benchmark::kMicrosecond);

// One bit at a time, item after item.
UInt32 PlainReadBits(const UInt8* data, UInt64& position, int bits)
{
    UInt32 value = 0;
    // Bits are stored lowest first and items may straddle bytes: 4 bits from position 6 take bits
    // 6 and 7 of byte 0, then bits 0 and 1 of byte 1. The position is advanced for the caller, so
    // the next item starts where this one ended. Zero bits read nothing and return 0.
    for (int k = 0; k < bits; ++k, ++position)
        value |= (UInt32)((data[position >> 3] >> (position & 7)) & 1) << k;
    return value;
}

void PlainUnpack(const PackedFloatVector& v, float* out)
{
    UInt64 position = 0;
    // The largest code maps to start + range. With start -1, range 2 and 8 bits, the step is 2/255
    // and code 255 gives 1. A bit size of 0 would divide by zero, so the step becomes 0 and each
    // item equals the start.
    const double step = v.m_BitSize == 0 ? 0.0 : (double)v.m_Range / (double)((1ull << v.m_BitSize) - 1);
    for (UInt32 i = 0; i < v.m_NumItems; ++i)
        out[i] = (float)((double)v.m_Start + (double)PlainReadBits(v.m_Data.data(), position, v.m_BitSize) * step);
}

// Integer items are stored as they are, so the bits need no start or scale.
void PlainUnpack(const PackedIntVector& v, UInt32* out)
{
    UInt64 position = 0;
    for (UInt32 i = 0; i < v.m_NumItems; ++i)
        out[i] = PlainReadBits(v.m_Data.data(), position, v.m_BitSize);
}

void BM_MeshLoadCompressedPlain(benchmark::State& state)
{
    Mesh* source = MakeLoadSource();
    CompressedMesh record;
    record.Compress(*source, CompressedMesh::GetQuality(2));
    // Sized from the record's item counts ahead of the loop: PlainUnpack writes that many items
    // without checking, and no allocation is timed.
    std::vector<float> positions(record.m_Vertices.m_NumItems), uv(record.m_UV.m_NumItems),
        normals(record.m_Normals.m_NumItems), tangents(record.m_Tangents.m_NumItems);
    std::vector<UInt32> normalSigns(record.m_NormalSigns.m_NumItems), tangentSigns(record.m_TangentSigns.m_NumItems),
        weights(record.m_Weights.m_NumItems), bones(record.m_BoneIndices.m_NumItems),
        triangles(record.m_Triangles.m_NumItems);
    for (auto _ : state)
    {
        // Each stream is only unpacked into its own array; signs are not joined with normals or
        // tangents here.
        PlainUnpack(record.m_Vertices, positions.data());
        PlainUnpack(record.m_UV, uv.data());
        PlainUnpack(record.m_Normals, normals.data());
        PlainUnpack(record.m_NormalSigns, normalSigns.data());
        PlainUnpack(record.m_Tangents, tangents.data());
        PlainUnpack(record.m_TangentSigns, tangentSigns.data());
        PlainUnpack(record.m_Weights, weights.data());
        PlainUnpack(record.m_BoneIndices, bones.data());
        PlainUnpack(record.m_Triangles, triangles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kLoadVertices);
    ORVEX_DELETE(source, kMemBaseObject);
}
BENCHMARK(BM_MeshLoadCompressedPlain)->Name("MeshLoadCompressed/PlainBitReader")->Unit(benchmark::kMicrosecond);
} // namespace
