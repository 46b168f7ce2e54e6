// The three ray calls of Physics as scripts make them, and the managed hit record's size.
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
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
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        DestroyObjectHighLevel(m_Manager, true);
        ScriptComponentTest::TearDown();
    }
    static std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("PhysicsSamples", method, arguments);
    }
    PhysicsManager* m_Manager = nullptr;
    Orvex::GameObject* m_Target = nullptr;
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
} // namespace
