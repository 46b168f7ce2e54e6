// The colour and size modules: the channel multiply, the optimized gradient lookup, the loops by
// gradient state and curve mode, the speed parameter and the range clamps.
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"

#include "Runtime/Math/Gradient.h"
#include "Tests/Runtime/ParticleSystem/Modules/ParticleModuleRig.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
// Red at 0, blue at 0.5, opaque throughout.
void RedToBlue(GradientNEW& gradient)
{
    // The last colour key sits at 0.5, so every later time holds blue, while the alpha keys span
    // the whole range at 1. The tests below use that flat second half to check times past the last
    // colour key.
    const GradientNEW::ColorKey colors[2] = {GradientNEW::ColorKey(ColorRGBAf(1, 0, 0, 1), 0.0f),
                                             GradientNEW::ColorKey(ColorRGBAf(0, 0, 1, 1), 0.5f)};
    const GradientNEW::AlphaKey alphas[2] = {GradientNEW::AlphaKey(1.0f, 0.0f),
                                             GradientNEW::AlphaKey(1.0f, 1.0f)};
    gradient.SetKeys(colors, 2, alphas, 2);
}

TEST(ColorSizeModuleTests, TheGradientColourMultipliesEachChannel)
{
    // A full byte must act as exactly one: 255 x 255 stays 255, where a plain division by 256
    // would give 254. The other channels give 255 x 128 -> 128 and 100 x 128 -> 50, and a zero
    // alpha stays zero.
    const ColorRGBA32 c = MultiplyColor(ColorRGBA32(255, 100, 255, 0), ColorRGBA32(128, 128, 255, 0));
    EXPECT_EQ(ColorRGBA32(128, 50, 255, 0), c);

    ParticleModuleRig rig;
    // The ages are fractions of the lifetime. They fall on the red key, halfway between the two
    // colour keys, and past the last one.
    for (float age : {0.0f, 0.25f, 0.75f})
        rig.Add(Vector3f::zero, age);
    // The third colour is not white, so its result shows a product and not a replacement: blue
    // times (200, 200, 200, 100) is (0, 0, 200, 100), with the alpha kept by the opaque gradient.
    ColorRGBA32 colors[3] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                             ColorRGBA32(200, 200, 200, 100)};
    ColorModule module;
    module.GetGradient().minMaxState = kMMGGradient;
    RedToBlue(module.GetGradient().maxGradient);
    module.Update(rig.particles, colors, 0, 3);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), colors[0]);
    // Halfway between red and blue each channel is about 127.5, so a difference of one is allowed
    // for rounding.
    EXPECT_NEAR(128, colors[1].r, 1);
    EXPECT_NEAR(128, colors[1].b, 1);
    EXPECT_EQ(ColorRGBA32(0, 0, 200, 100), colors[2]); // past the last key: blue
    // An empty range changes nothing.
    module.Update(rig.particles, colors, 2, 2);
    EXPECT_EQ(ColorRGBA32(0, 0, 200, 100), colors[2]);
    // A gradient of fewer than two merged keys is opaque white: the colours stay as they are.
    module.GetGradient().maxGradient.SetConstantColor(ColorRGBA32(10, 20, 30, 40));
    module.Update(rig.particles, colors, 0, 3);
    // Had the single key been used, the red of 255 would have dropped to about 10.
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), colors[0]);
    EXPECT_EQ(ColorRGBA32(0, 0, 200, 100), colors[2]);
}

TEST(ColorSizeModuleTests, OptimizedGradientLookup)
{
    OptimizedGradient table;
    GradientNEW gradient;
    RedToBlue(gradient);
    gradient.InitializeOptimized(table);
    // Times outside 0 to 1 take the nearest end: -1 reads the red start and 2 the blue end. The
    // lookup returns the packed 32-bit colour, hence GetUInt32 on the expected side.
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255).GetUInt32(), EvaluateOptimizedGradient(table, -1.0f));
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255).GetUInt32(), EvaluateOptimizedGradient(table, 2.0f));
    // Fewer than two merged keys: opaque white, whatever the one key holds.
    gradient.SetConstantColor(ColorRGBA32(10, 20, 30, 40));
    // The same table is filled a second time, so its count must be replaced and not left over from
    // the two-colour gradient.
    gradient.InitializeOptimized(table);
    ASSERT_LT(table.count, 2u);
    EXPECT_EQ(0xFFFFFFFFu, EvaluateOptimizedGradient(table, 0.5f));
}

TEST(ColorSizeModuleTests, ARandomBlendIsTheParticlesOwnForItsWholeLife)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f::zero, 0.1f, 1.0f, 5);
    ColorBySpeedModule module;
    module.GetGradient().minMaxState = kMMGRandomBetweenTwoColors;
    module.GetGradient().minColor = ColorRGBA32(0, 0, 0, 255);
    module.GetGradient().maxColor = ColorRGBA32(255, 255, 255, 255);
    // The blend byte depends only on the particle's seed, 5, and the module's own stream constant,
    // so the expected colour is computed once, outside the loop over speeds.
    const UInt32 h = RandomByte(ParticleRandom(5, kParticleRandomColorBySpeed).Get());
    const ColorRGBA32 expected =
        MultiplyColor(ColorRGBA32(255, 255, 255, 255),
                      LerpColorByByte(ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255), h));
    for (float speed : {0.0f, 3.0f})
    {
        // Update multiplies the colour in place, so each speed starts again from white; otherwise
        // the second pass would multiply the first result.
        ColorRGBA32 color(255, 255, 255, 255);
        rig.particles.velocity[0] = Vector3f(speed, 0, 0);
        module.Update(rig.particles, &color, 0, 1);
        EXPECT_EQ(expected, color) << speed;
    }
}

TEST(ColorSizeModuleTests, SizeCurvesMultiplyAndNeverGoNegative)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f::zero, 0.0f);
    rig.Add(Vector3f::zero, 1.0f);
    rig.Add(Vector3f(2, 0, 0), 0.5f); // by speed: beyond the range, time 1
    SizeModule size;
    SetCurve(size.GetCurve(), {{0, 2}, {1, -1}});
    SizeBySpeedModule bySpeed;
    SetCurve(bySpeed.GetCurve(), {{0, 1}, {1, 3}});
    float sizes[3] = {1.5f, 1.5f, 1.0f};
    // The size module covers only the first two entries, then the speed module all three. Entry 0
    // is 1.5 x 2 x 1 = 3 and entry 2 is 1 x 3 = 3, as its speed gives the curve's end value.
    size.Update(rig.particles, sizes, 0, 2);
    bySpeed.Update(rig.particles, sizes, 0, 3);
    EXPECT_NEAR(3.0f, sizes[0], 1e-5f);
    // The curve ends at -1, so the product would be -1.5; it is held at exactly zero, and the
    // speed factor of 1 leaves it there.
    EXPECT_EQ(0.0f, sizes[1]);
    EXPECT_NEAR(3.0f, sizes[2], 1e-5f);
    EXPECT_EQ(1.0f, rig.particles.size[0]); // the store keeps its sizes

    // Two constants: each particle its own factor from its stream's first draw.
    SetTwoConstants(size.GetCurve(), 1.0f, 2.0f);
    float one = 1.0f;
    size.Update(rig.particles, &one, 0, 1);
    EXPECT_NEAR(1.0f + ParticleRandomFloat(1, kParticleRandomSize), one, 1e-5f);
}

TEST(ColorSizeModuleTests, SpeedRangesKeepTheirGap)
{
    ColorBySpeedModule color;
    SizeBySpeedModule size;
    RotationBySpeedModule rotation;
    color.SetRange(Vector2f(5, 5));
    size.SetRange(Vector2f(5, 5));
    rotation.SetRange(Vector2f(5, 5));
    color.CheckConsistency();
    size.CheckConsistency();
    rotation.CheckConsistency();
    // An empty range is opened by 0.001 on one side only: colour and size lower their minimum,
    // while rotation raises its maximum.
    EXPECT_EQ(Vector2f(5.0f - 0.001f, 5), color.GetRange());
    EXPECT_EQ(Vector2f(5.0f - 0.001f, 5), size.GetRange());
    EXPECT_EQ(Vector2f(5, 5.0f + 0.001f), rotation.GetRange());

    TypeTree tree;
    BuildTypeTree(size, tree);
    EXPECT_EQ((std::vector<std::string>{"enabled", "curve", "range"}), TypeTreeChildNames(tree));
    TypeTreeIterator range = tree.Root().Children().Next().Next();
    EXPECT_TRUE((range->m_MetaFlag & kParticleVectorMetaFlag) != 0);
}
} // namespace
