/*
 * Runs bodies through the fixed step and the frame update and checks what ends up in the
 * Transform, the Box2D body and the movement state. Each test sets state through Rigidbody2D, the
 * Transform or the raw b2Body, advances the clock, then reads the result back. Poses travel both
 * ways: a step writes the body's pose to the Transform, and an outside write to the Transform
 * moves the body at once.
 */
#include "Tests/Runtime/Physics2D/Physics2DFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
class Physics2DStepTests : public Physics2DFixture
{
};

TEST_F(Physics2DStepTests, ABodyFallsAsTheSolverIntegrates)
{
    Rigidbody2D& body = MakeBody("faller", 1.0f, 5.0f);
    TransformOf(body).SetPosition(Vector3f(1.0f, 5.0f, 7.0f));
    const float dt = 0.02f, g = 9.81f;
    for (int n = 1; n <= 10; ++n)
    {
        Step();
        const Vector3f position = TransformOf(body).GetPosition();
        // Velocity is updated before position, so step k falls g * dt * dt * k and n steps fall
        // that times n(n + 1) / 2. At n = 10 this is 9.81 * 0.0004 * 55 = 0.21582; the continuous
        // g * t * t / 2 gives 0.1962 and would miss the tolerance.
        EXPECT_NEAR(5.0f - g * dt * dt * n * (n + 1) / 2.0f, position.y, 1e-5f) << n;
        EXPECT_EQ(1.0f, position.x) << n;
        EXPECT_EQ(7.0f, position.z) << n; // z is kept
    }
}

TEST_F(Physics2DStepTests, TheWriteBackReplacesOnlyTheTwistAboutZ)
{
    Rigidbody2D& body = MakeBody("tilted", 0.0f, 0.0f);
    body.SetGravityScale(0.0f);
    const Quaternionf tilt = AxisAngleToQuaternionSafe(Vector3f(1.0f, 0.0f, 0.0f), 0.5f);
    TransformOf(body).SetRotation(tilt);
    // Must follow the tilt: a Transform write also sets the body's angle and would replace these
    // 30 degrees.
    body.SetRotation(30.0f);
    Step();
    const Quaternionf r = TransformOf(body).GetRotation();
    EXPECT_NEAR(30.0f * 0.017453292f, 2.0f * std::atan2(r.z, r.w), 1e-5f);
    // Turning the result back by the twist gives the tilt.
    const float half = -std::atan2(r.z, r.w);
    // The twist was applied on the left of the tilt, so its inverse must also go on the left;
    // quaternion products do not commute.
    const Quaternionf untwisted = Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * r;
    EXPECT_NEAR(tilt.x, untwisted.x, 1e-5f);
    EXPECT_NEAR(tilt.w, untwisted.w, 1e-5f);
}

TEST_F(Physics2DStepTests, ANonFinitePoseComesOutAtTheOrigin)
{
    Rigidbody2D& body = MakeBody("broken", 2.0f, 3.0f);
    body.GetBody()->SetTransform(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.0f);
    Step();
    const Vector3f position = TransformOf(body).GetPosition();
    EXPECT_EQ(0.0f, position.x);
    EXPECT_EQ(0.0f, position.y);
    // The body is reset along with the Transform, so the NaN cannot feed the next step. Its y was
    // finite and is zeroed as well: the position is replaced as a whole.
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), body.GetBody()->GetPosition());
}

TEST_F(Physics2DStepTests, ASleepingBodyIsNotWrittenButItsMovesEnd)
{
    Rigidbody2D& body = MakeBody("sleeper", 0.0f, 0.0f);
    // A transform write teleports and wakes it; restoring a non-zero saved velocity would wake
    // it too: the saved velocity here is zero.
    TransformOf(body).SetPosition(Vector3f(5.0f, 5.0f, 0.0f));
    body.MovePosition(Vector2f(2.0f, 0.0f));
    // Comes last because the calls above can wake the body.
    body.SetSleeping(true);
    Step();
    EXPECT_EQ(Vector3f(5.0f, 5.0f, 0.0f), TransformOf(body).GetPosition());
    EXPECT_EQ(1.0f, body.GetBody()->GetGravityScale());
}

TEST_F(Physics2DStepTests, AScriptsTransformWriteTeleportsTheBodyTheStepsOwnDoesNot)
{
    Rigidbody2D& body = MakeBody("teleported", 0.0f, 0.0f);
    body.SetInterpolation(kRigidbodyInterpolation2DInterpolate);
    body.SetGravityScale(0.0f);
    body.SetVelocity(Vector2f(1.0f, 0.0f));
    Step(3);
    // Held by reference, so the check after the teleport sees the current flag.
    const RigidbodyMovementState2D& state = body.GetMovementState();
    // The step wrote the transform three times without a teleport.
    EXPECT_TRUE(state.m_InterpolationValid);
    EXPECT_NEAR(0.06f, body.GetPosition().x, 1e-5f);

    TransformOf(body).SetPosition(Vector3f(4.0f, 5.0f, 0.0f));
    // No step runs in between: the Transform write reaches the body immediately.
    EXPECT_EQ(Vector2f(4.0f, 5.0f), body.GetPosition());
    EXPECT_FALSE(state.m_InterpolationValid);
    EXPECT_EQ(Vector2f(1.0f, 0.0f), body.GetVelocity()); // a teleport keeps the velocity

    const Quaternionf turn = AxisAngleToQuaternionSafe(Vector3f(0.0f, 0.0f, 1.0f), 0.5f);
    TransformOf(body).SetRotation(turn);
    // The quaternion is built from radians and the body answers in degrees: 0.5 gives about 28.65.
    EXPECT_NEAR(0.5f * 57.29578f, body.GetRotation(), 1e-3f);
}

TEST_F(Physics2DStepTests, InterpolationHoldsAtTheLatestPoseAndExtrapolationMovesOn)
{
    Rigidbody2D& interpolated = MakeBody("interpolated", 0.0f, 0.0f);
    interpolated.SetInterpolation(kRigidbodyInterpolation2DInterpolate);
    Rigidbody2D& extrapolated = MakeBody("extrapolated", 10.0f, 0.0f);
    extrapolated.SetInterpolation(kRigidbodyInterpolation2DExtrapolate);
    for (Rigidbody2D* body : {&interpolated, &extrapolated})
    {
        body->SetGravityScale(0.0f);
        body->SetVelocity(Vector2f(1.0f, 0.0f));
    }
    Step(2); // the first step builds the list, the second makes the poses valid
    const float latest = TransformOf(interpolated).GetPosition().x;
    const float latestExtrapolated = TransformOf(extrapolated).GetPosition().x;
    // The frame clock a whole step and a half past the fixed clock.
    m_Time->SetTime(m_Time->GetFixedTime() + 0.03);
    GetPhysicsManager2D()->DynamicUpdate();
    // At 1.5 steps past the fixed clock, an unclamped blend would overshoot the newest pose.
    EXPECT_NEAR(latest, TransformOf(interpolated).GetPosition().x, 1e-5f);
    const float elapsed = (float)(m_Time->GetCurTime() - m_Time->GetFixedTime());
    // At velocity 1 the distance travelled equals the elapsed time, so 0.03 s adds 0.03 to x.
    EXPECT_NEAR(latestExtrapolated + elapsed, TransformOf(extrapolated).GetPosition().x, 1e-5f);
}
} // namespace
