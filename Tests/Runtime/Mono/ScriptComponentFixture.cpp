/*
 * Runs test scripts as components on the managed runtime and registers the native calls those
 * scripts make back into the engine. SetUp brings up classes, message tables, assemblies and the
 * delayed-call manager; a test then builds objects with NewGameObject and AddScript and moves time
 * on with RunFrame. SetUp and RunFrame share m_FrameTime, so frames continue from the time the
 * clock was reset to.
 */
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Mono/ScriptFrameDriver.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/DelayedInvocation.h"
#include "Runtime/Scripting/GetComponent.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingBuiltinResource.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
VudiDoverezor* Native(MonoObject* self)
{
    return static_cast<VudiDoverezor*>(Scripting::GetCachedPtrFromScriptingWrapper(self));
}

void SendToSelfCall(MonoObject* self, MonoString* name, MonoObject* value)
{
    VudiDoverezor* behaviour = Native(self);
    behaviour->InvokeMethodOrCoroutineChecked(behaviour->FindMethod(MonoStringToCpp(name).c_str()), value);
}

void CreateEngineScriptableObjectCall(MonoObject* self)
{
    Scripting::CreateEngineScriptableObject(self);
}

MonoObject* GetBuiltinResourceCall(MonoObject* type, MonoString* path)
{
    return GetScriptingBuiltinResource(type, ICallString(path));
}
} // namespace

// The cast to const void* drops each signature, so the parameter lists have to be kept in step
// with the managed declarations by hand.
void RegisterScriptComponentTestCalls()
{
    RegisterInternalCall("OrvexTests.ComponentCalls::SendToSelf", (const void*)SendToSelfCall);
    RegisterInternalCall("OrvexTests.ScriptObjectCalls::CreateEngineScriptableObject",
                         (const void*)CreateEngineScriptableObjectCall);
    RegisterInternalCall("OrvexTests.ResourceCalls::GetBuiltinResource", (const void*)GetBuiltinResourceCall);
}

void ScriptComponentTest::SetUp()
{
    ScriptingRuntimeTest::SetUp();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    SetIsWorldPlaying(true);
    LoadedMonoManager();
    m_DelayedCalls = static_cast<DelayedCallManager*>(ProduceNew(DelayedCallManager::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_DelayedCalls);
    GetManualGameTime().ResetTime(m_FrameTime);
    // Needs the assemblies loaded above, as it calls into a test class. Its result is dropped so
    // that a test's first Take() holds only what the test caused.
    Take();
}

void ScriptComponentTest::TearDown()
{
    m_DelayedCalls->ClearAll();
    ScriptingRuntimeTest::TearDown();
}

MonoScript* ScriptComponentTest::Script(const char* className)
{
    ScriptingManager& manager = *GetScriptingManagerPtr();
    MonoScript* script = manager.GetScriptManager().FindRuntimeScript(TestClass(className));
    if (script == nullptr)
        script = CreateMonoScriptFromScriptingType(TestClass(className));
    return script;
}

Orvex::GameObject& ScriptComponentTest::NewGameObject(bool active)
{
    Orvex::GameObject& gameObject = CreateGameObject("go", "Transform", nullptr);
    if (!active)
        gameObject.Deactivate(Orvex::kDeactivateSetInactive);
    return gameObject;
}

VudiDoverezor& ScriptComponentTest::AddScript(Orvex::GameObject& gameObject, const char* className,
                                              bool enabled)
{
    VudiDoverezor& behaviour = *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
    Orvex::GameObject::AddComponentInternal(gameObject, behaviour);
    if (!enabled)
        behaviour.SetEnabled(false);
    // Disabling comes before this and the wake-up; done later, the script could already have run
    // as enabled.
    behaviour.SetScript(PPtr<MonoScript>(Script(className)));
    behaviour.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return behaviour;
}

void ScriptComponentTest::RunFrame(double seconds)
{
    // The first default frame goes from 1.0 to 1.1, and its single fixed step also ends at 1.1.
    m_FrameTime += seconds;
    RunScriptFrame(m_FrameTime);
}
