/*
 * Checks how the 2D joint components create, update and rebuild their Box2D joints, and how older
 * stored joint data is converted on reading. The live tests set a property on the component and
 * then look at the Box2D joint behind GetJoint, which may be a new object after a rebuild or null
 * when no joint can exist. Warnings reach the tests through a log callback that fills a shared
 * list, emptied at set-up. The data tests pair a type tree with streamed bytes and read them
 * through ReadSafe, so that the version in the tree decides the conversion.
 */
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2DKinds.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Physics2D/Physics2DFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <box2d/b2_distance_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The list is a function-local static because the log callback is a plain function and has no
// fixture object to store into. It outlives each test, hence the clearing in SetUp.
std::vector<std::string>& Warnings()
{
    static std::vector<std::string> warnings;
    return warnings;
}

void CaptureWarning(const std::string& message, const std::string&, int logType)
{
    if (logType == kLogTypeWarning)
        Warnings().push_back(message);
}

class Joint2DTests : public Physics2DFixture
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first, since it builds the world; clearing after it drops whatever
        // an earlier test left in the list.
        Physics2DFixture::SetUp();
        Warnings().clear();
        RegisterLogCallback(CaptureWarning, true);
    }
    template <class J> J& AddJoint(Rigidbody2D& body)
    {
        // The component is made from J's own class ID, which is what makes the static cast to J
        // valid.
        return *static_cast<J*>(AddComponent(body.GetGameObject(), J::GetClassIDStatic(), nullptr, nullptr));
    }
    static float Degrees(float radians) { return radians * 57.29578f; }
};

TEST_F(Joint2DTests, AnchorsAreScaledAndTheGroundTakesAWorldAnchor)
{
    Rigidbody2D& body = MakeBody("Body", 1.0f, 2.0f);
    TransformOf(body).SetLocalScale(Vector3f(2.0f, 3.0f, 1.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(body);
    hinge.SetAnchor(Vector2f(1.0f, 1.0f));
    hinge.SetConnectedAnchor(Vector2f(4.0f, 5.0f));
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    ASSERT_NE(nullptr, joint);
    // The anchor (1, 1) times the scale (2, 3) gives (2, 3). Without a connected body the other
    // end is the ground, and (4, 5) is taken unscaled.
    EXPECT_EQ(b2Vec2(2.0f, 3.0f), joint->GetLocalAnchorA());
    EXPECT_EQ(b2Vec2(4.0f, 5.0f), joint->GetLocalAnchorB());
    EXPECT_EQ(GetPhysicsGroundBody2D(), joint->GetBodyB());
    // A non-finite anchor is stored, replaced by the consistency check and never reaches Box2D.
    hinge.SetAnchor(Vector2f(std::numeric_limits<float>::quiet_NaN(), 1.0f));
    // The joint is fetched again because a rebuild destroys the old Box2D object and would leave
    // the earlier pointer dangling.
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetLocalAnchorA());
    hinge.CheckConsistency();
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge.GetAnchor());
    EXPECT_EQ(Vector2f(4.0f, 5.0f), hinge.GetConnectedAnchor());
}

TEST_F(Joint2DTests, ASelfConnectionWarnsAtEveryRebuildAndMakesNoJoint)
{
    Rigidbody2D& body = MakeBody("Lonely", 0.0f, 0.0f);
    DistanceJoint2D& joint = AddJoint<DistanceJoint2D>(body);
    ASSERT_NE(nullptr, joint.GetJoint());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), joint.GetReactionForce(0.00005f));
    // Counting starts here. Setting the connected body and then the collide flag each cause a
    // rebuild, so two warnings are expected.
    Warnings().clear();
    joint.SetConnectedBody(PPtr<Rigidbody2D>(&body));
    EXPECT_EQ(nullptr, joint.GetJoint());
    joint.SetCollideConnected(true);
    ASSERT_EQ(2u, Warnings().size());
    EXPECT_EQ("Cannot create 2D joint on 'Lonely' as it connects to itself.\n", Warnings()[0]);
    // With no Box2D joint behind the component, force and torque read as zero instead of reaching
    // through a null pointer.
    EXPECT_EQ(Vector2f(0.0f, 0.0f), joint.GetReactionForce(0.02f));
    EXPECT_EQ(0.0f, joint.GetReactionTorque(0.02f));
}

TEST_F(Joint2DTests, KindsClampStoreAndUpdateLiveJoints)
{
    Rigidbody2D& a = MakeBody("A", 0.0f, 0.0f);
    Rigidbody2D& b = MakeBody("B", 3.0f, 0.0f);

    // Distance: clamped, written live; max-distance-only rebuilds once.
    DistanceJoint2D& distance = AddJoint<DistanceJoint2D>(a);
    distance.SetConnectedBody(PPtr<Rigidbody2D>(&b));
    // Kept to prove that the distance setter writes to the existing joint: the same pointer must
    // come back after both calls.
    b2Joint* live = distance.GetJoint();
    distance.SetDistance(0.0f);
    EXPECT_EQ(0.005f, distance.GetDistance());
    distance.SetDistance(2e6f);
    EXPECT_EQ(1e6f, distance.GetDistance());
    EXPECT_EQ(live, distance.GetJoint());
    EXPECT_EQ(1e6f, static_cast<b2DistanceJoint*>(live)->GetMaxLength());
    EXPECT_EQ(static_cast<b2DistanceJoint*>(live)->GetMaxLength(), static_cast<b2DistanceJoint*>(live)->GetMinLength());
    // This replaces the Box2D joint, so the pointer held in live must not be used from here on.
    distance.SetMaxDistanceOnly(true);
    b2DistanceJoint* rope = static_cast<b2DistanceJoint*>(distance.GetJoint());
    EXPECT_EQ(b2_linearSlop, rope->GetMinLength());
    EXPECT_EQ(1e6f, rope->GetMaxLength());

    // Hinge: limits ordered at creation, passed as given to a live joint.
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(b);
    JointAngleLimits2D limits;
    limits.m_LowerAngle = 30.0f;
    limits.m_UpperAngle = -30.0f;
    hinge.SetLimits(limits);
    // The rebuild is what sorts the limits: 30 and -30 become -30 and 30. The second SetLimits
    // below goes to the live joint, whose lower limit then reads 30.
    hinge.ReCreate();
    b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    EXPECT_NEAR(-30.0f, Degrees(revolute->GetLowerLimit()), 1e-3f);
    EXPECT_NEAR(30.0f, Degrees(revolute->GetUpperLimit()), 1e-3f);
    hinge.SetLimits(limits);
    EXPECT_NEAR(30.0f, Degrees(revolute->GetLowerLimit()), 1e-3f);
    JointMotor2D fast;
    fast.m_MotorSpeed = 2e6f;
    // The speed of 2e6 is cut to 1e6, and setting a motor also turns the Box2D motor on. The wheel
    // further down stores the same speed uncut.
    hinge.SetMotor(fast);
    EXPECT_EQ(1e6f, hinge.GetMotor().m_MotorSpeed);
    EXPECT_TRUE(revolute->IsMotorEnabled());

    // Slider: an upper limit below the lower is raised to it.
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(a);
    JointTranslationLimits2D translation;
    translation.m_LowerTranslation = 5.0f;
    translation.m_UpperTranslation = 2.0f;
    slider.SetLimits(translation);
    EXPECT_EQ(5.0f, slider.GetLimits().m_UpperTranslation);
    EXPECT_EQ(5.0f, static_cast<b2PrismaticJoint*>(slider.GetJoint())->GetUpperLimit());

    // Wheel: no joint without a connected rigidbody; the motor is stored unclamped.
    WheelJoint2D& wheel = AddJoint<WheelJoint2D>(a);
    // The other kinds here fall back to the ground body, but the wheel waits for a connected
    // rigidbody and reports zero torque until then.
    EXPECT_EQ(nullptr, wheel.GetJoint());
    EXPECT_EQ(0.0f, wheel.GetMotorTorque(0.02f));
    wheel.SetMotor(fast);
    EXPECT_EQ(2e6f, wheel.GetMotor().m_MotorSpeed);
    wheel.SetConnectedBody(PPtr<Rigidbody2D>(&b));
    EXPECT_NE(nullptr, wheel.GetJoint());
}

TEST_F(Joint2DTests, TheHingeKeepsItsRestAngleAcrossRebuilds)
{
    Rigidbody2D& a = MakeBody("A", 0.0f, 0.0f);
    a.SetRotation(30.0f);
    Rigidbody2D& b = MakeBody("B", 1.0f, 0.0f);
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(a);
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&b));
    // The rest angle is the connected body's rotation minus the own body's: 0 - 30 = -30.
    EXPECT_NEAR(-30.0f, hinge.GetReferenceAngle(), 1e-3f);
    b.SetRotation(50.0f);
    const float angle = hinge.GetJointAngle();
    hinge.SetAnchor(Vector2f(0.5f, 0.0f));
    // Moving the anchor rebuilds the joint. Had the rest angle been measured afresh it would be 50
    // - 30 = 20 and the joint angle would drop to zero, shifting the hinge's limits with it.
    EXPECT_NEAR(angle, hinge.GetJointAngle(), 1e-3f);
    EXPECT_NEAR(-30.0f, hinge.GetReferenceAngle(), 1e-3f);
    // A reset is final: the rest angle is measured from the bodies again.
    hinge.Reset();
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&b));
    EXPECT_NEAR(20.0f, hinge.GetReferenceAngle(), 1e-3f);

    // Destroying the connected rigidbody's object takes the Box2D joint; the component stays.
    DestroyObjectHighLevel(&b.GetGameObject());
    // Box2D destroys the joints attached to a body along with that body, so the hinge must have
    // let go of its pointer.
    EXPECT_EQ(nullptr, hinge.GetJoint());
    EXPECT_EQ(0.0f, hinge.GetJointAngle());
}
} // namespace

namespace
{
// Records as version-1 data stored them: the suspension with its axis (or without), the mask.
struct OldSuspension
{
    // The record carries the current type's name, so the tree built from it describes the same
    // type at an older version.
    static const char* GetTypeString() { return "JointSuspension2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(dampingRatio, "m_DampingRatio");
        transfer.Transfer(frequency, "m_Frequency");
        if (withAxis)
            transfer.Transfer(axis, "m_LocalAxis");
    }
    float dampingRatio = 0.5f, frequency = 3.0f;
    Vector2f axis;
    bool withAxis = true;
};
struct OldBitField
{
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(bits, "m_Bits");
    }
    UInt32 bits = 0;
};

template <class Old, class New> void ReadOld(Old& old, New& value)
{
    // Tree and bytes both come from the old record, so they agree on the layout. A failed ASSERT
    // leaves just this helper, and the caller goes on with the value as it stands.
    TypeTree tree;
    BuildTypeTree(old, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    ASSERT_TRUE(ReadSafe(value, tree, bytes.data(), bytes.size()));
}

TEST(OldJoint2DData, SuspensionAxesAndMasksOfVersionOneConvert)
{
    struct Case
    {
        Vector2f axis;
        bool withAxis;
        float angle;
    } cases[] = {{Vector2f(0, 1), true, 90.0f},
                 {Vector2f(1, 0), true, 0.0f},
                 {Vector2f(std::numeric_limits<float>::quiet_NaN(), 1), true, 90.0f},
                 {Vector2f(0, 1), false, 0.0f}};
    for (const Case& c : cases)
    {
        OldSuspension old;
        old.axis = c.axis;
        old.withAxis = c.withAxis;
        JointSuspension2D read;
        ReadOld(old, read);
        // The angle is the direction of the axis in degrees: (0, 1) gives 90 and (1, 0) gives 0. A
        // NaN component counts as zero, so (NaN, 1) also gives 90, and a record without an axis
        // gives 0.
        EXPECT_NEAR(c.angle, read.m_Angle, 1e-4f) << c.axis.x << " " << c.axis.y << " " << c.withAxis;
        EXPECT_EQ(3.0f, read.m_Frequency);
    }
    // Bit 5 brings bits 16 to 31 with it; other masks read as they are.
    for (UInt32 bits : {1u << 5, 1u << 4})
    {
        OldBitField old;
        old.bits = bits;
        BitField read;
        ReadOld(old, read);
        // 0x20 reads as 0xFFFF0020, while 0x10 stays 0x10.
        EXPECT_EQ(bits == (1u << 5) ? (1u << 5) | 0xFFFF0000u : bits, read.m_Bits);
    }
}
} // namespace

namespace
{
// A slider stored before version 2 measured its axis a quarter turn earlier.
TEST_F(Joint2DTests, AVersionOneSliderTurnsItsAxisAQuarter)
{
    Rigidbody2D& body = MakeBody("Slider", 0.0f, 0.0f);
    SliderJoint2D& stored = AddJoint<SliderJoint2D>(body);
    TypeTree tree;
    BuildTypeTree(stored, tree);
    ASSERT_EQ(2, tree.GetNode(0).m_Version);
    // Altering the version in the tree alone is enough to make the unchanged bytes count as old
    // data. The assertion before it makes sure there is a newer version to step back from.
    tree.GetNode(0).m_Version = 1;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
    SliderJoint2D& read = AddJoint<SliderJoint2D>(MakeBody("Read", 5.0f, 0.0f));
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(90.0f, read.GetAngle());
    // The same bytes at the current version must overwrite the 90 with the stored 0, which shows
    // that the turn depends on the version.
    tree.GetNode(0).m_Version = 2;
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(0.0f, read.GetAngle());
}
} // namespace
