#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/RootMotionData.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

using namespace physx;
using Orvex::GameObject;

namespace
{
class RigidbodyMotionTests : public PhysicsTest
{
  protected:
    // A sphere body without gravity, of the mass, at the position.
    Rigidbody& FreeBody(float mass, const Vector3f& at = Vector3f::zero)
    {
        GameObject& gameObject = NewGameObject("Body", at);
        Rigidbody& body = AddComponent<Rigidbody>(gameObject);
        AddComponent<SphereCollider>(gameObject);
        body.SetUseGravity(false);
        body.SetMass(mass);
        return body;
    }
};

// The four modes and an unknown one on a body of mass 2 pushed by (2, 0, 0) for one step of 0.02;
// torques of 2 as a velocity change turn at 2 rad/s whatever the inertia.
TEST_F(RigidbodyMotionTests, ForceModesConvertByTheBodysMass)
{
    const struct
    {
        int mode;
        float deltaV;
    } cases[] = {{0, 0.02f}, {1, 1.0f}, {2, 2.0f}, {5, 0.04f}, {7, 0.02f}};
    for (const auto& c : cases)
    {
        Rigidbody& body = FreeBody(2);
        body.AddForce(Vector3f(2, 0, 0), c.mode);
        m_Manager->FixedUpdateStep(0.02f);
        EXPECT_NEAR(c.deltaV, body.GetVelocity().x, 1e-4f) << "mode " << c.mode;
        DestroyObjectHighLevel(&body.GetGameObject(), true);
    }
    Rigidbody& spun = FreeBody(2);
    spun.AddTorque(Vector3f(0, 2, 0), 2);
    m_Manager->FixedUpdateStep(0.02f);
    EXPECT_NEAR(2.0f, spun.GetAngularVelocity().y, 0.01f);

    // Kinematic bodies take no force.
    Rigidbody& held = FreeBody(2, Vector3f(10, 0, 0));
    held.SetIsKinematic(true);
    held.AddForce(Vector3f(2, 0, 0), 1);
    m_Manager->FixedUpdateStep(0.02f);
    EXPECT_EQ(0.0f, held.GetVelocity().x);
}

// A relative force acts at the local origin: with the centre of mass offset it also turns the
// body; a force at a point off the centre turns it the same way.
TEST_F(RigidbodyMotionTests, ForcesAwayFromTheCentreOfMassTurnTheBody)
{
    Rigidbody& body = FreeBody(1);
    body.SetCenterOfMass(Vector3f(0, 1, 0));
    body.AddRelativeForce(Vector3f(1, 0, 0), 1);
    Rigidbody& pushed = FreeBody(1, Vector3f(5, 0, 0));
    pushed.AddForceAtPosition(Vector3f(1, 0, 0), Vector3f(5, -1, 0), 1);
    m_Manager->FixedUpdateStep(0.02f);
    for (Rigidbody* b : {&body, &pushed})
    {
        EXPECT_NEAR(1.0f, b->GetVelocity().x, 1e-3f);
        // Pushed below the centre along +x: it turns about +z.
        EXPECT_GT(b->GetAngularVelocity().z, 0.1f);
    }
    // The velocity of a point above the centre adds the turn.
    const Vector3f above = pushed.GetWorldCenterOfMass() + Vector3f(0, 1, 0);
    EXPECT_NEAR(pushed.GetVelocity().x - pushed.GetAngularVelocity().z, pushed.GetPointVelocity(above).x, 1e-4f);
    EXPECT_NEAR(pushed.GetPointVelocity(pushed.GetPosition() + Vector3f(0, 1, 0)).x,
                pushed.GetRelativePointVelocity(Vector3f(0, 1, 0)).x, 1e-6f);
}

// Explosions: without a radius the full force, beyond the radius none, halfway half.
TEST_F(RigidbodyMotionTests, ExplosionsFallOffWithTheDistanceToTheBounds)
{
    const struct
    {
        float radius;
        float speed;
    } cases[] = {{0, 10}, {2, 0}, {4.99f, 5}};
    for (const auto& c : cases)
    {
        Rigidbody& body = FreeBody(1, Vector3f(3, 0, 0));
        // The sphere's box starts 2.5 (2.495 with its inflation) from the centre.
        body.AddExplosionForce(10, Vector3f(0, 0, 0), c.radius, 0, 1);
        m_Manager->FixedUpdateStep(0.02f);
        EXPECT_NEAR(c.speed, Magnitude(body.GetVelocity()), 0.05f) << c.radius;
        if (c.speed > 0)
        {
            EXPECT_GT(body.GetVelocity().x, 0.0f);
        }
        DestroyObjectHighLevel(&body.GetGameObject(), true);
    }
}

// Rotations must be unit length within 0.01; a refused one logs and leaves the pose.
TEST_F(RigidbodyMotionTests, RotationsMustBeUnitLength)
{
    Rigidbody& body = FreeBody(1);
    body.MoveRotation(Quaternionf(0, 0, 0, 2));
    body.SetRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(2, CountLogsContaining("Rotation quaternions must be unit length."));
    EXPECT_FLOAT_EQ(1.0f, body.GetRotation().w);
    body.MoveRotation(Quaternionf(0, 0, 0.7071068f, 0.7071068f * 1.005f));
    EXPECT_EQ(2, CountLogsContaining("Rotation quaternions must be unit length."));
    EXPECT_NEAR(0.7053f, body.GetRotation().z, 1e-3f); // as normalised
}

// A kinematic body's move reaches its target in the next step and its Transform follows; a
// dynamic body's move is at once; teleports are at once for both.
TEST_F(RigidbodyMotionTests, MovesAndTeleports)
{
    Rigidbody& kinematic = FreeBody(1);
    kinematic.SetIsKinematic(true);
    kinematic.MovePosition(Vector3f(0.1f, 0, 0));
    EXPECT_EQ(0.0f, kinematic.GetPosition().x);
    m_Manager->FixedUpdateStep(0.02f);
    EXPECT_NEAR(0.1f, kinematic.GetPosition().x, 1e-5f);
    EXPECT_NEAR(0.1f, TransformOf(kinematic.GetGameObject()).GetPosition().x, 1e-5f);
    kinematic.SetPosition(Vector3f(0, 3, 0));
    EXPECT_NEAR(3.0f, kinematic.GetPosition().y, 1e-6f);

    Rigidbody& dynamic = FreeBody(1, Vector3f(5, 0, 0));
    dynamic.MovePosition(Vector3f(5, 2, 0));
    EXPECT_NEAR(2.0f, dynamic.GetPosition().y, 1e-6f);
}

// Root motion: a kinematic body moves by the delta and takes the rotation; the record is applied
// once. A dynamic body with gravity weight 0 has gravity cancelled whatever its mass.
TEST_F(RigidbodyMotionTests, RootMotionAppliesOnceAndCancelsGravityAsAnAcceleration)
{
    Rigidbody& kinematic = FreeBody(1, Vector3f(1, 0, 0));
    kinematic.SetIsKinematic(true);
    RootMotionData data{Vector3f(0, 0, 2), Quaternionf(0, 0.7071068f, 0, 0.7071068f), 1, false};
    kinematic.ApplyRootMotionBuiltin(&data);
    EXPECT_TRUE(data.didApply);
    EXPECT_NEAR(2.0f, kinematic.GetPosition().z, 1e-5f);
    EXPECT_NEAR(0.7071068f, kinematic.GetRotation().y, 1e-5f);
    kinematic.ApplyRootMotionBuiltin(&data);
    EXPECT_NEAR(2.0f, kinematic.GetPosition().z, 1e-5f);

    for (float mass : {1.0f, 3.0f})
    {
        Rigidbody& body = FreeBody(mass, Vector3f(20 * mass, 0, 0));
        body.SetUseGravity(true);
        RootMotionData motion{Vector3f::zero, Quaternionf::identity(), 0, false};
        body.ApplyRootMotionBuiltin(&motion);
        m_Manager->FixedUpdateStep(0.02f);
        EXPECT_NEAR(0.0f, body.GetVelocity().y, 1e-4f) << mass;
    }
}
} // namespace
