// The external forces module: the wind zones' snapshot with its pulsing strength, the directional
// and radial pushes, and the bounds test of sphere zones.
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"

#include "Runtime/Misc/GameTime.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/Runtime/ParticleSystem/Modules/ParticleModuleRig.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

#include <gtest/gtest.h>

namespace
{
// Runs the module against real WindZone components but a hand-filled particle rig. Zones come from
// NewZone, and a test sets the particles' bounds with Bound before Step, because the bounds decide
// whether a sphere zone is applied at all.
class ExternalForcesModuleTests : public ParticleSystemFixture
{
  protected:
    ExternalForcesModuleTests()
        : rig(false)
    {
    }
    void TearDown() override
    {
        // The cached zones belong to the rig's state, so they are released here, before the base
        // fixture tears down. The level clock is global and goes back to zero for the next test.
        ExternalForcesModule::FreeCache(rig.state);
        GetManualGameTime().SetTimeSinceLevelLoad(0.0);
        ParticleSystemFixture::TearDown();
    }
    static WindZone& NewZone(int mode, float main, float magnitude, float radius = 20.0f)
    {
        Orvex::GameObject& go = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
        WindZone& zone = *go.QueryComponent<WindZone>();
        zone.m_Mode = mode;
        zone.m_WindMain = main;
        zone.m_WindPulseMagnitude = magnitude;
        zone.m_Radius = radius;
        return zone;
    }
    void Step(float dt)
    {
        // The snapshot has to be taken before Update reads it, and taking it on each step lets a
        // test move, scale or disable a zone between steps.
        module.AllocateAndCache(rig.settings, rig.state);
        module.Update(rig.settings, rig.state, rig.particles, 0, rig.particles.array_size(), dt);
    }
    void Bound(const Vector3f& lo, const Vector3f& hi) { rig.state.minMaxAABB = MinMaxAABB(lo, hi); }

    ParticleModuleRig rig;
    ExternalForcesModule module;
};

TEST_F(ExternalForcesModuleTests, TheStrengthPulsesWithTheLevelClock)
{
    // At time 0 all three cosines are 1, so the pulse is 3 x 0.333 = 0.999 and the strength 3 x (1
    // + 0.999) = 5.997.
    EXPECT_NEAR(1.999f * 3.0f, CalculateWindStrength(3.0f, 1.0f, 0.01f, 0.0), 1e-5f);
    // p = frequency x (float)time x pi.
    const float p = 0.5f * (2.0f * 3.1415927f);
    // Here p is pi: the cosines are about -1, 0.383 and 0.988, the pulse about 0.031, and the
    // strength about 2.062.
    const float expected = ((std::cos(p) + std::cos(0.375f * p) + std::cos(0.05f * p)) * 0.333f * 0.25f + 1.0f) * 2.0f;
    EXPECT_FLOAT_EQ(expected, CalculateWindStrength(2.0f, 0.25f, 0.5f, 2.0));
}

TEST_F(ExternalForcesModuleTests, ADirectionalZonePushesAlongItsScaledForwardAxis)
{
    rig.Add(Vector3f::zero);
    Bound(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    // No zones: nothing is cached or changed.
    Step(0.1f);
    EXPECT_EQ(0, rig.state.externalForcesCacheCount);
    EXPECT_EQ(Vector3f::zero, rig.particles.velocity[0]);

    WindZone& zone = NewZone(WindZone::kWindDirectional, 2.0f, 0.0f);
    module.SetMultiplier(0.5f);
    Step(0.1f);
    EXPECT_EQ(1, rig.state.externalForcesCacheCount);
    // With no pulse the strength is the main value: 2 x 0.5 x 0.1 s = 0.1 along z.
    EXPECT_NEAR(0.1f, rig.particles.velocity[0].z, 1e-6f);
    EXPECT_NEAR(0.0f, rig.particles.velocity[0].x, 1e-6f);

    TransformOf(zone.GetGameObject()).SetLocalScale(Vector3f(3, 3, 3));
    rig.particles.velocity[0] = Vector3f::zero;
    Step(0.1f);
    // The forward axis is not normalized, so a scale of 3 triples the push.
    EXPECT_NEAR(0.3f, rig.particles.velocity[0].z, 1e-6f);

    // A disabled zone leaves the manager's list.
    zone.SetEnabled(false);
    Step(0.1f);
    EXPECT_EQ(0, rig.state.externalForcesCacheCount);
}

TEST_F(ExternalForcesModuleTests, ASphereZonePullsTowardsItsCentreFadingToItsRadius)
{
    NewZone(WindZone::kWindSpherical, 1.0f, 0.0f, 4.0f);
    rig.Add(Vector3f::zero); // at the centre: no force
    const size_t half = rig.Add(Vector3f::zero);
    const size_t outside = rig.Add(Vector3f::zero);
    rig.particles.position[half] = Vector3f(2, 0, 0);
    rig.particles.position[outside] = Vector3f(0, 0, 6);
    // These bounds overlap the sphere, so the particle 6 units away is left out by its own
    // distance and not by the bounds test.
    Bound(Vector3f(0, 0, 0), Vector3f(2, 0, 6));
    Step(1.0f);
    EXPECT_EQ(Vector3f::zero, rig.particles.velocity[0]);
    // The fade is quadratic: at distance 2 of radius 4 the force is 1 - (2/4)^2 = 0.75, towards
    // the centre; a linear fade would give 0.5.
    EXPECT_NEAR(-0.75f, rig.particles.velocity[half].x, 1e-6f);
    EXPECT_EQ(Vector3f::zero, rig.particles.velocity[outside]);

    // Bounds that miss the sphere: no particle is touched.
    rig.particles.velocity[half] = Vector3f::zero;
    // Only the bounds move; the particle still lies inside the sphere, so the zero velocity shows
    // that the bounds alone skip the zone.
    Bound(Vector3f(10, 10, 10), Vector3f(11, 11, 11));
    Step(1.0f);
    EXPECT_EQ(Vector3f::zero, rig.particles.velocity[half]);
}
} // namespace
