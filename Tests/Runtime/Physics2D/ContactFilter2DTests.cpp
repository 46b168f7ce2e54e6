/*
 * Checks which collider pairs the 2D world lets touch, covering kinematic bodies, ignored layers
 * and single ignored pairs. The tests place boxes, run fixed steps, then read IsTouching and the
 * message counts kept per object name. A filter change shows in the contacts once the world has
 * stepped again, so a Step call stands between the change and the contact checks.
 */
#include "Tests/Runtime/Physics2D/Collider2DFixture.h"

#include <gtest/gtest.h>

namespace
{
class ContactFilter2DTests : public Collider2DFixture
{
  protected:
    BoxCollider2D& MakeKinematic(const char* name, float x)
    {
        BoxCollider2D& box = MakeBox(name, x, 0.0f, 1.0f, 1.0f, true);
        box.GetRigidbody()->SetIsKinematic(true);
        return box;
    }
};

TEST_F(ContactFilter2DTests, KinematicPairsMeetOnlyThroughASensor)
{
    // The boxes are 1 wide and 0.5 apart, so they overlap from the start and a missing contact can
    // come only from the filter.
    BoxCollider2D& a = MakeKinematic("A", 0.0f);
    BoxCollider2D& b = MakeKinematic("B", 0.5f);
    Step(2);
    EXPECT_FALSE(a.IsTouching(&b));
    EXPECT_TRUE(MessageLog2D().empty());

    b.SetIsTrigger(true);
    Step(2);
    EXPECT_TRUE(a.IsTouching(&b));
    EXPECT_EQ(Count("A", "OnTriggerEnter2D"), 1);
    EXPECT_EQ(Count("B", "OnTriggerEnter2D"), 1);
    for (const Message2D& entry : MessageLog2D())
        EXPECT_EQ(entry.other, entry.receiver == "A" ? "B" : "A");
    EXPECT_EQ(Count("A", "OnCollisionEnter2D"), 0);
}

TEST_F(ContactFilter2DTests, IgnoredLayersNeverTouch)
{
    m_Settings->IgnoreLayerCollision(8, 9, true);
    BoxCollider2D& ground = MakeBox("Ground", 0.0f, 0.0f, 20.0f, 1.0f, false);
    ground.GetGameObject().SetLayer(8);
    BoxCollider2D& box = MakeBox("Box", 0.0f, 1.2f, 1.0f, 1.0f, true);
    box.GetGameObject().SetLayer(9);
    // Forty steps of 0.02 s are 0.8 s, a fall of about 3.1 units from 1.2, which ends well below
    // the ground's centre when nothing stops the box.
    Step(40);
    EXPECT_LT(box.GetGameObject().QueryComponentTransform()->GetPosition().y, 0.0f);
    EXPECT_EQ(Count("Box", "OnCollisionEnter2D"), 0);
}

TEST_F(ContactFilter2DTests, IgnoredPairsAreOrderFreeAndEndATouchingContact)
{
    BoxCollider2D& ground = MakeBox("Ground", 0.0f, 0.0f, 20.0f, 1.0f, false);
    BoxCollider2D& box = MakeBox("Box", 0.0f, 1.2f, 1.0f, 1.0f, true);
    Physics2DManager& manager = *GetPhysicsManager2D();
    Step(40);
    ASSERT_TRUE(box.IsTouching(&ground));

    // A collider paired with itself is not recorded, so the query stays false.
    manager.IgnoreCollision(&box, &box, true);
    EXPECT_FALSE(manager.GetIgnoreCollision(&box, &box));
    manager.IgnoreCollision(&box, &ground, true);
    EXPECT_TRUE(manager.GetIgnoreCollision(&ground, &box));
    Step(1);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 1);
    EXPECT_FALSE(box.IsTouching(&ground));

    manager.IgnoreCollision(&ground, &box, false);
    EXPECT_FALSE(manager.GetIgnoreCollision(&box, &ground));
}

TEST_F(ContactFilter2DTests, ReactivatingTheObjectForgetsItsIgnoredPairs)
{
    BoxCollider2D& ground = MakeBox("Ground", 0.0f, 0.0f, 20.0f, 1.0f, false);
    BoxCollider2D& box = MakeBox("Box", 0.0f, 1.2f, 1.0f, 1.0f, true);
    Physics2DManager& manager = *GetPhysicsManager2D();
    manager.IgnoreCollision(&box, &ground, true);
    box.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    // Checked before Activate, because the deactivation itself drops the pair; the box then lands
    // like an ordinary one.
    EXPECT_FALSE(manager.GetIgnoreCollision(&box, &ground));
    box.GetGameObject().Activate();
    Step(40);
    EXPECT_TRUE(box.IsTouching(&ground));
    EXPECT_EQ(Count("Box", "OnCollisionEnter2D"), 1);
}

} // namespace
