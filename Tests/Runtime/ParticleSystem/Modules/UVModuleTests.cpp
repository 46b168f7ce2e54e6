// The texture sheet module: sheet positions over the whole sheet and along a row, fixed or random,
// and the settings' checks (whole cycles, clamped row, capped tile count).
#include "Runtime/ParticleSystem/Modules/UVModule.h"

#include "Tests/Runtime/ParticleSystem/Modules/ParticleModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The frame curve rising linearly from 0 to 1.
void SetLinear(UVModule& module)
{
    SetCurve(module.GetFrameOverTime(), {{0.0f, 0.0f}, {1.0f, 1.0f}});
}

std::vector<float> Positions(const UVModule& module, const ParticleModuleRig& rig)
{
    std::vector<float> out(rig.particles.array_size(), -1.0f);
    module.Update(rig.particles, out.data(), 0, out.size());
    return out;
}

TEST(UVModuleTests, TheWholeSheetRunsWithTheFrameCurve)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f::zero, 0.5f);
    rig.Add(Vector3f::zero, 1.0f);
    UVModule module;
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f}), Positions(module, rig)); // defaults: the first tile
    module.SetNumTiles(4, 4);
    SetLinear(module);
    const std::vector<float> positions = Positions(module, rig);
    EXPECT_NEAR(0.5f, positions[0], 1e-5f);
    EXPECT_NEAR(0.0f, positions[1], 1e-5f); // v = 1 at the very end is the first tile again
}

TEST(UVModuleTests, ASingleRowRunsFromItsFirstTileToTheNextRows)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f::zero, 0.0f);
    rig.Add(Vector3f::zero, 0.5f);
    UVModule module;
    module.SetNumTiles(4, 4);
    module.SetAnimationType(UVModule::kSingleRow);
    module.SetRowIndex(2);
    module.SetRandomRow(false);
    SetLinear(module);
    const std::vector<float> positions = Positions(module, rig);
    EXPECT_NEAR(0.5f, positions[0], 1e-5f);
    EXPECT_NEAR(0.625f, positions[1], 1e-5f);

    // A random row stays the particle's own over its life, always on the sheet.
    module.SetRandomRow(true);
    for (UInt32 seed = 0; seed < 64; ++seed)
    {
        ParticleModuleRig one;
        one.Add(Vector3f::zero, 0.0f, 1.0f, seed);
        const float row = std::floor(ParticleRandomFloat(seed, kParticleRandomSheetRow) * 4.0f);
        const float start = Positions(module, one)[0];
        EXPECT_FLOAT_EQ((row < 3.0f ? row : 3.0f) * 0.25f, start) << seed;
        one.particles.lifetime[0] = 0.5f;
        EXPECT_NEAR(start + 0.125f, Positions(module, one)[0], 1e-5f) << seed;
    }
}

TEST(UVModuleTests, TheChecksKeepCyclesWholeAndTheRowAndTilesOnTheSheet)
{
    struct Case
    {
        float cycles, expected;
    };
    for (const Case& c : {Case{2.7f, 2.0f}, Case{0.4f, 1.0f}, Case{-3.0f, 1.0f}, Case{1.0f, 1.0f}})
    {
        UVModule module;
        module.SetCycles(c.cycles);
        module.CheckConsistency();
        EXPECT_EQ(c.expected, module.GetCycles()) << c.cycles;
    }
    UVModule module;
    module.SetNumTiles(0, 4);
    module.SetRowIndex(7);
    module.GetFrameOverTime().SetScalar(3.0f);
    module.CheckConsistency();
    int x = 0, y = 0;
    module.GetNumTiles(x, y);
    EXPECT_EQ(1, x);
    EXPECT_EQ(3, module.GetRowIndex());
    EXPECT_EQ(1.0f, module.GetFrameOverTime().GetScalar());

    // Counts whose product overflows an int are capped at 65536 tiles.
    module.SetNumTiles(100000, 100000);
    module.CheckConsistency();
    module.GetNumTiles(x, y);
    EXPECT_LE((SInt64)x * (SInt64)y, 65536);
    EXPECT_GE(x, 1);
    EXPECT_GE(y, 1);
}
} // namespace
