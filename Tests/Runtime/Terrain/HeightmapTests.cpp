/*
 * Exercises a terrain heightmap through its public calls: samples go in through SetHeights as
 * floats, are kept as 16-bit integers, and come back as heights, normals, patch errors, bounds and
 * mesh vertices. Each test builds its own Heightmap, sets the resolution and usually a size,
 * writes samples and compares results with numbers worked out by hand or by a local reference. The
 * grid has 16 steps per patch side and one sample more than its steps. Patch data lies level by
 * level, finest first, with the single root patch last.
 */
#include "Runtime/Terrain/Heightmap.h"

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The sample game's heightmap: 33 × 33, v(x, z) = 20·x·z, plus 2000 where x and z are odd, over
// (32, 3.2766, 32), so that a sample's local height is v / 10000.
void FillSample(Heightmap& heightmap)
{
    // The largest sample, at (31, 31), is 19220 + 2000 = 21220, below 32766, so no value of this
    // fill is clamped.
    heightmap.SetResolution(33);
    heightmap.SetSize(Vector3f(32, 3.2766f, 32));
    // SetHeights takes its block with x running fastest, hence the index z * 33 + x.
    std::vector<float> values(33 * 33);
    for (int x = 0; x < 33; ++x)
        for (int z = 0; z < 33; ++z)
            values[(size_t)z * 33 + x] = (20.0f * x * z + ((x & 1) && (z & 1) ? 2000 : 0)) / 32766.0f;
    heightmap.SetHeights(0, 0, 33, 33, values.data(), false);
}

TEST(HeightmapTests, ResolutionsRoundUpToPowersOfTwoOfPatches)
{
    // Each result is 16 times a power of two, plus 1. The step from 33 to 65 lies between 50 and
    // 51, and zero or negative requests get the smallest grid, 33.
    const int cases[][2] = {{0, 33},     {-5, 33},     {33, 33},     {50, 33},     {51, 65},    {129, 129},
                            {500, 513},  {513, 513},   {1000, 1025}, {1025, 1025}, {2049, 2049}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], Heightmap::GetAdjustedSize(c[0])) << c[0];

    Heightmap heightmap(nullptr);
    // 257 samples make 16 × 16 patches at level 0, then 64, 16, 4 and 1 above: 341 errors, and 682
    // values as each patch has a minimum and a maximum.
    heightmap.SetResolution(257);
    EXPECT_EQ(4, heightmap.GetLevels());
    EXPECT_EQ(257, heightmap.GetWidth());
    EXPECT_EQ(66049u, heightmap.GetRawHeights().size());
    EXPECT_EQ(341u, heightmap.GetPrecomputedErrors().size());
    EXPECT_EQ(682u, heightmap.GetMinMaxPatchHeights().size());
    EXPECT_EQ(340, heightmap.GetPatchIndex(0, 0, 4));
    // Level 1 starts after the 256 patches of level 0 and is 8 patches wide, so (1, 2) is 256 + 1
    // + 16 = 273. GetPatchRegion must undo this and report the level's width, 8.
    EXPECT_EQ(256 + 1 + (2 << 3), heightmap.GetPatchIndex(1, 2, 1));
    int px, pz, size;
    heightmap.GetPatchRegion(256 + 1 + (2 << 3), px, pz, size);
    EXPECT_EQ(1, px);
    EXPECT_EQ(2, pz);
    EXPECT_EQ(8, size);

    // Past 4097 samples a side: refused, nothing changes.
    heightmap.SetResolution(5000);
    EXPECT_EQ(257, heightmap.GetWidth());
    EXPECT_EQ(66049u, heightmap.GetRawHeights().size());
}

TEST(HeightmapTests, WrittenValuesRoundToClampedSamples)
{
    Heightmap heightmap(nullptr);
    heightmap.SetResolution(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The block is one sample wide in x and six deep in z, so value k lands at (0, k). Values
    // beyond 0 to 1 clamp, NaN becomes 0, and 0.49999 of a step rounds down to 0.
    const float values[] = {1.0f, 0.49999f / 32766, 1.7f, -0.2f, 0.5f, nan};
    heightmap.SetHeights(0, 0, 1, 6, values, false);
    const SInt16 expected[] = {32766, 0, 32766, 0, 16383, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(expected[k], heightmap.GetRawHeight(0, k)) << k;
    // Reading gives v / 32766 back, not the written float.
    float out[6];
    heightmap.GetHeights(0, 0, 1, 6, out);
    // The comparison is exact, so the expected value multiplies by the rounded reciprocal; a plain
    // division could differ in the last bit.
    EXPECT_EQ(16383 * (1.0f / 32766), out[4]);
    // Indices past the grid clamp to the last sample.
    const float one = 1;
    heightmap.SetHeights(40, 40, 1, 1, &one, false);
    EXPECT_EQ(32766, heightmap.GetRawHeight(32, 32));
    dynamic_array<SInt16> raw(kMemTempAlloc);
    heightmap.ExtractRawHeightData(raw, 0, 0, 2, 3);
    EXPECT_EQ(6u, raw.size());
    EXPECT_EQ(32766, raw[0]);
    EXPECT_EQ(0, raw[1]);
}

TEST(HeightmapTests, InterpolatedHeightsFollowTheCellsDiagonal)
{
    // The cell's samples are 1400 at (10, 7), 3540 at (11, 7), 1600 at (10, 8) and 1760 at (11,
    // 8). With tx > tz the triangle through (11, 7) counts: 1400 + 0.75 · 2140 - 0.25 · 1780 =
    // 2560. Otherwise the one through (10, 8) does: 1400 + 0.75 · 200 + 0.25 · 160 = 1590.
    Heightmap heightmap(nullptr);
    FillSample(heightmap);
    // Cell (10, 7): tx 0.75 > tz 0.25, then tx 0.25 < tz 0.75 (a plain blend gives 0.268375 and
    // 0.171375).
    EXPECT_NEAR(0.2560f, heightmap.GetInterpolatedHeight(0.3359375f, 0.2265625f), 1e-5f);
    EXPECT_NEAR(0.1590f, heightmap.GetInterpolatedHeight(0.3203125f, 0.2421875f), 1e-5f);
    EXPECT_EQ(heightmap.GetHeight(32, 32), heightmap.GetInterpolatedHeight(1, 1));
    EXPECT_EQ(heightmap.GetHeight(10, 7), heightmap.GetInterpolatedHeight(10 / 32.0f, 7 / 32.0f));
    // Non-finite coordinates read sample (0, 0); far ones the clamped edge.
    heightmap.SetHeights(0, 0, 1, 1, std::vector<float>{0.25f}.data(), false);
    const float inf = std::numeric_limits<float>::infinity();
    // One bad coordinate resets both. Zeroing just that axis would read (0, 16), whose height is 0
    // and not that of the 0.25 just written.
    EXPECT_EQ(heightmap.GetHeight(0, 0), heightmap.GetInterpolatedHeight(std::nanf(""), 0.5f));
    EXPECT_EQ(heightmap.GetHeight(0, 0), heightmap.GetInterpolatedHeight(0.5f, inf));
    EXPECT_EQ(heightmap.GetHeight(32, 32), heightmap.GetInterpolatedHeight(1e30f, 1e30f));
}

TEST(HeightmapTests, NormalsAndSteepness)
{
    Heightmap heightmap(nullptr);
    heightmap.SetResolution(0);
    heightmap.SetSize(Vector3f(32, 32766.0f / 1024, 32));
    // One unit of height per sample along x: a 45-degree slope facing -x.
    std::vector<float> values(33 * 33);
    for (int x = 0; x < 33; ++x)
        for (int z = 0; z < 33; ++z)
            values[(size_t)z * 33 + x] = x * 1024 / 32766.0f;
    // Column 32 would be 32768 and clamps to 32766, so the slope is exact only short of that edge;
    // the reads below stay away from it.
    heightmap.SetHeights(0, 0, 33, 33, values.data(), false);
    // The Sobel weights 1, 2, 1 add up to 4. Inside, neighbours two samples apart differ by 2,
    // giving (-8, 8, 0) before normalising; at x = 0 they differ by 1, giving (-4, 8, 0), of
    // length sqrt(80).
    const Vector3f n = heightmap.CalculateNormalSobel(10, 10);
    EXPECT_NEAR(-std::sqrt(0.5f), n.x, 1e-5f);
    EXPECT_NEAR(std::sqrt(0.5f), n.y, 1e-5f);
    EXPECT_NEAR(0, n.z, 1e-6f);
    EXPECT_NEAR(45.0f, heightmap.GetSteepness(0.4f, 0.6f), 1e-3f);
    // At the edge the clamp halves the difference.
    EXPECT_NEAR(-4 / std::sqrt(80.0f), heightmap.CalculateNormalSobel(0, 5).x, 1e-5f);
}

TEST(HeightmapTests, InterpolatedNormalsBlendTheCornersSobelNormalsToTheBit)
{
    // Pseudo-random samples with a flat block (zero slopes, whose negation is -0) over a
    // non-square size, read inside the grid, on its lines and along its clamped edges.
    Heightmap heightmap(nullptr);
    heightmap.SetResolution(65);
    heightmap.SetSize(Vector3f(300, 57, 170));
    std::vector<float> values(65 * 65);
    unsigned seed = 3;
    for (int z = 0; z < 65; ++z)
        for (int x = 0; x < 65; ++x)
        {
            // Unsigned overflow wraps by definition, so the sequence is the same on every run.
            seed = seed * 1103515245u + 12345u;
            values[(size_t)z * 65 + x] = x > 40 && z > 40 ? 0.25f : (float)((seed >> 8) & 0xFFFF) / 65535.0f;
        }
    heightmap.SetHeights(0, 0, 65, 65, values.data(), false);
    // The order of the operations matters here, as regrouping the blend could change the last
    // bits. At coordinate 1 the cell index is 64 and the far corner is 65, which relies on
    // CalculateNormalSobel clamping its indices.
    const auto reference = [&](float x, float z) {
        const float fx = x * 64, fz = z * 64;
        const int ix = (int)fx, iz = (int)fz;
        const float tx = fx - (float)ix, tz = fz - (float)iz;
        const Vector3f a = heightmap.CalculateNormalSobel(ix, iz), b = heightmap.CalculateNormalSobel(ix + 1, iz);
        const Vector3f c = heightmap.CalculateNormalSobel(ix, iz + 1), d = heightmap.CalculateNormalSobel(ix + 1, iz + 1);
        return Normalize((a * (1 - tx) + b * tx) * (1 - tz) + (c * (1 - tx) + d * tx) * tz);
    };
    std::vector<Vector2f> points;
    for (int i = 0; i <= 400; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        points.push_back(Vector2f((float)(seed & 0xFFFF) / 65536.0f, (float)(seed >> 16) / 65536.0f));
    }
    // Each position is tried on both axes, since the edge cases of x and z are separate.
    for (float at : {0.0f, 1.0f / 64, 2.0f / 64, 0.5f, 0.75f, 62.0f / 64, 62.5f / 64, 63.0f / 64, 1.0f})
        for (float other : {0.3f, 0.0f, 0.99f})
        {
            points.push_back(Vector2f(at, other));
            points.push_back(Vector2f(other, at));
        }
    for (const Vector2f& p : points)
    {
        const Vector3f got = heightmap.GetInterpolatedNormal(p.x, p.y), want = reference(p.x, p.y);
        // Comparing bytes tells -0 from 0, which == would treat as equal.
        EXPECT_EQ(0, memcmp(&got, &want, sizeof(got))) << p.x << " " << p.y << ": " << got.x << " " << got.y << " "
                                                       << got.z << " against " << want.x << " " << want.y << " " << want.z;
    }
}

TEST(HeightmapTests, PatchErrorsAndRangesUseTheCoarseGrid)
{
    Heightmap heightmap(nullptr);
    heightmap.SetResolution(0); // levels 1: patches 0..3 of level 0, root 4
    heightmap.SetSize(Vector3f(32, 2, 32));
    const float one = 1;
    heightmap.SetHeights(1, 1, 1, 1, &one, false);
    // (1, 1) is not on the root's every-other-sample grid: all error, no range.
    EXPECT_NEAR(2.0f, heightmap.GetMaximumHeightError(0, 0, 1), 1e-6f);
    // Level 0 uses every sample, so it has no error even with the spike inside.
    EXPECT_EQ(0.0f, heightmap.GetMaximumHeightError(0, 0, 0));
    EXPECT_EQ(0.0f, heightmap.GetMinMaxPatchHeights()[2 * 4 + 1]);
    // The stored ranges are normalised, so the peak is 1 here but 2 world units in the box below,
    // which spans heights 0 to 2.
    EXPECT_EQ(1.0f, heightmap.GetMinMaxPatchHeights()[1]);
    const AABB patch = heightmap.GetBounds(0, 0, 0);
    EXPECT_EQ(Vector3f(8, 1, 8), patch.m_Center);
    EXPECT_EQ(Vector3f(8, 1, 8), patch.m_Extent);
    EXPECT_EQ(Vector3f(16, 0, 16), heightmap.GetBounds().m_Center);
}

TEST(HeightmapTests, DelayedWritesInvalidateExactlyTheTouchedPatches)
{
    Heightmap delayed(nullptr), direct(nullptr);
    for (Heightmap* heightmap : {&delayed, &direct})
    {
        heightmap->SetResolution(65); // levels 2: 16 + 4 + 1 patches
        heightmap->SetSize(Vector3f(64, 10, 64));
    }
    const float values[] = {0.3f, 0.9f};
    delayed.SetHeights(20, 20, 1, 2, values, true);
    direct.SetHeights(20, 20, 1, 2, values, false);
    std::vector<int> invalid;
    // An infinite error marks a patch that still has to be recomputed.
    for (int i = 0; i < 21; ++i)
        if (std::isinf(delayed.GetPrecomputedErrors()[(size_t)i]))
            invalid.push_back(i);
    // Level 0 patch (1, 1), level 1 patch (0, 0), the root.
    EXPECT_EQ((std::vector<int>{5, 16, 20}), invalid);
    // The height range is already up to date after a delayed write; just the errors wait.
    EXPECT_EQ(direct.GetMinMaxPatchHeights()[2 * 5 + 1], delayed.GetMinMaxPatchHeights()[2 * 5 + 1]);
    dynamic_array<int> recomputed(kMemTempAlloc);
    delayed.RecomputeInvalidPatches(recomputed);
    EXPECT_EQ(invalid, std::vector<int>(recomputed.begin(), recomputed.end()));
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(direct.GetPrecomputedErrors()[(size_t)i], delayed.GetPrecomputedErrors()[(size_t)i]) << i;
    // With nothing left invalid, the call must also empty the list filled by the previous one.
    delayed.RecomputeInvalidPatches(recomputed);
    EXPECT_TRUE(recomputed.empty());

    // A write on a patch border touches the patches on both sides, by the one-step margin.
    delayed.SetHeights(32, 5, 1, 1, values, true);
    // x = 32 is the last sample of patch 1 and the first of patch 2, while patch 0 ends at 16 and
    // stays valid.
    EXPECT_TRUE(std::isinf(delayed.GetPrecomputedErrors()[1]));
    EXPECT_TRUE(std::isinf(delayed.GetPrecomputedErrors()[2]));
    EXPECT_FALSE(std::isinf(delayed.GetPrecomputedErrors()[0]));
}

TEST(HeightmapTests, PatchVertices)
{
    Heightmap heightmap(nullptr);
    FillSample(heightmap);
    std::vector<Vector3f> vertices(289), normals(289);
    std::vector<Vector2f> uvs(289);
    // The strides are in bytes, here those of tightly packed arrays. The level 1 patch covers 33
    // samples with 17 vertices a side, 289 in all, so it takes every second sample.
    heightmap.FillPatchVertices(vertices.data(), sizeof(Vector3f), normals.data(), sizeof(Vector3f), uvs.data(),
                                sizeof(Vector2f), 0, 0, 1, nullptr);
    // Element m × 17 + i is sample (2m, 2i) of the root patch.
    const Vector3f v = vertices[3 * 17 + 5];
    EXPECT_EQ(6.0f, v.x);
    EXPECT_EQ(10.0f, v.z);
    EXPECT_NEAR(heightmap.GetHeight(6, 10), v.y, 1e-7f);
    EXPECT_EQ(Vector2f(6 / 32.0f, 10 / 32.0f), uvs[3 * 17 + 5]);
    EXPECT_EQ(heightmap.CalculateNormalSobel(6, 10), normals[3 * 17 + 5]);
    float corners[4] = {0, 1, 2, 3};
    // Corner 1 lies along the first fraction and corner 2 along the second; swapping them would
    // give 1.75 instead of 1.25.
    EXPECT_EQ(0 + 0.75f * 1 + 0.25f * 2, Heightmap::Bilerp(corners, 0.75f, 0.25f));
}
} // namespace
