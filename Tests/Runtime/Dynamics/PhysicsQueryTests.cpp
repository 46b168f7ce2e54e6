#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Geometry/Ray.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

using Orvex::GameObject;

namespace
{
// A solid sphere at x = 0 on layer 3 and a trigger sphere at x = 5 on layer 4, radius 1, both
// static; rays go along +x from x = -5.
class PhysicsQueryTests : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        GameObject& solid = NewGameObject("Solid", Vector3f(0, 0, 0));
        solid.SetLayer(3);
        m_Solid = &AddComponent<SphereCollider>(solid);
        m_Solid->SetRadius(1);
        GameObject& trigger = NewGameObject("Trigger", Vector3f(5, 0, 0));
        trigger.SetLayer(4);
        m_Trigger = &AddComponent<SphereCollider>(trigger);
        m_Trigger->SetRadius(1);
        m_Trigger->SetIsTrigger(true);
    }
    static Ray AlongX(float fromX) { return Ray(Vector3f(fromX, 0, 0), Vector3f(1, 0, 0)); }
    static std::vector<const void*> CollidersOf(const std::vector<RaycastHit>& hits)
    {
        std::vector<const void*> colliders;
        for (const RaycastHit& hit : hits)
            colliders.push_back(hit.collider);
        return colliders;
    }

    SphereCollider* m_Solid = nullptr;
    SphereCollider* m_Trigger = nullptr;
};

// All hits take the trigger too only while rays hit triggers; the closest hit is the solid's
// surface, point, normal and distance.
TEST_F(PhysicsQueryTests, RaysHitTriggersOnlyWhenAsked)
{
    for (bool hitTriggers : {true, false})
    {
        m_Manager->SetRaycastsHitTriggers(hitTriggers);
        std::vector<const void*> colliders = CollidersOf(m_Manager->RaycastAll(AlongX(-5), 100, ~0));
        std::sort(colliders.begin(), colliders.end());
        std::vector<const void*> expected = {m_Solid};
        if (hitTriggers)
            expected.push_back(m_Trigger);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, colliders) << hitTriggers;
        // Past the solid, only the trigger is there.
        EXPECT_EQ(hitTriggers, m_Manager->RaycastTest(AlongX(2), 100, ~0));
    }
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(AlongX(-5), std::numeric_limits<float>::infinity(), hit, ~0));
    EXPECT_EQ(m_Solid, hit.collider);
    EXPECT_NEAR(4.0f, hit.distance, 1e-4f);
    EXPECT_NEAR(-1.0f, hit.point.x, 1e-4f);
    EXPECT_NEAR(-1.0f, hit.normal.x, 1e-4f);
    EXPECT_FALSE(m_Manager->Raycast(AlongX(-5), 3.9f, hit, ~0)) << "short of the surface";
}

// Masks select layers; a ray that starts inside a shape does not hit it.
TEST_F(PhysicsQueryTests, MasksAndRaysFromInside)
{
    m_Manager->SetRaycastsHitTriggers(true);
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(AlongX(-5), 100, hit, 1 << 4));
    EXPECT_EQ(m_Trigger, hit.collider);
    EXPECT_FALSE(m_Manager->Raycast(AlongX(-5), 100, hit, 1 << 5));
    EXPECT_TRUE(m_Manager->RaycastAll(AlongX(-5), 100, 0).empty());

    const std::vector<RaycastHit>& fromInside = m_Manager->RaycastAll(AlongX(0), 100, ~0);
    ASSERT_EQ(1u, fromInside.size());
    EXPECT_EQ(m_Trigger, fromInside[0].collider);
    ASSERT_TRUE(m_Manager->Raycast(AlongX(0), 100, hit, ~0));
    EXPECT_EQ(m_Trigger, hit.collider);
}
} // namespace

namespace
{
// A capsule starting inside the solid: the closest-hit cast drops the start, the all-hit cast keeps
// it at distance 0; overlaps follow masks and triggers.
TEST_F(PhysicsQueryTests, SweepsAndOverlaps)
{
    m_Manager->SetRaycastsHitTriggers(false);
    RaycastHit hit;
    // From x = -5 the capsule's front (radius 0.5) meets the solid's surface at x = -1.
    ASSERT_TRUE(m_Manager->CapsuleCast(Vector3f(-5, 0, -0.5f), Vector3f(-5, 0, 0.5f), 0.5f, Vector3f(1, 0, 0), 100, hit,
                                       ~0));
    EXPECT_EQ(m_Solid, hit.collider);
    EXPECT_NEAR(3.5f, hit.distance, 0.05f);
    EXPECT_NEAR(-1.0f, hit.normal.x, 0.05f);

    EXPECT_FALSE(m_Manager->CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 0, 0.5f), 0.2f, Vector3f(1, 0, 0), 100, hit, ~0));
    const std::vector<RaycastHit>& inside =
        m_Manager->CapsuleCastAll(Vector3f(0, 0, 0), Vector3f(0, 0, 0.5f), 0.2f, Vector3f(1, 0, 0), 100, ~0);
    ASSERT_EQ(1u, inside.size());
    EXPECT_EQ(m_Solid, inside[0].collider);
    EXPECT_EQ(0.0f, inside[0].distance);

    EXPECT_TRUE(m_Manager->SphereTest(Vector3f(0, 1.2f, 0), 0.5f, ~0));
    EXPECT_FALSE(m_Manager->SphereTest(Vector3f(0, 1.2f, 0), 0.5f, ~(1 << 3)));
    EXPECT_FALSE(m_Manager->SphereTest(Vector3f(5, 0, 0), 0.5f, ~0)) << "the trigger, not hit";
    EXPECT_TRUE(m_Manager->CapsuleTest(Vector3f(-3, 0, 0), Vector3f(-1.5f, 0, 0), 0.6f, ~0));
    EXPECT_TRUE(m_Manager->OverlapSphere(Vector3f(0, 0, 0), 10, 0).empty());
    m_Manager->SetRaycastsHitTriggers(true);
    std::vector<Collider*> both = m_Manager->OverlapSphere(Vector3f(2.5f, 0, 0), 2, ~0);
    std::sort(both.begin(), both.end());
    std::vector<Collider*> expected = {m_Solid, m_Trigger};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, both);
}

// A capsule between two points lies along their line, centred between them.
TEST(PhysicsCapsuleTests, ACapsuleFromTwoPoints)
{
    const struct
    {
        Vector3f from, to, axis;
    } cases[] = {{Vector3f(0, 0, 0), Vector3f(0, 0, 2), Vector3f(0, 0, 1)},
                 {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(-1, 0, 0)},
                 {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(-1, 0, 0)}};
    for (const auto& c : cases)
    {
        physx::PxCapsuleGeometry capsule(0, 0);
        physx::PxTransform pose;
        PhysicsManager::ToPxCapsule(c.from, c.to, 0.5f, capsule, pose);
        EXPECT_FLOAT_EQ(0.5f, capsule.radius);
        EXPECT_FLOAT_EQ(Magnitude(c.to - c.from) / 2, capsule.halfHeight);
        const Vector3f centre = (c.from + c.to) * 0.5f;
        EXPECT_NEAR(centre.y, pose.p.y, 1e-6f);
        EXPECT_NEAR(centre.z, pose.p.z, 1e-6f);
        const Vector3f axis =
            RotateVectorByQuat(Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w), Vector3f(1, 0, 0));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c.axis[k], axis[k], 1e-5f) << k;
    }
}

// A body's sweep passes through its own shapes and meets the solid in front.
TEST_F(PhysicsQueryTests, ABodysSweepNeverHitsItself)
{
    GameObject& mover = NewGameObject("Mover", Vector3f(-5, 0, 0));
    Rigidbody& body = AddComponent<Rigidbody>(mover);
    AddComponent<SphereCollider>(mover);
    RaycastHit hit;
    ASSERT_TRUE(body.SweepTest(Vector3f(1, 0, 0), std::numeric_limits<float>::infinity(), hit));
    EXPECT_EQ(m_Solid, hit.collider);
    EXPECT_NEAR(3.5f, hit.distance, 0.05f);
    const std::vector<RaycastHit>& all = body.SweepTestAll(Vector3f(1, 0, 0), 100);
    for (const RaycastHit& h : all)
        EXPECT_NE(mover.QueryComponent<Collider>(), h.collider);
    EXPECT_FALSE(all.empty());
    EXPECT_FALSE(m_Manager->SweepRigidbodyTest(nullptr, Vector3f(1, 0, 0), 100, hit, 0));
}
} // namespace

namespace
{
// Rays may be cast from several threads at once while no step runs (particle systems cast from
// their jobs): every thread sees the same hits.
TEST_F(PhysicsQueryTests, RaysFromSeveralThreadsAtOnce)
{
    std::vector<int> hits(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
            {
                RaycastHit hit;
                const float y = (float)(i % 50) / 25.0f - 1.0f; // -1 .. 0.96: all meet the solid
                if (m_Manager->Raycast(Ray(Vector3f(-5, y, 0), Vector3f(1, 0, 0)), 100, hit, ~0) &&
                    hit.collider == m_Solid)
                    ++hits[(size_t)t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(500, hits[0]);
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(hits[0], hits[(size_t)t]);
}
} // namespace

namespace
{
// Lets every shape through, before and (when asked) after the cast.
class AdmitAll : public physx::PxQueryFilterCallback
{
  public:
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData&, const physx::PxShape*, const physx::PxRigidActor*,
                                          physx::PxHitFlags&) override
    {
        return physx::PxQueryHitType::eBLOCK;
    }
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxRaycastHit&) override
    {
        return physx::PxQueryHitType::eBLOCK;
    }
};

// A sweep that keeps only the closest block casts its nearest candidates first and skips the
// rest: it must give what a cast over every candidate gives (a post-filter forces that), the
// same shape, distance, point and normal, ties at a start inside two shapes included.
TEST_F(PhysicsQueryTests, ClosestBlockSweepsMatchACastOverEveryShape)
{
    physx::PxScene& scene = *GetDynamicsScene();
    physx::PxPhysics& sdk = *GetDynamicsSDK();
    std::vector<physx::PxRigidStatic*> actors;
    auto add = [&](const physx::PxGeometry& geometry, const physx::PxVec3& at, const physx::PxQuat& turn) {
        physx::PxRigidStatic* actor = sdk.createRigidStatic(physx::PxTransform(at, turn));
        actor->createShape(geometry, *PhysicsManager::GetDefaultPxMaterial());
        scene.addActor(*actor);
        actors.push_back(actor);
    };
    // Farthest first, so that the broad phase's order is not the order along the sweep.
    const physx::PxQuat level(0, 0, 0, 1), tilted(0, 0, 0.2588190f, 0.9659258f);
    add(physx::PxBoxGeometry(0.5f, 2, 2), physx::PxVec3(12, 0, 20), level);
    add(physx::PxCapsuleGeometry(0.3f, 0.6f), physx::PxVec3(8, 0.2f, 20), tilted);
    add(physx::PxBoxGeometry(0.5f, 0.5f, 0.5f), physx::PxVec3(4, 1.1f, 20.3f), tilted);
    add(physx::PxCapsuleGeometry(0.3f, 0.6f), physx::PxVec3(6, -0.5f, 19.5f), level);
    // Two capsules the sweeps below start inside.
    add(physx::PxCapsuleGeometry(0.3f, 0.6f), physx::PxVec3(0.4f, 0, 24), level);
    add(physx::PxCapsuleGeometry(0.3f, 0.6f), physx::PxVec3(-0.4f, 0, 24), tilted);
    AdmitAll admit;
    const physx::PxQuat upright(0, 0, 0.70710678f, 0.70710678f);
    const physx::PxCapsuleGeometry query(0.38f, 0.7f);
    const struct
    {
        physx::PxVec3 from, dir;
    } cases[] = {{physx::PxVec3(0, 0, 20), physx::PxVec3(1, 0, 0)},
                 {physx::PxVec3(0, 0.3f, 20), physx::PxVec3(0.96f, 0.28f, 0)},
                 {physx::PxVec3(0, -1, 18.2f), physx::PxVec3(0.96f, 0, 0.28f)},
                 {physx::PxVec3(0, 0, 24), physx::PxVec3(1, 0, 0)},
                 {physx::PxVec3(0, 0, 24), physx::PxVec3(0, -1, 0)},
                 {physx::PxVec3(3, 3, 20), physx::PxVec3(0, -1, 0)}};
    const physx::PxHitFlags hitFlags = physx::PxHitFlag::ePOSITION | physx::PxHitFlag::eNORMAL | physx::PxHitFlag::eDISTANCE;
    const physx::PxQueryFlags both = physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC | physx::PxQueryFlag::ePREFILTER;
    for (const auto& c : cases)
    {
        physx::PxSweepCallback nearest(nullptr, 0), every(nullptr, 0);
        const physx::PxTransform pose(c.from, upright);
        scene.sweep(query, pose, c.dir, 20, nearest, hitFlags, physx::PxQueryFilterData(physx::PxFilterData(), both), &admit);
        scene.sweep(query, pose, c.dir, 20, every, hitFlags,
                    physx::PxQueryFilterData(physx::PxFilterData(), both | physx::PxQueryFlag::ePOSTFILTER), &admit);
        ASSERT_TRUE(every.hasBlock) << c.from.x << "," << c.from.y << "," << c.from.z;
        ASSERT_TRUE(nearest.hasBlock);
        EXPECT_EQ(every.block.shape, nearest.block.shape);
        EXPECT_EQ(every.block.distance, nearest.block.distance);
        EXPECT_EQ(every.block.position.x, nearest.block.position.x);
        EXPECT_EQ(every.block.position.y, nearest.block.position.y);
        EXPECT_EQ(every.block.normal.x, nearest.block.normal.x);
        EXPECT_EQ(every.block.normal.y, nearest.block.normal.y);
    }
    for (physx::PxRigidStatic* actor : actors)
        actor->release();
}
} // namespace
