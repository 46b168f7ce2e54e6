// The velocity module: animated velocity only, spaces, the per-mode loops (and the constant axis
// among curves), the closed form and its bounds.
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

#include "Runtime/Geometry/AABB.h"
#include "Tests/Runtime/ParticleSystem/Modules/ParticleModuleRig.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
// The three draws of a particle's velocity stream.
Vector3f Draws(UInt32 seed)
{
    Rand random = ParticleRandom(seed, kParticleRandomVelocity);
    const float x = random.GetFloat(), y = random.GetFloat();
    return Vector3f(x, y, random.GetFloat());
}

TEST(VelocityModuleTests, ConstantsAddToTheAnimatedVelocityOnlyAndInTheirSpace)
{
    struct Case
    {
        bool simulateLocally, inWorldSpace;
        Vector3f expected;
    };
    // Turned 90 degrees about y: world x is local z, local x is world -z.
    for (const Case& c : {Case{true, false, Vector3f(2, 0, 0)}, Case{true, true, Vector3f(0, 0, 2)},
                          Case{false, false, Vector3f(0, 0, -2)}, Case{false, true, Vector3f(2, 0, 0)}})
    {
        ParticleModuleRig rig(c.simulateLocally);
        rig.TurnAboutY(90.0f);
        rig.Add(Vector3f(5, 0, 0), 0.3f);
        VelocityModule module;
        SetConstant(module.GetXCurve(), 2.0f);
        SetConstant(module.GetYCurve(), 0.0f);
        SetConstant(module.GetZCurve(), 0.0f);
        module.SetInWorldSpace(c.inWorldSpace);
        module.Update(rig.settings, rig.state, rig.particles, 0, 1);
        ExpectNear(c.expected, rig.particles.animatedVelocity[0]);
        EXPECT_EQ(Vector3f(5, 0, 0), rig.particles.velocity[0]);
    }
    TypeTree tree;
    VelocityModule module;
    BuildTypeTree(module, tree);
    EXPECT_EQ((std::vector<std::string>{"enabled", "x", "y", "z", "inWorldSpace"}), TypeTreeChildNames(tree));
}

TEST(VelocityModuleTests, OneLoopPerModeOverTheThreeAxes)
{
    ParticleModuleRig rig;
    const size_t a = rig.Add(Vector3f::zero, 0.25f, 1.0f, 11), b = rig.Add(Vector3f::zero, 0.25f, 1.0f, 12);
    const Vector3f ra = Draws(11), rb = Draws(12);

    // Random between two constants on every axis: each particle its own velocity from its draws.
    VelocityModule random;
    SetTwoConstants(random.GetXCurve(), 0.0f, 1.0f);
    SetTwoConstants(random.GetYCurve(), 0.0f, 2.0f);
    SetTwoConstants(random.GetZCurve(), 1.0f, 3.0f);
    ASSERT_EQ(kEvalOptimizedMinMax, GetEvalMode(random.GetXCurve(), random.GetYCurve(), random.GetZCurve()));
    random.Update(rig.settings, rig.state, rig.particles, 0, 2);
    ExpectNear(Vector3f(ra.x, 2 * ra.y, 1 + 2 * ra.z), rig.particles.animatedVelocity[a]);
    ExpectNear(Vector3f(rb.x, 2 * rb.y, 1 + 2 * rb.z), rig.particles.animatedVelocity[b]);

    // One axis of two curves beside a plain curve: the optimized loop takes the max curve only.
    rig.particles.animatedVelocity[a] = Vector3f::zero;
    VelocityModule mixed;
    SetCurve(mixed.GetXCurve(), {{0, 4}, {1, 4}}, {{0, 0}, {1, 0}});
    SetCurve(mixed.GetYCurve(), {{0, 0}, {1, 8}});
    // A constant axis whose stored curve still says 7 gives its scalar.
    SetCurve(mixed.GetZCurve(), {{0, 7}, {1, 7}});
    mixed.GetZCurve().minMaxState = kMMCScalar;
    mixed.GetZCurve().scalar = -1.0f;
    ASSERT_EQ(kEvalOptimized, GetEvalMode(mixed.GetXCurve(), mixed.GetYCurve(), mixed.GetZCurve()));
    mixed.Update(rig.settings, rig.state, rig.particles, 0, 1);
    ExpectNear(Vector3f(4, mixed.GetYCurve().polyCurves.max.Evaluate(0.25f), -1),
               rig.particles.animatedVelocity[a], 1e-4f);

    // Five keys on one axis: the slow loop for all three, the constant still its scalar.
    rig.particles.animatedVelocity[a] = Vector3f::zero;
    SetCurve(mixed.GetYCurve(), {{0, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, 1}, {1, 0}});
    ASSERT_EQ(kEvalSlow, GetEvalMode(mixed.GetXCurve(), mixed.GetYCurve(), mixed.GetZCurve()));
    mixed.Update(rig.settings, rig.state, rig.particles, 0, 1);
    ExpectNear(Vector3f(4 * ra.x, 1, -1), rig.particles.animatedVelocity[a], 1e-4f);
}

TEST(VelocityModuleTests, TheClosedFormMovesByTheIntegralAndBoundsIt)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f::zero, 0.5f, 2.0f);
    rig.particles.position[0] = Vector3f(1, 0, 0);
    VelocityModule module;
    SetConstant(module.GetXCurve(), 3.0f);
    SetConstant(module.GetYCurve(), 0.0f);
    SetCurve(module.GetZCurve(), {{0, 0}, {1, 2}}); // flat ends: 2(3u^2 - 2u^3), 0.1875 to u = 0.5
    module.UpdateProcedural(rig.settings, rig.state, rig.particles);
    ExpectNear(Vector3f(4, 0, 0.1875f * 2.0f), rig.particles.position[0], 1e-4f);
    EXPECT_NEAR(3.0f, rig.particles.animatedVelocity[0].x, 1e-6f);

    MinMaxAABB box;
    SetConstant(module.GetZCurve(), -1.0f);
    module.CalculateProceduralBounds(box, rig.state.localToWorld, 3.0f);
    ExpectNear(Vector3f(0, 0, -3), box.m_Min, 1e-4f);
    ExpectNear(Vector3f(9, 0, 0), box.m_Max, 1e-4f);
    // World-space values turned into the emitter's space.
    rig.TurnAboutY(90.0f);
    module.SetInWorldSpace(true);
    module.CalculateProceduralBounds(box, rig.state.localToWorld, 3.0f);
    ExpectNear(Vector3f(0, 0, 0), box.m_Min, 1e-4f);
    ExpectNear(Vector3f(3, 0, 9), box.m_Max, 1e-4f);
}
} // namespace
