/*
 * Tests the character joint against the PhysX D6 joint it drives: its defaults, the clamping and
 * ordering of its limits, its behaviour under torque and its target rotation. Each test gets a
 * limb from the fixture, changes the joint through its setters and compares the stored values, in
 * degrees, with the live kit joint's, in radians.
 */
#include "Runtime/Dynamics/Dynamics3/CharacterJoint.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace physx;

namespace
{
// Turns the joint's degrees into the kit's radians.
const float kCharacterRad = 3.14159265f / 180.0f;

class CharacterJointTests : public PhysicsTest
{
  protected:
    // Makes a body with a joint that has no connected body set. Reset fills in the defaults before
    // the component is attached, and the anchor is set before AwakeFromLoad. Gravity and angular
    // drag are off so that only the joint and applied torques affect the limb's rotation.
    CharacterJoint& NewLimb(Rigidbody*& body)
    {
        body = &NewBoxBody("Limb", Vector3f(0, 2, 0));
        body->SetUseGravity(false);
        body->SetAngularDrag(0);
        CharacterJoint* joint = static_cast<CharacterJoint*>(Produce(CharacterJoint::GetClassIDStatic()));
        joint->Reset();
        body->GetGameObject().AddComponentInternal(joint);
        joint->SetAnchor(Vector3f::zero);
        joint->AwakeFromLoad(kAwakeFromLoadDefault);
        return *joint;
    }
    // The cast is unchecked, so call this only while a kit joint exists.
    static PxD6Joint& Live(CharacterJoint& joint) { return *static_cast<PxD6Joint*>(joint.GetPxJoint()); }
};

TEST_F(CharacterJointTests, ResetAndCreationGiveARagdollSocket)
{
    Rigidbody* body;
    CharacterJoint& joint = NewLimb(body);
    EXPECT_EQ(-20.0f, joint.GetLowTwistLimit().limit);
    EXPECT_EQ(70.0f, joint.GetHighTwistLimit().limit);
    EXPECT_EQ(40.0f, joint.GetSwing1Limit().limit);
    const JointDrive drive = joint.GetRotationDrive();
    EXPECT_EQ(0, drive.mode);
    EXPECT_EQ(50.0f, drive.positionSpring);
    EXPECT_EQ(5.0f, drive.positionDamper);
    EXPECT_EQ(20.0f, drive.maximumForce);
    PxD6Joint& live = Live(joint);
    EXPECT_EQ(PxD6Motion::eLOCKED, live.getMotion(PxD6Axis::eX));
    EXPECT_EQ(PxD6Motion::eLIMITED, live.getMotion(PxD6Axis::eTWIST));
    EXPECT_EQ(PxD6Motion::eLIMITED, live.getMotion(PxD6Axis::eSWING2));
    EXPECT_NEAR(-20 * kCharacterRad, live.getTwistLimit().lower, 1e-5f);
    EXPECT_NEAR(70 * kCharacterRad, live.getTwistLimit().upper, 1e-5f);
    EXPECT_NEAR(40 * kCharacterRad, live.getSwingLimit().yAngle, 1e-5f);
    EXPECT_EQ(20.0f, live.getDrive(PxD6Drive::eSLERP).forceLimit);
    // The target rotation is the transform's at creation: the drive pose is the identity.
    EXPECT_NEAR(1.0f, std::fabs(live.getDrivePosition().q.w), 1e-5f);
}

TEST_F(CharacterJointTests, TwistAndSwingLimitsAreClampedOrderedAndSent)
{
    Rigidbody* body;
    CharacterJoint& joint = NewLimb(body);
    PxD6Joint& live = Live(joint);
    SoftJointLimit limit{80, 0, 0, 0, 0.05f};
    // A low limit of 80 lies above the high limit of 70, so the two trade places: low becomes 70
    // and high 80.
    joint.SetLowTwistLimit(limit);
    EXPECT_EQ(70.0f, joint.GetLowTwistLimit().limit);
    EXPECT_EQ(80.0f, joint.GetHighTwistLimit().limit);
    // The kit gets the stored, ordered pair.
    EXPECT_NEAR(70 * kCharacterRad, live.getTwistLimit().lower, 1e-5f);
    EXPECT_NEAR(80 * kCharacterRad, live.getTwistLimit().upper, 1e-5f);

    limit.limit = -200;
    limit.contactDistance = -1;
    joint.SetLowTwistLimit(limit);
    EXPECT_EQ(-180.0f, joint.GetLowTwistLimit().limit);
    // The stored limit stops at −180, while the value expected in the kit is a hair inside the
    // half turn.
    EXPECT_NEAR(-179.999985f * kCharacterRad, live.getTwistLimit().lower, 1e-5f);
    EXPECT_EQ(0.0f, live.getTwistLimit().contactDistance);

    limit.limit = 0;
    limit.contactDistance = 0.05f;
    joint.SetSwing1Limit(limit);
    EXPECT_EQ(0.0f, joint.GetSwing1Limit().limit);
    EXPECT_EQ(PxD6Motion::eLOCKED, live.getMotion(PxD6Axis::eSWING1));
    // A swing limit of 0 locks the axis, yet the cone still gets a tiny positive angle; the
    // tolerance is small enough to tell it from 0.
    EXPECT_NEAR(1e-5f * kCharacterRad, live.getSwingLimit().yAngle, 1e-9f);
    limit.limit = 200;
    joint.SetSwing2Limit(limit);
    EXPECT_EQ(180.0f, joint.GetSwing2Limit().limit);
    EXPECT_NEAR(179.999985f * kCharacterRad, live.getSwingLimit().zAngle, 1e-5f);
}

TEST_F(CharacterJointTests, TheTwistStaysWithinItsLimitsUnderTorque)
{
    Rigidbody* body;
    CharacterJoint& joint = NewLimb(body);
    PxD6Joint& live = Live(joint);
    // Both start at 0, the twist at rest, and widen as the limb is pushed one way and then the
    // other.
    float lowest = 0, highest = 0;
    for (float torque : {0.5f, -0.5f})
        for (int step = 0; step < 150; ++step)
        {
            body->AddTorque(Vector3f(torque, 0, 0), 0);
            Step(1);
            lowest = std::min(lowest, live.getTwist());
            highest = std::max(highest, live.getTwist());
        }
    // The twist is measured the kit's way: one of the two limits bounds each side.
    EXPECT_GT(lowest, -70 * kCharacterRad - 0.05f);
    EXPECT_LT(highest, 70 * kCharacterRad + 0.05f);
    // Limits of −20 and 70 show up as −20 to 70 or, with the sign turned, as −70 to 20. Either is
    // accepted, but both ends must be reached to within a degree.
    EXPECT_TRUE((lowest < -19 * kCharacterRad && highest > 69 * kCharacterRad) || (lowest < -69 * kCharacterRad && highest > 19 * kCharacterRad))
        << lowest / kCharacterRad << " " << highest / kCharacterRad;
    EXPECT_TRUE(std::fabs(lowest + 20 * kCharacterRad) < 0.05f || std::fabs(highest - 20 * kCharacterRad) < 0.05f ||
                std::fabs(highest - 70 * kCharacterRad) < 0.05f || std::fabs(lowest + 70 * kCharacterRad) < 0.05f);
}

TEST_F(CharacterJointTests, TargetRotationWaitsForTheKitJoint)
{
    Rigidbody* body;
    CharacterJoint& joint = NewLimb(body);
    joint.SetTargetRotation(Quaternionf(0, 0, 2, 0));
    // The quaternion of length 2 comes back normalized.
    EXPECT_NEAR(1.0f, joint.GetTargetRotation().z, 1e-6f);
    body->GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    joint.SetTargetRotation(Quaternionf(1, 0, 0, 0));
    // Still the earlier target: the rotation set on the inactive object has not replaced it.
    EXPECT_NEAR(1.0f, joint.GetTargetRotation().z, 1e-6f);
}
} // namespace
