/*
 * Checks that ConstantForce pushes its body once in each FixedUpdate, in world or body space, and
 * logs a message when there is no body. FixedSteps runs the component and then one simulation
 * step, so a force is in place before it is integrated.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

using namespace physx;

namespace
{
class ConstantForceTests : public PhysicsTest
{
  protected:
    ConstantForce& Push(Orvex::GameObject& gameObject)
    {
        ConstantForce* force = static_cast<ConstantForce*>(Produce(ConstantForce::GetClassIDStatic()));
        force->Reset();
        gameObject.AddComponentInternal(force);
        return *force;
    }
    // The fixed step as the frame runs it: behaviours first, then the simulation.
    static void FixedSteps(ConstantForce& force, int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            force.FixedUpdate();
            Step(1);
        }
    }
};

TEST_F(ConstantForceTests, ForcesEveryFixedStepLiftABodyWithoutGravity)
{
    Rigidbody& body = NewBoxBody("Balloon", Vector3f(0, 0, 0));
    body.SetUseGravity(false);
    ConstantForce& force = Push(body.GetGameObject());
    force.SetForce(Vector3f(0, 10, 0));
    FixedSteps(force, 50);
    // For a mass of 1 the speed grows by 10 * 0.02 = 0.2 a step, and the distance is 0.2 * 0.02 *
    // (1 + ... + 50) = 0.004 * 1275 = 5.1.
    EXPECT_NEAR(5.1f, body.GetActor()->getGlobalPose().p.y, 0.1f);
}

TEST_F(ConstantForceTests, RelativeForceAndTorqueTurnWithTheBody)
{
    Rigidbody& body = NewBoxBody("Rocket", Vector3f(0, 0, 0));
    body.SetUseGravity(false);
    body.SetAngularDrag(0);
    // A quarter turn about y takes the body's z axis to the world's x axis, so the relative force
    // becomes (5, 0, 0) and one step gives 5 * 0.02 = 0.1 along x.
    TransformOf(body.GetGameObject()).SetRotation(AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), 3.14159265f / 2));
    ConstantForce& force = Push(body.GetGameObject());
    force.SetRelativeForce(Vector3f(0, 0, 5));
    force.SetRelativeTorque(Vector3f(0, 0, 1));
    FixedSteps(force, 1);
    const PxVec3 v = body.GetActor()->getLinearVelocity();
    EXPECT_NEAR(0.1f, v.x, 1e-4f);
    EXPECT_NEAR(0.0f, v.z, 1e-4f);
    EXPECT_GT(body.GetActor()->getAngularVelocity().x, 0.0f);
}

TEST_F(ConstantForceTests, WithoutABodyEachFixedStepLogsTheMessage)
{
    Orvex::GameObject& lonely = NewGameObject("Lonely");
    ConstantForce& force = Push(lonely);
    force.SetForce(Vector3f(0, 10, 0));
    FixedSteps(force, 3);
    // Three steps give three messages; the warning is not held back after the first.
    EXPECT_EQ(3, CountLogsContaining("ConstantForce requires a Rigidbody component, but non is present."));
}
} // namespace
