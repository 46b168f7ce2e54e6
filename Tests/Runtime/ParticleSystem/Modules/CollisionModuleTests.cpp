// The collision module: the plane response, lifetime loss and kill speed, the ray windows of the
// world type over the frame's budget, the plane cache and the events of world hits.
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Tests/Runtime/ParticleSystem/Modules/ParticleModuleRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records the rays of every batch; hits the ground plane y = 0 for every ray that crosses it.
class GroundRaycast : public IRaycast
{
  public:
    unsigned int BatchIntersect(const dynamic_array<BatchedRaycast, 16>& rays,
                                dynamic_array<BatchedRaycastResult, 16>& results, unsigned int mask,
                                bool staticOnly) override
    {
        batches.emplace_back();
        lastStaticOnly = staticOnly;
        lastMask = mask;
        unsigned int written = 0;
        for (size_t r = 0; r < rays.size(); ++r)
        {
            batches.back().push_back(rays[r].userData);
            const BatchedRaycast& ray = rays[r];
            if (!(ray.from.y > 0.0f && ray.to.y <= 0.0f))
                continue;
            const float u = ray.from.y / (ray.from.y - ray.to.y);
            BatchedRaycastResult& hit = results[written++];
            hit.index = (unsigned int)r;
            hit.point = ray.from + (ray.to - ray.from) * u;
            hit.point.y = 0.0f;
            hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
            hit.colliderInstanceID = 77;
            hit.bodyInstanceID = 78;
        }
        return written;
    }
    bool Raycast(const Ray&, float, int, RaycastHit&) override { return false; }
    void RaycastAll(const Ray&, float, int, dynamic_array<RaycastHit, 16>&) override {}
    Orvex::GameObject* GetGameObjectForRaycastHit(const RaycastHit&) override { return nullptr; }

    std::vector<std::vector<unsigned int>> batches;
    bool lastStaticOnly = false;
    unsigned int lastMask = 0;
};

class CollisionModuleTest : public ::testing::Test
{
  protected:
    CollisionModuleTest()
        : rig(false)
    {
        module.SetEnabled(true);
        rig.state.localToWorld.SetIdentity();
        rig.state.worldToLocal.SetIdentity();
    }
    void SetUp() override { m_Saved = GetRaycastInterface(); }
    void TearDown() override
    {
        SetRaycastInterface(m_Saved);
        rig.state.cachedPlanes = nullptr; // the tests' planes are not allocated
        rig.state.numCachedPlanes = 0;
    }
    void UseGround()
    {
        rig.state.cachedPlanes = &m_Ground;
        rig.state.numCachedPlanes = 1;
    }
    size_t AddAt(const Vector3f& position, const Vector3f& velocity, float lifetime = 1.0f,
                 float startLifetime = 1.0f)
    {
        const size_t i = rig.Add(velocity, 0.0f, startLifetime);
        rig.particles.position[i] = position;
        rig.particles.lifetime[i] = lifetime;
        return i;
    }

    ParticleModuleRig rig;
    CollisionModule module;
    Plane m_Ground = Plane(Vector3f(0.0f, 1.0f, 0.0f), 0.0f);
    IRaycast* m_Saved = nullptr;
};

TEST_F(CollisionModuleTest, PlanesMirrorTheNormalPartByBounceAndKeepTheTangentialPart)
{
    struct Case
    {
        float bounce, dampen;
        Vector3f position, velocity;
        Vector3f expectedPosition, expectedVelocity;
    };
    const Case cases[] = {
        // Falling 1 u/s at 0.005 with radius 0.01: mirrored about the contact at 0.01.
        {1.0f, 0.0f, {0, 0.005f, 0}, {0, -1, 0}, {0, 0.015f, 0}, {0, 1, 0}},
        {0.0f, 0.0f, {0, 0.005f, 0}, {0.5f, -1, 0}, {0, 0.01f, 0}, {0.5f, 0, 0}},
        // Dampen 1 stops the particle at the contact.
        {1.0f, 1.0f, {0, 0.005f, 0}, {0, -1, 0}, {0, 0.01f, 0}, {0, 0, 0}},
        // Behind the plane and moving: in front of it after one step.
        {1.0f, 0.0f, {0, -0.5f, 0}, {0, -1, 0}, {0, 0.52f, 0}, {0, 1, 0}},
        // At rest, or moving along the plane: left alone.
        {1.0f, 0.0f, {0, -0.5f, 0}, {0, 0, 0}, {0, -0.5f, 0}, {0, 0, 0}},
        {1.0f, 0.0f, {0, 0.005f, 0}, {1, 0, 0}, {0, 0.005f, 0}, {1, 0, 0}},
        // Above the radius: no contact.
        {1.0f, 0.0f, {0, 0.02f, 0}, {0, -1, 0}, {0, 0.02f, 0}, {0, -1, 0}},
    };
    UseGround();
    for (const Case& c : cases)
    {
        rig.particles.array_resize(0);
        AddAt(c.position, c.velocity);
        module.SetBounce(c.bounce);
        module.SetDampen(c.dampen);
        module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
        ASSERT_EQ(1u, rig.particles.array_size());
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(c.expectedPosition[k], rig.particles.position[0][k], 1e-5f) << c.position.y << " " << k;
            EXPECT_NEAR(c.expectedVelocity[k], rig.particles.velocity[0][k], 1e-5f) << c.position.y << " " << k;
        }
    }
    // Plane contacts carry no collider: no events even with messages on.
    module.SetCollisionMessages(true);
    rig.particles.array_resize(0);
    AddAt(Vector3f(0, 0.005f, 0), Vector3f(0, -1, 0));
    module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
    EXPECT_TRUE(rig.particles.collisionEvents.GetCollisionEventThreadArray().empty());
}

TEST_F(CollisionModuleTest, ACollisionTakesLifetimeAndSlowParticlesDie)
{
    UseGround();
    module.SetEnergyLossOnCollision(0.5f);
    AddAt(Vector3f(0, 0.005f, 0), Vector3f(0, -1, 0), 3.0f, 4.0f);
    AddAt(Vector3f(1, 0.005f, 0), Vector3f(0, -1, 0), 1.5f, 4.0f);
    module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
    ASSERT_EQ(1u, rig.particles.array_size());
    EXPECT_FLOAT_EQ(1.0f, rig.particles.lifetime[0]);

    // Strictly below the kill speed dies; at it survives.
    module.SetEnergyLossOnCollision(0.0f);
    module.SetMinKillSpeed(2.0f);
    rig.particles.array_resize(0);
    AddAt(Vector3f(0, 0.005f, 0), Vector3f(0, -1, 0));
    AddAt(Vector3f(1, 0.005f, 0), Vector3f(0, -2, 0));
    module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
    ASSERT_EQ(1u, rig.particles.array_size());
    EXPECT_FLOAT_EQ(1.0f, rig.particles.position[0].x);
}

TEST_F(CollisionModuleTest, TheSettingsAreClampedAfterLoading)
{
    module.SetDampen(-1.0f);
    module.SetBounce(3.0f);
    module.SetEnergyLossOnCollision(2.0f);
    module.SetParticleRadius(0.0f);
    module.CheckConsistency();
    EXPECT_EQ(0.0f, module.GetDampen());
    EXPECT_EQ(2.0f, module.GetBounce());
    EXPECT_EQ(1.0f, module.GetEnergyLossOnCollision());
    EXPECT_FLOAT_EQ(0.01f, module.GetParticleRadius());
}

TEST_F(CollisionModuleTest, MediumQualityCastsARotatingWindowWithinTheBudget)
{
    GroundRaycast ground;
    SetRaycastInterface(&ground);
    module.SetType(CollisionModule::kWorldCollision);
    module.SetQuality(1);
    for (int i = 0; i < 250; ++i)
        AddAt(Vector3f((float)i * 10.0f, 5.0f, 0.0f), Vector3f(0, -1, 0), 100.0f, 100.0f);
    const unsigned int expected[][2] = {{0, 100}, {100, 200}, {200, 250}, {0, 100}};
    for (const auto& window : expected)
    {
        rig.state.rayBudget = 100;
        module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
        ASSERT_FALSE(ground.batches.empty());
        const std::vector<unsigned int>& cast = ground.batches.back();
        ASSERT_EQ(window[1] - window[0], cast.size());
        EXPECT_EQ(window[0], cast.front());
        EXPECT_EQ(window[1] - 1, cast.back());
        EXPECT_TRUE(ground.lastStaticOnly); // cached queries ignore moving colliders
        EXPECT_EQ(100 - (int)cast.size(), rig.state.rayBudget); // what is left for a further step
    }
    EXPECT_EQ(0xFFFFFFFFu, ground.lastMask);
}

TEST_F(CollisionModuleTest, QualityZeroCastsEachStepsPathAndHitsMakeSortedEvents)
{
    GroundRaycast ground;
    SetRaycastInterface(&ground);
    module.SetType(CollisionModule::kWorldCollision);
    module.SetCollisionMessages(true);
    // Both cross y = 0 within this step; the third stays above.
    AddAt(Vector3f(0, -0.01f, 0), Vector3f(0, -1, 0));
    AddAt(Vector3f(1, -0.005f, 0), Vector3f(0, -1, 0));
    AddAt(Vector3f(2, 1.0f, 0), Vector3f(0, -1, 0));
    rig.state.rayBudget = 0; // quality 0 ignores the budget
    module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
    ASSERT_EQ(1u, ground.batches.size());
    EXPECT_EQ(3u, ground.batches[0].size());
    EXPECT_FALSE(ground.lastStaticOnly);
    EXPECT_EQ(0u, module.GetPlaneCache().GetEntryCount());
    // Mirrored 1e-5 above the surface.
    EXPECT_NEAR(0.01f + 2e-5f, rig.particles.position[0].y, 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, rig.particles.velocity[0].y);
    EXPECT_FLOAT_EQ(-1.0f, rig.particles.velocity[2].y);
    const dynamic_array<ParticleCollisionEvent>& events =
        rig.particles.collisionEvents.GetCollisionEventThreadArray();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(77, events[0].colliderInstanceID);
    EXPECT_EQ(78, events[0].bodyInstanceID);
    EXPECT_FLOAT_EQ(-1.0f, events[0].velocity.y); // the velocity before the response
    EXPECT_NEAR(1e-5f, events[0].intersection.y, 1e-7f);
}

TEST_F(CollisionModuleTest, CachedPlanesServeTheParticlesOutsideTheWindow)
{
    GroundRaycast ground;
    SetRaycastInterface(&ground);
    module.SetType(CollisionModule::kWorldCollision);
    module.SetQuality(1);
    module.SetVoxelSize(0.5f);
    // Two particles in one cell falling towards the ground; the ray of the first (two units long)
    // finds it, the second reads the plane from the cache in the next frame.
    AddAt(Vector3f(0.1f, 0.5f, 0.1f), Vector3f(0, -1, 0), 100.0f, 100.0f);
    AddAt(Vector3f(0.2f, 0.5f, 0.2f), Vector3f(0, -1, 0), 100.0f, 100.0f);
    rig.state.rayBudget = 1;
    module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
    EXPECT_EQ(1u, module.GetPlaneCache().GetEntryCount());
    EXPECT_FLOAT_EQ(-1.0f, rig.particles.velocity[0].y); // the hit lies beyond this step

    rig.particles.position[1] = Vector3f(0.2f, -0.005f, 0.2f);
    rig.state.nextParticleToTrace = 0;
    rig.state.rayBudget = 1;
    module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
    EXPECT_EQ(1u, ground.batches.back().size());
    EXPECT_EQ(0u, ground.batches.back()[0]);
    EXPECT_FLOAT_EQ(1.0f, rig.particles.velocity[1].y);
}

TEST_F(CollisionModuleTest, ALocalSystemThatMovedReadsCachedPlanesWhereTheyAreInTheWorld)
{
    GroundRaycast ground;
    SetRaycastInterface(&ground);
    rig.settings.moveWithTransform = true;
    module.SetType(CollisionModule::kWorldCollision);
    module.SetQuality(1);
    auto placeAt = [this](float height) {
        rig.state.localToWorld.SetTranslate(Vector3f(0.0f, height, 0.0f));
        rig.state.worldToLocal.SetTranslate(Vector3f(0.0f, -height, 0.0f));
    };
    // Emitter 3 units up: the ground (world y = 0) is found under particle 0 and cached.
    placeAt(3.0f);
    AddAt(Vector3f(0.1f, -2.5f, 0.1f), Vector3f(0, -1, 0), 100.0f, 100.0f);
    AddAt(Vector3f(0.2f, -2.5f, 0.2f), Vector3f(0, -1, 0), 100.0f, 100.0f);
    rig.state.rayBudget = 1;
    module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
    ASSERT_EQ(1u, module.GetPlaneCache().GetEntryCount());

    // The emitter rose by one: the ground is now 4 units below it, and particle 1 crosses it there.
    placeAt(4.0f);
    rig.particles.position[1] = Vector3f(0.2f, -4.005f, 0.2f);
    rig.state.nextParticleToTrace = 0;
    rig.state.rayBudget = 1;
    module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
    EXPECT_FLOAT_EQ(1.0f, rig.particles.velocity[1].y);
    EXPECT_NEAR(-4.0f + 0.005f + 2e-5f, rig.particles.position[1].y, 1e-4f);
}

TEST_F(CollisionModuleTest, WorldCollisionWithoutTheServiceCastsNothing)
{
    SetRaycastInterface(nullptr);
    module.SetType(CollisionModule::kWorldCollision);
    AddAt(Vector3f(0, -0.01f, 0), Vector3f(0, -1, 0));
    rig.state.rayBudget = 10;
    module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);
    EXPECT_FLOAT_EQ(-1.0f, rig.particles.velocity[0].y);
    EXPECT_EQ(10, rig.state.rayBudget);
}
} // namespace
