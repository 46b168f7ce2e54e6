// Vertex format conversion through CopyChannels beside a plain loop of the same formulas, and the
// batcher's strided transform beside the same affine products with glm.

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Math/Matrix4x4.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Runs two comparisons over vertex data. ConvertFixture holds one vertex buffer in half and float
// formats and another in the default formats, and the conversion benchmarks turn the first into
// the second. BatchFixture holds one small interleaved mesh and 1,000 matrices, and the batch
// benchmarks push that mesh through each matrix, overwriting the same destination. In both pairs
// the plain version spells out the layout by hand, so a change to a fixture's layout must be
// repeated there.
const unsigned kConvertVertices = 65535;

// Half positions (x3) and float colours (x4) in one stream, converted to float positions and byte
// colours in another.
struct ConvertFixture
{
    VertexData source, destination;
    ConvertFixture()
    {
        // Starts from the default layout and changes just the two formats, so source and
        // destination differ in nothing else that is set here.
        VertexChannelsLayout from = VertexLayouts::kVertexChannelsDefault;
        from.channels[kShaderChannelVertex] = {kChannelFormatFloat16, 3};
        from.channels[kShaderChannelColor] = {kChannelFormatFloat, 4};
        const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        source.Resize(kConvertVertices, mask, 0, VertexLayouts::kVertexStreamsDefault, from);
        destination.Resize(kConvertVertices, mask, 0, VertexLayouts::kVertexStreamsDefault,
                           VertexLayouts::kVertexChannelsDefault);
        UInt8* p = source.GetDataPtr();
        for (unsigned i = 0; i < kConvertVertices; ++i, p += source.GetStream(0).stride)
        {
            // The three components take different paths in the conversion: normal halves from 1 up
            // to just under 2, subnormal halves with a zero exponent, and negative values from -1
            // downwards.
            const UInt16 h[3] = {(UInt16)(0x3C00 + i % 1024), (UInt16)(0x0001 + i % 512),
                                 (UInt16)(0xBC00 + i % 64)};
            memcpy(p, h, 6);
            // Red reaches 299 / 256, above 1, and blue is below 0, so the clamp at both ends is
            // exercised.
            const float c[4] = {(float)(i % 300) / 256.0f, 0.5f, -0.1f, 1.0f};
            memcpy(p + source.GetChannel(kShaderChannelColor).offset, c, 16);
        }
    }
};

float PlainHalfToFloat(UInt16 h)
{
    const UInt32 sign = (UInt32)(h & 0x8000) << 16;
    const UInt32 exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    UInt32 bits;
    // A zero exponent means zero or a subnormal, worth mantissa * 2^-24. Float can hold these as
    // normal numbers, so the multiplication does the normalising, and the sign is added afterwards
    // so that -0 survives.
    if (exponent == 0)
    {
        const float v = (float)mantissa * (1.0f / 16777216.0f);
        memcpy(&bits, &v, 4);
        bits |= sign;
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

void BM_VertexConvertOrvex(benchmark::State& state)
{
    ConvertFixture f;
    for (auto _ : state)
    {
        CopyVertexDataChannels(kConvertVertices, f.source.GetChannelMask(), f.source, f.destination);
        benchmark::DoNotOptimize(f.destination.GetDataPtr());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kConvertVertices);
}
BENCHMARK(BM_VertexConvertOrvex)->Name("VertexConvert/OrvexCopyChannels")->Unit(benchmark::kMicrosecond);

void BM_VertexConvertPlain(benchmark::State& state)
{
    ConvertFixture f;
    // Strides and colour offsets are asked for rather than assumed, as the layout may pad.
    // Positions are taken to start at offset 0, and both channels to share stream 0.
    const int ss = f.source.GetStream(0).stride, ds = f.destination.GetStream(0).stride;
    const int sc = f.source.GetChannel(kShaderChannelColor).offset;
    const int dc = f.destination.GetChannel(kShaderChannelColor).offset;
    for (auto _ : state)
    {
        const UInt8* s = f.source.GetDataPtr();
        UInt8* d = f.destination.GetDataPtr();
        for (unsigned i = 0; i < kConvertVertices; ++i, s += ss, d += ds)
        {
            for (int v = 0; v < 3; ++v)
            {
                UInt16 h;
                memcpy(&h, s + v * 2, 2);
                const float x = PlainHalfToFloat(h);
                memcpy(d + v * 4, &x, 4);
            }
            for (int v = 0; v < 4; ++v)
            {
                float x;
                memcpy(&x, s + sc + v * 4, 4);
                // Clamping comes before scaling, since a value outside 0..1 would not fit a byte.
                // After it, -0.1 gives 0 and 0.5 gives 128.
                x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
                d[dc + v] = (UInt8)(int)(x * 255.0f + 0.5f);
            }
        }
        benchmark::DoNotOptimize(f.destination.GetDataPtr());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kConvertVertices);
}
BENCHMARK(BM_VertexConvertPlain)->Name("VertexConvert/PlainLoop")->Unit(benchmark::kMicrosecond);

// 1,000 meshes of 300 vertices: position, normal, colour and uv (36 bytes).
const int kBatchMeshes = 1000, kBatchVertices = 300, kBatchStride = 36;

struct BatchFixture
{
    std::vector<UInt8> source, destination;
    std::vector<Matrix4x4f> matrices;
    BatchFixture()
        : source((size_t)kBatchVertices * kBatchStride)
        , destination((size_t)kBatchVertices * kBatchStride)
        , matrices(kBatchMeshes)
    {
        // Fills all 36 bytes of each vertex with small floats, from 0 to 0.96. The colour and uv
        // bytes need no meaning, because they are only copied.
        for (size_t i = 0; i < source.size() / 4; ++i)
        {
            const float v = (float)(i % 97) * 0.01f;
            memcpy(&source[i * 4], &v, 4);
        }
        for (int m = 0; m < kBatchMeshes; ++m)
        {
            matrices[(size_t)m].SetTranslate(Vector3f((float)m, 1.0f, 2.0f));
            // An off-diagonal entry makes the 3x3 part more than an identity, so normals change as
            // well as positions.
            matrices[(size_t)m].Get(0, 1) = 0.25f;
        }
    }
};

void BM_BatchTransformOrvex(benchmark::State& state)
{
    BatchFixture f;
    for (auto _ : state)
    {
        // Uses the layout the glm loop writes out: position at 0, normal at 12, and 12 further
        // bytes from offset 24 that are copied unchanged.
        for (int m = 0; m < kBatchMeshes; ++m)
            TransformVerticesStridedREF(f.destination.data(), f.matrices[(size_t)m], kBatchVertices,
                                        f.source.data(), 12, -1, kBatchStride, f.source.data() + 24,
                                        kBatchStride, 12, 0);
        benchmark::DoNotOptimize(f.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatchMeshes * kBatchVertices);
}
BENCHMARK(BM_BatchTransformOrvex)
    ->Name("BatchTransform/OrvexTransformVerticesStridedREF")
    ->Unit(benchmark::kMicrosecond);

void BM_BatchTransformGlm(benchmark::State& state)
{
    BatchFixture f;
    std::vector<glm::mat4> matrices(kBatchMeshes);
    // A raw copy works because both types hold 16 floats column by column; it is done once,
    // outside the timing.
    for (int m = 0; m < kBatchMeshes; ++m)
        memcpy(&matrices[(size_t)m], f.matrices[(size_t)m].GetPtr(), sizeof(glm::mat4));
    for (auto _ : state)
    {
        for (int m = 0; m < kBatchMeshes; ++m)
        {
            const glm::mat4& mat = matrices[(size_t)m];
            // Just the upper 3x3 part, with no inverse transpose and no renormalising. Normals
            // therefore ignore the translation, which positions pick up through w = 1.
            const glm::mat3 normalMatrix(mat);
            const UInt8* s = f.source.data();
            UInt8* d = f.destination.data();
            for (int i = 0; i < kBatchVertices; ++i, s += kBatchStride, d += kBatchStride)
            {
                glm::vec3 p, n;
                memcpy(&p, s, 12);
                memcpy(&n, s + 12, 12);
                const glm::vec3 tp = glm::vec3(mat * glm::vec4(p, 1.0f));
                const glm::vec3 tn = normalMatrix * n;
                memcpy(d, &tp, 12);
                memcpy(d + 12, &tn, 12);
                memcpy(d + 24, s + 24, 12);
            }
        }
        benchmark::DoNotOptimize(f.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatchMeshes * kBatchVertices);
}
BENCHMARK(BM_BatchTransformGlm)->Name("BatchTransform/GlmAffineLoop")->Unit(benchmark::kMicrosecond);
} // namespace

// Defines main, so it has to stay outside the unnamed namespace. It runs the benchmarks registered
// by every file linked into the program, and a second one in the same binary would clash.
BENCHMARK_MAIN();
