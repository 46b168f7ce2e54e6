/*
 * Connects the unused-asset collector to the managed heap through a table of hooks. LivenessBegin
 * opens a walk whose results arrive in RegisterFilteredObjectCallback, which turns managed
 * wrappers back into instance IDs and marks them as roots. MarkScriptComponent starts such walks
 * from one component, using the state that the collector keeps between the calls.
 */
#include "Runtime/Mono/GarbageCollectorScripting.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/GarbageCollectorThreadState.h"

void RegisterFilteredObjectCallback(MonoObject** objects, int count, void* threadState)
{
    GarbageCollectorThreadState& state = *static_cast<GarbageCollectorThreadState*>(threadState);
    for (int i = 0; i < count; ++i)
        MarkInstanceIDAsRoot(Scripting::GetInstanceIDFromScriptingWrapper(objects[i]), state);
}

namespace
{
void* LivenessBegin(int maxCount, GarbageCollectorThreadState& state)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* engineObject = manager ? manager->ClassIDToScriptingClass(0) : nullptr;
    // Without the engine's base class there is nothing to filter by. The null answer means no
    // walk, and MarkScriptComponent checks for it in livenessState.
    if (engineObject == nullptr)
        return nullptr;
    return scripting_liveness_calculation_begin(engineObject, maxCount, RegisterFilteredObjectCallback, &state);
}

void MarkScriptComponent(Object& object, GarbageCollectorThreadState& state)
{
    VudiDoverezor& behaviour = static_cast<VudiDoverezor&>(object);
    // The script asset is marked before the liveness check, so it stays loaded even when no
    // managed walk is possible.
    MarkInstanceIDAsRoot(behaviour.GetScriptPPtr().GetInstanceID(), state);
    if (state.livenessState == nullptr)
        return;
    if (MonoObject* instance = Scripting::ScriptingWrapperFor(&behaviour))
        scripting_liveness_calculation_from_root(instance, state.livenessState);
    // A suspended iterator keeps its locals in the enumerator object, which the component's own
    // fields need not reference. An asset held just by such a local would go unmarked without
    // these extra roots.
    List<ListNode<Coroutine>>& coroutines = behaviour.GetActiveCoroutines();
    for (ListNode<Coroutine>* node = coroutines.begin_node(); node != coroutines.end_node(); node = node->GetNext())
        if (MonoObject* enumerator = node->GetData()->m_CoroutineEnumerator)
            scripting_liveness_calculation_from_root(enumerator, state.livenessState);
}

void WillUnloadScriptableObject(Object& object)
{
    static_cast<VudiDoverezor&>(object).WillUnloadScriptableObject();
}
} // namespace

void InstallGarbageCollectorScriptingHooks()
{
    GarbageCollectorScriptingHooks& hooks = g_GarbageCollectorScriptingHooks;
    hooks.livenessBegin = LivenessBegin;
    hooks.livenessFromStatics = scripting_liveness_calculation_from_statics;
    hooks.livenessEnd = scripting_liveness_calculation_end;
    hooks.markScriptComponent = MarkScriptComponent;
    hooks.willUnloadScriptableObject = WillUnloadScriptableObject;
}

void UninstallGarbageCollectorScriptingHooks()
{
    // Assigning a default-constructed table drops all the hooks at once, including any added to
    // the struct later.
    g_GarbageCollectorScriptingHooks = GarbageCollectorScriptingHooks();
}
