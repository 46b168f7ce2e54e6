/*
 * Checks a HingeJoint both by the PhysX joint it creates and by how a door-like box then moves.
 * Limits and motor run on a revolute joint, while a spring replaces it with a D6 joint, so the
 * tests fetch the PhysX pointer again after such a change. Spring and motor exclude each other,
 * and the one already on wins. Angles are in degrees on the component and in radians in PhysX.
 */
#include "Runtime/Dynamics/Dynamics3/HingeJoint.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
class HingeJointTests : public PhysicsTest
{
  protected:
    // A box turning about the world's vertical axis through its centre.
    HingeJoint& NewHinge(Rigidbody*& body, float degrees = 0)
    {
        body = &NewBoxBody("Door", Vector3f(0, 2, 0));
        body->SetUseGravity(false);
        body->SetAngularDrag(0);
        TransformOf(body->GetGameObject())
            .SetRotation(AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), degrees / 180.0f * 3.14159265f));
        HingeJoint* hinge = static_cast<HingeJoint*>(Produce(HingeJoint::GetClassIDStatic()));
        hinge->Reset();
        body->GetGameObject().AddComponentInternal(hinge);
        hinge->SetAnchor(Vector3f::zero);
        hinge->SetAxis(Vector3f(0, 1, 0));
        hinge->AwakeFromLoad(kAwakeFromLoadDefault);
        return *hinge;
    }
};

TEST_F(HingeJointTests, LimitsHoldTheAngleUnderTorqueBothWays)
{
    Rigidbody* body;
    HingeJoint& hinge = NewHinge(body);
    JointLimits limits{};
    limits.min = -45;
    limits.max = 90;
    // Nothing else switches the limits on: setting them is enough, as the stops reached below
    // show.
    hinge.SetLimits(limits);
    // PhysX measures this angle with the opposite sign, so the range is negated and its ends trade
    // places: -45 to 90 becomes -90 to 45.
    const PxJointAngularLimitPair pair = static_cast<PxRevoluteJoint*>(hinge.GetPxJoint())->getLimit();
    EXPECT_NEAR(-90.0f / 180 * 3.14159265f, pair.lower, 1e-5f);
    EXPECT_NEAR(45.0f / 180 * 3.14159265f, pair.upper, 1e-5f);

    float lowest = 0, highest = 0;
    for (float torque : {3.0f, -3.0f})
        for (int step = 0; step < 100; ++step)
        {
            // PhysX clears applied torque after a step, so it is added again before each one.
            body->AddTorque(Vector3f(0, torque, 0), 0);
            Step(1);
            lowest = std::min(lowest, hinge.GetAngle());
            highest = std::max(highest, hinge.GetAngle());
        }
    EXPECT_GE(lowest, -45.5f);
    EXPECT_LE(highest, 90.5f);
    // The first pair of checks allows half a degree of overshoot; this pair demands that both
    // stops were nearly reached, so a body that never turned would fail.
    EXPECT_LT(lowest, -44.0f);
    EXPECT_GT(highest, 89.0f);
}

TEST_F(HingeJointTests, MotorTurnsAtItsTargetVelocity)
{
    Rigidbody* body;
    HingeJoint& hinge = NewHinge(body);
    hinge.SetMotor(JointMotor{90, 100, 0});
    EXPECT_TRUE(hinge.GetUseMotor());
    Step(50);
    EXPECT_NEAR(90.0f, hinge.GetVelocity(), 3.0f);
    // A spring is refused while the motor is on.
    hinge.SetUseSpring(true);
    EXPECT_FALSE(hinge.GetUseSpring());
}

TEST_F(HingeJointTests, SpringSwitchesToTheDriveFormAndSettlesAtItsTarget)
{
    Rigidbody* body;
    HingeJoint& hinge = NewHinge(body);
    ASSERT_NE(nullptr, dynamic_cast<PxRevoluteJoint*>(hinge.GetPxJoint()));
    // Setting the spring also enables it and swaps the PhysX joint, so the earlier pointer must
    // not be used. The target of 90 degrees becomes a rotation about the twist axis, whose
    // quaternion x is the sine of half the angle, sin 45 = 0.7071.
    hinge.SetSpring(JointSpring{50, 5, 90});
    PxD6Joint* d6 = dynamic_cast<PxD6Joint*>(hinge.GetPxJoint());
    ASSERT_NE(nullptr, d6);
    EXPECT_NEAR(std::sin(3.14159265f / 4), d6->getDrivePosition().q.x, 1e-6f);
    // Twist is the hinge's own turn; a locked swing keeps the D6 joint acting as a hinge.
    EXPECT_EQ(PxD6Motion::eFREE, d6->getMotion(PxD6Axis::eTWIST));
    EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eSWING1));
    Step(250);
    EXPECT_NEAR(90.0f, hinge.GetAngle(), 2.0f);
    // The motor is refused while the spring is on; turning the spring off goes back to revolute.
    hinge.SetMotor(JointMotor{10, 10, 0});
    EXPECT_FALSE(hinge.GetUseMotor());
    hinge.SetUseSpring(false);
    EXPECT_NE(nullptr, dynamic_cast<PxRevoluteJoint*>(hinge.GetPxJoint()));
}

TEST_F(HingeJointTests, AngleCountsARotationFromBeforeCreation)
{
    Rigidbody* body;
    HingeJoint& hinge = NewHinge(body, 30);
    // Read before any step, and by size alone, so the sign is left open.
    EXPECT_NEAR(30.0f, std::fabs(hinge.GetAngle()), 0.01f);
    // Deactivation leaves the getters nothing to measure, and they answer 0 instead of the last
    // angle.
    body->GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    EXPECT_EQ(0.0f, hinge.GetAngle());
    EXPECT_EQ(0.0f, hinge.GetVelocity());
}

TEST_F(HingeJointTests, LimitValuesAreClampedForTheKit)
{
    Rigidbody* body;
    HingeJoint& hinge = NewHinge(body);
    JointLimits limits{};
    limits.min = -200;
    limits.max = 250;
    limits.contactDistance = -3;
    // The sign flip makes the maximum the lower end, so 250 is cut to just under 180 and sent as
    // -179.999985 degrees. The component still returns the 250 it was given, and the negative
    // contact distance is sent as 0.
    hinge.SetLimits(limits);
    PxJointAngularLimitPair pair = static_cast<PxRevoluteJoint*>(hinge.GetPxJoint())->getLimit();
    EXPECT_NEAR(-179.999985f / 180 * 3.14159265f, pair.lower, 1e-5f);
    EXPECT_EQ(0.0f, pair.contactDistance);
    EXPECT_EQ(250.0f, hinge.GetLimits().max);
    limits.min = 0;
    limits.max = 10;
    // A contact distance of 90 is cut to 10, the width of the 0 to 10 range.
    limits.contactDistance = 90;
    hinge.SetLimits(limits);
    pair = static_cast<PxRevoluteJoint*>(hinge.GetPxJoint())->getLimit();
    EXPECT_NEAR(10.0f / 180 * 3.14159265f, pair.contactDistance, 1e-5f);
}
} // namespace
