/*
 * Checks the spring joint against the live PxDistanceJoint behind it, from creation through to
 * breaking. The tests make box bodies, tie them to the world (null connected body) or to each
 * other, then either read the live joint back after a setter or step the scene and compare
 * distances with hand-worked physics. Values travel from the component's stored fields to the live
 * joint, so a joint created again must show what was set while there was none. The storage test
 * follows the same fields through a written stream into a second component.
 */
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/SpringJoint.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace physx;
using Orvex::GameObject;
using Orvex::SpringJoint;

namespace
{
class SpringJointTests : public PhysicsTest
{
  protected:
    static SpringJoint& Hang(Rigidbody& body, Rigidbody* connected) { return AddJoint<SpringJoint>(body, connected); }
    // The cast is unchecked and the pointer is dereferenced at once, so call this only while
    // GetPxJoint is non-null. Fetch it again after anything that recreates the joint.
    static PxDistanceJoint& Live(SpringJoint& joint) { return *static_cast<PxDistanceJoint*>(joint.GetPxJoint()); }
    static float Height(const Rigidbody& body) { return body.GetActor()->getGlobalPose().p.y; }
};

TEST_F(SpringJointTests, CreationAppliesSpringBandAndFlagsInAnyOrder)
{
    Rigidbody& body = NewBoxBody("Body", Vector3f(0, 5, 0));
    SpringJoint& joint = Hang(body, nullptr);
    PxDistanceJoint& live = Live(joint);
    EXPECT_EQ(10.0f, live.getStiffness());
    EXPECT_EQ(0.2f, live.getDamping());
    EXPECT_EQ(0.0f, live.getMinDistance());
    EXPECT_EQ(0.0f, live.getMaxDistance());
    EXPECT_EQ(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED | PxDistanceJointFlag::eMIN_DISTANCE_ENABLED |
                  PxDistanceJointFlag::eSPRING_ENABLED,
              live.getDistanceJointFlags());
    EXPECT_EQ(&joint, live.userData);

    // The live band is written in whichever order leaves it ordered; an inverted band is kept.
    joint.SetMinDistance(1);
    // This goes round the component: the live minimum is 3 while the stored one is still 1.
    // Setting the maximum to 2 must therefore write both ends, or the live band would stay at 3 to
    // 2.
    live.setMinDistance(3);
    joint.SetMaxDistance(2);
    EXPECT_EQ(1.0f, live.getMinDistance());
    EXPECT_EQ(2.0f, live.getMaxDistance());
    // Minimum 5 above maximum 2 reaches the live joint as given, with neither end swapped nor
    // clamped.
    joint.SetMinDistance(5);
    EXPECT_EQ(5.0f, live.getMinDistance());
    EXPECT_EQ(2.0f, live.getMaxDistance());

    joint.SetSpring(-4);
    joint.SetDamper(7);
    EXPECT_EQ(-4.0f, live.getStiffness());
    EXPECT_EQ(7.0f, live.getDamping());

    // Values set while no joint exists wait for the next creation.
    body.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    EXPECT_EQ(nullptr, joint.GetPxJoint());
    joint.SetSpring(30);
    joint.SetMinDistance(0.5f);
    body.GetGameObject().Activate();
    joint.AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(nullptr, joint.GetPxJoint());
    // Both values were set while GetPxJoint was null, so they can only have come from the stored
    // fields. The reference taken at the top belongs to the earlier joint, hence the new lookup.
    EXPECT_EQ(30.0f, Live(joint).getStiffness());
    EXPECT_EQ(0.5f, Live(joint).getMinDistance());
}

TEST_F(SpringJointTests, StoredFieldsPutTheSpringBeforeTheBand)
{
    Rigidbody& body = NewBoxBody("Body", Vector3f::zero);
    SpringJoint& joint = Hang(body, nullptr);
    joint.SetMinDistance(1.5f);
    joint.SetMaxDistance(2.5f);
    joint.SetSpring(40);
    joint.SetDamper(3);
    TypeTree tree;
    BuildTypeTree(joint, tree);
    std::vector<std::string> names;
    // Only direct children of the root are walked, so the components inside m_Anchor do not appear
    // in the list.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_AutoConfigureConnectedAnchor",
                                        "m_ConnectedAnchor", "m_Spring", "m_Damper", "m_MinDistance", "m_MaxDistance",
                                        "m_BreakForce", "m_BreakTorque", "m_EnableCollision"}),
              names);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(joint);
    SpringJoint& read = *static_cast<SpringJoint*>(Produce(SpringJoint::GetClassIDStatic()));
    ReadStreamed<false>(read, bytes);
    // The four values differ from each other and from the creation defaults (0, 0, 10, 0.2), so a
    // skipped field or a swapped pair would show.
    EXPECT_EQ(1.5f, read.GetMinDistance());
    EXPECT_EQ(2.5f, read.GetMaxDistance());
    EXPECT_EQ(40.0f, read.GetSpring());
    EXPECT_EQ(3.0f, read.GetDamper());
}

// A 1 kg box hung from the world settles where the spring holds its weight: m g / k below its
// anchor. Past the maximum distance only: inside the band it falls freely.
TEST_F(SpringJointTests, AHangingBodySettlesWhereTheSpringHoldsItsWeight)
{
    Rigidbody& body = NewBoxBody("Body", Vector3f(0, 5, 0));
    body.SetMass(1);
    SpringJoint& joint = Hang(body, nullptr);
    joint.SetSpring(50);
    joint.SetDamper(5);
    // A step is 0.02 s, so this is 8 s. With damper 5 on 1 kg the swing decays with a time
    // constant of 2m/c = 0.4 s and is long gone by then.
    Step(400);
    EXPECT_NEAR(5 - 9.81f / 50, Height(body), 0.02f);

    Rigidbody& banded = NewBoxBody("Banded", Vector3f(4, 5, 0));
    banded.SetMass(1);
    SpringJoint& band = Hang(banded, nullptr);
    band.SetMaxDistance(1);
    band.SetSpring(50);
    band.SetDamper(5);
    Step(10);
    // Free fall for 0.2 s gives 0.196 m. Stepping velocity before position gives about 0.216 m,
    // and the tolerance of 0.03 covers that gap.
    EXPECT_NEAR(5 - 0.5f * 9.81f * 0.2f * 0.2f, Height(banded), 0.03f);
    Step(400);
    EXPECT_NEAR(4 - 9.81f / 50, Height(banded), 0.02f);
}

// Two bodies held apart between 2 and 3 m stay in the band; a joint breaking at 1 N lets a 20 N
// pull through and is recorded once.
TEST_F(SpringJointTests, ConnectedBodiesKeepTheBandAndABreakIsRecorded)
{
    m_Manager->SetGravity(Vector3f::zero);
    Rigidbody& a = NewBoxBody("A", Vector3f(0, 0, 0));
    Rigidbody& b = NewBoxBody("B", Vector3f(2.5f, 0, 0));
    SpringJoint& joint = Hang(a, &b);
    joint.SetSpring(0);
    joint.SetDamper(0);
    // With the flag on, the limits are soft and act through the spring, which has stiffness 0 here
    // and would hold nothing. Off, they are hard limits.
    Live(joint).setDistanceJointFlag(PxDistanceJointFlag::eSPRING_ENABLED, false);
    joint.SetMinDistance(2);
    joint.SetMaxDistance(3);
    b.GetActor()->setLinearVelocity(PxVec3(4, 0, 0));
    Step(50);
    EXPECT_NEAR(3.0f, Live(joint).getDistance(), 0.05f);
    b.GetActor()->setLinearVelocity(PxVec3(-8, 0, 0));
    // The first pull against the maximum also set this body moving, so it is stopped to make the
    // closing speed 8 m/s.
    a.GetActor()->setLinearVelocity(PxVec3(0, 0, 0));
    Step(50);
    EXPECT_GT(Live(joint).getDistance(), 1.95f);
    EXPECT_TRUE(m_Manager->GetJointBreaks().empty());

    joint.SetBreakForce(1);
    for (int i = 0; i < 30; ++i)
    {
        // PhysX clears accumulated forces after each step, so the pull has to be added again every
        // time.
        b.GetActor()->addForce(PxVec3(20, 0, 0));
        Step(1);
    }
    ASSERT_EQ(1u, m_Manager->GetJointBreaks().size());
    EXPECT_EQ(joint.GetInstanceID(), m_Manager->GetJointBreaks()[0].jointInstanceID);
    EXPECT_GT(Live(joint).getDistance(), 3.5f);
}
} // namespace
