/*
 * Checks which body a collider's fixtures hang on, when they are rebuilt, and which values they
 * take from offset, trigger flag and material. Most checks read the live Box2D fixture, and some
 * compare fixture pointers, as an unchanged pointer shows that no rebuild took place. A rebuild
 * can replace the fixture, so shapes are fetched again after each change that may cause one. The
 * last test covers the range limits of the material alone.
 */
#include "Tests/Runtime/Physics2D/Collider2DFixture.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <gtest/gtest.h>

namespace
{
class Collider2DTests : public Collider2DFixture
{
};

TEST_F(Collider2DTests, FixturesGoOnTheNearestBodyUpTheHierarchyOrTheGround)
{
    BoxCollider2D& loose = MakeBox("Loose", 5.0f, 0.0f, 1.0f, 1.0f, false);
    // Without a rigid body the fixtures still need a Box2D body, so they share the ground body,
    // while GetRigidbody stays null.
    EXPECT_EQ(loose.GetBody(), GetPhysicsGroundBody2D());
    EXPECT_EQ(loose.GetRigidbody(), nullptr);

    Rigidbody2D& parent = MakeBody("Parent", 1.0f, 2.0f);
    Orvex::GameObject& child = MakeObject("Child", 0.0f, 0.0f);
    child.QueryComponentTransform()->SetParent(&TransformOf(parent));
    // Set after parenting, so the offset is relative to the parent whatever its world position of
    // (1, 2).
    child.QueryComponentTransform()->SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
    BoxCollider2D& box = Add<BoxCollider2D>(child);
    ASSERT_EQ(box.GetShapeCount(), 1);
    EXPECT_EQ(box.GetRigidbody(), &parent);
    // In the parent's frame: centred on (0.5, 0).
    const b2PolygonShape& shape = *static_cast<const b2PolygonShape*>(box.GetFixtures()[0]->GetShape());
    // The centroid is the local offset of 0.5, not the world x of 1.5.
    EXPECT_NEAR(shape.m_centroid.x, 0.5f, 1e-5f);
    EXPECT_NEAR(shape.m_centroid.y, 0.0f, 1e-5f);

    // Moving the parent leaves the fixture; moving the child relative to the body rebuilds it.
    b2Fixture* before = box.GetFixtures()[0];
    TransformOf(parent).SetPosition(Vector3f(3.0f, 2.0f, 0.0f));
    EXPECT_EQ(box.GetFixtures()[0], before);
    child.QueryComponentTransform()->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    // Fetched anew, since the earlier shape belongs to a fixture that the move has replaced.
    const b2PolygonShape& moved = *static_cast<const b2PolygonShape*>(box.GetFixtures()[0]->GetShape());
    EXPECT_NEAR(moved.m_centroid.x, 0.0f, 1e-5f);
    EXPECT_NEAR(moved.m_centroid.y, 1.0f, 1e-5f);
}

TEST_F(Collider2DTests, AddingAndRemovingTheRigidbodyMovesTheFixtures)
{
    BoxCollider2D& box = MakeBox("Box", 0.0f, 0.0f, 1.0f, 1.0f, false);
    ASSERT_EQ(box.GetBody(), GetPhysicsGroundBody2D());
    Rigidbody2D& body = Add<Rigidbody2D>(box.GetGameObject());
    EXPECT_EQ(box.GetRigidbody(), &body);
    EXPECT_EQ(box.GetBody(), body.GetBody());
    EXPECT_FLOAT_EQ(body.GetBody()->GetMass(), 1.0f);

    // The reference to the body must not be used after this; the collider survives and returns to
    // the ground body with its one shape.
    DestroyObjectHighLevel(&body, true);
    EXPECT_EQ(box.GetShapeCount(), 1);
    EXPECT_EQ(box.GetBody(), GetPhysicsGroundBody2D());
}

TEST_F(Collider2DTests, OffsetAndTriggerChangesRebuildOnlyWhenTheyChange)
{
    BoxCollider2D& box = MakeBox("Box", 0.0f, 0.0f, 1.0f, 1.0f, true);
    b2Fixture* fixture = box.GetFixtures()[0];
    // A change of 0.000005 counts as no change, so the same fixture stays; the move to 1 below
    // does rebuild.
    box.SetOffset(Vector2f(5e-6f, 0.0f));
    EXPECT_EQ(box.GetFixtures()[0], fixture);
    box.SetOffset(Vector2f(1.0f, 0.0f));
    const b2PolygonShape& shape = *static_cast<const b2PolygonShape*>(box.GetFixtures()[0]->GetShape());
    EXPECT_NEAR(shape.m_centroid.x, 1.0f, 1e-5f);
    box.SetIsTrigger(true);
    EXPECT_TRUE(box.GetFixtures()[0]->IsSensor());
}

TEST_F(Collider2DTests, ADisabledColliderHasNoFixturesBoundsOrRigidbody)
{
    BoxCollider2D& box = MakeBox("Box", 2.0f, 3.0f, 2.0f, 1.0f, true);
    // The object is at (2, 3) and the box is 2 by 1, so the extents are the half sizes 1 and 0.5,
    // and x runs from 1 to 3.
    const AABB bounds = box.GetBounds();
    EXPECT_NEAR(bounds.GetCenter().x, 2.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().y, 0.5f, 1e-5f);
    EXPECT_TRUE(box.OverlapPoint(Vector2f(2.9f, 3.0f)));

    box.SetEnabled(false);
    EXPECT_EQ(box.GetShapeCount(), 0);
    EXPECT_EQ(box.GetRigidbody(), nullptr);
    EXPECT_FLOAT_EQ(box.GetBounds().GetExtent().x, 0.0f);
    // Even the centre of the box is no longer inside, because the overlap test has no fixtures to
    // ask.
    EXPECT_FALSE(box.OverlapPoint(Vector2f(2.0f, 3.0f)));
    box.SetEnabled(true);
    EXPECT_EQ(box.GetShapeCount(), 1);
}

TEST_F(Collider2DTests, MaterialFallsBackToTheDefaultAndLiveFixturesKeepTheirValues)
{
    BoxCollider2D& box = MakeBox("Box", 0.0f, 0.0f, 1.0f, 1.0f, true);
    // No material has been assigned, so these are the default friction and bounciness.
    EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetRestitution(), 0.0f);

    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(ProduceNew(PhysicsMaterial2D::GetClassIDStatic()));
    // Reset gives the new material its default values before the test changes them.
    material->Reset();
    material->SetFriction(0.7f);
    material->SetBounciness(0.25f);
    box.SetMaterial(material);
    // Assigning a material does not touch the live fixture, which keeps the default 0.4.
    EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetFriction(), 0.4f);
    // Any real offset change would do here: the rebuild is what reads the new material.
    box.SetOffset(Vector2f(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetFriction(), 0.7f);
    EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetRestitution(), 0.25f);
    material->SetFriction(0.1f);
    // The fixture holds its own copy of the friction, so editing the material leaves 0.7 in place
    // until another rebuild.
    EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetFriction(), 0.7f);
}

class PhysicsMaterial2DTests : public Collider2DFixture
{
};

TEST_F(PhysicsMaterial2DTests, ValuesAreClampedToTheirRange)
{
    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(ProduceNew(PhysicsMaterial2D::GetClassIDStatic()));
    material->Reset();
    EXPECT_FLOAT_EQ(material->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(material->GetBounciness(), 0.0f);
    const struct
    {
        // Friction and bounciness share the range 0 to 100000: -1 becomes 0, 250000 becomes
        // 100000, 0.5 passes unchanged and NaN becomes 0.
        float in, out;
    } cases[] = {{-1.0f, 0.0f}, {250000.0f, 100000.0f}, {0.5f, 0.5f}, {std::nanf(""), 0.0f}};
    for (const auto& c : cases)
    {
        material->SetFriction(c.in);
        material->SetBounciness(c.in);
        EXPECT_FLOAT_EQ(material->GetFriction(), c.out) << c.in;
        EXPECT_FLOAT_EQ(material->GetBounciness(), c.out) << c.in;
    }
}
} // namespace
