/*
 * Exercises Rigidbody2D against the Box2D body it drives: mass data, moves, kinematic and sleep
 * changes, forces, root motion and serialized fields. Most checks compare the component's answer
 * with the raw b2Body, because the two can differ on purpose. While a move is pending, for
 * instance, the body carries the velocity that makes the move and the component reports the saved
 * one. Angles are in degrees on the component and in radians on the b2Body.
 */
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/RootMotionData.h"
#include "Tests/Runtime/Physics2D/Physics2DFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class Rigidbody2DTests : public Physics2DFixture
{
  protected:
    // A raw box fixture of the given half extents at the centre offset, density 1.
    static void AddBox(Rigidbody2D& body, float halfWidth, float halfHeight, b2Vec2 centre, bool sensor)
    {
        b2PolygonShape box;
        box.SetAsBox(halfWidth, halfHeight, centre, 0.0f);
        b2FixtureDef definition;
        definition.shape = &box;
        definition.density = 1.0f;
        definition.isSensor = sensor;
        // Box2D copies the shape, so the local box may go out of scope. Adding a fixture with
        // density also makes Box2D recompute the mass from its fixtures, which is why the tests
        // call SetMass afterwards.
        body.GetBody()->CreateFixture(&definition);
    }
};

TEST_F(Rigidbody2DTests, TheMassIsTheStoredMassWhateverTheFixtures)
{
    struct Case
    {
        const char* name;
        float half;           // box half extent
        bool addSensor;       // a large sensor box beside it
        bool fixedAngle;      //
        // The check only asks whether the inertia is zero, so -1 stands for any non-zero result.
        float inverseInertia; // expected, -1 for "positive"
    };
    // At density 1 a half extent of 0.5 gives a mass of 1, and 1.5811388 gives 3.1622776 squared,
    // or 10. The second row therefore fails if the fixtures' mass wins over the stored one.
    const Case cases[] = {
        {"area 1", 0.5f, false, false, -1.0f},
        {"area 10", 1.5811388f, false, false, -1.0f},
        {"sensor adds nothing", 0.5f, true, false, -1.0f},
        {"fixed angle", 0.5f, false, true, 0.0f},
    };
    // Filled by the "area 1" row, which must stay ahead of the sensor row that reads it.
    float inertiaOfArea1 = 0.0f;
    for (const Case& c : cases)
    {
        Rigidbody2D& body = MakeBody(c.name, 0.0f, 0.0f);
        AddBox(body, c.half, c.half, b2Vec2(0.0f, 0.0f), false);
        if (c.addSensor)
            AddBox(body, 3.0f, 3.0f, b2Vec2(5.0f, 0.0f), true);
        body.SetFixedAngle(c.fixedAngle);
        body.SetMass(1.0f);
        b2Body& b = *body.GetBody();
        EXPECT_FLOAT_EQ(1.0f, b.GetMass()) << c.name;
        // If the 6 by 6 sensor at x = 5 counted, the centre would move to 36 * 5 / 37, about 4.86.
        EXPECT_NEAR(0.0f, b.GetLocalCenter().x, 1e-6f) << c.name;
        EXPECT_NEAR(0.0f, b.GetLocalCenter().y, 1e-6f) << c.name;
        EXPECT_EQ(c.inverseInertia == 0.0f, b.GetInertia() == 0.0f) << c.name;
        if (std::strcmp(c.name, "area 1") == 0)
            inertiaOfArea1 = body.GetInertia();
        // The sensor row has the same solid box as "area 1", so it must have the same inertia.
        const float expectedInertia =
            std::strcmp(c.name, "sensor adds nothing") == 0 ? inertiaOfArea1 : body.GetInertia();
        EXPECT_FLOAT_EQ(expectedInertia, body.GetInertia()) << c.name;
    }

    // No solid fixture: mass m_Mass and inertia 1.
    Rigidbody2D& bare = MakeBody("bare", 0.0f, 0.0f);
    bare.SetMass(3.0f);
    EXPECT_FLOAT_EQ(3.0f, bare.GetBody()->GetMass());
    EXPECT_FLOAT_EQ(1.0f, bare.GetInertia());
    // The comma operator runs the setter first, then reads the mass back: zero is raised to the
    // lower bound of 1e-4.
    EXPECT_EQ(1e-4f, (bare.SetMass(0.0f), bare.GetMass()));
}

TEST_F(Rigidbody2DTests, ACustomCentreOfMassSurvivesLaterRecomputations)
{
    Rigidbody2D& body = MakeBody("centre", 0.0f, 0.0f);
    AddBox(body, 0.5f, 0.5f, b2Vec2(1.0f, 0.0f), false);
    body.SetMass(2.0f);
    // Until a centre is set, it follows the fixtures, here one box centred at x = 1.
    EXPECT_EQ(Vector2f(1.0f, 0.0f), body.GetCenterOfMass());
    body.SetCenterOfMass(Vector2f(0.0f, 2.0f));
    // Changing the mass recomputes the mass data, which would bring back the fixture's centre (1,
    // 0) if the custom one were not kept.
    body.SetMass(4.0f);
    EXPECT_EQ(Vector2f(0.0f, 2.0f), body.GetCenterOfMass());
    EXPECT_FLOAT_EQ(4.0f, body.GetBody()->GetMass());
    body.SetInertia(7.0f);
    EXPECT_FLOAT_EQ(7.0f, body.GetInertia());
}

TEST_F(Rigidbody2DTests, KinematicMovesArriveInOneStepAndRotationsTakeTheShortWay)
{
    Rigidbody2D& body = MakeBody("mover", 0.0f, 0.0f);
    body.SetIsKinematic(true);
    body.MovePosition(Vector2f(3.0f, 0.0f));
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetVelocity()); // the saved velocity while the move is pending
    Step();
    EXPECT_NEAR(3.0f, body.GetPosition().x, 1e-5f);
    EXPECT_NEAR(3.0f, TransformOf(body).GetPosition().x, 1e-5f);
    // The move ended: the saved velocity (zero) is back.
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetVelocity());
    EXPECT_EQ(1.0f, body.GetBody()->GetGravityScale());

    body.SetRotation(10.0f);
    body.MoveRotation(350.0f);
    Step();
    // From 10 to 350 degrees is +340 one way and -20 the other. The short way ends at -10, and the
    // angle is not wrapped back to 350.
    EXPECT_NEAR(-10.0f, body.GetRotation(), 1e-3f);
}

TEST_F(Rigidbody2DTests, BecomingKinematicStopsTheBody)
{
    Rigidbody2D& body = MakeBody("stopper", 0.0f, 0.0f);
    body.SetVelocity(Vector2f(1.0f, 2.0f));
    body.SetAngularVelocity(90.0f);
    body.SetIsKinematic(true);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetVelocity());
    EXPECT_EQ(0.0f, body.GetAngularVelocity());
    EXPECT_EQ(b2_kinematicBody, body.GetBody()->GetType());
    // Box2D gives mass to dynamic bodies only, so the raw mass reads 0 here.
    EXPECT_EQ(0.0f, body.GetBody()->GetMass());

    // With a move pending only the saved velocity goes.
    body.SetIsKinematic(false);
    body.SetVelocity(Vector2f(1.0f, 0.0f));
    body.MovePosition(Vector2f(1.0f, 0.0f));
    body.SetIsKinematic(true);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetVelocity());
    // One unit in a 0.02 s step needs a velocity of 50. It stays on the body so that the move can
    // still arrive, while GetVelocity above reports the cleared saved velocity.
    EXPECT_NEAR(50.0f, body.GetBody()->GetLinearVelocity().x, 1e-3f);
}

TEST_F(Rigidbody2DTests, SleepModesSimulationAndForces)
{
    Rigidbody2D& body = MakeBody("sleeper", 0.0f, 0.0f);
    EXPECT_FALSE(body.IsSleeping());
    body.SetSleeping(true);
    EXPECT_TRUE(body.IsSleeping());
    body.SetSleepMode(kRigidbodySleepMode2DNeverSleep);
    // Switching to this mode has to wake a sleeping body, since sleep is no longer allowed.
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_FALSE(body.GetBody()->IsSleepingAllowed());

    body.SetSimulated(false);
    EXPECT_FALSE(body.GetSimulated());
    body.SetSimulated(true);

    body.SetMass(2.0f);
    body.AddForce(Vector2f(4.0f, 0.0f), kForceMode2DImpulse);
    // An impulse changes velocity at once by impulse / mass: 4 / 2 = 2, with no step needed.
    EXPECT_NEAR(2.0f, body.GetVelocity().x, 1e-5f);
    body.SetFixedAngle(true);
    body.AddTorque(10.0f, kForceMode2DImpulse);
    // A fixed angle leaves the body without rotational response, so the torque impulse has no
    // effect.
    EXPECT_EQ(0.0f, body.GetAngularVelocity());

    // No body: queries answer from the transform or with zeros.
    body.Cleanup(Orvex::kDeactivateSetInactive);
    EXPECT_EQ(nullptr, body.GetBody());
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetVelocity());
    EXPECT_EQ(0.0f, body.GetInertia());
}

TEST_F(Rigidbody2DTests, RootMotionMovesTheFirstReceiverOnly)
{
    Rigidbody2D& dynamicBody = MakeBody("walker", 0.0f, 0.0f);
    dynamicBody.SetVelocity(Vector2f(0.0f, -2.0f));
    // A shift of (0.1, 0.1), a turn of 0.2 radians about z, a gravity weight of 0.5, and the
    // applied flag still clear.
    RootMotionData motion = {Vector3f(0.1f, 0.1f, 0.0f),
                             AxisAngleToQuaternionSafe(Vector3f(0.0f, 0.0f, 1.0f), 0.2f), 0.5f, false};
    MessageData data;
    data.SetData(&motion, kMessageParameterRootMotion);
    dynamicBody.SendMessageAny(kAnimatorMoveBuiltin, data);
    ASSERT_TRUE(motion.didApply);
    // The root's velocity across, half of each upwards; half of gravity cancelled; the turn as a move.
    const float inverseStep = m_Time->GetActiveTime().m_InvDeltaTime;
    EXPECT_NEAR(0.1f * inverseStep, dynamicBody.GetBody()->GetLinearVelocity().x, 1e-4f);
    // With 50 steps a second the root moves at 0.1 * 50 = 5, so y becomes 0.5 * -2 + 0.5 * 5 =
    // 1.5.
    EXPECT_NEAR(0.5f * -2.0f + 0.5f * 0.1f * inverseStep, dynamicBody.GetBody()->GetLinearVelocity().y,
                1e-4f);
    EXPECT_NEAR(0.2f / 0.02f, dynamicBody.GetBody()->GetAngularVelocity(), 1e-3f);
    const float before = dynamicBody.GetBody()->GetLinearVelocity().y;
    // Steps the Box2D world itself, so the pending move is not ended by the manager before the
    // read. Half gravity takes 0.0981 off y: 1.5 becomes 1.4019.
    GetPhysicsWorld2D()->Step(0.02f, 8, 3);
    EXPECT_NEAR(before - 0.5f * 9.81f * 0.02f, dynamicBody.GetBody()->GetLinearVelocity().y, 1e-4f);

    // A second receiver finds the record applied; a kinematic first receiver moves at once.
    Rigidbody2D& kinematicBody = MakeBody("carried", 1.0f, 1.0f);
    kinematicBody.SetIsKinematic(true);
    // didApply is still true from the first body, so this call must change nothing.
    kinematicBody.ApplyRootMotionBuiltin(&motion);
    EXPECT_EQ(Vector2f(1.0f, 1.0f), kinematicBody.GetPosition());
    motion.didApply = false;
    kinematicBody.ApplyRootMotionBuiltin(&motion);
    // The pose changes without a step: x goes from 1 to 1.1 and the angle to about 11.46 degrees.
    EXPECT_NEAR(1.1f, kinematicBody.GetPosition().x, 1e-6f);
    EXPECT_NEAR(0.2f * 57.29578f, kinematicBody.GetRotation(), 1e-3f);
}

TEST_F(Rigidbody2DTests, StoredFieldsAndTheirClamps)
{
    Rigidbody2D& body = MakeBody("stored", 0.0f, 0.0f);
    body.SetMass(2.5f);
    body.SetIsKinematic(true);
    body.SetInterpolation(kRigidbodyInterpolation2DExtrapolate);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(body);
    // The component's game-object reference (12 bytes), four floats, two bools, three bytes, padding.
    ASSERT_EQ(12u + 16u + 2u + 3u + 3u, bytes.size());
    float mass;
    // The mass is the first float after the 12-byte reference. The copy avoids reading a float
    // through a byte pointer.
    std::memcpy(&mass, &bytes[12], 4);
    EXPECT_EQ(2.5f, mass);
    EXPECT_EQ(1, bytes[12 + 16 + 1]); // m_IsKinematic
    EXPECT_EQ(2, bytes[12 + 16 + 2]); // m_Interpolate
    EXPECT_EQ(1, bytes[12 + 16 + 3]); // m_SleepingMode

    dynamic_array<UInt8> broken = bytes;
    const float negative = -5.0f;
    std::memcpy(&broken[12], &negative, 4);
    broken[12 + 16 + 2] = 9;
    Rigidbody2D& other = MakeBody("loaded", 0.0f, 0.0f);
    // The read reports no failure for the bad mass and mode; the values are checked after
    // CheckConsistency, which leaves the minimum mass and no interpolation.
    ASSERT_FALSE(ReadStreamed<false>(other, broken).failed);
    other.CheckConsistency();
    EXPECT_EQ(1e-4f, other.GetMass());
    EXPECT_EQ(kRigidbodyInterpolation2DNone, other.GetInterpolation());
}
} // namespace
