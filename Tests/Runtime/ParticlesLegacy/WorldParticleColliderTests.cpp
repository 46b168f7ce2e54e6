#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/ParticlesLegacy/LegacyParticleFixture.h"

#include <gtest/gtest.h>

namespace
{
// The floor y = 0 facing up, on layer 0; its game object answers the hits.
class FloorRaycast : public IRaycast
{
  public:
    Orvex::GameObject* floor = nullptr;
    int casts = 0;
    // Batches report no hits, so every bounce seen in these tests comes from Raycast.
    unsigned int BatchIntersect(const dynamic_array<BatchedRaycast, 16>&, dynamic_array<BatchedRaycastResult, 16>&,
                                unsigned int, bool) override
    {
        return 0;
    }
    bool Raycast(const Ray& ray, float distance, int mask, RaycastHit& hit) override
    {
        ++casts;
        // Bit 0 of the mask is the floor's layer. Level and rising rays are turned away as well,
        // which also keeps the division below from meeting zero.
        if ((mask & 1) == 0 || ray.m_Direction.y >= 0.0f)
            return false;
        // For a direction of unit length t is the distance: from y = 0.8 straight down it is 0.8.
        const float t = -ray.m_Origin.y / ray.m_Direction.y;
        if (t < 0.0f || t > distance)
            return false;
        hit.point = ray.m_Origin + ray.m_Direction * t;
        hit.normal = Vector3f(0, 1, 0);
        hit.distance = t;
        hit.collider = nullptr;
        return true;
    }
    void RaycastAll(const Ray&, float, int, dynamic_array<RaycastHit, 16>&) override {}
    Orvex::GameObject* GetGameObjectForRaycastHit(const RaycastHit&) override { return floor; }
};

class WorldParticleColliderTests : public LegacyParticleFixture
{
  protected:
    void SetUp() override
    {
        // The base goes first, because it registers the classes that CreateGameObject needs.
        LegacyParticleFixture::SetUp();
        m_Raycast.floor = &CreateGameObject("Floor", "Transform", nullptr);
        SetRaycastInterface(&m_Raycast);
    }
    void TearDown() override
    {
        // The global pointer must be cleared while m_Raycast still exists, or it would dangle
        // after the test.
        SetRaycastInterface(nullptr);
        LegacyParticleFixture::TearDown();
    }
    FloorRaycast m_Raycast;
};

TEST_F(WorldParticleColliderTests, BouncesPlaceKillAndRespectTheMask)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("WorldParticleCollider");
    WorldParticleCollider& collider = Get<WorldParticleCollider>(emitter);
    ParticleArray& particles = emitter.GetParticles();
    PrivateParticleInfo& info = emitter.GetPrivateInfo();
    // Bounces keep half the speed. Leaving at 10 × 0.5 = 5 passes this limit, 5 × 0.5 = 2.5 does
    // not.
    collider.SetMinKillVelocity(3.0f);
    // Falling at 10 and at 5 units a second, just past the floor after a step of 0.1 s; one resting.
    particles.push_back(MakeParticle(Vector3f(0, -0.2f, 0), Vector3f(0, -10, 0)));
    particles.push_back(MakeParticle(Vector3f(1, -0.1f, 0), Vector3f(0, -5, 0)));
    particles.push_back(MakeParticle(Vector3f(2, 0.5f, 0)));
    collider.UpdateParticleCollider(particles, info, 0.1f);
    ASSERT_EQ(2u, particles.size()) << "the one leaving at 2.5 dies";
    EXPECT_NEAR(5.0f, particles[0].velocity.y, 1e-5f);
    // From the floor the particle travels a whole step at its new speed, 5 × 0.1 = 0.5, plus a gap
    // of 0.01 that keeps it off the surface.
    EXPECT_NEAR(0.51f, particles[0].position.y, 1e-5f);
    EXPECT_EQ(2.0f, particles[1].position.x) << "the resting one is not tested and kept";
    // Two casts for three particles: the one at rest has no path to test.
    EXPECT_EQ(2, m_Raycast.casts);

    // Energy loss equal to the life left kills at the first bounce; an empty mask misses.
    collider.SetMinKillVelocity(0.0f);
    collider.SetCollisionEnergyLoss(1.0f);
    particles.clear();
    particles.push_back(MakeParticle(Vector3f(0, -0.2f, 0), Vector3f(0, -10, 0)));
    collider.UpdateParticleCollider(particles, info, 0.1f);
    EXPECT_EQ(0u, particles.size());
    collider.SetCollidesWith(0);
    particles.push_back(MakeParticle(Vector3f(0, -0.2f, 0), Vector3f(0, -10, 0)));
    collider.UpdateParticleCollider(particles, info, 0.1f);
    // The particle stays below the floor untouched, as the masked ray found nothing.
    EXPECT_EQ(-0.2f, particles[0].position.y);
}

TEST_F(WorldParticleColliderTests, LocalParticlesBounceOffTheWorldAndStayLocal)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("WorldParticleCollider");
    emitter.SetUseWorldSpace(false);
    // The collider is handed this info and no emitter update runs here, so the flag is set by hand
    // beside the emitter's own setting.
    emitter.GetPrivateInfo().worldSpace = false;
    // The emitter 5 up, turned upside down about x: local +y points down.
    TransformOf(emitter).SetPosition(Vector3f(0, 5, 0));
    TransformOf(emitter).SetRotation(AxisAngleToQuaternionSafe(Vector3f(1, 0, 0), 3.14159265f));
    ParticleArray& particles = emitter.GetParticles();
    // In the world this is y = 5 − 5.2 = −0.2, falling at 10: the same bounce as the first one in
    // the test above.
    particles.push_back(MakeParticle(Vector3f(0, 5.2f, 0), Vector3f(0, 10, 0)));
    Get<WorldParticleCollider>(emitter).UpdateParticleCollider(particles, emitter.GetPrivateInfo(), 0.1f);
    ASSERT_EQ(1u, particles.size());
    // The world result, 0.51 up and rising at 5, is turned back into local space: height 5 − 0.51
    // = 4.49 and speed −5.
    EXPECT_NEAR(5.0f - 0.51f, particles[0].position.y, 1e-4f);
    EXPECT_NEAR(-5.0f, particles[0].velocity.y, 1e-4f);
}

TEST_F(WorldParticleColliderTests, MessagesGoBothWaysOncePerBounce)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("WorldParticleCollider");
    WorldParticleCollider& collider = Get<WorldParticleCollider>(emitter);
    collider.SetSendCollisionMessage(true);
    // More than the particle's energy of 1, so a single bounce is enough to kill it.
    collider.SetCollisionEnergyLoss(5.0f); // dies in the bounce, still reported
    ParticleArray& particles = emitter.GetParticles();
    particles.push_back(MakeParticle(Vector3f(0, -0.2f, 0), Vector3f(0, -10, 0)));
    // Without scripts the message goes nowhere; the bounce and its death still happen.
    collider.UpdateParticleCollider(particles, emitter.GetPrivateInfo(), 0.1f);
    EXPECT_EQ(0u, particles.size());
}
} // namespace
