#include "Runtime/Physics2D/Joint2DKinds.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Physics2D/Physics2DFixture.h"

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
        Physics2DFixture::SetUp();
        Warnings().clear();
        RegisterLogCallback(CaptureWarning, true);
    }
    template <class J> J& AddJoint(Rigidbody2D& body)
    {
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
    EXPECT_EQ(b2Vec2(2.0f, 3.0f), joint->GetLocalAnchorA());
    EXPECT_EQ(b2Vec2(4.0f, 5.0f), joint->GetLocalAnchorB());
    EXPECT_EQ(GetPhysicsGroundBody2D(), joint->GetBodyB());
    // A non-finite anchor is stored, replaced by the consistency check and never reaches Box2D.
    hinge.SetAnchor(Vector2f(std::numeric_limits<float>::quiet_NaN(), 1.0f));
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
    Warnings().clear();
    joint.SetConnectedBody(PPtr<Rigidbody2D>(&body));
    EXPECT_EQ(nullptr, joint.GetJoint());
    joint.SetCollideConnected(true);
    ASSERT_EQ(2u, Warnings().size());
    EXPECT_EQ("Cannot create 2D joint on 'Lonely' as it connects to itself.\n", Warnings()[0]);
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
    b2Joint* live = distance.GetJoint();
    distance.SetDistance(0.0f);
    EXPECT_EQ(0.005f, distance.GetDistance());
    distance.SetDistance(2e6f);
    EXPECT_EQ(1e6f, distance.GetDistance());
    EXPECT_EQ(live, distance.GetJoint());
    EXPECT_EQ(1e6f, static_cast<b2DistanceJoint*>(live)->GetMaxLength());
    EXPECT_EQ(static_cast<b2DistanceJoint*>(live)->GetMaxLength(), static_cast<b2DistanceJoint*>(live)->GetMinLength());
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
    hinge.ReCreate();
    b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    EXPECT_NEAR(-30.0f, Degrees(revolute->GetLowerLimit()), 1e-3f);
    EXPECT_NEAR(30.0f, Degrees(revolute->GetUpperLimit()), 1e-3f);
    hinge.SetLimits(limits);
    EXPECT_NEAR(30.0f, Degrees(revolute->GetLowerLimit()), 1e-3f);
    JointMotor2D fast;
    fast.m_MotorSpeed = 2e6f;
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
    EXPECT_NEAR(-30.0f, hinge.GetReferenceAngle(), 1e-3f);
    b.SetRotation(50.0f);
    const float angle = hinge.GetJointAngle();
    hinge.SetAnchor(Vector2f(0.5f, 0.0f));
    EXPECT_NEAR(angle, hinge.GetJointAngle(), 1e-3f);
    EXPECT_NEAR(-30.0f, hinge.GetReferenceAngle(), 1e-3f);
    // A reset is final: the rest angle is measured from the bodies again.
    hinge.Reset();
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&b));
    EXPECT_NEAR(20.0f, hinge.GetReferenceAngle(), 1e-3f);

    // Destroying the connected rigidbody's object takes the Box2D joint; the component stays.
    DestroyObjectHighLevel(&b.GetGameObject());
    EXPECT_EQ(nullptr, hinge.GetJoint());
    EXPECT_EQ(0.0f, hinge.GetJointAngle());
}
} // namespace
