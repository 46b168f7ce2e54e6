// The force module: velocity += force * dt in its space, the per-mode loops, the per-frame random
// forces, the closed form against small steps and the bounds.
#include "Runtime/ParticleSystem/Modules/ForceModule.h"

#include "Runtime/Geometry/AABB.h"
#include "Tests/Runtime/ParticleSystem/Modules/ParticleModuleRig.h"

#include <gtest/gtest.h>

namespace
{
TEST(ForceModuleTests, AStepAddsForceTimesDtInTheForcesSpace)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f(1, 0, 0));
    ForceModule module; // (1, 1, 1)
    module.Update(rig.settings, rig.state, rig.particles, 0, 1, 0.1f);
    // The default force of 1 on each axis adds 0.1 in 0.1 s: x goes from 1 to 1.1, the others from
    // 0 to 0.1.
    ExpectNear(Vector3f(1.1f, 0.1f, 0.1f), rig.particles.velocity[0]);

    // A local system turned 90 degrees about y: a world force (1, 0, 0) is local (0, 0, 1).
    rig.TurnAboutY(90.0f);
    rig.particles.velocity[0] = Vector3f::zero;
    SetConstant(module.GetYCurve(), 0.0f);
    SetConstant(module.GetZCurve(), 0.0f);
    module.SetInWorldSpace(true);
    module.Update(rig.settings, rig.state, rig.particles, 0, 1, 0.5f);
    ExpectNear(Vector3f(0, 0, 0.5f), rig.particles.velocity[0]);
    // Simulated in world space, a world force needs no turn.
    rig.settings.moveWithTransform = false;
    rig.particles.velocity[0] = Vector3f::zero;
    module.Update(rig.settings, rig.state, rig.particles, 0, 1, 0.5f);
    ExpectNear(Vector3f(0.5f, 0, 0), rig.particles.velocity[0]);
}

TEST(ForceModuleTests, TheOptimizedLoopTakesTheMaxCurveOfAMixedAxis)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f::zero, 0.5f, 1.0f, 21);
    ForceModule module;
    // The first list is the maximum curve and the second the minimum. With only x random, the loop
    // ignores the minimum and gives the full 4, not a value between 0 and 4.
    SetCurve(module.GetXCurve(), {{0, 4}, {1, 4}}, {{0, 0}, {1, 0}});
    SetCurve(module.GetYCurve(), {{0, 2}, {1, 2}});
    // A constant axis whose fitted curve still says 5 gives its scalar.
    SetCurve(module.GetZCurve(), {{0, 5}, {1, 5}});
    // The state is switched after the curve has been fitted, so the 5 remains in the curve data
    // and only the state tells the loop to read the scalar.
    module.GetZCurve().minMaxState = kMMCScalar;
    module.GetZCurve().scalar = -3.0f;
    ASSERT_EQ(kEvalOptimized, GetEvalMode(module.GetXCurve(), module.GetYCurve(), module.GetZCurve()));
    module.Update(rig.settings, rig.state, rig.particles, 0, 1, 1.0f);
    ExpectNear(Vector3f(4, 2, -3), rig.particles.velocity[0], 1e-4f);

    // All random: the stream's three draws.
    SetTwoConstants(module.GetYCurve(), 0.0f, 2.0f);
    SetTwoConstants(module.GetZCurve(), 0.0f, 2.0f);
    rig.particles.velocity[0] = Vector3f::zero;
    module.Update(rig.settings, rig.state, rig.particles, 0, 1, 1.0f);
    Rand random = ParticleRandom(21, kParticleRandomForce);
    // The draws must come in the order x, y, z. Separate declarators are evaluated from left to
    // right, while three calls inside the Vector3f arguments would have no fixed order.
    const float rx = random.GetFloat(), ry = random.GetFloat(), rz = random.GetFloat();
    ExpectNear(Vector3f(4 * rx, 2 * ry, 2 * rz), rig.particles.velocity[0], 1e-4f);
}

TEST(ForceModuleTests, RandomizedPerFrameFollowsTheModulesOwnSequence)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f::zero, 0.5f);
    ForceModule a, b;
    // Both modules get the same setup, so b can show that a new module starts the same sequence as
    // a, whatever a has already drawn.
    for (ForceModule* module : {&a, &b})
    {
        module->SetRandomizePerFrame(true);
        SetTwoConstants(module->GetXCurve(), 0.0f, 1.0f);
    }
    a.Update(rig.settings, rig.state, rig.particles, 0, 1, 1.0f);
    const float first = rig.particles.velocity[0].x;
    // The module's sequence starts from seed 0 and does not use the particle's seed.
    Rand expected(0);
    EXPECT_NEAR(expected.GetFloat(), first, 1e-6f);
    rig.particles.velocity[0] = Vector3f::zero;
    b.Update(rig.settings, rig.state, rig.particles, 0, 1, 1.0f);
    EXPECT_EQ(first, rig.particles.velocity[0].x);
    b.Update(rig.settings, rig.state, rig.particles, 0, 1, 1.0f);
    // The velocity was not cleared before this step, so it holds the sum of two draws. It would be
    // twice the first only if the sequence had not moved on.
    EXPECT_NE(2 * first, rig.particles.velocity[0].x);
}

TEST(ForceModuleTests, TheClosedFormAgreesWithSmallStepsAndIsBounded)
{
    ParticleModuleRig rig;
    // Age 0.5 of a 2 s lifetime means the particle has lived 1 s. With a force of 2 on x the
    // closed form gives velocity 2 x 1 = 2 and position 1/2 x 2 x 1^2 = 1.
    rig.Add(Vector3f::zero, 0.5f, 2.0f);
    ForceModule module;
    SetConstant(module.GetXCurve(), 2.0f);
    SetConstant(module.GetYCurve(), 0.0f);
    SetCurve(module.GetZCurve(), {{0, 0}, {1, 1}});
    module.UpdateProcedural(rig.settings, rig.state, rig.particles);
    const Vector3f closedVelocity = rig.particles.velocity[0], closedPosition = rig.particles.position[0];
    EXPECT_NEAR(2.0f, closedVelocity.x, 1e-5f);
    EXPECT_NEAR(1.0f, closedPosition.x, 1e-5f);

    // The same particle from birth to age 1 s in steps of 0.0005 s.
    ParticleModuleRig stepped;
    stepped.Add(Vector3f::zero, 0.0f, 2.0f);
    const float dt = 0.0005f;
    for (int i = 0; i < 2000; ++i)
    {
        module.Update(stepped.settings, stepped.state, stepped.particles, 0, 1, dt);
        // The remaining lifetime must go down with each step, because the z force is read from its
        // curve by age; without this it would stay at its birth value of 0.
        stepped.particles.lifetime[0] -= dt;
        stepped.particles.position[0] += stepped.particles.velocity[0] * dt;
    }
    ExpectNear(closedVelocity, stepped.particles.velocity[0], 1e-2f);
    ExpectNear(closedPosition, stepped.particles.position[0], 1e-2f);

    MinMaxAABB box;
    SetConstant(module.GetZCurve(), -1.0f);
    module.CalculateProceduralBounds(box, rig.state.localToWorld, 2.0f);
    // Over the full 2 s the path reaches 1/2 x 2 x 4 = 4 on x and 1/2 x -1 x 4 = -2 on z. The box
    // also holds the starting point, so the opposite sides stay at 0.
    ExpectNear(Vector3f(0, 0, -2), box.m_Min, 1e-4f);
    ExpectNear(Vector3f(4, 0, 0), box.m_Max, 1e-4f);
}
} // namespace
