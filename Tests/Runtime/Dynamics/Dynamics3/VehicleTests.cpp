/*
 * Drives a four-wheeled car through whole physics steps and compares where it rests, rolls and
 * stops with figures worked out by hand. BuildCar assembles the body, its box and the wheels, Run
 * advances the scene, and the tests then read ground hits, poses and speeds from the wheel
 * colliders. One test uses a bare PhysX height field as ground; the other uses box colliders, with
 * a trigger and a part of the car in the way of the suspension rays.
 */
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/WheelCollider.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitVehicles.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace physx;
using Orvex::GameObject;

namespace
{
// A 1000 kg car, 2 × 0.5 × 4 m, with four wheels at its corners, dropped on flat ground.
class VehicleTests : public PhysicsTest
{
  protected:
    void BuildCar(const Vector3f& at)
    {
        GameObject& car = NewGameObject("Car", at);
        // The body comes before the wheels because a wheel needs a Rigidbody to join when it is
        // added. Each wheel object is likewise parented and placed before its collider is added.
        m_Body = &AddComponent<Rigidbody>(car);
        BoxCollider& box = AddComponent<BoxCollider>(car);
        box.SetSize(Vector3f(2, 0.5f, 4));
        m_Body->SetMass(1000);
        const Vector3f corners[4] = {Vector3f(-1, -0.3f, 1.5f), Vector3f(1, -0.3f, 1.5f), Vector3f(-1, -0.3f, -1.5f),
                                     Vector3f(1, -0.3f, -1.5f)};
        for (const Vector3f& corner : corners)
        {
            GameObject& child = NewGameObject("Wheel", Vector3f::zero, &TransformOf(car));
            TransformOf(child).SetLocalPosition(corner);
            m_Wheels.push_back(&AddComponent<WheelCollider>(child));
        }
    }
    void Run(int steps)
    {
        // Steps last 0.02 s, so Run(150) is 3 s.
        for (int i = 0; i < steps; ++i)
            m_Manager->FixedUpdateStep(0.02f);
    }
    float ForwardSpeed() const
    {
        const Vector3f v = m_Body->GetVelocity();
        // Projects the velocity onto the car's own z axis, so rolling backwards gives a negative
        // speed.
        return Dot(v, RotateVectorByQuat(m_Body->GetRotation(), Vector3f(0, 0, 1)));
    }

    Rigidbody* m_Body = nullptr;
    std::vector<WheelCollider*> m_Wheels;
};

// A flat 65 × 65 height field of 4 m cells, its top at y = 0, centred on the origin.
TEST_F(VehicleTests, ACarSettlesDrivesBrakesAndSteers)
{
    std::vector<PxHeightFieldSample> samples(65 * 65, PxHeightFieldSample{1000, 0x80, 0});
    PxHeightFieldDesc desc;
    desc.nbRows = desc.nbColumns = 65;
    desc.samples.data = samples.data();
    desc.samplesByteSize = (PxU32)(samples.size() * 4);
    PxHeightField* field = PxCreateHeightField(*GetDynamicsSDK(), desc);
    ASSERT_NE(nullptr, field);
    PxRigidStatic* ground = GetDynamicsSDK()->createRigidStatic(PxTransform(PxVec3(-128, -1, -128)));
    // Sample 1000 × 0.001 is 1 m, which the actor's y of -1 brings to 0. The 64 cells of 4 m span
    // 256 m, and the shift by -128 centres them.
    PxShape* floor = ground->createShape(PxHeightFieldGeometry(field, 0, 0.001f, 4, 4), *PhysicsManager::GetDefaultPxMaterial());
    // The shape holds its own reference to the height field, so the creator's can be dropped.
    field->release();
    GetDynamicsScene()->addActor(*ground);
    m_Actors.push_back(ground);
    BuildCar(Vector3f(0, 1.2f, 0));
    Run(150);
    // Resting where the springs hold the sprung masses: each wheel 0.5 m up, the travel's
    // middle 0.15 m above it, the body 0.3 m above that.
    for (WheelCollider* wheel : m_Wheels)
    {
        EXPECT_TRUE(wheel->IsGrounded());
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_EQ(nullptr, hit.collider); // the kit's own shape carries no collider
        EXPECT_NE(nullptr, floor);
        EXPECT_NEAR(0, hit.point.y, 1e-3f);
        EXPECT_NEAR(1000 * 9.81f / 4, hit.force, 100);
        Vector3f position;
        Quaternionf rotation;
        wheel->GetWorldPose(&position, &rotation);
        EXPECT_NEAR(0.5f, position.y, 0.03f);
    }
    EXPECT_NEAR(0.95f, m_Body->GetPosition().y, 0.03f);
    EXPECT_NEAR(0, m_Body->GetVelocity().x, 1e-2f);
    EXPECT_NEAR(0, ForwardSpeed(), 1e-2f);

    for (WheelCollider* wheel : m_Wheels)
        wheel->SetMotorTorque(200);
    Run(100);
    // 200 at a radius of 0.5 m pushes with 400 N per wheel, 1600 N on 1000 kg. That is at most
    // about 3.2 m/s after 2 s, so the bound is loose on purpose of direction rather than exact
    // speed.
    EXPECT_GT(ForwardSpeed(), 0.5f);
    EXPECT_GT(m_Wheels[0]->GetRpm(), 0);
    EXPECT_NEAR(0, m_Body->GetVelocity().x, 0.05f);

    for (WheelCollider* wheel : m_Wheels)
    {
        wheel->SetMotorTorque(0);
        wheel->SetBrakeTorque(1500);
    }
    Run(150);
    EXPECT_NEAR(0, ForwardSpeed(), 0.02f);
    EXPECT_NEAR(0, m_Wheels[0]->GetRpm(), 1e-3f);

    m_Wheels[0]->SetSteerAngle(90);
    // No step runs in between, so this checks only the round trip: the angle is held in radians by
    // the vehicle and read back in degrees.
    EXPECT_NEAR(90, m_Wheels[0]->GetSteerAngle(), 1e-4f);
}

TEST_F(VehicleTests, SuspensionRaysPassTriggersAndTheCarsOwnShapes)
{
    GameObject& ground = NewGameObject("Ground", Vector3f(0, -0.5f, 0));
    BoxCollider& floor = AddComponent<BoxCollider>(ground);
    floor.SetSize(Vector3f(400, 1, 400));
    // The trigger fills heights 0.15 to 0.65, between the ground and the wheels' mounts, so the
    // suspension rays have to pass through it.
    GameObject& zone = NewGameObject("Zone", Vector3f(0, 0.4f, 0));
    BoxCollider& trigger = AddComponent<BoxCollider>(zone);
    trigger.SetSize(Vector3f(20, 0.5f, 20));
    trigger.SetIsTrigger(true);
    BuildCar(Vector3f(0, 1.2f, 0));
    // A box on the car's own body, below its wheels, added after them.
    GameObject& skirt = NewGameObject("Skirt", Vector3f::zero, &TransformOf(m_Body->GetGameObject()));
    // At rest the body is near 0.95, which puts this box at about 0.35, and its 3 × 5 m cover all
    // four wheels. A ray that stopped on it would report a point near 0.375 instead of 0.
    TransformOf(skirt).SetLocalPosition(Vector3f(0, -0.6f, 0));
    AddComponent<BoxCollider>(skirt).SetSize(Vector3f(3, 0.05f, 5));
    Run(150);
    for (WheelCollider* wheel : m_Wheels)
    {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_NEAR(0, hit.point.y, 1e-3f);
        // The floor's top is at -0.5 + 0.5 = 0, and unlike a bare PhysX shape it names its
        // collider in the hit.
        EXPECT_EQ(&floor, hit.collider);
    }
}
} // namespace
