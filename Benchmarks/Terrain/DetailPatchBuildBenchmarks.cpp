// DetailPatchBuild: one detail patch of 100 x 100 samples holding one object each, 10,000
// instances of a 4-vertex, 6-index grass mesh, built into its mesh (the counting pass, a reseed,
// the noise and two height lookups per instance, the writes into the mesh), beside a plain loop
// writing the same instances' vertices, normals, colours, uvs and indices from roots, scales, yaws,
// normals and tints computed outside the timing. Goal: at most 2 times the plain loop. A third
// row runs that loop with each instance's placement inside the timing (reseed and draws, height,
// noise, tint, yaw, terrain normal, through the same calls as the build): the work the build
// cannot leave out, so the floor beneath the goal.
#include "Benchmarks/Terrain/TerrainBenchmarkEngine.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/PerlinNoise.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/TerrainData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

// Three benchmarks share one fixture, built on the first call to GetFixture, which starts the
// engine, fills a pseudo-random heightmap, sets up a single detail patch and works out each
// instance's placement. The first benchmark has the database build and then destroy a mesh. The
// other two write into the fixture's arrays, which are sized once, so no allocation falls in their
// timing. All three go through samples or instances made from the same grid and grass prototype,
// so a change to one of these inputs has to reach every path, or the rows stop being comparable.
void InstallMeshClass();

namespace
{
const int kSamples = 100;
const Vector3f kSize(1000.0f, 100.0f, 1000.0f);

// One placed grass quad with the results of the random draws and terrain lookups already worked
// out, so that the plain loop only has to transform and copy.
struct Instance
{
    Vector3f root, scale, normal;
    Quaternionf rotation;
    ColorRGBA32 tint;
    // Normalised terrain position from 0 to 1, written unchanged as the second uv of all four
    // vertices.
    Vector2f place;
};

// Instances are the plain loop's input; the vectors after them are output buffers that each
// iteration overwrites from the start.
struct Fixture
{
    TerrainData* data = nullptr;
    std::vector<Instance> instances;
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uvs, uvs1;
    std::vector<UInt16> indices;
};

// Each benchmark calls this before its state loop, which keeps the costly setup out of the timing.
// The fixture is never freed, so references to it stay valid until the process ends.
Fixture& GetFixture()
{
    static Fixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    fixture = new Fixture();
    StartTerrainBenchmarkEngine();
    TerrainData& data = NewBenchmarkTerrainData();
    fixture->data = &data;
    Heightmap& heightmap = data.GetHeightmap();
    heightmap.SetResolution(513);
    heightmap.SetSize(kSize);
    std::vector<float> heights(513 * 513);
    unsigned seed = 7;
    for (float& h : heights)
    {
        // A linear congruential step on wrapping unsigned arithmetic, so every run gets the same
        // terrain. The next line takes bits 8 to 23, since the lowest bits of such a generator
        // repeat after few steps, and maps them to 0 to 1.
        seed = seed * 1103515245u + 12345u;
        h = (float)((seed >> 8) & 0xFFFF) / 65535.0f;
    }
    heightmap.SetHeights(0, 0, 513, 513, heights.data(), false);

    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailResolution(kSamples, kSamples);
    DetailPrototype prototype;
    prototype.renderMode = kDetailMeshGrass;
    // A quad one unit wide and high whose origin is the middle of its bottom edge, so scaling and
    // yaw leave its foot on the instance's root.
    prototype.vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
    prototype.normals.assign(4, Vector3f(0, 0, 1));
    prototype.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    prototype.colors = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255),
                        ColorRGBA32(255, 255, 255, 255), ColorRGBA32(160, 160, 160, 0)};
    prototype.triangles = {0, 1, 2, 2, 3, 0};
    details.m_DetailPrototypes = {prototype};
    DetailPatch& patch = details.m_Patches[0];
    // The patch's single layer refers to prototype 0, the only one in the list above.
    patch.layerIndices = {0};
    patch.numberOfObjects.assign((size_t)kSamples * kSamples, 1);

    // The peer's inputs, placed as the build places them.
    Rand random;
    const float inv = 1.0f / kSamples;
    for (int y = 0; y < kSamples; ++y)
        for (int x = 0; x < kSamples; ++x)
        {
            // Each sample has a seed of its own, so its draws don't depend on the samples before
            // it. Sample x 3, y 2 gets seed 203.
            random.SetSeed((UInt32)(y * kSamples + x));
            Instance instance;
            // The draws must stay in this order, x, then z, then the yaw below, or every placement
            // changes. A draw of 0.5 at x 3 gives nx 0.035, which is 35 units along a 1000 unit
            // side.
            const float nx = random.GetFloat() * inv + x * inv, nz = random.GetFloat() * inv + y * inv;
            instance.root = Vector3f(kSize.x * nx, heightmap.GetInterpolatedHeight(nx, nz), kSize.z * nz);
            // Shifts and scales the noise so that -0.69 becomes 0 and 0.793 becomes 1; a noise
            // value of 0.0515 gives 0.5.
            const float w = (PerlinNoise::Noise(instance.root.x * 10.0f, instance.root.z * 10.0f) + 0.69f) / 1.483f;
            const float r3 = random.GetFloat();
            // A quaternion holds the sine and cosine of half the angle, so r3 times pi stands for
            // a full turn times r3. A draw of 0.25 is a yaw of 90 degrees about the vertical axis.
            instance.rotation = Quaternionf(0.0f, std::sin(r3 * kPI), 0.0f, std::cos(r3 * kPI));
            instance.scale = Vector3f(1.0f + w, 1.0f + w, 1.0f + w);
            instance.normal = heightmap.GetInterpolatedNormal(nx, nz);
            instance.tint = ColorRGBA32((UInt8)(w * 200), 200, (UInt8)(w * 100), 255);
            instance.place = Vector2f(nx, nz);
            fixture->instances.push_back(instance);
        }
    const size_t count = fixture->instances.size();
    // 10,000 instances make 40,000 vertices and 60,000 indices. The highest vertex number, 39,999,
    // still fits a 16-bit index; more than 65,536 vertices would wrap.
    fixture->positions.resize(count * 4);
    fixture->normals.resize(count * 4);
    fixture->colors.resize(count * 4);
    fixture->uvs.resize(count * 4);
    fixture->uvs1.resize(count * 4);
    fixture->indices.resize(count * 6);
    return *fixture;
}

void BM_DetailPatchBuildOrvex(benchmark::State& state)
{
    Fixture& f = GetFixture();
    DetailDatabase& details = f.data->GetDetailDatabase();
    for (auto _ : state)
    {
        Mesh* mesh = details.BuildMesh(0, 0, kSize, kDetailMeshGrass, 1.0f);
        // A build that dropped instances would look faster than it is, so a wrong vertex count
        // ends the run. 40000 is 100 x 100 x 4 and has to follow kSamples and the prototype.
        if (mesh == nullptr || mesh->GetVertexCount() != 40000)
            abort();
        // Every build returns a new mesh, so it is destroyed within the loop to keep meshes from
        // piling up; that cost is part of the measured time.
        DestroySingleObject(mesh);
    }
}
BENCHMARK(BM_DetailPatchBuildOrvex)->Name("DetailPatchBuild/Orvex")->Unit(benchmark::kMillisecond);

void BM_DetailPatchBuildPlainBatch(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const DetailPrototype& prototype = f.data->GetDetailDatabase().GetDetailPrototypes()[0];
    for (auto _ : state)
    {
        size_t v = 0, t = 0;
        for (const Instance& instance : f.instances)
        {
            for (size_t i = 0; i < 4; ++i)
            {
                // Scale comes first, then rotation, then the move to the root. With scale 1.5 the
                // corner (0.5, 1, 0) becomes (0.75, 1.5, 0) before it is turned.
                f.positions[v + i] = instance.root + RotateVectorByQuat(instance.rotation, Scale(prototype.vertices[i], instance.scale));
                f.normals[v + i] = instance.normal;
                const ColorRGBA32& c = prototype.colors[i];
                // Adding 1 to the tint lets a shift stand in for a division by 255: tint 255
                // multiplies by 256 and returns the colour unchanged, while colour 160 with tint
                // 200 gives 160 x 201 >> 8 = 125.
                f.colors[v + i] = ColorRGBA32((UInt8)((c.r * (instance.tint.r + 1u)) >> 8), (UInt8)((c.g * (instance.tint.g + 1u)) >> 8),
                                              (UInt8)((c.b * (instance.tint.b + 1u)) >> 8), (UInt8)((c.a * (instance.tint.a + 1u)) >> 8));
                f.uvs[v + i] = prototype.uvs[i];
                f.uvs1[v + i] = instance.place;
            }
            // Indices are offset by the vertices already written, so the second quad gets 4, 5, 6,
            // 6, 7, 4.
            for (size_t i = 0; i < 6; ++i)
                f.indices[t + i] = (UInt16)(prototype.triangles[i] + v);
            v += 4;
            t += 6;
        }
        // The arrays are not read again, so the compiler is told that their contents are used and
        // can't drop the writes.
        benchmark::DoNotOptimize(f.positions.data());
        benchmark::DoNotOptimize(f.colors.data());
        benchmark::DoNotOptimize(f.indices.data());
    }
}
BENCHMARK(BM_DetailPatchBuildPlainBatch)->Name("DetailPatchBuild/PlainBatch")->Unit(benchmark::kMillisecond);

// The same loop with the placement every instance needs done inside the timing, through the same
// calls: the reseed and draws, the height, the noise, the tint, the yaw and the terrain normal. No
// counting pass and no mesh: what the build cannot go below.
void BM_DetailPatchBuildPlainBatchWithPlacement(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const DetailPrototype& prototype = f.data->GetDetailDatabase().GetDetailPrototypes()[0];
    const Heightmap& heightmap = f.data->GetHeightmap();
    const float inv = 1.0f / kSamples;
    Rand random;
    for (auto _ : state)
    {
        size_t v = 0, t = 0;
        // Rows outside and columns inside, the order in which the fixture stored its instances, so
        // each quad lands in the same array slots as in the plain loop.
        for (int y = 0; y < kSamples; ++y)
            for (int x = 0; x < kSamples; ++x)
            {
                random.SetSeed((UInt32)(y * kSamples + x));
                const float nx = random.GetFloat() * inv + x * inv, nz = random.GetFloat() * inv + y * inv;
                const Vector3f root(kSize.x * nx, heightmap.GetInterpolatedHeight(nx, nz), kSize.z * nz);
                const float w =
                    (PerlinNoise::Noise(root.x * prototype.noiseSpread, root.z * prototype.noiseSpread) + 0.69f) / 1.483f;
                UInt8 tint[4];
                for (int c = 0; c < 4; ++c)
                {
                    const float blend = prototype.dryColor.GetPtr()[c] * (1.0f - w) + prototype.healthyColor.GetPtr()[c] * w;
                    // w itself isn't clamped, so the blend can leave 0 to 1, and converting an
                    // out-of-range float to a byte is undefined. Adding 0.5 rounds to nearest: 0.5
                    // becomes 128.
                    tint[c] = (UInt8)(std::min(1.0f, std::max(0.0f, blend)) * 255.0f + 0.5f);
                }
                // The third draw after the reseed; taking it before the two position draws would
                // move the instance.
                const float r3 = random.GetFloat();
                const Quaternionf rotation(0.0f, std::sin(r3 * kPI), 0.0f, std::cos(r3 * kPI));
                // The noise that picks the colour also picks the size, so w 0 gives the dry colour
                // at minimum size and w 1 the healthy colour at maximum size.
                const float width = prototype.minWidth * (1.0f - w) + prototype.maxWidth * w;
                const float height = prototype.minHeight * (1.0f - w) + prototype.maxHeight * w;
                const Vector3f scale(width, height, width);
                const Vector3f normal = heightmap.GetInterpolatedNormal(nx, nz);
                for (size_t i = 0; i < 4; ++i)
                {
                    f.positions[v + i] = root + RotateVectorByQuat(rotation, Scale(prototype.vertices[i], scale));
                    f.normals[v + i] = normal;
                    const ColorRGBA32& c = prototype.colors[i];
                    f.colors[v + i] = ColorRGBA32((UInt8)((c.r * (tint[0] + 1u)) >> 8), (UInt8)((c.g * (tint[1] + 1u)) >> 8),
                                                  (UInt8)((c.b * (tint[2] + 1u)) >> 8), (UInt8)((c.a * (tint[3] + 1u)) >> 8));
                    f.uvs[v + i] = prototype.uvs[i];
                    f.uvs1[v + i] = Vector2f(nx, nz);
                }
                for (size_t i = 0; i < 6; ++i)
                    f.indices[t + i] = (UInt16)(prototype.triangles[i] + v);
                v += 4;
                t += 6;
            }
        benchmark::DoNotOptimize(f.positions.data());
        benchmark::DoNotOptimize(f.colors.data());
        benchmark::DoNotOptimize(f.indices.data());
    }
}
BENCHMARK(BM_DetailPatchBuildPlainBatchWithPlacement)
    ->Name("DetailPatchBuild/PlainBatchWithPlacement")
    ->Unit(benchmark::kMillisecond);
} // namespace
