/*
 * Checks the life of the 2D physics module, from the world and manager that stand after set-up to
 * the null accessors after clean-up. One test steps the Box2D world directly, without a
 * Rigidbody2D, to show that gravity is already in place.
 */
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Tests/Runtime/Physics2D/Physics2DFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
class Physics2DWorldTests : public Physics2DFixture
{
};

TEST_F(Physics2DWorldTests, TheWorldStandsWithItsGroundBodyManagerAndSlots)
{
    b2World* world = GetPhysicsWorld2D();
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(b2Vec2(0.0f, -9.81f), world->GetGravity());
    EXPECT_TRUE(world->GetAllowSleeping());
    EXPECT_TRUE(world->GetContinuousPhysics());
    EXPECT_FALSE(world->GetSubStepping());

    b2Body* ground = GetPhysicsGroundBody2D();
    ASSERT_NE(nullptr, ground);
    EXPECT_EQ(b2_staticBody, ground->GetType());
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), ground->GetPosition());
    EXPECT_EQ(0u, ground->GetUserData().pointer);
    EXPECT_TRUE(ground->IsEnabled());

    ASSERT_NE(nullptr, GetPhysicsManager2D());
    // The cast matters: a base subobject may sit at another address than the manager, so the
    // interface pointers are compared.
    EXPECT_EQ(static_cast<IPhysics2D*>(GetPhysicsManager2D()), GetIPhysics2D());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(GetPhysicsManager2D()) % 16);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.Physics2DFixedUpdate);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.Physics2DUpdate);
}

TEST_F(Physics2DWorldTests, ABodyFallsWithTheWorldsGravityBeforeAnySettingsLoad)
{
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    definition.position.Set(0.0f, 10.0f);
    b2Body* body = GetPhysicsWorld2D()->CreateBody(&definition);
    b2MassData mass = {1.0f, b2Vec2(0.0f, 0.0f), 1.0f};
    body->SetMassData(&mass); // without fixtures Box2D leaves a body massless
    GetPhysicsWorld2D()->Step(0.5f, 8, 3);
    // One 0.5 s step from rest gives -4.905.
    EXPECT_NEAR(-9.81f * 0.5f, body->GetLinearVelocity().y, 1e-5f);
}

TEST_F(Physics2DWorldTests, CleanUpLeavesEveryAccessorNull)
{
    CleanupPhysicsManager2D();
    EXPECT_EQ(nullptr, GetPhysicsWorld2D());
    EXPECT_EQ(nullptr, GetPhysicsGroundBody2D());
    EXPECT_EQ(nullptr, GetPhysicsManager2D());
    // The loop's slots stay set and find nothing to step.
    gPlayerLoopCallbacks.Physics2DFixedUpdate();
    gPlayerLoopCallbacks.Physics2DUpdate();
    // Teardown has two stages: the manager's clean-up empties the world, ground body and manager
    // accessors, and the interface pointer is checked after the module's own clean-up.
    CleanupModule_Physics2D();
    EXPECT_EQ(nullptr, GetIPhysics2D());
}
} // namespace
