// World collision over the physics module's own raycast service: particles crossing a box's top
// face within their step bounce off it, and their events name the collider and its body.
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/ParticleSystem/Modules/ParticleModuleRig.h"

#include <gtest/gtest.h>

namespace
{
class CollisionModuleTests : public PhysicsTest
{
  protected:
    // A box of 10 x 1 x 10 whose top face lies at y = 0, at x.
    BoxCollider& Slab(float x, bool body)
    {
        Orvex::GameObject& gameObject = NewGameObject("Slab", Vector3f(x, -0.5f, 0.0f));
        if (body)
            AddComponent<Rigidbody>(gameObject).SetIsKinematic(true);
        BoxCollider& box = AddComponent<BoxCollider>(gameObject);
        box.SetSize(Vector3f(10.0f, 1.0f, 10.0f));
        return box;
    }
};

TEST_F(CollisionModuleTests, ParticlesBounceOffRealBoxesAndReportTheirColliders)
{
    ASSERT_NE(nullptr, GetRaycastInterface());
    BoxCollider& still = Slab(0.0f, false);
    BoxCollider& moving = Slab(20.0f, true);
    const int bodyID = moving.GetGameObject().QueryComponent<Rigidbody>()->GetInstanceID();

    ParticleModuleRig rig(false);
    rig.state.localToWorld.SetIdentity();
    rig.state.worldToLocal.SetIdentity();
    for (float x : {0.0f, 20.0f, 40.0f}) // the last falls beside both boxes
    {
        const size_t i = rig.Add(Vector3f(0.0f, -1.0f, 0.0f));
        rig.particles.position[i] = Vector3f(x, -0.01f, 0.0f); // crossed y = 0 in this step
    }
    CollisionModule module;
    module.SetEnabled(true);
    module.SetType(CollisionModule::kWorldCollision);
    module.SetCollisionMessages(true);
    module.Update(rig.settings, rig.state, rig.particles, 0, 0.02f);

    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(0.01f, rig.particles.position[i].y, 1e-4f) << i;
        EXPECT_NEAR(1.0f, rig.particles.velocity[i].y, 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ(-1.0f, rig.particles.velocity[2].y);
    const dynamic_array<ParticleCollisionEvent>& events =
        rig.particles.collisionEvents.GetCollisionEventThreadArray();
    ASSERT_EQ(2u, events.size());
    for (const ParticleCollisionEvent& event : events)
    {
        const bool onBody = event.colliderInstanceID == moving.GetInstanceID();
        EXPECT_EQ(onBody ? bodyID : still.GetInstanceID(), event.bodyInstanceID);
        EXPECT_NEAR(0.0f, event.intersection.y, 1e-4f);
        EXPECT_NEAR(1.0f, event.normal.y, 1e-5f);
    }
    EXPECT_LT(events[0].bodyInstanceID, events[1].bodyInstanceID); // sorted by body
}
} // namespace
