/*
 * Drives a ConfigurableJoint through its setters and reads the result back from the PhysX D6 joint
 * underneath, so what is tested is the translation between the two. The first test runs no
 * simulation: it checks clamping, unit conversion and mode bits right after each setter. The
 * second steps the world to see a linear limit stop a fall. The third swaps the actors and follows
 * the body's own frame to its new index.
 */
#include "Runtime/Dynamics/Dynamics3/ConfigurableJoint.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace physx;

namespace
{
const float kConfigRad = 3.14159265f / 180.0f;

class ConfigurableJointTests : public PhysicsTest
{
  protected:
    // A null connected body ties the joint to the world, which leaves the limits measured from the
    // body's starting pose.
    static ConfigurableJoint& Tie(Rigidbody& body, Rigidbody* connected)
    {
        ConfigurableJoint& joint = AddJoint<ConfigurableJoint>(body, connected);
        return joint;
    }
    // The cast is unchecked and relies on this component being built on a D6 joint. The first test
    // keeps the returned reference across its setters, so it also needs them to update the live
    // joint in place.
    static PxD6Joint& Live(ConfigurableJoint& joint) { return *static_cast<PxD6Joint*>(joint.GetPxJoint()); }
};

TEST_F(ConfigurableJointTests, LimitsAreClampedExchangedAndSent)
{
    Rigidbody& body = NewBoxBody("Body", Vector3f(0, 5, 0));
    ConfigurableJoint& joint = Tie(body, nullptr);
    PxD6Joint& live = Live(joint);
    EXPECT_EQ(PxD6Motion::eFREE, live.getMotion(PxD6Axis::eX));

    joint.SetHighAngularXLimit(SoftJointLimit{20, 0, 0, 0, 0.05f});
    // Low 50 is above high 20, so the two are exchanged: low becomes 20 and high 50. Both keep
    // their sign on the way to the twist limit, about 0.349 and 0.873 radians.
    joint.SetLowAngularXLimit(SoftJointLimit{50, 0, 0, 0, 0.05f});
    EXPECT_EQ(20.0f, joint.GetLimit(ConfigurableJoint::kLowAngularXLimit).limit);
    EXPECT_EQ(50.0f, joint.GetLimit(ConfigurableJoint::kHighAngularXLimit).limit);
    EXPECT_NEAR(20 * kConfigRad, live.getTwistLimit().lower, 1e-5f);
    EXPECT_NEAR(50 * kConfigRad, live.getTwistLimit().upper, 1e-5f);

    // A negative linear limit is 0, which locks the limited axes and sends no limit.
    joint.SetXMotion(1);
    joint.SetLinearLimit(SoftJointLimit{-2, 0, 0, 0, 0.05f});
    EXPECT_EQ(0.0f, joint.GetLimit(ConfigurableJoint::kLinearLimit).limit);
    EXPECT_EQ(PxD6Motion::eLOCKED, live.getMotion(PxD6Axis::eX));
    // A positive limit turns the locked axis back to limited without setting the motion again. The
    // length 0.5 goes through unchanged, while the contact distance of -1 arrives as 0.01.
    joint.SetLinearLimit(SoftJointLimit{0.5f, 0, 0, 0, -1});
    EXPECT_EQ(PxD6Motion::eLIMITED, live.getMotion(PxD6Axis::eX));
    EXPECT_EQ(0.5f, live.getLinearLimit().value);
    EXPECT_EQ(0.01f, live.getLinearLimit().contactDistance);

    joint.SetAngularYMotion(1);
    // PhysX needs a swing angle above zero, so the zero limit locks the axis and a tiny 1e-5
    // degrees is sent, about 1.7e-7 radians. The tolerance of 1e-9 is tight enough to tell that
    // from a plain 0.
    joint.SetAngularYLimit(SoftJointLimit{0, 0, 0, 0, 0.05f});
    EXPECT_EQ(PxD6Motion::eLOCKED, live.getMotion(PxD6Axis::eSWING1));
    EXPECT_NEAR(1e-5f * kConfigRad, live.getSwingLimit().yAngle, 1e-9f);

    // Drives: the mode's bits choose stiffness and damping; the unchosen rotation drives stay.
    joint.SetAngularXDrive(JointDrive{2, 7, 3, 40});
    EXPECT_EQ(0.0f, live.getDrive(PxD6Drive::eTWIST).stiffness);
    EXPECT_EQ(3.0f, live.getDrive(PxD6Drive::eTWIST).damping);
    EXPECT_EQ(40.0f, live.getDrive(PxD6Drive::eTWIST).forceLimit);
    // Mode 3 selects both spring and damper, yet the slerp stiffness stays 0 until the rotation
    // drive mode is 1. The stored 9 is then sent without setting the drive again.
    joint.SetSlerpDrive(JointDrive{3, 9, 1, 5});
    EXPECT_EQ(0.0f, live.getDrive(PxD6Drive::eSLERP).stiffness);
    joint.SetRotationDriveMode(1);
    EXPECT_EQ(9.0f, live.getDrive(PxD6Drive::eSLERP).stiffness);
    EXPECT_EQ(3.0f, live.getDrive(PxD6Drive::eTWIST).damping);

    // Unlike the limits, the target velocity is passed on without a degree conversion: 1 stays 1.
    joint.SetTargetAngularVelocity(Vector3f(1, 0, 0));
    PxVec3 linear, angular;
    live.getDriveVelocity(linear, angular);
    EXPECT_EQ(1.0f, angular.x);
    joint.SetProjectionMode(2);
    EXPECT_FALSE(live.getConstraintFlags() & PxConstraintFlag::ePROJECTION);
    joint.SetProjectionMode(1);
    EXPECT_EQ(PxConstraintFlag::ePROJECTION, live.getConstraintFlags() & PxConstraintFlag::ePROJECTION);
}

TEST_F(ConfigurableJointTests, ALinearLimitCatchesAFallingBody)
{
    Rigidbody& body = NewBoxBody("Body", Vector3f(0, 5, 0));
    ConfigurableJoint& joint = Tie(body, nullptr);
    joint.SetXMotion(0);
    joint.SetZMotion(0);
    joint.SetYMotion(1);
    // The limit is a distance from the start, so a body let go at height 5 should hang at 5 - 0.5
    // = 4.5.
    joint.SetLinearLimit(SoftJointLimit{0.5f, 0, 0, 0, 0.05f});
    Step(100);
    EXPECT_NEAR(4.5f, body.GetActor()->getGlobalPose().p.y, 0.05f);
}

TEST_F(ConfigurableJointTests, SwappedBodiesKeepEachFrameWithItsBody)
{
    Rigidbody& own = NewBoxBody("Own", Vector3f(0, 5, 0));
    Rigidbody& other = NewBoxBody("Other", Vector3f(3, 5, 0));
    ConfigurableJoint& joint = Tie(own, &other);
    // Copied before the swap, because afterwards index 0 describes the other body.
    const PxTransform ownFrame = joint.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR0);
    joint.SetSwapBodies(true);
    PxRigidActor *a0, *a1;
    joint.GetPxJoint()->getActors(a0, a1);
    EXPECT_EQ(other.GetActor(), a0);
    EXPECT_EQ(own.GetActor(), a1);
    EXPECT_NEAR(ownFrame.p.y, joint.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR1).p.y, 1e-5f);
    // An anchor change keeps the own frame at index 1.
    joint.SetAnchor(Vector3f(0, 0.25f, 0));
    EXPECT_NEAR(0.25f, joint.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR1).p.y, 1e-5f);

    // World-space configuration: the axis is world X whatever the body's turn.
    joint.SetConfiguredInWorldSpace(true);
    EXPECT_TRUE(joint.GetConfiguredInWorldSpace());
}
} // namespace
