#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Tests/Runtime/Physics2D/Physics2DFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Bodies without gravity, stepped as the fixed loop does: the fixed behaviours, then the 2D step.
class ConstantForce2DTests : public Physics2DFixture
{
  protected:
    Rigidbody2D& FreeBody(const char* name, float x)
    {
        Rigidbody2D& body = MakeBody(name, x, 0.0f);
        body.SetGravityScale(0.0f);
        return body;
    }
    static ConstantForce2D& AddForce(Rigidbody2D& body)
    {
        return *static_cast<ConstantForce2D*>(
            AddComponent(body.GetGameObject(), ConstantForce2D::GetClassIDStatic(), nullptr, nullptr));
    }
    void FixedStep(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            GetFixedBehaviourManager()->Update();
            Step();
        }
    }
};

TEST_F(ConstantForce2DTests, ForcesAndTorqueReachTheBodyEveryStep)
{
    // Torque in degrees: 90 is a script torque of 1.5707963 each step.
    Rigidbody2D& turned = FreeBody("Turned", 0.0f);
    AddForce(turned).SetTorque(90.0f);
    Rigidbody2D& scripted = FreeBody("Scripted", 5.0f);
    for (int i = 0; i < 3; ++i)
    {
        scripted.AddTorque(1.5707963f, kForceMode2DForce);
        FixedStep();
    }
    EXPECT_NEAR(scripted.GetAngularVelocity(), turned.GetAngularVelocity(), 1e-4f);
    EXPECT_GT(turned.GetAngularVelocity(), 1.0f);

    // A relative force along the body's x pushes along world y on a body turned 90 degrees; two
    // components both push.
    Rigidbody2D& side = FreeBody("Side", 10.0f);
    TransformOf(side).SetRotation(Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f));
    AddForce(side).SetRelativeForce(Vector2f(1.0f, 0.0f));
    AddForce(side).SetForce(Vector2f(0.0f, 1.0f));
    FixedStep();
    EXPECT_NEAR(0.0f, side.GetVelocity().x, 1e-5f);
    // F = 2 on mass 1 for 0.02 s.
    EXPECT_NEAR(0.04f, side.GetVelocity().y, 1e-5f);
}

TEST_F(ConstantForce2DTests, NothingIsAppliedWhenOffKinematicOrNotFinite)
{
    Rigidbody2D& disabled = FreeBody("Disabled", 0.0f);
    AddForce(disabled).SetForce(Vector2f(5.0f, 0.0f));
    disabled.GetGameObject().QueryComponent<ConstantForce2D>()->SetEnabled(false);
    Rigidbody2D& kinematic = FreeBody("Kinematic", 5.0f);
    kinematic.SetIsKinematic(true);
    AddForce(kinematic).SetForce(Vector2f(5.0f, 0.0f));
    // Stored as given, never handed to Box2D; the finite part still applies.
    Rigidbody2D& broken = FreeBody("Broken", 10.0f);
    ConstantForce2D& brokenForce = AddForce(broken);
    brokenForce.SetForce(Vector2f(std::numeric_limits<float>::infinity(), 0.0f));
    brokenForce.SetTorque(std::numeric_limits<float>::quiet_NaN());
    brokenForce.SetRelativeForce(Vector2f(0.0f, 1.0f));
    FixedStep();
    EXPECT_EQ(Vector2f(0.0f, 0.0f), disabled.GetVelocity());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), kinematic.GetVelocity());
    EXPECT_NEAR(0.02f, broken.GetVelocity().y, 1e-5f);
    EXPECT_EQ(0.0f, broken.GetVelocity().x);
    EXPECT_EQ(0.0f, broken.GetAngularVelocity());
    EXPECT_EQ(std::numeric_limits<float>::infinity(), brokenForce.GetForce().x);
    brokenForce.CheckConsistency();
    EXPECT_EQ(Vector2f(0.0f, 0.0f), brokenForce.GetForce());
    EXPECT_EQ(0.0f, brokenForce.GetTorque());
    EXPECT_EQ(Vector2f(0.0f, 1.0f), brokenForce.GetRelativeForce());
}
} // namespace
