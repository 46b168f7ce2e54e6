/*
 * Checks which game objects hear collision messages, how often, and what the message says from
 * each side. Each test drops or places bodies on a wide static ground, steps the world and counts
 * entries in the message log. Contacts are counted per pair of colliders, not per fixture, so
 * several pieces or a rebuild must not add enters or exits. Sleep matters too: stays continue
 * against a ground without a rigid body, but stop between two sleeping bodies.
 */
#include "Tests/Runtime/Physics2D/Collider2DFixture.h"

#include <gtest/gtest.h>

namespace
{
class CollisionListener2DTests : public Collider2DFixture
{
  protected:
    // A wide static ground whose top is at y = 0.5.
    BoxCollider2D& MakeGround() { return MakeBox("Ground", 0.0f, 0.0f, 20.0f, 1.0f, false); }
    // Moves the object far above the scene, so that the next step finds the contact gone.
    void Lift(Collider2D& collider)
    {
        collider.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(0.0f, 50.0f, 0.0f));
    }
};

TEST_F(CollisionListener2DTests, ABoxOnStaticGroundGetsOneEnterStaysWhileAsleepAndOneExit)
{
    BoxCollider2D& ground = MakeGround();
    // The box rests with its centre at y = 1, the ground top of 0.5 plus half its height, so it
    // falls 0.2 first.
    BoxCollider2D& box = MakeBox("Box", 0.0f, 1.2f, 1.0f, 1.0f, true);
    Step(200);
    EXPECT_TRUE(box.IsTouching(&ground));
    // Asserted, because the stay count below is meant to cover a sleeping body.
    ASSERT_TRUE(box.GetRigidbody()->IsSleeping());
    EXPECT_EQ(Count("Box", "OnCollisionEnter2D"), 1);
    EXPECT_EQ(Count("Ground", "OnCollisionEnter2D"), 1);
    const int stays = Count("Box", "OnCollisionStay2D");
    // The lower bound leaves up to 49 of the 200 steps for falling and landing.
    EXPECT_GT(stays, 150);
    Step(10);
    // Exactly one stay for each step, even though the box sleeps.
    EXPECT_EQ(Count("Box", "OnCollisionStay2D"), stays + 10);

    Lift(box);
    Step(1);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 1);
    EXPECT_EQ(Count("Ground", "OnCollisionExit2D"), 1);
    // Further steps must not repeat the exit.
    Step(5);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 1);
}

TEST_F(CollisionListener2DTests, StaysStopOnceBothBodiesSleep)
{
    MakeGround();
    // Both boxes start at their resting heights, 1 and 2, so the stack only has to settle and fall
    // asleep.
    BoxCollider2D& lower = MakeBox("Lower", 0.0f, 1.0f, 1.0f, 1.0f, true);
    BoxCollider2D& upper = MakeBox("Upper", 0.0f, 2.0f, 1.0f, 1.0f, true);
    Step(300);
    ASSERT_TRUE(lower.GetRigidbody()->IsSleeping());
    ASSERT_TRUE(upper.GetRigidbody()->IsSleeping());
    const int stays = Count("Upper", "OnCollisionStay2D");
    Step(10);
    // The upper box touches only the lower one, and with both asleep its count must stand still.
    EXPECT_EQ(Count("Upper", "OnCollisionStay2D"), stays);
    EXPECT_TRUE(upper.IsTouching(&lower));
    // The ground has no rigid body: the lower box still hears its stays with the ground.
    EXPECT_GT(Count("Lower", "OnCollisionStay2D"), stays);
}

TEST_F(CollisionListener2DTests, EachSideSeesTheOtherWithNormalAndVelocityFromItsOwnView)
{
    MakeGround();
    MakeBox("Box", 0.0f, 1.2f, 1.0f, 1.0f, true);
    Step(40);
    // These point into the log's vector, so no step may run while they are in use: a new entry
    // could move the elements.
    const Message2D* boxEnter = nullptr;
    const Message2D* groundEnter = nullptr;
    for (const Message2D& entry : MessageLog2D())
        if (entry.message == "OnCollisionEnter2D")
            (entry.receiver == "Box" ? boxEnter : groundEnter) = &entry;
    ASSERT_NE(boxEnter, nullptr);
    ASSERT_NE(groundEnter, nullptr);
    EXPECT_EQ(boxEnter->other, "Ground");
    EXPECT_EQ(groundEnter->other, "Box");
    EXPECT_GT(boxEnter->record.contactCount, 0);
    // Box2D's normal runs from A to B; seen from the box it points up, towards the box.
    const Collision2D& r = boxEnter->record;
    // Either collider may be A, so the signs below are corrected for the side the box is on. The
    // std::string makes this a comparison of text.
    const bool boxIsA = r.colliderA->GetGameObject().GetName() == std::string("Box");
    // If the box is A, the normal points down from it to the ground, about -1 in y, and negating
    // it gives +1.
    const float boxNormalY = boxIsA ? -r.manifold.normal.y : r.manifold.normal.y;
    EXPECT_GT(boxNormalY, 0.9f);
    // vA - vB for the box: it falls onto the ground.
    const float boxRelativeY = boxIsA ? -r.relativeVelocity.y : r.relativeVelocity.y;
    EXPECT_LT(boxRelativeY, 0.0f);
}

TEST_F(CollisionListener2DTests, APolygonTouchingWithSeveralPiecesGetsOneEnterAndOneExit)
{
    MakeGround();
    Orvex::GameObject& go = MakeObject("Arch", 0.0f, 0.8f);
    Add<Rigidbody2D>(go);
    PolygonCollider2D& arch = Add<PolygonCollider2D>(go);
    // Two legs joined by a bar on top. The feet are at -0.25, so with the object at y = 0.8 they
    // start at 0.55, just 0.05 above the ground.
    const Vector2f u[] = {Vector2f(-1.5f, -0.25f), Vector2f(-0.5f, -0.25f), Vector2f(-0.5f, 0.5f), Vector2f(0.5f, 0.5f),
                          Vector2f(0.5f, -0.25f),  Vector2f(1.5f, -0.25f),  Vector2f(1.5f, 1.0f),  Vector2f(-1.5f, 1.0f)};
    arch.GetPoly().SetPoints(u, 8);
    arch.RefreshPoly();
    // One convex piece could not show the point of the test; separate legs make several fixtures
    // touch the ground at once.
    ASSERT_GE(arch.GetShapeCount(), 3);
    Step(60);
    EXPECT_EQ(Count("Arch", "OnCollisionEnter2D"), 1);
    Lift(arch);
    Step(1);
    EXPECT_EQ(Count("Arch", "OnCollisionExit2D"), 1);
}

TEST_F(CollisionListener2DTests, ReceiversAreTheRigidbodyAndAChildColliderOnce)
{
    MakeGround();
    // The rigid body's own object has no collider; the only one is on the child, so the two
    // receivers are different objects and each must hear the message once.
    Rigidbody2D& body = MakeBody("Body", 0.0f, 1.2f);
    Orvex::GameObject& child = MakeObject("Child", 0.0f, 1.2f);
    child.QueryComponentTransform()->SetParent(&TransformOf(body));
    Add<BoxCollider2D>(child);
    Step(40);
    EXPECT_EQ(Count("Body", "OnCollisionEnter2D"), 1);
    EXPECT_EQ(Count("Child", "OnCollisionEnter2D"), 1);
    EXPECT_EQ(Count("Ground", "OnCollisionEnter2D"), 1);
}

TEST_F(CollisionListener2DTests, RebuildingKeepsTheContactAndDisablingDropsItSilently)
{
    BoxCollider2D& ground = MakeGround();
    BoxCollider2D& box = MakeBox("Box", 0.0f, 1.2f, 1.0f, 1.0f, true);
    Step(40);
    ASSERT_EQ(Count("Box", "OnCollisionEnter2D"), 1);
    // The rebuild replaces the fixtures under a live contact; neither a second enter nor an exit
    // may result.
    box.SetOffset(Vector2f(0.01f, 0.0f));
    Step(2);
    EXPECT_EQ(Count("Box", "OnCollisionEnter2D"), 1);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 0);

    box.SetEnabled(false);
    Step(2);
    // Disabling ends the contact without an exit message, yet IsTouching reports it gone.
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 0);
    EXPECT_FALSE(box.IsTouching(&ground));
    EXPECT_FALSE(box.IsTouching(&box));
}

} // namespace
