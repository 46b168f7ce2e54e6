#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Geometry/Ray.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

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
