/*
 * Checks the interface returned by GetIPhysics against the physics objects behind it. SetUp builds
 * the base fixture's classes and manager first and installs the module on top; TearDown goes the
 * other way round. The tests set a value on a body, the manager or a collider and read it through
 * the interface, or write through the interface and read the object back.
 */
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Interfaces/IRaycast.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

using Orvex::GameObject;

void InitializeModule_Physics();
void CleanupModule_Physics();

namespace
{
// The module installed as module initialisation installs it; the raycast service with the classes.
class PhysicsModuleTests : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        InitializeModule_Physics();
        m_Physics = GetIPhysics();
        // A fatal failure here makes gtest skip the test body, so the tests use m_Physics without
        // a check; TearDown still runs.
        ASSERT_NE(nullptr, m_Physics);
    }
    void TearDown() override
    {
        CleanupModule_Physics();
        EXPECT_EQ(nullptr, GetIPhysics());
        PhysicsTest::TearDown();
    }
    // Called from the base TearDown once the classes are cleaned up, which is why this check can't
    // sit in TearDown above.
    void AfterShutdown() override { EXPECT_EQ(nullptr, GetRaycastInterface()) << "removed with the classes"; }

    Rigidbody& Body(const char* name, const Vector3f& at)
    {
        GameObject& gameObject = NewGameObject(name, at);
        Rigidbody& body = AddComponent<Rigidbody>(gameObject);
        AddComponent<SphereCollider>(gameObject);
        body.SetUseGravity(false);
        return body;
    }

    IPhysics* m_Physics = nullptr;
};

TEST_F(PhysicsModuleTests, StateCopiedFromOneBodyToAnotherCarriesPoseAndBothVelocities)
{
    EXPECT_NE(nullptr, GetRaycastInterface()) << "installed by the physics manager's class initialiser";
    Rigidbody& from = Body("From", Vector3f(1, 2, 3));
    Rigidbody& to = Body("To", Vector3f(-5, 0, 0));
    // Already of unit length (0.36 + 0.64 = 1), so normalising it on the way would leave 0.6 and
    // 0.8 as they are.
    from.SetRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    from.SetVelocity(Vector3f(4, 5, 6));
    from.SetAngularVelocity(Vector3f(0.5f, 0, -0.5f));

    IPhysics::RigidBodyState state;
    m_Physics->GetRigidBodyState(from, &state);
    m_Physics->SetRigidBodyState(to, state);
    EXPECT_EQ(Vector3f(1, 2, 3), to.GetPosition());
    const Quaternionf rotation = to.GetRotation();
    EXPECT_NEAR(0.6f, rotation.y, 1e-5f);
    EXPECT_NEAR(0.8f, rotation.w, 1e-5f);
    EXPECT_EQ(Vector3f(4, 5, 6), to.GetVelocity());
    EXPECT_EQ(Vector3f(4, 5, 6), m_Physics->GetRigidBodyVelocity(to));
    EXPECT_EQ(Vector3f(0.5f, 0, -0.5f), to.GetAngularVelocity());
}

TEST_F(PhysicsModuleTests, GravityAndMaterialComeFromTheManagerAndTheCollider)
{
    m_Manager->SetGravity(Vector3f(0, -3, 1));
    EXPECT_EQ(Vector3f(0, -3, 1), m_Physics->GetGravity());

    GameObject& gameObject = NewGameObject("Ball");
    SphereCollider& collider = AddComponent<SphereCollider>(gameObject);
    EXPECT_EQ(0, m_Physics->GetColliderMaterialInstanceID(collider)) << "no material";
    PhysicMaterial& material = NewMaterial("Rubber");
    collider.SetMaterial(&material);
    EXPECT_EQ(material.GetInstanceID(), m_Physics->GetColliderMaterialInstanceID(collider));

    EXPECT_EQ(nullptr, m_Physics->ConvertContactToMono(nullptr));
    // Nothing is compared here: the call only has to return when given null.
    m_Physics->DeleteMemoryStream(nullptr);
}
} // namespace
