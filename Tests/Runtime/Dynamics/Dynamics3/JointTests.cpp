/*
 * Tests what joints share, mostly through FixedJoint as the plainest kind: frames, connected body,
 * break values, breaking and stored data. Setters on the component are checked against the live
 * PhysX joint, and two tests step the world to see a weld hold and a weld break. Breaks are read
 * from the physics manager's list, which keeps its entry over later steps. The last test needs no
 * world and checks how joint settings from older data are read.
 */
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/FixedJoint.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace physx;
using Orvex::GameObject;

namespace
{
class JointTests : public PhysicsTest
{
  protected:
    static FixedJoint& Weld(Rigidbody& body, Rigidbody* connected) { return AddJoint<FixedJoint>(body, connected); }
    // Reads the pose from the PhysX actor itself, so the checks don't depend on the transform
    // having been updated.
    static Vector3f Position(const Rigidbody& body)
    {
        const PxVec3 p = body.GetActor()->getGlobalPose().p;
        return Vector3f(p.x, p.y, p.z);
    }
};

// The axis falls back to X, the normal to the fixed perpendicular; the frames are set from them.
TEST_F(JointTests, HingeSpaceFallsBackForShortAxesAndAnchorsOnTheAxis)
{
    Rigidbody& body = NewBoxBody("Body", Vector3f(1, 2, 3));
    FixedJoint& joint = Weld(body, nullptr);
    struct Case
    {
        Vector3f axis;
        Vector3f anchor;
        Vector3f expectedAxis;
        Vector3f expectedNormal;
    };
    // In the third case 0.001 is too short for an axis, so X is used, and the anchor at (2, 0, 0)
    // then lies on it and gives no normal. In the fourth, axis 3 is normalised to X and the anchor
    // is off the axis, so the normal is X cross Z = (0, -1, 0). The last case shows that the
    // fallback normal depends on the axis: for Z it is (0, -1, 0), not (0, 1, 0).
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0.001f, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(3, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, -1, 0)},
        {Vector3f(0, 0, 2), Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        // One joint serves all cases, so each result must come from the current axis and anchor
        // and carry nothing over from the case before.
        joint.SetAxis(c.axis);
        joint.SetAnchor(c.anchor);
        Vector3f anchor, axis, normal;
        joint.CalculateGlobalHingeSpace(anchor, axis, normal);
        SCOPED_TRACE(c.expectedNormal.y);
        EXPECT_TRUE(CompareApproximately(c.expectedAxis, axis, 1e-5f));
        EXPECT_TRUE(CompareApproximately(c.expectedNormal, normal, 1e-5f));
        EXPECT_TRUE(CompareApproximately(c.anchor + Vector3f(1, 2, 3), anchor, 1e-5f));
    }
}

// Without a connected body local pose 1 is a world pose and the connected anchor the anchor's
// world position; an inactive connected body counts as none for the frames too.
TEST_F(JointTests, WorldFramesAndAnInactiveConnectedBody)
{
    Rigidbody& body = NewBoxBody("Body", Vector3f(1, 2, 3));
    Rigidbody& other = NewBoxBody("Other", Vector3f(5, 0, 0));
    // Deactivated before the joint is made, so the joint is created with no second actor although
    // a connected body is set.
    other.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    FixedJoint& joint = Weld(body, &other);
    joint.SetAnchor(Vector3f(0, 1, 0));
    PxRigidActor* actors[2];
    joint.GetPxJoint()->getActors(actors[0], actors[1]);
    EXPECT_EQ(body.GetActor(), actors[0]);
    EXPECT_EQ(nullptr, actors[1]);
    // The local anchor (0, 1, 0) on a body at (1, 2, 3) gives (1, 3, 3). Nothing of the inactive
    // body at (5, 0, 0) may enter into it.
    EXPECT_EQ(Vector3f(1, 3, 3), joint.GetConnectedAnchor());
    const PxTransform world = joint.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR1);
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 3, 3), Vector3f(world.p.x, world.p.y, world.p.z), 1e-5f));
    const PxTransform local = joint.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR0);
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), Vector3f(local.p.x, local.p.y, local.p.z), 1e-5f));
}

TEST_F(JointTests, BreakValuesConnectingAndTheirErrors)
{
    // Infinity stands for unbreakable on the component, while PhysX is given the largest float;
    // finite values pass unchanged.
    EXPECT_EQ(3.40282347e38f, Joint::ToNovodexInfinity(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(12.5f, Joint::ToNovodexInfinity(12.5f));
    EXPECT_EQ(3.14159265f, Joint::Deg2Rad(180));

    Rigidbody& body = NewBoxBody("Body", Vector3f::zero);
    Rigidbody& other = NewBoxBody("Other", Vector3f(2, 0, 0));
    FixedJoint& joint = Weld(body, &other);
    PxReal force = 0, torque = 0;
    joint.GetPxJoint()->getBreakForce(force, torque);
    EXPECT_EQ(3.40282347e38f, force);
    // The getter still returns infinity, so the replacement value stays on the PhysX side.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), joint.GetBreakForce());
    joint.SetBreakForce(7);
    joint.GetPxJoint()->getBreakForce(force, torque);
    EXPECT_EQ(7.0f, force);
    // Force and torque are sent together, so changing one must carry the other along unchanged.
    EXPECT_EQ(3.40282347e38f, torque);
    // The back pointer lets code that holds just the PhysX joint find its component.
    EXPECT_EQ(&joint, joint.GetPxJoint()->userData);

    // The request is refused with one logged error, and the former connection to the other body
    // stays.
    joint.SetConnectedBody(&body);
    EXPECT_EQ(1, CountLogsContaining("It is illegal for a joint to connect a rigid body to itself."));
    EXPECT_EQ(other.GetInstanceID(), joint.GetConnectedBody().GetInstanceID());

    joint.SetEnableCollision(true);
    EXPECT_TRUE(joint.GetPxJoint()->getConstraintFlags() & PxConstraintFlag::eCOLLISION_ENABLED);
    // Kept for last, since deactivating the body removes the PhysX joint that the checks above
    // read.
    body.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    EXPECT_EQ(nullptr, joint.GetPxJoint());
}

// A welded pair keeps its relative pose under gravity, one of them held to the world.
TEST_F(JointTests, AFixedJointHoldsTheRelativePose)
{
    Rigidbody& anchorBody = NewBoxBody("Anchor", Vector3f(0, 5, 0));
    Rigidbody& hanging = NewBoxBody("Hanging", Vector3f(1.5f, 5.5f, 0));
    // This weld to the world is what carries both boxes; with the second weld alone the pair would
    // fall together and still keep its relative pose. That is why the anchor's own position is
    // checked as well.
    Weld(anchorBody, nullptr);
    Weld(hanging, &anchorBody);
    const Vector3f start = Position(hanging) - Position(anchorBody);
    Step(250);
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 5, 0), Position(anchorBody), 1e-3f));
    const Vector3f now = Position(hanging) - Position(anchorBody);
    EXPECT_TRUE(CompareApproximately(start, now, 1e-3f)) << now.x << " " << now.y << " " << now.z;
    // Break values were left at infinity, so holding the weight must not record a break.
    EXPECT_TRUE(m_Manager->GetJointBreaks().empty());
}

// A 20 N pull on a joint that breaks at 10 N breaks it once; the break is recorded with the
// joint's break force.
TEST_F(JointTests, ABreakIsRecordedOnceWithTheBreakForce)
{
    // Without gravity the pull below is the whole load on the joint.
    m_Manager->SetGravity(Vector3f::zero);
    Rigidbody& body = NewBoxBody("Body", Vector3f::zero);
    FixedJoint& joint = Weld(body, nullptr);
    joint.SetBreakForce(10);
    for (int i = 0; i < 20; ++i)
    {
        // PhysX drops an applied force after the step, so it is renewed each time. The loop runs
        // on well past the break to show that a broken joint isn't recorded again.
        body.GetActor()->addForce(PxVec3(20, 0, 0));
        Step(1);
    }
    ASSERT_EQ(1u, m_Manager->GetJointBreaks().size());
    EXPECT_EQ(joint.GetInstanceID(), m_Manager->GetJointBreaks()[0].jointInstanceID);
    EXPECT_EQ(10.0f, m_Manager->GetJointBreaks()[0].breakForce);
    // Movement along the pull proves that the weld really let go, not just that a break was noted.
    EXPECT_GT(Position(body).x, 0.01f);
}

TEST_F(JointTests, AFixedJointStoresNoAnchorOrAxis)
{
    Rigidbody& body = NewBoxBody("Body", Vector3f::zero);
    FixedJoint& joint = Weld(body, nullptr);
    // Set to something other than the default, so a stored anchor would show both in the size and
    // after reading.
    joint.SetAnchor(Vector3f(1, 2, 3));
    joint.SetBreakTorque(4);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(joint);
    // The game object, the connected body, then the break values and the collision flag.
    EXPECT_EQ(12u + 12u + 4u + 4u + 1u, bytes.size());
    // Read into a fresh joint, so its zero anchor is the default and its break torque of 4 can
    // have come from the bytes alone.
    FixedJoint& read = *static_cast<FixedJoint*>(Produce(FixedJoint::GetClassIDStatic()));
    ReadStreamed<false>(read, bytes);
    EXPECT_EQ(Vector3f::zero, read.GetAnchor());
    EXPECT_EQ(4.0f, read.GetBreakTorque());
}
// A position drive of version 1 had no force limit: it reads with the largest float; other modes
// and version 2 keep what was stored.
TEST(JointRecordTests, AnOldPositionDriveReadsWithTheLargestForce)
{
    struct Case
    {
        int version;
        int mode;
        // The force expected after reading; the one written is 5 in each case.
        float force;
    };
    // Changing either the version or the mode from the first case is enough to keep the stored 5.
    const Case cases[] = {{1, 1, 3.40282347e38f}, {1, 3, 5.0f}, {2, 1, 5.0f}};
    for (const Case& c : cases)
    {
        JointDrive drive{c.mode, 1, 2, 5};
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(drive);
        TypeTree tree;
        BuildTypeTree(drive, tree);
        EXPECT_EQ(2, tree.GetNode(0).m_Version);
        // The bytes are written in the current layout and just the tree's version number is
        // lowered, which makes ReadSafe treat them as old data.
        tree.GetNode(0).m_Version = (UInt16)c.version;
        // Starts from zeros, so the mode and force checked below must come from the read.
        JointDrive read{0, 0, 0, 0};
        ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
        EXPECT_EQ(c.mode, read.mode);
        EXPECT_EQ(c.force, read.maximumForce);
    }
    EXPECT_EQ(0.05f, SoftJointLimit().contactDistance);
}
} // namespace
