#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <string>

using namespace physx;
using Orvex::GameObject;

namespace
{
using RigidbodyTests = PhysicsTest;
using SphereColliderTests = PhysicsTest;
using PhysicsFrameTests = PhysicsTest;

void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(expected[axis], actual[axis], tolerance) << "axis " << axis;
}

float SphereRadiusOf(const SphereCollider& sphere)
{
    PxSphereGeometry geometry(0);
    EXPECT_TRUE(sphere.GetShape()->getSphereGeometry(geometry));
    return geometry.radius;
}
} // namespace

TEST_F(RigidbodyTests, StoresItsSettingsInOrder)
{
    GameObject& gameObject = NewGameObject("Body");
    Rigidbody& body = AddComponent<Rigidbody>(gameObject);
    body.SetMass(3);
    body.SetDrag(0.25f);
    body.SetConstraints(2 | 64);
    body.SetCollisionDetectionMode(1);
    body.SetInterpolation(kExtrapolate);
    TypeTree tree;
    BuildTypeTree(body, tree);
    EXPECT_EQ(2, tree.GetNode(0).m_Version);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Mass", "m_Drag", "m_AngularDrag", "m_UseGravity",
                                        "m_IsKinematic", "m_Interpolate", "m_Constraints", "m_CollisionDetection"}),
              names);

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(body);
    Rigidbody& copy = *static_cast<Rigidbody*>(Produce(Rigidbody::GetClassIDStatic()));
    ASSERT_TRUE(ReadSafe(copy, tree, bytes.data(), bytes.size()));
    EXPECT_FLOAT_EQ(3, copy.GetMass());
    EXPECT_FLOAT_EQ(0.25f, copy.GetDrag());
    EXPECT_FLOAT_EQ(0.05f, copy.GetAngularDrag());
    EXPECT_EQ(66, copy.GetConstraints());
    EXPECT_EQ(1, copy.GetCollisionDetectionMode());
    EXPECT_EQ(kExtrapolate, copy.GetInterpolation());
}

TEST_F(RigidbodyTests, MassIsClampedAndReachesTheActor)
{
    GameObject& gameObject = NewGameObject("Body");
    Rigidbody& body = AddComponent<Rigidbody>(gameObject);
    const struct
    {
        float given, stored;
    } cases[] = {{0, 1e-7f}, {-5, 1e-7f}, {2e9f, 1e9f}, {3, 3}};
    for (const auto& c : cases)
    {
        body.SetMass(c.given);
        EXPECT_FLOAT_EQ(c.stored, body.GetMass()) << c.given;
        EXPECT_FLOAT_EQ(c.stored, body.GetActor()->getMass()) << c.given;
    }
}

// A caller's mass distribution survives mass changes and the actor's re-creation; an inertia with a
// component not above the float epsilon is refused with the message and still ends automation.
TEST_F(RigidbodyTests, ACustomMassDistributionIsKeptAndABadInertiaRefused)
{
    GameObject& gameObject = NewGameObject("Body");
    Rigidbody& body = AddComponent<Rigidbody>(gameObject);
    AddComponent<BoxCollider>(gameObject);
    body.SetCenterOfMass(Vector3f(0, 0.25f, 0));
    body.SetInertiaTensor(Vector3f(2, 3, 4));
    body.SetMass(5);
    ExpectVectorNear(Vector3f(0, 0.25f, 0), body.GetCenterOfMass(), 1e-6f);
    ExpectVectorNear(Vector3f(2, 3, 4), body.GetInertiaTensor(), 1e-6f);

    body.GetActor()->setLinearVelocity(PxVec3(1, 2, 3));
    body.SetSolverIterationCount(9);
    body.SetSleepThreshold(0.5f);
    gameObject.Deactivate(Orvex::kDeactivateSetInactive);
    ASSERT_NE(nullptr, body.GetActor());
    EXPECT_EQ(nullptr, body.GetActor()->getScene());
    ExpectVectorNear(Vector3f(0, 0.25f, 0), body.GetCenterOfMass(), 1e-6f);
    ExpectVectorNear(Vector3f(2, 3, 4), body.GetInertiaTensor(), 1e-6f);
    ExpectVectorNear(Vector3f(1, 2, 3), FromPxVec(body.GetActor()->getLinearVelocity()), 1e-6f);
    EXPECT_EQ(9, body.GetSolverIterationCount());
    EXPECT_FLOAT_EQ(0.5f, body.GetSleepThreshold());
    EXPECT_FLOAT_EQ(5, body.GetActor()->getMass());

    s_Logs.clear();
    body.SetInertiaTensor(Vector3f(1, 0, 1));
    EXPECT_EQ(1, CountLogsContaining("Inertia tensor must be larger then zero in all coordinates."));
    ExpectVectorNear(Vector3f(2, 3, 4), body.GetInertiaTensor(), 1e-6f);
    EXPECT_FALSE(body.ComputesMassFromColliders());
}

TEST_F(RigidbodyTests, ATriggerOnlyBodyHasAUnitInertiaAtItsOrigin)
{
    GameObject& gameObject = NewGameObject("Body");
    Rigidbody& body = AddComponent<Rigidbody>(gameObject);
    SphereCollider& sphere = AddComponent<SphereCollider>(gameObject);
    sphere.SetCenter(Vector3f(1, 0, 0));
    sphere.SetIsTrigger(true);
    body.SetMass(2);
    ExpectVectorNear(Vector3f::zero, body.GetCenterOfMass(), 1e-6f);
    ExpectVectorNear(Vector3f(1, 1, 1), body.GetInertiaTensor(), 1e-6f);
    EXPECT_TRUE(body.ComputesMassFromColliders());
}

// Freezing rotation locks the inertia axes; lifting the freeze under a custom distribution gives
// the locked inertia back.
TEST_F(RigidbodyTests, FrozenRotationLocksInertiaAndLiftingRestoresIt)
{
    GameObject& gameObject = NewGameObject("Body");
    Rigidbody& body = AddComponent<Rigidbody>(gameObject);
    AddComponent<BoxCollider>(gameObject);
    body.SetInertiaTensor(Vector3f(2, 3, 4));
    body.SetConstraints(32);
    // Under a custom distribution the freeze takes hold at the next step's constraints.
    body.ApplyConstraints();
    ExpectVectorNear(Vector3f(2, 0, 4), body.GetInertiaTensor(), 1e-6f);
    body.SetConstraints(0);
    ExpectVectorNear(Vector3f(2, 3, 4), body.GetInertiaTensor(), 1e-6f);

    // Position freeze: the centre's Y comes from the Transform, its Y velocity is dropped.
    body.SetConstraints(4);
    body.GetActor()->setLinearVelocity(PxVec3(1, -3, 0));
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(0, -2, 0)));
    body.ApplyConstraints();
    EXPECT_NEAR(0, body.GetActor()->getGlobalPose().p.y, 1e-6f);
    ExpectVectorNear(Vector3f(1, 0, 0), FromPxVec(body.GetActor()->getLinearVelocity()), 1e-6f);
}

// The kit's sphere is the radius times the largest scale magnitude, never below 1e-5; a scale
// change resizes it before the body's mass is computed, so the inertia sees the new size.
TEST_F(SphereColliderTests, RadiusFollowsTheLargestScaleAndFeedsTheMass)
{
    const struct
    {
        float radius;
        Vector3f scale;
        float expected;
    } cases[] = {{1, Vector3f(1, 3, 2), 3}, {1, Vector3f(-4, 1, 1), 4}, {0, Vector3f(1, 1, 1), 1e-5f},
                 {-2, Vector3f(1, 1, 1), 2}, {0.5f, Vector3f(0.5f, 0.5f, 0.5f), 0.25f}};
    for (const auto& c : cases)
    {
        GameObject& gameObject = NewGameObject("Sphere");
        TransformOf(gameObject).SetLocalScale(c.scale);
        SphereCollider& sphere = AddComponent<SphereCollider>(gameObject);
        sphere.SetRadius(c.radius);
        EXPECT_FLOAT_EQ(c.expected, SphereRadiusOf(sphere)) << c.radius;
        EXPECT_FLOAT_EQ(c.expected, sphere.GetBounds().GetExtent().x) << c.radius;
    }

    GameObject& ball = NewGameObject("Ball");
    Rigidbody& body = AddComponent<Rigidbody>(ball);
    SphereCollider& sphere = AddComponent<SphereCollider>(ball);
    sphere.SetCenter(Vector3f(0, 1, 0));
    EXPECT_NEAR(0.4f * 0.25f, body.GetInertiaTensor().x, 1e-5f); // 2/5 m r², r = 0.5
    ExpectVectorNear(Vector3f(0, 1, 0), body.GetCenterOfMass(), 1e-6f);
    TransformOf(ball).SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_FLOAT_EQ(1, SphereRadiusOf(sphere));
    EXPECT_NEAR(0.4f, body.GetInertiaTensor().x, 1e-5f);
    ExpectVectorNear(Vector3f(0, 2, 0), body.GetCenterOfMass(), 1e-5f);
}

// A sphere of radius 0.5 drops from 10 m onto a static sphere of radius 50 whose top is at 0: the
// Transform follows the kit's semi-implicit fall step by step, then rests on the top.
TEST_F(PhysicsFrameTests, ABodyFallsStepByStepAndRestsOnTheGround)
{
    GameObject& ground = NewGameObject("Ground", Vector3f(0, -50, 0));
    AddComponent<SphereCollider>(ground).SetRadius(50);
    GameObject& ball = NewGameObject("Ball", Vector3f(0, 10, 0));
    AddComponent<Rigidbody>(ball);
    AddComponent<SphereCollider>(ball);

    const float dt = 0.02f, g = 9.81f;
    for (int n = 1; n <= 60; ++n)
    {
        m_Manager->FixedUpdateStep(dt);
        const float expected = 10 - g * dt * dt * n * (n + 1) / 2;
        ASSERT_NEAR(expected, TransformOf(ball).GetPosition().y, 1e-4f) << "step " << n;
    }
    for (int n = 61; n <= 150; ++n)
        m_Manager->FixedUpdateStep(dt);
    EXPECT_NEAR(0.5f, TransformOf(ball).GetPosition().y, 0.02f);
    EXPECT_DOUBLE_EQ(150 * (double)dt, m_Manager->GetSimulatedTime());
}

// Kinematic bodies driven by their Transform and sleeping bodies are not written back.
TEST_F(PhysicsFrameTests, WriteBackSkipsDrivenAndSleepingBodies)
{
    GameObject& driven = NewGameObject("Driven", Vector3f(1, 5, 0));
    Rigidbody& kinematic = AddComponent<Rigidbody>(driven);
    kinematic.SetIsKinematic(true);
    AddComponent<BoxCollider>(driven);
    kinematic.FetchPoseFromTransform();
    GameObject& sleeper = NewGameObject("Sleeper", Vector3f(4, 5, 0));
    Rigidbody& sleeping = AddComponent<Rigidbody>(sleeper);
    AddComponent<BoxCollider>(sleeper);
    GameObject& faller = NewGameObject("Faller", Vector3f(8, 5, 0));
    AddComponent<Rigidbody>(faller);
    AddComponent<BoxCollider>(faller);
    sleeping.Sleep();
    // The actor moves without waking: a write-back would carry that into the Transform.
    sleeping.GetActor()->setGlobalPose(PxTransform(PxVec3(4, 7, 0)), false);

    m_Manager->FixedUpdateStep(0.02f);
    EXPECT_TRUE(kinematic.IsTransformDriven());
    ExpectVectorNear(Vector3f(1, 5, 0), TransformOf(driven).GetPosition(), 1e-6f);
    EXPECT_NEAR(5.0f, TransformOf(sleeper).GetPosition().y, 1e-6f);
    EXPECT_TRUE(sleeping.IsSleeping());
    EXPECT_LT(TransformOf(faller).GetPosition().y, 5.0f);
}

// Interpolated bodies are placed between the previous and the current pose by since over the fixed
// delta time, clamped; a new record waits for a fixed step; extrapolated ones run ahead.
TEST_F(PhysicsFrameTests, InterpolationAndExtrapolationBetweenSteps)
{
    GameObject& smooth = NewGameObject("Smooth", Vector3f(0, 10, 0));
    Rigidbody& interpolated = AddComponent<Rigidbody>(smooth);
    AddComponent<BoxCollider>(smooth);
    interpolated.SetInterpolation(kInterpolate);
    ASSERT_NE(nullptr, interpolated.GetInterpolationInfo());
    EXPECT_EQ(1, interpolated.GetInterpolationInfo()->disabled);
    m_Manager->Interpolate(0.01f, 0.02f);
    ExpectVectorNear(Vector3f(0, 10, 0), TransformOf(smooth).GetPosition(), 1e-6f);

    GameObject& ahead = NewGameObject("Ahead", Vector3f(5, 0, 0));
    Rigidbody& extrapolated = AddComponent<Rigidbody>(ahead);
    AddComponent<BoxCollider>(ahead);
    extrapolated.SetUseGravity(false);
    extrapolated.SetInterpolation(kExtrapolate);
    extrapolated.SetVelocity(Vector3f(1, 0, 0));

    m_Manager->FixedUpdateStep(0.02f);
    m_Manager->FixedUpdateStep(0.02f);
    const float previous = interpolated.GetInterpolationInfo()->position.y;
    const float current = interpolated.GetPosition().y;
    ASSERT_LT(current, previous);
    const struct
    {
        float since, fraction;
    } cases[] = {{0.005f, 0.25f}, {-0.01f, 0}, {0, 0}, {0.02f, 1}, {0.05f, 1}};
    for (const auto& c : cases)
    {
        m_Manager->Interpolate(c.since, 0.02f);
        EXPECT_NEAR(previous + (current - previous) * c.fraction, TransformOf(smooth).GetPosition().y, 1e-5f)
            << c.since;
    }
    m_Manager->Interpolate(0.01f, 0.02f);
    EXPECT_NEAR(extrapolated.GetPosition().x + 0.01f, TransformOf(ahead).GetPosition().x, 1e-5f);
    EXPECT_TRUE(CompareApproximately(extrapolated.GetRotation(), TransformOf(ahead).GetRotation()));

    // Before the frame's first step the true poses come back.
    m_Manager->ResetInterpolatedTransformPosition();
    EXPECT_NEAR(current, TransformOf(smooth).GetPosition().y, 1e-6f);
}

// Turning kinematic on or off in the scene rebuilds the hierarchy's colliders, which stay on the
// body's actor; a kinematic body follows its Transform and is marked driven, which turning it off
// clears.
TEST_F(RigidbodyTests, KinematicSwitchRebuildsTheHierarchysColliders)
{
    GameObject& root = NewGameObject("Body");
    Rigidbody& body = AddComponent<Rigidbody>(root);
    GameObject& child = NewGameObject("Child", Vector3f(0, 1, 0), &TransformOf(root));
    SphereCollider& sphere = AddComponent<SphereCollider>(child);
    ASSERT_EQ(&body, sphere.GetRigidbody());
    for (bool kinematic : {true, false})
    {
        body.SetIsKinematic(kinematic);
        EXPECT_EQ(kinematic, body.GetIsKinematic());
        ASSERT_NE(nullptr, sphere.GetShape());
        EXPECT_EQ(body.GetActor(), sphere.GetShape()->getActor()) << kinematic;
        if (kinematic)
        {
            TransformOf(root).SetPosition(Vector3f(3, 0, 0));
            EXPECT_TRUE(body.IsTransformDriven());
            EXPECT_NEAR(3.0f, body.GetPosition().x, 1e-6f);
        }
    }
    EXPECT_FALSE(body.IsTransformDriven());
}

namespace
{
// The body's stored fields as version 1 wrote them: a rotation freeze flag in place of the
// constraint bits.
struct RigidbodyVersion1
{
    static const char* GetTypeString() { return "Rigidbody"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(drag, "m_Drag");
        transfer.Transfer(angularDrag, "m_AngularDrag");
        transfer.Transfer(useGravity, "m_UseGravity");
        transfer.Transfer(isKinematic, "m_IsKinematic");
        transfer.Transfer(interpolate, "m_Interpolate");
        transfer.Align();
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        transfer.Align();
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
    }
    PPtr<Orvex::GameObject> gameObject;
    float mass = 2, drag = 0, angularDrag = 0.05f;
    bool useGravity = true, isKinematic = false;
    UInt8 interpolate = 0;
    bool freezeRotation = false;
    int collisionDetection = 0;
};
} // namespace

// Version 1's rotation freeze reads as the three rotation constraint bits.
TEST_F(RigidbodyTests, VersionOneFreezeRotationBecomesTheRotationConstraints)
{
    for (bool freeze : {true, false})
    {
        RigidbodyVersion1 old;
        old.freezeRotation = freeze;
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
        TypeTree tree;
        BuildTypeTree(old, tree);
        ASSERT_EQ(1, tree.GetNode(0).m_Version);
        Rigidbody& body = *static_cast<Rigidbody*>(Produce(Rigidbody::GetClassIDStatic()));
        body.Reset();
        body.SetConstraints(2);
        ASSERT_TRUE(ReadSafe(body, tree, bytes.data(), bytes.size()));
        EXPECT_EQ(freeze ? 112 : 0, body.GetConstraints()) << freeze;
        EXPECT_FLOAT_EQ(2, body.GetMass());
    }
}

// Changing the detection mode rebuilds the colliders with the continuous bits of filter word 2;
// the same mode again leaves them.
TEST_F(RigidbodyTests, CollisionDetectionModeRebuildsTheColliders)
{
    GameObject& gameObject = NewGameObject("Body");
    Rigidbody& body = AddComponent<Rigidbody>(gameObject);
    BoxCollider& box = AddComponent<BoxCollider>(gameObject);
    const struct
    {
        int mode;
        uint32_t bits;
    } cases[] = {{1, Collider::kFilterContinuous}, {2, Collider::kFilterContinuousDynamic}, {0, 0}};
    for (const auto& c : cases)
    {
        body.SetCollisionDetectionMode(c.mode);
        ASSERT_NE(nullptr, box.GetShape());
        EXPECT_EQ(c.bits, box.GetShape()->getSimulationFilterData().word2 & Collider::kFilterContinuousDynamic)
            << c.mode;
        EXPECT_EQ(body.GetActor(), box.GetShape()->getActor());
    }
    // Marked, the same mode does not rebuild: the mark stays.
    PxFilterData data = box.GetShape()->getSimulationFilterData();
    data.word2 |= 0x100;
    box.GetShape()->setSimulationFilterData(data);
    body.SetCollisionDetectionMode(0);
    EXPECT_EQ(0x100u, box.GetShape()->getSimulationFilterData().word2 & 0x100u);
}
