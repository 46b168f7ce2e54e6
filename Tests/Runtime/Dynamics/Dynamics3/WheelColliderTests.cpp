#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/WheelCollider.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitVehicles.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace physx;
using Orvex::GameObject;

namespace
{
// The tire function over the default curves (forward 0.4, 1, 0.8, 0.5, 1; sideways 0.2, 1, 0.5,
// 0.75, 1) at a load of 1000 and a radius of 0.5.
TEST(WheelColliderTireTests, TireForcesFollowTheCurvesAndTheEllipse)
{
    WheelFrictionCurve curves[2];
    curves[0].SetToDefault(WheelFrictionCurve::kForward);
    curves[1].SetToDefault(WheelFrictionCurve::kSideways);
    const float r = 1 / std::sqrt(2.0f);
    struct Case
    {
        float longSlip, latSlip;
        float longForce, latForce;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {0, 0.1f, 0, -1000 * (0.5f + 0.25f - 0.125f)},       // half way up: x + x² − x³
        {0, -0.1f, 0, 1000 * (0.5f + 0.25f - 0.125f)},
        {1.0f, 0, 500, 0},                                   // past the asymptote
        {-0.6f, 0, -1000 * (1 - 0.5f * 0.5f), 0},            // half way down: 3x² − 2x³
        {0.4f, 0.2f, 1000 * r, -1000 * r},                   // both at the extremum: q = 2
        {0, 0.7f, 0, -750},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.longSlip << " " << c.latSlip);
        float torque = 1, longForce = 1, latForce = 1, align = 1;
        VehicleComputeTireForce(curves, 1, c.longSlip, c.latSlip, 0, 0, 0.5f, 2, 1000, 1, 1000, 9.81f, 1 / 9.81f,
                                torque, longForce, latForce, align);
        EXPECT_NEAR(c.longForce, longForce, 1e-2f);
        EXPECT_NEAR(c.latForce, latForce, 1e-2f);
        EXPECT_NEAR(-0.5f * longForce, torque, 1e-2f);
        EXPECT_EQ(0.0f, align);
    }
    // The stiffness scales the force.
    curves[1].m_Stiffness = 2;
    float torque, longForce, latForce, align;
    VehicleComputeTireForce(curves, 1, 0, 0.7f, 0, 0, 0.5f, 2, 1000, 1, 1000, 9.81f, 1 / 9.81f, torque, longForce,
                            latForce, align);
    EXPECT_NEAR(-1500, latForce, 1e-2f);
}

TEST(WheelColliderTireTests, SprungMassesBalanceTheCentreOrSplitEvenly)
{
    const PxVec3 square[4] = {PxVec3(-1, 0, -2), PxVec3(1, 0, -2), PxVec3(-1, 0, 2), PxVec3(1, 0, 2)};
    PxReal masses[4];
    PxVehicleComputeSprungMasses(4, square, PxVec3(0, 0, 0), 1000, 1, masses);
    for (PxReal m : masses)
        EXPECT_NEAR(250, m, 1e-3f);
    // Front wheels nearer the centre carry more.
    const PxVec3 shifted[4] = {PxVec3(-1, 0, -3), PxVec3(1, 0, -3), PxVec3(-1, 0, 1), PxVec3(1, 0, 1)};
    PxVehicleComputeSprungMasses(4, shifted, PxVec3(0, 0, 0), 1000, 1, masses);
    EXPECT_NEAR(1000, masses[0] + masses[1] + masses[2] + masses[3], 1e-2f);
    EXPECT_NEAR(0, -3 * (masses[0] + masses[1]) + 1 * (masses[2] + masses[3]), 1e-2f);
    EXPECT_GT(masses[2], masses[0]);
    // A line of two and a single wheel.
    const PxVec3 line[2] = {PxVec3(0, 0, -1), PxVec3(0, 0, 3)};
    PxVehicleComputeSprungMasses(2, line, PxVec3(0, 0, 0), 400, 1, masses);
    EXPECT_NEAR(300, masses[0], 1e-2f);
    EXPECT_NEAR(100, masses[1], 1e-2f);
    PxVehicleComputeSprungMasses(1, line, PxVec3(0, 0, 0), 400, 1, masses);
    EXPECT_NEAR(400, masses[0], 1e-3f);
    // All on one side: the solution goes negative.
    const PxVec3 aside[4] = {PxVec3(1, 0, 1), PxVec3(2, 0, 1), PxVec3(1, 0, 2), PxVec3(2, 0, 2)};
    PxVehicleComputeSprungMasses(4, aside, PxVec3(0, 0, 0), 1000, 1, masses);
    EXPECT_LT(std::min(std::min(masses[0], masses[1]), std::min(masses[2], masses[3])), 0.0f);
}

class WheelColliderTests : public PhysicsTest
{
  protected:
    // A body with a box and wheels on children at the given local positions.
    Rigidbody& NewCar(const char* name, const Vector3f& position, int wheels)
    {
        GameObject& car = NewGameObject(name, position);
        Rigidbody& body = AddComponent<Rigidbody>(car);
        AddComponent<BoxCollider>(car);
        for (int i = 0; i < wheels; ++i)
            AddWheel(car, Vector3f(i % 2 == 0 ? -1.0f : 1.0f, -0.5f, (float)(i / 2) - 1.0f));
        return body;
    }
    WheelCollider& AddWheel(GameObject& car, const Vector3f& local)
    {
        GameObject& child = NewGameObject("Wheel", Vector3f::zero, &TransformOf(car));
        TransformOf(child).SetLocalPosition(local);
        return AddComponent<WheelCollider>(child);
    }
    static WheelCollider& WheelOf(Rigidbody& body, int slot)
    {
        return *static_cast<WheelCollider*>(body.GetVehicle()->mWheelsSimData.getUserData(slot));
    }
};

TEST_F(WheelColliderTests, AWheelWithoutABodyStoresOnlyAndSaysWhy)
{
    GameObject& alone = NewGameObject("Alone");
    WheelCollider& wheel = AddComponent<WheelCollider>(alone);
    // Once for every attempt to join (adding a component wakes it twice here).
    EXPECT_LE(1, CountLogsContaining("WheelCollider requires an attached Rigidbody to function."));
    EXPECT_EQ(-1, wheel.GetWheelIndex());
    wheel.SetMotorTorque(10);
    wheel.SetSteerAngle(30);
    EXPECT_EQ(0.0f, wheel.GetMotorTorque());
    EXPECT_EQ(0.0f, wheel.GetSteerAngle());
    EXPECT_FALSE(wheel.IsGrounded());
    WheelHit hit;
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    wheel.ConfigureVehicleSubsteps(0, 5, 5);
    EXPECT_EQ(0, CountLogsContaining("Invalid configuration of vehicle substeps."));
    // Stored values: the floors of mass and damping; a negative radius kept as given.
    wheel.SetMass(0);
    wheel.SetWheelDampingRate(0);
    wheel.SetRadius(-1);
    EXPECT_EQ(1e-5f, wheel.GetMass());
    EXPECT_EQ(0.001f, wheel.GetWheelDampingRate());
    EXPECT_EQ(-1.0f, wheel.GetRadius());
    EXPECT_EQ(1.0f, wheel.GetGlobalRadius());
    TransformOf(alone).SetLocalScale(Vector3f(1, -2, 1));
    EXPECT_EQ(2.0f, wheel.GetGlobalRadius());
    EXPECT_NEAR(0.6f, wheel.GetGlobalSuspensionDistance(), 1e-6f);
    TransformOf(alone).SetLocalScale(Vector3f(1, 0, 1));
    EXPECT_EQ(1e-5f, wheel.GetGlobalRadius());
}

TEST_F(WheelColliderTests, StoredFieldsEndWithTheEnabledFlag)
{
    GameObject& alone = NewGameObject("Alone");
    WheelCollider& wheel = AddComponent<WheelCollider>(alone);
    TypeTree tree;
    BuildTypeTree(wheel, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Center", "m_Radius", "m_SuspensionSpring",
                                        "m_SuspensionDistance", "m_ForceAppPointDistance", "m_Mass", "m_WheelDampingRate",
                                        "m_ForwardFriction", "m_SidewaysFriction", "m_Enabled"}),
              names);
    TypeTreeIterator enabled = tree.Root().Children();
    while (!enabled.Next().IsNull())
        enabled = enabled.Next();
    EXPECT_EQ(257, enabled->m_MetaFlag & 0x3FFF); // the alignment flag above it
    wheel.SetRadius(0.75f);
    WheelFrictionCurve curve{1, 2, 3, 4, 5};
    wheel.SetSidewaysFriction(curve);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(wheel);
    // The game object, 3 + 1 + 3 + 4 floats, two curves of five, the flag aligned.
    EXPECT_EQ(12u + 4u * (3 + 1 + 3 + 4 + 10) + 4u, bytes.size());
    WheelCollider& read = *static_cast<WheelCollider*>(Produce(WheelCollider::GetClassIDStatic()));
    ReadStreamed<false>(read, bytes);
    EXPECT_EQ(0.75f, read.GetRadius());
    EXPECT_EQ(4.0f, read.GetSidewaysFriction().m_AsymptoteValue);
    EXPECT_EQ(0.4f, read.GetForwardFriction().m_ExtremumSlip);
    EXPECT_EQ(35000.0f, read.GetSuspensionSpring().spring);
}

// The registry's wheel count in multiples of 4.
TEST_F(WheelColliderTests, RegistryCountsWheelsInFours)
{
    struct Step
    {
        PxU32 wheels;
        unsigned total;
    };
    const Step steps[] = {{3, 4}, {4, 8}, {5, 16}};
    std::vector<PxVehicleNoDrive*> vehicles;
    for (const Step& step : steps)
    {
        vehicles.push_back(PxVehicleNoDrive::allocate(step.wheels));
        EXPECT_EQ(vehicles.size() - 1, AddVehicle(vehicles.back(), 0, nullptr));
        EXPECT_EQ(step.total, GetNumVehicleWheels());
    }
    RemoveVehicle(vehicles[2], 2);
    EXPECT_EQ(8u, GetNumVehicleWheels());
    RemoveVehicle(vehicles[0], 0);
    EXPECT_EQ(vehicles[1], GetVehicle(0));
    EXPECT_EQ(4u, GetNumVehicleWheels());
    RemoveVehicle(vehicles[1], 0);
    EXPECT_EQ(0u, GetVehicleCount());
    for (PxVehicleNoDrive* vehicle : vehicles)
        vehicle->free();
}

// Removing vehicle 0 of three moves vehicle 2 into its place, flagged dirty; the next step
// writes index + 1 into the upper half of its shapes' and wheels' query word 2.
TEST_F(WheelColliderTests, RemovalMovesTheLastVehicleAndItsFilterWords)
{
    std::vector<Rigidbody*> cars;
    for (int wheels : {3, 4, 5})
    {
        cars.push_back(&NewCar("Car", Vector3f(10.0f * (float)cars.size(), 5, 0), wheels));
        EXPECT_EQ((int)cars.size() - 1, cars.back()->GetVehicleIndex());
    }
    ASSERT_EQ(3u, GetVehicleCount());
    UpdateVehicles(0.02f);
    EXPECT_FALSE(IsVehicleDirty(0));

    // Vehicle 0 leaves with its wheels; vehicle 2 takes its place, flagged dirty.
    PxVehicleNoDrive* moved = cars[2]->GetVehicle();
    std::vector<GameObject*> threeWheels;
    for (int i = 0; i < 3; ++i)
        threeWheels.push_back(&WheelOf(*cars[0], i).GetGameObject());
    for (GameObject* wheel : threeWheels)
        wheel->Deactivate(Orvex::kDeactivateSetInactive);
    EXPECT_EQ(nullptr, cars[0]->GetVehicle());
    EXPECT_EQ(-1, cars[0]->GetVehicleIndex());
    ASSERT_EQ(2u, GetVehicleCount());
    EXPECT_EQ(moved, GetVehicle(0));
    EXPECT_EQ(0, cars[2]->GetVehicleIndex());
    EXPECT_TRUE(IsVehicleDirty(0));
    UpdateVehicles(0.02f);
    PxShape* shape = nullptr;
    cars[2]->GetActor()->getShapes(&shape, 1);
    EXPECT_EQ(1u, shape->getQueryFilterData().word2 >> 16);
    for (PxU32 i = 0; i < moved->getNbWheels(); ++i)
        EXPECT_EQ(1u, moved->mWheelsSimData.getSceneQueryFilterData(i).word2 >> 16);
    const PxFilterData wheelWords = moved->mWheelsSimData.getSceneQueryFilterData(0);
    EXPECT_EQ(&WheelOf(*cars[2], 0), Collider::WordsToPointer(wheelWords.word1, wheelWords.word3));

    // The 12 left and 128 more make 140 wheels: the next step makes room for 172 rays.
    for (int i = 0; i < 6; ++i)
        NewCar("Big", Vector3f(0, 20.0f + 5.0f * (float)i, 0), 20);
    NewCar("Small", Vector3f(0, 60, 0), 8);
    EXPECT_EQ(140u, GetNumVehicleWheels());
    UpdateVehicles(0.02f);
    EXPECT_EQ(172u, GetVehicleRaycastCapacity());
}

// Twenty slots at most; a freed slot is reused without a rebuild; the last wheel frees the vehicle.
TEST_F(WheelColliderTests, TwentySlotsFreedSlotsReusedAndTheLastFreesTheVehicle)
{
    Rigidbody& car = NewCar("Car", Vector3f(0, 5, 0), 20);
    PxVehicleNoDrive* vehicle = car.GetVehicle();
    ASSERT_EQ(20u, vehicle->getNbWheels());
    const char* kFull = "Could not create wheel collider.  Maximum number of wheels per actor is 20.";
    WheelCollider& extra = AddWheel(car.GetGameObject(), Vector3f(0, -0.5f, 3));
    const int refused = CountLogsContaining(kFull);
    EXPECT_LE(1, refused);
    EXPECT_EQ(-1, extra.GetWheelIndex());
    EXPECT_EQ(vehicle, car.GetVehicle());

    WheelCollider& seventh = WheelOf(car, 7);
    seventh.SetEnabled(false);
    EXPECT_TRUE(vehicle->mWheelsSimData.getIsWheelDisabled(7));
    extra.SetEnabled(false);
    extra.SetEnabled(true);
    EXPECT_EQ(7, extra.GetWheelIndex());
    EXPECT_EQ(vehicle, car.GetVehicle());
    EXPECT_EQ(refused, CountLogsContaining(kFull));

    // Slot set-up puts the vehicle back to 5 sub-steps below 5 m/s and 1 above.
    extra.ConfigureVehicleSubsteps(10, 2, 2);
    EXPECT_EQ(10.0f, vehicle->mWheelsSimData.getSubStepThresholdSpeed());
    extra.ConfigureVehicleSubsteps(0, 5, 5);
    EXPECT_EQ(1, CountLogsContaining("Invalid configuration of vehicle substeps."));
    seventh.SetEnabled(true); // no free slot: a 21-slot rebuild is refused
    EXPECT_EQ(refused + 1, CountLogsContaining(kFull));
    WheelOf(car, 0).SetEnabled(false);
    seventh.SetEnabled(false);
    seventh.SetEnabled(true);
    EXPECT_EQ(0, seventh.GetWheelIndex());
    EXPECT_EQ(5.0f, vehicle->mWheelsSimData.getSubStepThresholdSpeed());
    EXPECT_EQ(5u, vehicle->mWheelsSimData.getSubStepsBelow());
    EXPECT_EQ(1u, vehicle->mWheelsSimData.getSubStepsAbove());

    std::vector<WheelCollider*> wheels;
    for (PxU32 i = 0; i < vehicle->getNbWheels(); ++i)
        if (WheelCollider* wheel = static_cast<WheelCollider*>(vehicle->mWheelsSimData.getUserData(i)))
            wheels.push_back(wheel);
    for (WheelCollider* wheel : wheels)
        wheel->SetEnabled(false);
    EXPECT_EQ(nullptr, car.GetVehicle());
    EXPECT_EQ(-1, car.GetVehicleIndex());
    EXPECT_EQ(0u, GetVehicleCount());
    wheels[0]->SetEnabled(true);
    ASSERT_NE(nullptr, car.GetVehicle());
    EXPECT_EQ(1u, car.GetVehicle()->getNbWheels());
}

// A rebuild for a new slot zeroes torques and steering but keeps each wheel's spin.
TEST_F(WheelColliderTests, ARebuildKeepsSpinAndDropsControls)
{
    Rigidbody& car = NewCar("Car", Vector3f(0, 5, 0), 2);
    WheelCollider& first = WheelOf(car, 0);
    first.SetMotorTorque(100);
    first.SetBrakeTorque(5);
    first.SetSteerAngle(90);
    EXPECT_NEAR(3.14159265f / 2, car.GetVehicle()->getSteerAngle(0), 1e-6f);
    EXPECT_NEAR(90.0f, first.GetSteerAngle(), 1e-4f);
    car.GetVehicle()->mWheelsDynData.setWheelRotationSpeed(0, 2 * 3.14159265f);
    car.GetVehicle()->mWheelsDynData.setWheelRotationAngle(0, 1.5f);
    EXPECT_NEAR(60.0f, first.GetRpm(), 1e-4f);
    AddWheel(car.GetGameObject(), Vector3f(0, -0.5f, 2));
    ASSERT_EQ(3u, car.GetVehicle()->getNbWheels());
    EXPECT_EQ(0.0f, first.GetMotorTorque());
    EXPECT_EQ(0.0f, first.GetBrakeTorque());
    EXPECT_EQ(0.0f, first.GetSteerAngle());
    EXPECT_NEAR(60.0f, first.GetRpm(), 1e-4f);
    EXPECT_EQ(1.5f, car.GetVehicle()->mWheelsDynData.getWheelRotationAngle(0));
    EXPECT_EQ(&first.GetForwardFriction(), car.GetVehicle()->mWheelsDynData.getTireForceShaderData(0));
}

// The layer reaches the slot's ray words; a new parent under another body moves the wheel to that
// body's vehicle; without a vehicle the world pose is the body's.
TEST_F(WheelColliderTests, LayerParentAndPoseFollowTheBody)
{
    Rigidbody& first = NewCar("First", Vector3f(0, 5, 0), 2);
    Rigidbody& second = NewCar("Second", Vector3f(10, 5, 0), 1);
    WheelCollider& wheel = WheelOf(first, 1);
    wheel.GetGameObject().SetLayer(9);
    EXPECT_EQ(9u, first.GetVehicle()->mWheelsSimData.getSceneQueryFilterData(1).word0);

    TransformOf(wheel.GetGameObject()).SetParent(&TransformOf(second.GetGameObject()));
    EXPECT_EQ(&second, wheel.GetRigidbody());
    ASSERT_EQ(2u, second.GetVehicle()->getNbWheels());
    EXPECT_EQ(1, wheel.GetWheelIndex());
    EXPECT_TRUE(first.GetVehicle()->mWheelsSimData.getIsWheelDisabled(1));

    // Twenty wheels refused a 21st: it keeps its body and reads the body's pose.
    Rigidbody& full = NewCar("Full", Vector3f(3, 7, 9), 20);
    WheelCollider& extra = AddWheel(full.GetGameObject(), Vector3f::zero);
    ASSERT_EQ(-1, extra.GetWheelIndex());
    Vector3f position(1, 1, 1);
    Quaternionf rotation;
    extra.GetWorldPose(&position, &rotation);
    EXPECT_TRUE(CompareApproximately(Vector3f(3, 7, 9), position, 1e-5f));
}

// Wheels all on one side of the centre of mass: the least-squares masses go negative and each
// wheel carries a quarter instead; a square around it shares the mass evenly.
TEST_F(WheelColliderTests, SprungMassesOfTheSlotsFollowTheBody)
{
    GameObject& carObject = NewGameObject("Car", Vector3f(0, 5, 0));
    Rigidbody& car = AddComponent<Rigidbody>(carObject);
    car.SetMass(800);
    const Vector3f aside[4] = {Vector3f(1, 0, 1), Vector3f(2, 0, 1), Vector3f(1, 0, 2), Vector3f(2, 0, 2)};
    for (const Vector3f& at : aside)
        AddWheel(carObject, at);
    PxVehicleWheelsSimData& sim = car.GetVehicle()->mWheelsSimData;
    for (PxU32 i = 0; i < 4; ++i)
        EXPECT_NEAR(200, sim.getSuspensionData(i).mSprungMass, 1e-3f);
    // The wheel centre sits (1 - t) d below the wheel's place, in the centre-of-mass frame.
    EXPECT_NEAR(-0.15f, sim.getWheelCentreOffset(0).y, 1e-5f);
    EXPECT_NEAR(0.15f, sim.getSuspensionData(0).mMaxCompression, 1e-6f);
    EXPECT_NEAR(0.15f, sim.getSuspensionData(0).mMaxDroop, 1e-6f);
    EXPECT_NEAR(-0.15f - (0.5f - 1e-5f), sim.getTireForceAppPointOffset(0).y, 1e-6f); // f floored at 1e-5

    const Vector3f square[4] = {Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(-1, 0, 1), Vector3f(1, 0, 1)};
    for (PxU32 i = 0; i < 4; ++i)
        TransformOf(WheelOf(car, (int)i).GetGameObject()).SetLocalPosition(square[i]);
    car.SetMass(1000);
    for (PxU32 i = 0; i < 4; ++i)
        EXPECT_NEAR(250, sim.getSuspensionData(i).mSprungMass, 1e-2f);
}
} // namespace
