/*
 * Checks the cube map filter at three depths: its weight tables and cone formulas against
 * hand-worked numbers, its texel boxes on a small face, and whole mip chains against independent
 * results. The chain tests create a job queue first, then fill a random source cube and filter it
 * level by level. One compares the levels with a plain loop over the source texels, another with
 * the same steps run in turn. Equal size and seed give equal sources, which lets separately built
 * chains be compared bit for bit.
 */
#include "Runtime/Graphics/CubemapFilter.h"

#include "Runtime/Threads/JobQueue.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// The global job queue with workers - 1 worker threads (the waiting caller is the last worker).
class CubeFilterWorkers
{
  public:
    // The core count is overridden before the queue is created, because the queue takes its number
    // of threads from it.
    explicit CubeFilterWorkers(int workers)
    {
        systeminfo::OverrideNumberOfCores(workers);
        CreateJobQueue();
    }
    // Undoes the constructor in reverse order. A failed ASSERT returns from the test early, and
    // this still takes the global queue down before the next test creates its own.
    ~CubeFilterWorkers()
    {
        DestroyJobQueue();
        systeminfo::OverrideNumberOfCores(0);
    }
};

// A random source cube and a chain of levels halving down to 1 texel.
struct CubeFilterChain
{
    CImageSurface source[6];
    std::vector<CImageSurface> chain;
    int levels;

    // The random values are drawn face by face from the seed alone, so two chains with the same
    // size and seed start from identical sources.
    CubeFilterChain(int size, unsigned seed)
        : chain(0)
        , levels(0)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (int face = 0; face < 6; ++face)
        {
            source[face].Init(size, size, 4);
            for (int i = 0; i < size * size * 4; ++i)
                source[face].data[i] = value(random);
        }
        // Size 8 gives 8, 4, 2, 1, so 4 levels; size 16 gives 5.
        for (int s = size; s >= 1; s /= 2)
            ++levels;
        chain = std::vector<CImageSurface>(levels * 6);
        for (int level = 0; level < levels; ++level)
            for (int face = 0; face < 6; ++face)
                chain[level * 6 + face].Init(size >> level, size >> level, 4);
    }
    // The six faces of a level lie next to each other, so the pointer serves as a CImageSurface[6]
    // argument. The level must be below levels.
    CImageSurface* Level(int level) { return &chain[level * 6]; }
    // Joins the levels in order, with level 0 first, so a comparison of two results covers whole
    // chains. It reads four floats per texel, so surfaces must have four channels when this is
    // called.
    std::vector<float> Floats() const
    {
        std::vector<float> all;
        for (const CImageSurface& s : chain)
            all.insert(all.end(), s.data, s.data + s.width * s.height * 4);
        return all;
    }
};

// Every source texel visited, with the filter's own weights (filter 3 with solid angles).
void CubeFilterBruteForce(CImageSurface src[6], CImageSurface dst[6], float coneAngle)
{
    const int srcSize = src[0].width, dstSize = dst[0].width;
    PrecomputeContext ctx;
    PrecomputeFilterLookupTables(&ctx, 3, srcSize, coneAngle, 0);
    const float angle = GetEffectiveFilterAngle(srcSize, coneAngle);
    // Turns degrees into radians. The cosine falls as the angle grows, so a dot product at or
    // above the threshold lies inside the cone: a 90 degree cone has a half angle of 45 and a
    // threshold of about 0.707.
    const float threshold = cosf(angle * 0.0174533f);
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < dstSize; ++v)
            for (int u = 0; u < dstSize; ++u)
            {
                float dir[3];
                TexelCoordToVect(face, (float)u, (float)v, dstSize, dir, 0);
                double sum[4] = {}, total = 0.0;
                for (int f = 0; f < 6; ++f)
                    for (int t = 0; t < srcSize * srcSize; ++t)
                    {
                        // The first three floats are the source texel's unit direction and the
                        // fourth is its solid angle.
                        const float* n = ctx.normalizer[f].data + t * 4;
                        const float d = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
                        if (d < threshold)
                            continue;
                        // The table is indexed by cosine, not by angle: a dot product of 1 reads
                        // entry 4095 and 0.5 reads entry 2047. The lower bound of 0 matters for
                        // cones of 180 degrees, whose threshold is about 0.
                        const float w = n[3] * ctx.angleWeightLUT[std::max(0, (int)(d * 4095.0f))];
                        for (int c = 0; c < 4; ++c)
                            sum[c] += src[f].data[t * 4 + c] * w;
                        total += w;
                    }
                float* out = dst[face].GetSurfaceTexelPtr(u, v);
                // Dividing by the summed weights gives a weighted mean, so neither the table nor
                // the solid angles need to add up to 1.
                for (int c = 0; c < 4; ++c)
                    out[c] = (float)(sum[c] / total);
            }
}

CubemapgenOptions CubeFilterGaussianOptions()
{
    CubemapgenOptions options;
    options.filterType = 3;
    options.useSolidAngle = true;
    // Indexed by level. Level 0 is copied rather than filtered, so its angle has no effect on the
    // result.
    const float angles[4] = {0, 90, 180, 180};
    std::copy(angles, angles + 4, options.coneAngles);
    return options;
}

TEST(CubemapFilterTest, AngleWeightTables)
{
    // No weight is negative, so an entry left unwritten would show up as -1.
    std::vector<float> table(4096, -1.0f);
    BuildAngleWeightLUT(table.data(), 4096, 3, 45.0f);
    EXPECT_FLOAT_EQ(1.0f, table[4095]); // angle 0
    // The entry whose angle is closest to a = 45 degrees: exp(-4.5) there (sigma = a / 3).
    const int atA = (int)lround(cos(M_PI / 4) * 4095);
    EXPECT_NEAR(expf(-4.5f), table[atA], 1e-3f);
    // Type 1 falls in a straight line from 1 at angle 0 to 0 at a, so 22.5 degrees, half of 45,
    // must give 0.5.
    BuildAngleWeightLUT(table.data(), 4096, 1, 45.0f);
    EXPECT_FLOAT_EQ(1.0f, table[4095]);
    EXPECT_EQ(0.0f, table[0]); // 90 degrees is past a
    EXPECT_NEAR(0.5f, table[(int)lround(cos(M_PI / 8) * 4095)], 1e-3f);
    // These types have no angle table, and the call must leave the buffer as it was.
    for (int type : {0, 2, 4})
    {
        std::vector<float> untouched(16, -1.0f);
        BuildAngleWeightLUT(untouched.data(), 16, type, 45.0f);
        EXPECT_EQ(std::vector<float>(16, -1.0f), untouched);
    }
    // The effective angle is half the cone, at most 90: 200 gives 90 and 60 gives 30. A cone of 0
    // still gets about one texel's width, atan(1/8) or 7.1 degrees at size 8.
    EXPECT_FLOAT_EQ(90.0f, GetEffectiveFilterAngle(8, 200.0f));
    EXPECT_FLOAT_EQ(30.0f, GetEffectiveFilterAngle(8, 60.0f));
    EXPECT_FLOAT_EQ((float)atan2(1.0, 8.0) * 57.29578f, GetEffectiveFilterAngle(8, 0.0f));
}

TEST(CubemapFilterTest, LevelConesAndPowers)
{
    struct Case
    {
        int filterType, lightingModel;
        // Stored as the level's cone angle entry. Filter type 4 reads it as a power and derives
        // the cone from it; type 3 reads it as the cone in degrees and derives the power.
        float p;
        float cone, power; // expected
    };
    // In the third row the power 64 becomes 64 / 4 = 16, while the cone still comes from 64: 2
    // acos(0.001^(1/64)) is about 52.29 degrees. In the fourth, 90 / 180 + 0.00001 is 0.50001,
    // which gives a power of about 31.
    const Case cases[] = {
        {4, 0, 1.0f, 179.885f, 1.0f},       // 2 acos(0.001): the lobe of power 1 at 0.001
        {4, 0, 8192.0f, 4.70522f, 4096.0f}, // power capped, cone from the uncapped value
        {4, 2, 64.0f, 52.2886f, 16.0f},     // lighting models 2 and 3 quarter the power
        {3, 0, 90.0f, 90.0f, 2.0f / powf(0.50001f, 4.0f) - 1.0f},
        {3, 3, 180.0f, 180.0f, 0.25f * (2.0f / powf(1.00001f, 4.0f) - 1.0f)},
    };
    for (const Case& c : cases)
    {
        CubemapgenOptions options;
        options.filterType = c.filterType;
        options.lightingModel = c.lightingModel;
        options.coneAngles[2] = c.p;
        float cone = 0, power = 0;
        GetMipLevelConeAndPower(options, 2, cone, power);
        EXPECT_NEAR(c.cone, cone, 1e-3f * c.cone) << c.filterType << " " << c.p;
        EXPECT_NEAR(c.power, power, 1e-5f * c.power) << c.filterType << " " << c.p;
    }
}

TEST(CubemapFilterTest, ExtentsSpillOntoNeighbours)
{
    const int size = 8;
    CBBoxInt32 boxes[6];
    const float centre[3] = {1, 0, 0}; // texel (3, 3) of +X
    DetermineFilterExtents(centre, size, 1, boxes);
    EXPECT_EQ(2, boxes[0].minX);
    EXPECT_EQ(4, boxes[0].maxX);
    EXPECT_EQ(4, boxes[0].maxY);
    for (int face = 1; face < 6; ++face)
        EXPECT_TRUE(boxes[face].Empty()) << face;

    // Texel (0, 1) of +X with radius 2: 2 texels over the left edge onto +Z's right edge and 1 over
    // the top edge onto +Y's right edge, whose texel order runs the other way.
    float dir[3];
    TexelCoordToVect(0, 0, 1, size, dir, 0);
    // The boxes still hold the first call's extents, which would widen the next result.
    ClearFilterExtents(boxes);
    DetermineFilterExtents(dir, size, 2, boxes);
    // Column 0 with radius 2 spans -2 to 2 and row 1 spans -1 to 3; the parts below 0 are cut off
    // here and go to the neighbours.
    EXPECT_EQ(0, boxes[0].minX);
    EXPECT_EQ(2, boxes[0].maxX);
    EXPECT_EQ(0, boxes[0].minY);
    EXPECT_EQ(3, boxes[0].maxY);
    EXPECT_EQ(5, boxes[4].minX); // size - 1 - 2
    EXPECT_EQ(7, boxes[4].maxX);
    EXPECT_EQ(0, boxes[4].minY);
    EXPECT_EQ(3, boxes[4].maxY);
    EXPECT_EQ(6, boxes[2].minX); // size - 1 - 1
    EXPECT_EQ(7, boxes[2].maxX);
    EXPECT_EQ(5, boxes[2].minY); // x span 0..2 of +X mirrored
    EXPECT_EQ(7, boxes[2].maxY);
    EXPECT_TRUE(boxes[1].Empty());

    // More overflow than the face is wide takes in the opposite face.
    ClearFilterExtents(boxes);
    DetermineFilterExtents(centre, size, 20, boxes);
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(0, boxes[face].minX) << face;
        EXPECT_EQ(7, boxes[face].maxY) << face;
    }
}

TEST(CubemapFilterTest, TexelWithoutWeightTakesTheNearestSource)
{
    CubeFilterChain cube(4, 3);
    PrecomputeContext ctx;
    PrecomputeFilterLookupTables(&ctx, 3, 4, 10.0f, 0);
    CBBoxInt32 boxes[6]; // empty: nothing is visited
    // The largest component is -y, so the nearest texel lies on face 3. The direction is not
    // normalised.
    const float dir[3] = {0.2f, -1, 0.3f};
    float out[4];
    ProcessFilterExtents(dir, 0.9f, boxes, ctx.normalizer, cube.source, out, 3, true, 1.0f, 0, ctx);
    const float* nearest = GetCubeMapTexelPtr(dir, cube.source);
    // Compared as bytes: the fallback is a plain copy of the four channels, not a weighted result.
    EXPECT_EQ(0, memcmp(nearest, out, sizeof(out)));
}

// The chain through the job queue matches a filter visiting every source texel, and the number
// of workers changes no bit.
TEST(CubemapFilterTest, MipChainMatchesBruteForceOnAnyWorkers)
{
    std::vector<float> byWorkers[2];
    const int workers[2] = {1, 8};
    std::vector<float> progress;
    for (int run = 0; run < 2; ++run)
    {
        // Lives for one pass of the loop, so the first queue is gone before the second is created.
        CubeFilterWorkers queue(workers[run]);
        CubeFilterChain cube(8, 21);
        CubemapgenOptions options = CubeFilterGaussianOptions();
        options.progressUserData = &progress;
        // Captures nothing and reaches the vector through the user data pointer. The push takes no
        // lock, so reports must arrive one at a time.
        options.progressCallback = [](float value, void* data)
        { static_cast<std::vector<float>*>(data)->push_back(value); };
        ASSERT_TRUE(FilterCubeMapMipChain(cube.source, cube.chain.data(), cube.levels, options));
        byWorkers[run] = cube.Floats();
        // One run against the reference is enough, since the other must equal it exactly.
        if (run > 0)
            continue;
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(0, memcmp(cube.source[face].data, cube.Level(0)[face].data, 64 * 16));
        for (int level = 1; level < cube.levels; ++level)
        {
            CImageSurface reference[6];
            for (int face = 0; face < 6; ++face)
                reference[face].Init(8 >> level, 8 >> level, 4);
            // Each level is filtered from the level above it, not from the source, so the
            // reference starts from the chain's own previous level and differences do not add up.
            CubeFilterBruteForce(cube.Level(level - 1), reference, options.coneAngles[level]);
            for (int face = 0; face < 6; ++face)
                for (int i = 0; i < reference[face].width * reference[face].height * 4; ++i)
                    EXPECT_NEAR(reference[face].data[i], cube.Level(level)[face].data[i], 1e-5f)
                        << level << " " << face << " " << i;
        }
    }
    EXPECT_EQ(byWorkers[0], byWorkers[1]);
    // Six reports per filtered level (three of them), rising to 1.
    ASSERT_EQ(36u, progress.size());
    // Each of the four levels owns a quarter of the range. Level 1 starts at 0.25 and each face
    // adds 0.25 / 6 = 1/24, so the first report is about 0.292.
    EXPECT_NEAR(0.25f + 1.0f / 24.0f, progress[0], 1e-6f);
    // Index 17 is the last of the first run's 18 reports; the second run adds the other 18.
    EXPECT_FLOAT_EQ(1.0f, progress[17]);
}

TEST(CubemapFilterTest, MipChainFixesSeamsFromTheFirstFixupLevel)
{
    CubeFilterWorkers queue(2);
    CubemapgenOptions options = CubeFilterGaussianOptions();
    options.fixupType = 2;
    options.fixupWidth = 2;
    options.maxFilterRadius = 1;
    CubeFilterChain fixed(8, 4);
    options.firstFixupMip = 2;
    ASSERT_TRUE(FilterCubeMapMipChain(fixed.source, fixed.chain.data(), fixed.levels, options));
    CubeFilterChain plain(8, 4);
    // The fix-up type is the only difference between the two runs, so a differing level can only
    // come from it.
    options.fixupType = 0;
    ASSERT_TRUE(FilterCubeMapMipChain(plain.source, plain.chain.data(), plain.levels, options));
    for (int level = 0; level < fixed.levels; ++level)
    {
        bool same = true;
        for (int face = 0; face < 6; ++face)
            same = same && memcmp(fixed.Level(level)[face].data, plain.Level(level)[face].data,
                                  fixed.Level(level)[face].width * fixed.Level(level)[face].height * 16) == 0;
        // Levels 0 and 1 must match exactly, levels 2 and 3 must not.
        EXPECT_EQ(level < 2, same) << level;
    }
    // The 1-texel level holds one mean everywhere.
    for (int face = 1; face < 6; ++face)
        EXPECT_EQ(0, memcmp(fixed.Level(3)[0].data, fixed.Level(3)[face].data, 16));
}

// Each level's tables are built beside the level above's filtering; they must be the ones that
// level's own size, cone and fix-up give, as the steps run one after another do.
TEST(CubemapFilterTest, MipChainMatchesItsStepsRunInTurn)
{
    CubeFilterWorkers queue(4);
    CubemapgenOptions options = CubeFilterGaussianOptions();
    options.fixupType = 6; // changes the texel directions, so the normalizer of each level
    options.firstFixupMip = 2;
    CubeFilterChain chain(16, 5);
    ASSERT_TRUE(FilterCubeMapMipChain(chain.source, chain.chain.data(), chain.levels, options));

    CubeFilterChain steps(16, 5);
    for (int face = 0; face < 6; ++face)
        memcpy(steps.Level(0)[face].data, steps.source[face].data, 16 * 16 * 16);
    for (int level = 1; level < steps.levels; ++level)
    {
        float cone, power;
        GetMipLevelConeAndPower(options, level, cone, power);
        const int fixup = level < options.firstFixupMip ? 0 : options.fixupType;
        // A fresh context for each level, so no table from the level before can be reused.
        PrecomputeContext ctx;
        // The tables describe the texels being read, so they take the size of the level above: 16
        // for level 1, 8 for level 2.
        PrecomputeFilterLookupTables(&ctx, options.filterType, 16 >> (level - 1), cone, fixup);
        ProgressContext progress = {nullptr, nullptr, 0.0f, 1.0f};
        FilterCubeSurfaces(steps.Level(level - 1), steps.Level(level), cone, options.filterType,
                           options.useSolidAngle, power, options.lightingModel, fixup, options.maxFilterRadius,
                           options.radiusScale, ctx, progress);
        // Type 6 leaves larger faces unchanged here, but at 1 texel the six faces are averaged
        // whatever the type.
        FixupCubeEdges(steps.Level(level), fixup, options.fixupWidth);
    }
    EXPECT_EQ(steps.Floats(), chain.Floats());
}

TEST(CubemapFilterTest, MipChainRefusesSurfacesThatDoNotFit)
{
    CubeFilterWorkers queue(1);
    CubemapgenOptions options = CubeFilterGaussianOptions();
    CubeFilterChain cube(4, 1);
    const std::vector<float> before = cube.Floats();
    cube.Level(1)[3].Init(2, 2, 3); // three channels
    EXPECT_FALSE(FilterCubeMapMipChain(cube.source, cube.chain.data(), cube.levels, options));
    cube.Level(1)[3].Init(2, 1, 4); // not square
    EXPECT_FALSE(FilterCubeMapMipChain(cube.source, cube.chain.data(), cube.levels, options));
    // Restores the valid surface, so the calls below fail for their own reasons and Floats can
    // read four channels again.
    cube.Level(1)[3].Init(2, 2, 4);
    EXPECT_FALSE(FilterCubeMapMipChain(cube.source, cube.Level(1), cube.levels - 1, options)); // sizes differ
    EXPECT_FALSE(FilterCubeMapMipChain(cube.source, cube.chain.data(), 0, options));
    // Covers level 0 only: 4 * 4 texels of 16 bytes on 6 faces. A refused call must return before
    // it copies the source there.
    EXPECT_EQ(0, memcmp(before.data(), cube.Floats().data(), 4 * 4 * 16 * 6));
}
} // namespace
