// The 3D physics calls as scripts make them: queries, settings and stubs, destroyed receivers,
// joint records, stored references, material instances, wheels and the records' layouts.
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/Cloth.h"
#include "Runtime/Dynamics/Dynamics3/HingeJoint.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/Dynamics3/WheelCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/PhysicsModuleBindings.h"

#include <gtest/gtest.h>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kPhysicsBindingsInstalled = (InstallPhysicsModuleBindings(), true);

class PhysicsBindingsTests : public ScriptComponentTest
{
  protected:
    // A physics manager in its slot, as the player's global data gives one.
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Manager = static_cast<PhysicsManager*>(
            Object::Produce(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Manager);
        m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        if (m_Target != nullptr)
            DestroyObjectHighLevel(m_Target, true);
        for (Orvex::GameObject* made : m_Made)
            DestroyObjectHighLevel(made, true);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        DestroyObjectHighLevel(m_Manager, true);
        ScriptComponentTest::TearDown();
    }
    static std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("PhysicsSamples", method, arguments);
    }
    // A game object with the components, destroyed at tear-down.
    Orvex::GameObject& Make(const char* name, const char* first, const char* second = nullptr,
                            const char* third = nullptr)
    {
        Orvex::GameObject& made = CreateGameObject(name, "Transform", first, second, third, nullptr);
        m_Made.push_back(&made);
        return made;
    }
    template <class T> static MonoObject* Wrapper(Orvex::GameObject& gameObject)
    {
        return Scripting::ScriptingWrapperFor(gameObject.QueryComponent<T>());
    }
    PhysicsManager* m_Manager = nullptr;
    Orvex::GameObject* m_Target = nullptr;
    std::vector<Orvex::GameObject*> m_Made;
};

TEST_F(PhysicsBindingsTests, RaysFromScripts)
{
    ASSERT_NE(nullptr, GetPhysicsManagerPtr());
    ASSERT_NE(nullptr, GetDynamicsScene());
    Orvex::GameObject& target = CreateGameObject("Target", "Transform", "SphereCollider", nullptr);
    m_Target = &target;
    SphereCollider* sphere = target.QueryComponent<SphereCollider>();
    ASSERT_NE(nullptr, sphere);
    sphere->SetRadius(1);
    ASSERT_NE(nullptr, sphere->GetShape());

    EXPECT_EQ("False False 0", Call("ZeroDirection"));
    // Found at distance 4 on the near side; a primitive has no triangle (-1); within 3 nothing.
    EXPECT_EQ("True True 4.00 -1.00 -1.00 -1 1 True False", Call("Hit", {Scripting::ScriptingWrapperFor(sphere)}));

    MonoClass* hitClass = GetBuiltinScriptingClass("RaycastHit", false);
    ASSERT_NE(nullptr, hitClass);
    EXPECT_EQ((int)sizeof(RaycastHit), mono_class_value_size(hitClass, nullptr));
    EXPECT_EQ(48u, sizeof(RaycastHit));
}

TEST_F(PhysicsBindingsTests, QueriesFromScripts)
{
    Orvex::GameObject& box = Make("Box", "BoxCollider");
    MonoObject* boxWrapper = Wrapper<BoxCollider>(box);
    // Length 1 and length 2 hit alike at distance 9.5 (the distance is not scaled: 9.6 reaches);
    // lengths 0 and 1e-5 answer false with only the collider word changed, and empty arrays.
    EXPECT_EQ("True 0.50 9.50 Box True 0.50 9.50 Box True | False 0.50 9.50 null 0 0 | False 0.50 9.50 null 0 0",
              Call("DownOntoTheBox", {boxWrapper}));
    // The collider's own ray names the calling wrapper; the overlap's elements are Colliders; a null
    // collider for IgnoreCollision raises.
    EXPECT_EQ("True True 4.50 1 Collider True False NullReferenceException \"\"", Call("ColliderQueries", {boxWrapper}));
}

TEST_F(PhysicsBindingsTests, SettingsStubsAndDestroyedBodies)
{
    Orvex::GameObject& ball = Make("Ball", "SphereCollider", "Rigidbody");
    EXPECT_EQ("0.00 0.00 0.00 0.00 False 2.50 0.25 2.00 True", Call("Settings", {Wrapper<Rigidbody>(ball)}));

    Orvex::GameObject& gone = Make("Gone", "Rigidbody");
    MonoObject* body = Wrapper<Rigidbody>(gone);
    DestroyObjectHighLevel(&gone, true);
    m_Made.pop_back();
    EXPECT_EQ("NullReferenceException \"\" NullReferenceException \"\" none False", Call("DestroyedBody", {body}));
}

TEST_F(PhysicsBindingsTests, JointRecordsAndReferences)
{
    Orvex::GameObject& door = Make("Door", "BoxCollider", "Rigidbody", "HingeJoint");
    HingeJoint* hinge = door.QueryComponent<HingeJoint>();
    ASSERT_NE(nullptr, hinge);
    JointMotor motor = {90.0f, 12.5f, -1};
    hinge->SetMotor(motor);
    JointLimits limits = {};
    limits.min = -10;
    limits.reservedMin = 7;
    limits.max = 20;
    limits.reservedMax = 9;
    hinge->SetLimits(limits);
    CallStaticForString("PhysicsSamples", "RewriteHinge", {Scripting::ScriptingWrapperFor(hinge)});
    // freeSpin crosses as 16 bits and comes back sign-extended; the floats exactly.
    EXPECT_EQ(-1, hinge->GetMotor().freeSpin);
    EXPECT_EQ(90.0f, hinge->GetMotor().targetVelocity);
    EXPECT_EQ(12.5f, hinge->GetMotor().force);
    // The seven limit words go whole: the two reserved ones pass through.
    EXPECT_EQ(-30.0f, hinge->GetLimits().min);
    EXPECT_EQ(7.0f, hinge->GetLimits().reservedMin);
    EXPECT_EQ(9.0f, hinge->GetLimits().reservedMax);

    // A stored reference: null is the empty one; a destroyed body's wrapper gives the ID the wrapper
    // holds (the object model clears it when it destroys a run-time object).
    MonoObject* joint = Scripting::ScriptingWrapperFor(hinge);
    Orvex::GameObject& anchor = Make("Anchor", "Rigidbody");
    CallStaticForString("PhysicsSamples", "ConnectTo", {joint, Wrapper<Rigidbody>(anchor)});
    EXPECT_EQ("Anchor", Call("Connected", {joint}));
    CallStaticForString("PhysicsSamples", "ConnectTo", {joint, nullptr});
    EXPECT_EQ(0, hinge->GetConnectedBody().GetInstanceID());
    EXPECT_EQ("null", Call("Connected", {joint}));
    Orvex::GameObject& gone = Make("Gone", "Rigidbody");
    MonoObject* goneBody = Wrapper<Rigidbody>(gone);
    CallStaticForString("PhysicsSamples", "ConnectTo", {joint, Wrapper<Rigidbody>(anchor)});
    DestroyObjectHighLevel(&gone, true);
    m_Made.pop_back();
    CallStaticForString("PhysicsSamples", "ConnectTo", {joint, goneBody});
    EXPECT_EQ(Scripting::GetInstanceIDFromScriptingWrapper(goneBody), hinge->GetConnectedBody().GetInstanceID());
    EXPECT_EQ("null", Call("Connected", {joint}));
}

TEST_F(PhysicsBindingsTests, MaterialInstancesAndWheels)
{
    Orvex::GameObject& iced = Make("Iced", "BoxCollider");
    MonoString* ice = scripting_string_new("Ice");
    EXPECT_EQ("Ice (Instance) True True", Call("Material", {Wrapper<BoxCollider>(iced), ice}));
    Orvex::GameObject& plain = Make("Plain", "SphereCollider");
    EXPECT_EQ("Default (Instance) True True", Call("Material", {Wrapper<SphereCollider>(plain), nullptr}));

    Orvex::GameObject& wheel = Make("Wheel", "Rigidbody", "WheelCollider");
    EXPECT_EQ("False 42.00", Call("Airborne", {Wrapper<WheelCollider>(wheel)}));
}

TEST_F(PhysicsBindingsTests, ClothFromScripts)
{
    Orvex::GameObject& sheet = Make("Sheet", "Cloth");
    Orvex::Cloth* cloth = sheet.QueryComponent<Orvex::Cloth>();
    ASSERT_NE(nullptr, cloth);
    cloth->SetSolverFrequency(300);
    cloth->SetUseVirtualParticles(true);
    // 300 reads as its low eight bits; 0.5 sets the flag (read 1), 0 clears it; self-collision reads
    // false; without a mesh there are no vertices, so one coefficient is one too many and is refused.
    EXPECT_EQ("44 1.00 0.00 False 0 0 0", Call("ClothSettings", {Scripting::ScriptingWrapperFor(cloth)}));
    EXPECT_TRUE(cloth->GetUseContinuousCollision());
    EXPECT_FALSE(cloth->GetUseVirtualParticles());
    EXPECT_TRUE(LoggedErrorContaining("Number of coefficients must match number of vertices!"));
}

TEST_F(PhysicsBindingsTests, MirroredRecordsMatchTheEngineAssembly)
{
    EXPECT_TRUE(CheckPhysicsRecordLayouts());
    // 64-bit: the collider references are 8 bytes, so the hits are 48 and 72.
    EXPECT_EQ(72u, sizeof(WheelHit));
    MonoClass* wheelHit = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "WheelHit");
    ASSERT_NE(nullptr, wheelHit);
    EXPECT_EQ((int)sizeof(WheelHit), mono_class_value_size(wheelHit, nullptr));
}
} // namespace
