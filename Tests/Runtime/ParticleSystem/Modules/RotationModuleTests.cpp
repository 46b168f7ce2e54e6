// The rotation modules: added angular speed (only where the store keeps it), the two modules
// together, the speed parameter and the closed form.
#include "Runtime/ParticleSystem/Modules/RotationModule.h"

#include "Tests/Runtime/ParticleSystem/Modules/ParticleModuleRig.h"

#include <gtest/gtest.h>

namespace
{
TEST(RotationModuleTests, BothModulesAddToTheRotationalSpeed)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f::zero, 0.5f);
    RotationModule lifetime;
    SetConstant(lifetime.GetCurve(), 2.0f);
    RotationBySpeedModule bySpeed;
    SetCurve(bySpeed.GetCurve(), {{0, -1}, {1, 5}});
    // Without the array nothing is written.
    lifetime.Update(rig.settings, rig.state, rig.particles, 0, 1);
    EXPECT_FALSE(rig.particles.usesRotationalSpeed);

    rig.particles.SetUsesRotationalSpeed();
    lifetime.Update(rig.settings, rig.state, rig.particles, 0, 1);
    bySpeed.Update(rig.settings, rig.state, rig.particles, 0, 1); // at rest: the curve at time 0
    EXPECT_NEAR(1.0f, rig.particles.rotationalSpeed[0], 1e-5f);
    rig.particles.rotationalSpeed[0] = 0.0f;
    rig.particles.velocity[0] = Vector3f(0, 7, 0); // above the range: time 1
    bySpeed.Update(rig.settings, rig.state, rig.particles, 0, 1);
    EXPECT_NEAR(5.0f, rig.particles.rotationalSpeed[0], 1e-5f);
}

TEST(RotationModuleTests, TheClosedFormAddsTheIntegralOverTheAge)
{
    ParticleModuleRig rig;
    rig.Add(Vector3f::zero, 0.5f, 4.0f, 3);
    rig.Add(Vector3f::zero, 0.5f, 4.0f, 9);
    rig.particles.rotation[0] = rig.particles.rotation[1] = 1.0f;
    RotationModule module;
    SetConstant(module.GetCurve(), 3.0f);
    module.UpdateProcedural(rig.state, rig.particles); // no rotational speed needed
    EXPECT_NEAR(1.0f + 2.0f * 3.0f, rig.particles.rotation[0], 1e-5f);

    // Two constants: each particle blends by its own draw.
    SetTwoConstants(module.GetCurve(), 0.0f, 1.0f);
    rig.particles.rotation[1] = 0.0f;
    module.UpdateProcedural(rig.state, rig.particles);
    EXPECT_NEAR(2.0f * ParticleRandomFloat(9, kParticleRandomRotation), rig.particles.rotation[1], 1e-5f);
}
} // namespace
