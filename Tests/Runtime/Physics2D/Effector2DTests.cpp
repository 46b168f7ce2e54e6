/*
 * Checks how area, point, surface and platform effectors act on bodies through the contacts of
 * their colliders. MakeEffector builds the static source and Body the small box it acts on;
 * velocities or heights are then compared after a number of fixed steps. An effector acts on what
 * already touches it, so the force and drag tests spend a step on letting the contacts begin
 * before they measure. The last test covers contacts decided by the mask or by the lack of an
 * effector.
 */
#include "Runtime/Physics2D/Effector2DKinds.h"
#include "Tests/Runtime/Physics2D/Collider2DFixture.h"

#include <box2d/b2_body.h>

#include <gtest/gtest.h>

namespace
{
// Effectors on static boxes whose colliders are used by them; bodies of mass 1 without gravity
// unless a case wants it, so that one step's velocity change is force x 0.02.
class Effector2DTests : public Collider2DFixture
{
  protected:
    template <class E> E& MakeEffector(const char* name, float x, float y, float width, float height, bool trigger)
    {
        // The collider is sized and marked as used by an effector before the effector is added, so
        // the effector component does not arrive beside an unmarked collider.
        Orvex::GameObject& go = MakeObject(name, x, y);
        BoxCollider2D& box = Add<BoxCollider2D>(go);
        box.SetSize(Vector2f(width, height));
        box.SetIsTrigger(trigger);
        box.SetUsedByEffector(true);
        return Add<E>(go);
    }
    Rigidbody2D& Body(const char* name, float x, float y, bool gravity = false)
    {
        // The box is 0.2 on a side, so at rest its centre lies 0.1 above the surface that carries
        // it.
        BoxCollider2D& box = MakeBox(name, x, y, 0.2f, 0.2f, true);
        Rigidbody2D& body = *box.GetGameObject().QueryComponent<Rigidbody2D>();
        if (!gravity)
            body.SetGravityScale(0.0f);
        return body;
    }
    // The velocity change of one step once the contacts exist.
    Vector2f StepChange(Rigidbody2D& body)
    {
        const Vector2f before = body.GetVelocity();
        Step();
        return body.GetVelocity() - before;
    }
    static float Y(Rigidbody2D& body) { return TransformOf(body).GetPosition().y; }
};

TEST_F(Effector2DTests, AreaAndPointEffectorsPushWhatTouchesThem)
{
    AreaEffector2D& area = MakeEffector<AreaEffector2D>("Area", 0.0f, 0.0f, 2.0f, 2.0f, true);
    area.SetForceDirection(90.0f);
    Rigidbody2D& inArea = Body("InArea", 0.0f, 0.0f);
    PointEffector2D& point = MakeEffector<PointEffector2D>("Point", 20.0f, 0.0f, 12.0f, 12.0f, true);
    point.SetForceMode(kEffectorForceMode2DInverseSquared);
    // 24 is 4 units from the source at 20 and still inside the 12-wide trigger, which ends at 26.
    Rigidbody2D& far = Body("Far", 24.0f, 0.0f);
    Rigidbody2D& near = Body("Near", 20.5f, 0.0f);
    Step(); // the contacts begin
    ASSERT_EQ(1u, area.GetContacts().size());
    const Vector2f areaChange = StepChange(inArea);
    EXPECT_NEAR(0.0f, areaChange.x, 1e-6f);
    EXPECT_NEAR(10.0f * 0.02f, areaChange.y, 1e-5f);
    // Magnitude -10 pulls towards the source; at 4 units 10 / 16, within 1 unit the whole 10.
    const Vector2f farBefore = far.GetVelocity(), nearBefore = near.GetVelocity();
    // One step serves both bodies; StepChange would run a step for each. At 0.5 units an uncapped
    // inverse square would give 10 / 0.25 = 40 instead of 10.
    Step();
    EXPECT_NEAR(-10.0f / 16.0f * 0.02f, (far.GetVelocity() - farBefore).x, 1e-5f);
    EXPECT_NEAR(-10.0f * 0.02f, (near.GetVelocity() - nearBefore).x, 1e-5f);
}

TEST_F(Effector2DTests, DragScalesVelocityAndSurfacesSetTheirSpeed)
{
    AreaEffector2D& area = MakeEffector<AreaEffector2D>("Water", 0.0f, 0.0f, 2.0f, 2.0f, true);
    area.SetForceMagnitude(0.0f);
    area.SetDrag(1.0f);
    Rigidbody2D& swimmer = Body("Swimmer", 0.0f, 0.0f);
    Step();
    swimmer.SetVelocity(Vector2f(1.0f, 0.0f));
    Step();
    // Drag divides the velocity by 1 + drag x step: 1 / (1 + 1 x 0.02) = 0.98039. The zero
    // magnitude above keeps the area's force out of the result.
    EXPECT_NEAR(1.0f / 1.02f, swimmer.GetVelocity().x, 1e-6f);

    SurfaceEffector2D& belt = MakeEffector<SurfaceEffector2D>("Belt", 10.0f, 0.0f, 4.0f, 0.2f, false);
    belt.SetSpeed(2.0f);
    Rigidbody2D& parcel = Body("Parcel", 10.0f, 0.2f, true);
    Step(20);
    ASSERT_FALSE(belt.GetContacts().empty());
    // Called directly after the last step, so the velocity read next is what the effector set and
    // not what the solver left of it.
    belt.ContactUpdateCallback(0.02f);
    EXPECT_NEAR(2.0f, parcel.GetVelocity().x, 1e-5f);
    EXPECT_NEAR(0.0f, parcel.GetVelocity().y, 1e-5f);
}

TEST_F(Effector2DTests, AOneWayPlatformLetsBodiesUpAndHoldsThemFromAbove)
{
    PlatformEffector2D& platform = MakeEffector<PlatformEffector2D>("Platform", 0.0f, 0.0f, 4.0f, 0.2f, false);
    Rigidbody2D& riser = Body("Riser", -1.0f, -0.5f);
    riser.SetVelocity(Vector2f(0.0f, 3.0f));
    Rigidbody2D& faller = Body("Faller", 1.0f, 0.5f, true);
    // In this one second the riser covers about 2.5 units if the platform does not stop it, while
    // the faller comes to rest at 0.1 + 0.1 = 0.2.
    Step(50);
    EXPECT_GT(Y(riser), 1.0f);
    EXPECT_NEAR(0.2f, Y(faller), 0.03f);
    EXPECT_EQ(1, Count("Faller", "OnCollisionEnter2D"));
    // A setting change ends the touching contacts; they begin again with a new enter.
    platform.SetSideBounce(true);
    Step(2);
    EXPECT_EQ(2, Count("Faller", "OnCollisionEnter2D"));
    EXPECT_NEAR(0.2f, Y(faller), 0.03f);
}

TEST_F(Effector2DTests, TheColliderMaskAndAMissingEffectorDecideContacts)
{
    AreaEffector2D& area = MakeEffector<AreaEffector2D>("Area", 0.0f, 0.0f, 2.0f, 2.0f, true);
    // The mask holds one bit per layer: 0 admits none of them, and -1 has all bits set.
    area.SetColliderMask(0);
    Rigidbody2D& outside = Body("Outside", 0.0f, 0.0f);
    Step(2);
    EXPECT_TRUE(area.GetContacts().empty());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), outside.GetVelocity());
    area.SetColliderMask(-1);
    Step(2);
    EXPECT_EQ(1u, area.GetContacts().size());

    // A used-by-effector collider on an object without an effector stops nothing.
    BoxCollider2D& floor = MakeBox("Floor", 10.0f, 0.0f, 4.0f, 0.2f, false);
    floor.SetUsedByEffector(true);
    Rigidbody2D& dropped = Body("Dropped", 10.0f, 0.5f, true);
    // An unhindered fall of 0.8 s covers about 3.1 units, far past the floor at 0.
    Step(40);
    EXPECT_LT(Y(dropped), -0.5f);
}
} // namespace
