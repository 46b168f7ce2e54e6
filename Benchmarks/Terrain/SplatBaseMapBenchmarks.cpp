// SplatBaseMap: the splat database's base map, 2048 x 2048, blended from 8 layers of 1024 x 1024
// textures tiled over the terrain and a pair of 1024 x 1024 alphamaps (the whole regeneration:
// the weights read from the alphamaps, each layer's mip read, the blend, the mip chain and the
// upload), beside the same 16.16 stepping and blend as a plain loop over the same texels and
// weights prepared outside the timing. Goal: at most 1.2 times the plain loop.
#include "Benchmarks/Terrain/TerrainBenchmarkEngine.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/TerrainData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// GetFixture sets up the splat database with generated textures and weights, then derives from the
// same prototypes the mip, step and offset that the plain loop needs for each layer. One benchmark
// has the database regenerate its base map; the other runs BlendPlain over the prepared arrays
// into the fixture's own output. The mip choice and fixed-point steps in the fixture must stay in
// line with the database's, or the two rows measure different work.
const int kBase = 2048, kLayers = 8, kSide = 1024, kAlpha = 1024;

// Positions and steps are 16.16 fixed point: the texel number is in the high 16 bits and the
// fraction in the low 16.
struct PlainLayer
{
    std::vector<UInt32> texels;
    int w = 0;
    UInt32 uMask = 0, vMask = 0;
    int uStep = 0, vStep = 0, uOffset = 0, v0 = 0;
};

struct Fixture
{
    TerrainData* data = nullptr;
    std::vector<PlainLayer> layers;
    // One byte per layer, with the eight bytes of an alphamap texel side by side.
    std::vector<UInt8> weights;
    std::vector<UInt32> out;
};

Fixture& GetFixture()
{
    static Fixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    fixture = new Fixture();
    StartTerrainBenchmarkEngine();
    TerrainData& data = NewBenchmarkTerrainData();
    data.GetHeightmap().SetResolution(33);
    data.GetHeightmap().SetSize(Vector3f(1000.0f, 100.0f, 1000.0f));
    fixture->data = &data;
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.Init(kAlpha, kBase);
    std::vector<SplatPrototype> prototypes;
    for (int l = 0; l < kLayers; ++l)
    {
        Texture2D& texture = *CreateTexture2DFromCode(kMemBaseObject);
        texture.InitTexture(kSide, kSide, kTexFormatRGBA32, 1, 1, 0);
        UInt8* bytes = texture.GetRawImageData();
        for (size_t i = 0; i < (size_t)kSide * kSide * 4; ++i)
            bytes[i] = (UInt8)(i * 7 + l * 31);
        // Has to follow the byte writes, since the smaller mips are computed from the top level.
        texture.RebuildMipMap();
        SplatPrototype prototype;
        prototype.texture = PPtr<Texture2D>(&texture);
        prototype.tileSize = Vector2f(12.0f + l, 15.0f + l);
        prototype.tileOffset = Vector2f(1.0f * l, 2.0f * l);
        prototypes.push_back(prototype);
    }
    splats.SetSplatPrototypes(prototypes);
    // Smoothly varying weights over both alphamaps.
    std::vector<float> weights((size_t)kAlpha * kAlpha * kLayers);
    for (int z = 0; z < kAlpha; ++z)
        for (int x = 0; x < kAlpha; ++x)
            for (int l = 0; l < kLayers; ++l)
                weights[((size_t)z * kAlpha + x) * kLayers + l] =
                    0.5f + 0.5f * std::sin(x * 0.01f * (l + 1) + z * 0.013f) / kLayers;
    splats.SetAlphamaps(0, 0, kAlpha, kAlpha, weights.data());
    splats.RecalculateBasemap(false);

    // The peer's inputs: the same mip of each layer, stepped the same way, and the byte weights.
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    // Read back from the database rather than converted from the floats above, so the plain loop
    // blends the weights as the database returns them.
    splats.GetAlphamaps(bytes, true);
    fixture->weights.assign(bytes.begin(), bytes.end());
    const Vector3f size = data.GetHeightmap().GetSize();
    for (const SplatPrototype& prototype : prototypes)
    {
        Texture2D* texture = prototype.texture;
        PlainLayer layer;
        const float tilesX = size.x / prototype.tileSize.x, tilesZ = size.z / prototype.tileSize.y;
        // Layer texels per base map texel, as an area. For layer 0, a tile of 12 x 15 covers 24 x
        // 30 base texels, so q is 1048576 / 720 = 1456. The inner max keeps a tile smaller than
        // one base texel from causing a division by zero.
        const int q = (kSide * kSide) / (std::max(1, (int)(kBase / tilesX)) * std::max(1, (int)(kBase / tilesZ)));
        // Each mip has a quarter of the texels, so the level is half the base-2 logarithm: 1456
        // gives 5.25, cut to mip 5, which is 32 x 32.
        const int m = std::max(0, std::min((int)(std::log2((float)std::max(q, 1)) * 0.5f), texture->CountDataMipmaps() - 1));
        const int w = kSide >> m, h = kSide >> m;
        layer.texels.resize((size_t)w * h);
        texture->GetPixels32(m, reinterpret_cast<ColorRGBA32*>(layer.texels.data()), w * h);
        layer.w = w;
        // All ones below the width, so an AND wraps the position back into the tile. This only
        // works because mip sides are powers of two.
        layer.uMask = ((UInt32)w << 16) - 1;
        layer.vMask = ((UInt32)h << 16) - 1;
        // For layer 0 this is 85333, about 1.3 texels of mip 5 for each base texel.
        layer.uStep = (int)((double)tilesX * w / kBase * 65536.0);
        layer.vStep = (int)((double)tilesZ * h / kBase * 65536.0);
        layer.uOffset = (int)((double)(prototype.tileOffset.x / size.x * tilesX * w) * 65536.0);
        // Half a step puts the sample at the centre of the first base row, and the mask wraps the
        // offset into the tile.
        layer.v0 = (int)((UInt32)(layer.vStep / 2 + (int)((double)(prototype.tileOffset.y / size.z * tilesZ * h) * 65536.0)) &
                         layer.vMask);
        fixture->layers.push_back(layer);
    }
    fixture->out.resize((size_t)kBase * kBase);
    return *fixture;
}

void BlendPlain(Fixture& f)
{
    // 1024 to 2048 gives 32768, half a texel, so two neighbouring base rows or columns read the
    // same weights.
    const UInt32 alphaStep = (UInt32)((UInt64)kAlpha * 65536 / kBase);
    UInt32 v[kLayers], u[kLayers];
    for (int l = 0; l < kLayers; ++l)
        v[l] = (UInt32)f.layers[l].v0;
    for (int row = 0; row < kBase; ++row)
    {
        const UInt8* weightRow = f.weights.data() + (size_t)((row * alphaStep) >> 16) * kAlpha * kLayers;
        const UInt32* starts[kLayers];
        for (int l = 0; l < kLayers; ++l)
        {
            // u starts afresh on each row, while v carries on from row to row.
            u[l] = (UInt32)(f.layers[l].uStep / 2 + f.layers[l].uOffset) & f.layers[l].uMask;
            starts[l] = f.layers[l].texels.data() + (size_t)(v[l] >> 16) * f.layers[l].w;
        }
        UInt32* line = f.out.data() + (size_t)row * kBase;
        for (int column = 0; column < kBase; ++column)
        {
            const UInt8* a = weightRow + (size_t)((column * alphaStep) >> 16) * kLayers;
            UInt32 word = 0;
            for (int l = 0; l < kLayers; ++l)
            {
                const UInt32 t = starts[l][u[l] >> 16];
                // Bytes 0 and 2 are multiplied together, as each product is at most 65025 and
                // can't spill into the other; byte 1 is done separately and its product already
                // sits in place. A byte of 200 with weight 128 adds 100. The top byte of the texel
                // is left out.
                word += ((((t & 0x00FF00FFu) * a[l]) >> 8) & 0x00FF00FFu) | ((((t >> 8) & 0xFFu) * a[l]) & 0x0000FF00u);
                u[l] = (u[l] + (UInt32)f.layers[l].uStep) & f.layers[l].uMask;
            }
            line[column] = word;
        }
        // Steps once per base row, after every column has used the row pointers taken from v.
        for (int l = 0; l < kLayers; ++l)
            v[l] = (v[l] + (UInt32)f.layers[l].vStep) & f.layers[l].vMask;
    }
}

void BM_SplatBaseMapOrvex(benchmark::State& state)
{
    Fixture& f = GetFixture();
    SplatDatabase& splats = f.data->GetSplatDatabase();
    for (auto _ : state)
        splats.RecalculateBasemap(false);
}
BENCHMARK(BM_SplatBaseMapOrvex)->Name("SplatBaseMap/Orvex")->Unit(benchmark::kMillisecond);

void BM_SplatBaseMapPlainBlend(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        BlendPlain(f);
        benchmark::DoNotOptimize(f.out.data());
    }
}
BENCHMARK(BM_SplatBaseMapPlainBlend)->Name("SplatBaseMap/PlainBlend")->Unit(benchmark::kMillisecond);
} // namespace
