// The clamp velocity module: the pull towards the speed or per-axis limits on the total velocity,
// written into the own velocity only, and its stored form and clamps.
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"

#include "Tests/Runtime/ParticleSystem/Modules/ParticleModuleRig.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
// The limit acts on the sum of own and animated velocity, and the animated part is then taken off
// again. In the third case 9 + 1 = 10 is cut to 5, which leaves 4 as own velocity. In the second,
// half of the excess of 5 goes, so the length falls from 10 to 7.5.
TEST(ClampVelocityModuleTests, PullsTheTotalVelocityTowardsTheLimits)
{
    struct Case
    {
        bool separateAxis;
        float limit, dampen;
        Vector3f velocity, animated, expectedVelocity;
    };
    const Vector3f none = Vector3f::zero;
    for (const Case& c : {
             Case{false, 5, 1.0f, Vector3f(6, 8, 0), none, Vector3f(3, 4, 0)},
             Case{false, 5, 0.5f, Vector3f(6, 8, 0), none, Vector3f(4.5f, 6, 0)},
             Case{false, 5, 1.0f, Vector3f(9, 0, 0), Vector3f(1, 0, 0), Vector3f(4, 0, 0)},
             Case{false, 5, 1.0f, Vector3f(3, 4, 0), none, Vector3f(3, 4, 0)}, // at the limit: kept
             Case{false, 5, 1.0f, none, none, none},
             Case{true, 1, 1.0f, Vector3f(-3, 0.5f, 2), none, Vector3f(-1, 0.5f, 1)},
             Case{true, 1, 1.0f, Vector3f(-4, 0.5f, 2), Vector3f(-1, 0, 0), Vector3f(0, 0.5f, 1)},
         })
    {
        ParticleModuleRig rig;
        rig.Add(c.velocity, 0.5f);
        rig.particles.animatedVelocity[0] = c.animated;
        ClampVelocityModule module;
        module.SetSeparateAxis(c.separateAxis);
        // The limit goes into the magnitude and all three axis curves, so separateAxis alone
        // decides which of them count.
        SetConstant(module.GetMagnitude(), c.limit);
        SetConstant(module.GetXCurve(), c.limit);
        SetConstant(module.GetYCurve(), c.limit);
        SetConstant(module.GetZCurve(), c.limit);
        module.SetDampen(c.dampen);
        module.Update(rig.settings, rig.state, rig.particles, 0, 1);
        const Vector3f v = rig.particles.velocity[0];
        EXPECT_NEAR(c.expectedVelocity.x, v.x, 1e-5f) << c.velocity.x << " dampen " << c.dampen;
        EXPECT_NEAR(c.expectedVelocity.y, v.y, 1e-5f);
        EXPECT_NEAR(c.expectedVelocity.z, v.z, 1e-5f);
        // The animated velocity is only an input and must come out unchanged.
        EXPECT_EQ(c.animated, rig.particles.animatedVelocity[0]);
    }
}

TEST(ClampVelocityModuleTests, AHalfDampenRemovesHalfTheExcessAgainAtTheNextStep)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f(6, 8, 0));
    ClampVelocityModule module;
    SetConstant(module.GetMagnitude(), 5.0f);
    module.SetDampen(0.5f);
    module.Update(rig.settings, rig.state, rig.particles, 0, 1);
    module.Update(rig.settings, rig.state, rig.particles, 0, 1);
    // The speed starts at 10, 5 above the limit. The excess halves at each update, 5 to 2.5 to
    // 1.25, which leaves 6.25.
    EXPECT_NEAR(5.0f + 5.0f / 4.0f, Magnitude(rig.particles.velocity[0]), 1e-5f);
}

TEST(ClampVelocityModuleTests, WorldLimitsOnALocalSystemActOnWorldComponents)
{
    // Turned 90 degrees about y, local z is world x: a world x limit of 1 holds local z.
    ParticleModuleRig rig;
    rig.TurnAboutY(90.0f);
    rig.Add(Vector3f(3, 0, 4));
    ClampVelocityModule module;
    module.SetSeparateAxis(true);
    module.SetInWorldSpace(true);
    // The limits of 10 on y and z are too wide to act, so only world x changes anything. Local z
    // falls from 4 to 1, and local x, which lies along world z, keeps its 3.
    SetConstant(module.GetXCurve(), 1.0f);
    SetConstant(module.GetYCurve(), 10.0f);
    SetConstant(module.GetZCurve(), 10.0f);
    module.Update(rig.settings, rig.state, rig.particles, 0, 1);
    EXPECT_NEAR(3.0f, rig.particles.velocity[0].x, 1e-5f);
    EXPECT_NEAR(1.0f, rig.particles.velocity[0].z, 1e-5f);
}

TEST(ClampVelocityModuleTests, StoredOrderAndClamps)
{
    ClampVelocityModule module;
    TypeTree tree;
    BuildTypeTree(module, tree);
    // Pins the order of the stored fields; adding or moving one in the module's transfer breaks
    // this check.
    EXPECT_EQ((std::vector<std::string>{"enabled", "x", "y", "z", "magnitude", "separateAxis", "inWorldSpace",
                                        "dampen"}),
              TypeTreeChildNames(tree));
    module.SetDampen(1.5f);
    SetConstant(module.GetMagnitude(), -2.0f);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(module);
    ClampVelocityModule read;
    ASSERT_FALSE(ReadStreamed<false>(read, bytes).failed);
    // Both values are out of range before writing. After loading and this call, a dampen of 1.5
    // reads as 1 and a magnitude of -2 as 0.
    read.CheckConsistency();
    EXPECT_EQ(1.0f, read.GetDampen());
    EXPECT_EQ(0.0f, read.GetMagnitude().scalar);
    // A zero limit stops a particle at every step.
    ParticleModuleRig rig;
    rig.Add(Vector3f(1, 2, 3));
    // With the limit at 0 the whole speed is excess, and the dampen of 1 removes all of it in one
    // update.
    read.Update(rig.settings, rig.state, rig.particles, 0, 1);
    EXPECT_EQ(Vector3f::zero, rig.particles.velocity[0]);
}
} // namespace
