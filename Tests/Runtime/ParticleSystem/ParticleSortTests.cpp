#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemSorting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// Particles at depths z (x, y 0) and ages given as (start lifetime, remaining lifetime).
ParticleSystemParticles SortStore(const std::vector<float>& depths, const std::vector<float>& ages)
{
    ParticleSystemParticles particles;
    const size_t n = depths.size() > ages.size() ? depths.size() : ages.size();
    for (size_t i = 0; i < n; ++i)
    {
        ParticleSystemParticle p = {};
        p.position = Vector3f(0.0f, 0.0f, i < depths.size() ? depths[i] : 0.0f);
        p.startLifetime = 10.0f;
        p.lifetime = 10.0f - (i < ages.size() ? ages[i] : 0.0f);
        p.color = ColorRGBA32((UInt8)i, 0, 0, 255);
        particles.AddParticle(&p);
    }
    return particles;
}

std::vector<float> SortDepths(const ParticleSystemParticles& p)
{
    std::vector<float> out;
    for (size_t i = 0; i < p.array_size(); ++i)
        out.push_back(p.position[i].z);
    return out;
}

std::vector<float> SortAges(const ParticleSystemParticles& p)
{
    std::vector<float> out;
    for (size_t i = 0; i < p.array_size(); ++i)
        out.push_back(p.startLifetime[i] - p.lifetime[i]);
    return out;
}

TEST(ParticleSortTests, ByDepthFarFirstAndByAgeEitherWay)
{
    const Matrix4x4f view = Matrix4x4f::CreateIdentity();
    ParticleSystemParticles depth = SortStore({-10.0f, -2.0f, -5.0f}, {});
    Sort(view, depth, 1, nullptr, false);
    EXPECT_EQ((std::vector<float>{-10.0f, -5.0f, -2.0f}), SortDepths(depth));

    ParticleSystemParticles young = SortStore({}, {0.5f, 2.0f, 1.0f});
    Sort(view, young, 2, nullptr, false);
    EXPECT_EQ((std::vector<float>{0.5f, 1.0f, 2.0f}), SortAges(young)); // the oldest drawn last, on top
    ParticleSystemParticles old = SortStore({}, {0.5f, 2.0f, 1.0f});
    Sort(view, old, 3, nullptr, false);
    EXPECT_EQ((std::vector<float>{2.0f, 1.0f, 0.5f}), SortAges(old));

    // Modes outside 1 to 3 keep the order.
    for (int mode : {0, 4, -1})
    {
        ParticleSystemParticles kept = SortStore({-2.0f, -10.0f}, {});
        Sort(view, kept, mode, nullptr, false);
        EXPECT_EQ((std::vector<float>{-2.0f, -10.0f}), SortDepths(kept)) << mode;
    }
}

// Stores on both sides of the stack's 248 entries (swapped along their cycles, or gathered array
// by array) end in order, and the drawing's colours and sizes move with their particles.
TEST(ParticleSortTests, APermutationCarriesTheTempDataAlong)
{
    for (const size_t n : {200, 1000})
    {
        std::vector<float> depths;
        for (size_t i = 0; i < n; ++i)
            depths.push_back((float)((i * 7919) % n) * -0.01f);
        ParticleSystemParticles particles = SortStore(depths, {});
        std::vector<ColorRGBA32> colors(n);
        std::vector<float> sizes(n);
        for (size_t i = 0; i < n; ++i)
        {
            colors[i] = ColorRGBA32((UInt8)(i & 255), (UInt8)(i >> 8), 0, 255);
            sizes[i] = depths[i]; // each size names its particle's depth
        }
        ParticleSystemParticlesTempData temp;
        temp.color = colors.data();
        temp.size = sizes.data();
        Sort(Matrix4x4f::CreateIdentity(), particles, 1, &temp, true);
        for (size_t i = 0; i < n; ++i)
        {
            if (i > 0)
            {
                EXPECT_LE(particles.position[i - 1].z, particles.position[i].z) << n << ": " << i;
            }
            EXPECT_EQ(particles.position[i].z, sizes[i]) << n << ": " << i;
            // The store's own colour was the original index's low byte, as the temp colour is.
            EXPECT_EQ(particles.color[i].r, colors[i].r) << n << ": " << i;
        }
    }
}

TEST(ParticleSortTests, KeysOutsideTheIntRangeAreClampedAndNaNIsZero)
{
    struct Case
    {
        float value;
        SInt32 key;
    };
    const Case cases[] = {
        {1.0f, 40000},
        {-0.5f, -20000},
        {0.00001f, 0}, // below 1/40000: truncated toward zero
        {60000.0f, INT32_MAX},
        {-60000.0f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, ParticleSortKey(c.value)) << c.value;

    ParticleSystemParticles particles =
        SortStore({-1.0f, std::numeric_limits<float>::quiet_NaN(), -3.0f, 1e9f, -1e9f}, {});
    Sort(Matrix4x4f::CreateIdentity(), particles, 1, nullptr, false);
    const std::vector<float> sorted = SortDepths(particles);
    EXPECT_EQ(-1e9f, sorted[0]);
    EXPECT_EQ(-3.0f, sorted[1]);
    EXPECT_EQ(1e9f, sorted[4]);
}
} // namespace
