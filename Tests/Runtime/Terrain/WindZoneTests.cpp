// Wind zones: the pulsing force on a box, the spherical fade, the vector without pulse, and the
// manager's list and sum at the level clock.
#include "Runtime/Terrain/WindZone.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameTime.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A test that installs LevelClock sets this first: TearDown takes out the clock but leaves the
// value, which outlives the test.
double s_LevelTime = 0.0;

// Writes only the time since the level loaded, so a force that follows s_LevelTime shows that this
// is the field the manager reads.
void LevelClock(GameTimeValues& values)
{
    values.timeSinceLevelLoad = s_LevelTime;
}

class WindZoneTests : public TerrainGLTest
{
  protected:
    // The clock is set for the whole process, so it has to go before the next test. TearDown also
    // runs when a failed ASSERT ends the test early.
    void TearDown() override
    {
        SetGameTimeQuery(nullptr);
        TerrainGLTest::TearDown();
    }
    // The returned zone belongs to its game object, so callers never free it. Only position and
    // mode are set here; the expected values below rely on the default strength and turbulence of
    // 1 and pulse magnitude of 0.5.
    static WindZone& NewZone(int mode, const Vector3f& at = Vector3f::zero)
    {
        Orvex::GameObject& owner = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
        owner.QueryComponentTransform()->SetPosition(at);
        WindZone& zone = *owner.QueryComponent<WindZone>();
        zone.m_Mode = mode;
        return zone;
    }
    // The extent is half the size: a box at x = 5.5 starts at x = 5, the point from which the fade
    // is measured.
    static AABB Box(const Vector3f& center, const Vector3f& extent = Vector3f(0.5f, 0.5f, 0.5f))
    {
        return AABB(center, extent);
    }
};

// x, y and z hold the direction times the strength, w the turbulence. Each component is compared
// alone, so a failure names the one that is off.
void ExpectForce(const Vector4f& expected, const Vector4f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

TEST_F(WindZoneTests, ADirectionalZonePulsesAlongItsForwardAxis)
{
    WindZone& zone = NewZone(WindZone::kWindDirectional);
    EXPECT_EQ(20.0f, zone.m_Radius);
    EXPECT_EQ(0.01f, zone.m_WindPulseFrequency);
    // φ = 0: p = 3 × 0.333 × 0.5 + 1.
    ExpectForce(Vector4f(0, 0, 1.4995f, 1.4995f), zone.ComputeWindForce(Box(Vector3f::zero), 0.0f));

    // A quarter turn about y takes forward from +z to +x; the strength moves with it and w stays
    // the same.
    zone.GetGameObject().QueryComponentTransform()->SetRotation(EulerToQuaternion(Vector3f(0, 90 * kDeg2Rad, 0)));
    ExpectForce(Vector4f(1.4995f, 0, 0, 1.4995f), zone.ComputeWindForce(Box(Vector3f::zero), 0.0f));

    // x = 31.4159 is half a turn later: cos π + cos 0.375π + cos 0.05π.
    const float phase = 3.14159f;
    const float pulse = (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * 0.5f + 1.0f;
    const Vector4f far = zone.ComputeWindForce(Box(Vector3f(31.4159f, 0, 0)), 0.0f);
    EXPECT_NEAR(pulse, far.x, 1e-4f);
    EXPECT_NEAR(pulse, far.w, 1e-4f);
    // The cosines add up to about -1 + 0.383 + 0.988 = 0.370, which makes a pulse of about 1.062.
    // The bound tells this apart from the 1.4995 at the origin, should the position be ignored.
    EXPECT_LT(far.x, 1.1f);

    // The vector has neither pulse nor fade.
    Vector4f vector;
    // At 500 the box is far outside the default radius of 20, which does not limit a directional
    // zone.
    ASSERT_TRUE(zone.ComputeWindVector(Box(Vector3f(500, 0, 0)), vector));
    ExpectForce(Vector4f(1, 0, 0, 1), vector);
}

TEST_F(WindZoneTests, ASphericalZoneFadesToItsRadius)
{
    WindZone& zone = NewZone(WindZone::kWindSpherical);
    zone.m_Radius = 10.0f;
    // Without magnitude the pulse is 1 everywhere, so the results show the fade alone: 1 - (5 /
    // 10)² = 0.75.
    zone.m_WindPulseMagnitude = 0.0f;
    zone.m_WindTurbulence = 2.0f;
    // Nearest points 5 and 10 away: f = 0.75 and 0.
    const Vector4f near = zone.ComputeWindForce(Box(Vector3f(5.5f, 0, 0)), 0.0f);
    // w is turbulence times fade, 2 × 0.75 = 1.5. The direction is not purely along x, so the next
    // check takes the length of the force instead of one component.
    EXPECT_NEAR(0.75f, near.w / 2.0f, 1e-5f);
    EXPECT_NEAR(0.75f, std::sqrt(near.x * near.x + near.y * near.y + near.z * near.z), 1e-5f);
    ExpectForce(Vector4f(0, 0, 0, 0), zone.ComputeWindForce(Box(Vector3f(10.5f, 0, 0)), 0.0f));
    // The odd values show that a zone out of reach returns false and leaves the output as it was.
    Vector4f untouched(9, 9, 9, 9);
    EXPECT_FALSE(zone.ComputeWindVector(Box(Vector3f(10.5f, 0, 0)), untouched));
    ExpectForce(Vector4f(9, 9, 9, 9), untouched);

    // A box around the zone gets it all, towards three quarters up the box.
    const Vector4f inside = zone.ComputeWindForce(Box(Vector3f(0, 1, 0), Vector3f(1, 2, 1)), 0.0f);
    ExpectForce(Vector4f(0, 1, 0, 2), inside);
    Vector4f vector;
    ASSERT_TRUE(zone.ComputeWindVector(Box(Vector3f(5.5f, 0, 0)), vector));
    // The aim is (5.5, 0.25, 0), a quarter above the centre. The result has length 1 where the
    // force had 0.75, and w is 1 although the turbulence is 2.
    ExpectForce(Vector4f(std::cos(std::atan2(0.25f, 5.5f)), std::sin(std::atan2(0.25f, 5.5f)), 0, 1), vector);

    // Radius 0 reaches nothing, even at its own position.
    zone.m_Radius = 0.0f;
    // The distance is 0 here too, so the zero radius has to win over the rule that a box around
    // the zone gets everything.
    ExpectForce(Vector4f(0, 0, 0, 0), zone.ComputeWindForce(Box(Vector3f::zero), 0.0f));
    EXPECT_FALSE(zone.ComputeWindVector(Box(Vector3f::zero), vector));
}

TEST_F(WindZoneTests, TheManagerSumsItsZonesInListOrderAtTheLevelClock)
{
    WindManager& manager = WindManager::GetInstance();
    const AABB box = Box(Vector3f::zero);
    // The manager is shared by all tests, so this also requires that no earlier zone is still
    // listed.
    ExpectForce(Vector4f(0, 0, 0, 0), manager.ComputeWindForce(box));

    WindZone& first = NewZone(WindZone::kWindDirectional);
    WindZone& second = NewZone(WindZone::kWindDirectional);
    second.m_WindMain = 2.0f;
    ASSERT_EQ(2u, manager.GetList().size());
    // Main scales the force but not the turbulence: z adds 1 + 2 pulses, w adds 1 + 1.
    ExpectForce(Vector4f(0, 0, 3 * 1.4995f, 2 * 1.4995f), manager.ComputeWindForce(box));

    // 50 s into the level: φ = 50 × π × 0.01.
    s_LevelTime = 50.0;
    SetGameTimeQuery(LevelClock);
    // The phase is π / 2, so the first cosine vanishes and the pulse is about (0 + 0.831 + 0.997)
    // × 0.1665 + 1 = 1.304.
    const float phase = 50.0f * kPI * 0.01f;
    const float pulse = (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * 0.5f + 1.0f;
    ExpectForce(Vector4f(0, 0, 3 * pulse, 2 * pulse), manager.ComputeWindForce(box));

    // Disabled, a zone leaves; enabled again it comes last, once.
    first.SetEnabled(false);
    ASSERT_EQ(1u, manager.GetList().size());
    ExpectForce(Vector4f(0, 0, 2 * pulse, pulse), manager.ComputeWindForce(box));
    first.SetEnabled(true);
    first.SetEnabled(true);
    ASSERT_EQ(2u, manager.GetList().size());
    EXPECT_EQ(&second, manager.GetList()[0]);
    EXPECT_EQ(&first, manager.GetList()[1]);

    // Destroying a zone unlists it.
    DestroyObjectHighLevel(&second.GetGameObject());
    // From here on second refers to a destroyed zone, so only first may be used.
    ASSERT_EQ(1u, manager.GetList().size());
    EXPECT_EQ(&first, manager.GetList()[0]);
}

TEST_F(WindZoneTests, TheManagerIsMadeAndFreedWithTheRunTime)
{
    NewZone(WindZone::kWindDirectional);
    ASSERT_EQ(1u, WindManager::GetInstance().GetList().size());
    // The zone is still alive when its manager goes. The new list starts empty because existing
    // zones are not entered again, and the instance has to be fetched anew.
    WindManager::StaticDestroy();
    WindManager::StaticInitialize();
    EXPECT_TRUE(WindManager::GetInstance().GetList().empty());
}
} // namespace
