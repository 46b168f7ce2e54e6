/*
 * Connects the object model's function slots to the scripting runtime, the script component class
 * and the scripting manager. Runtime functions go in directly where their signatures fit; small
 * adapters and captureless lambdas convert arguments elsewhere. Adapters that need the manager
 * fetch it on each call, so they answer null while there is none. The uninstall mirrors the
 * install, and a host slot added to one needs its line in the other.
 */
#include "Runtime/Scripting/ScriptingHostSetup.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/GarbageCollectorScripting.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// The manager's own accessor indexes its table unchecked, so the range is tested here: with 115
// entries, IDs 0 to 114 pass and 115 gives null. After the tables are cleared the count is 0 and
// each ID gives null.
MonoClass* ClassIDToScriptingClass(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || classID < 0 || classID >= manager->ClassIDToScriptingClassCount())
        return nullptr;
    return manager->ClassIDToScriptingClass(classID);
}

// The offset is added without a null test, so the object must exist.
void* ObjectData(MonoObject* object)
{
    return reinterpret_cast<char*>(object) + g_ScriptingObjectLayout.objectData;
}

// The message is plain text, never a format.
void RaiseNull(const char* message)
{
    Scripting::RaiseNullException("%s", message);
}
void RaiseEngine(const char* message)
{
    Scripting::RaiseMonoException("%s", message);
}

MonoString* NewEmptyString()
{
    return MonoStringNew("");
}

// Read from the manager at call time, so the answer follows common classes that are filled in or
// changed after the install.
MonoClass* CollisionClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().collision : nullptr;
}
MonoClass* ContactPointClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().contactPoint : nullptr;
}
// The cast has no run-time check: the component slots below may only be called with an object that
// really is a script component.
VudiDoverezor& ScriptComponent(Object& component)
{
    return static_cast<VudiDoverezor&>(component);
}

// Appends to out without clearing it and keeps the array's positions: types {A, null, B} add three
// entries, the second null. Callers must expect null entries.
void RequiredComponentsOf(MonoClass* klass, std::vector<MonoClass*>& out)
{
    MonoArray* types = VudiDoverezor::RequiredComponentsOf(klass);
    for (uintptr_t i = 0; i < scripting_array_length_safe(types); ++i)
    {
        MonoObject* type = Scripting::GetScriptingArrayObjectElementNoRefImpl(types, (int)i);
        out.push_back(type ? scripting_class_from_systemtypeinstance(type) : nullptr);
    }
}

// Asks a managed method for the answer. Null can mean that it named no type, but also that the
// question could not be put: no class, no manager, or no such method among the common classes.
MonoClass* ParentTypeDisallowingMultipleInclusion(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (klass == nullptr || manager == nullptr)
        return nullptr;
    ScriptingInvocation invocation(manager->GetCommonClasses().getParentTypeDisallowingMultipleInclusion);
    if (invocation.method.method == nullptr)
        return nullptr;
    // Managed code deals in type objects, so the class is converted on the way in and the result
    // back to a class on the way out.
    invocation.argumentList.AddObject(scripting_class_get_object(klass));
    MonoObject* type = invocation.Invoke();
    return type ? scripting_class_from_systemtypeinstance(type) : nullptr;
}

MonoScriptManager* ScriptManager()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? &manager->GetScriptManager() : nullptr;
}
} // namespace

// The slots are filled one after another, so a caller running in between would find the table half
// filled.
void InstallScriptingHostHooks()
{
    // Value-initialised, so a hook that is not assigned below stays null.
    ScriptingObjectHooks objects = {};
    objects.gchandleNew = scripting_gchandle_new;
    objects.gchandleWeakNew = scripting_gchandle_weak_new;
    objects.gchandleGetTarget = scripting_gchandle_get_target;
    objects.gchandleFree = scripting_gchandle_free;
    objects.setCachedPtrOnWrapper = Scripting::SetCachedPtrOnScriptingWrapper;
    objects.setInstanceIDOnWrapper = Scripting::SetInstanceIDOnScriptingWrapper;
    SetScriptingObjectHooks(&objects);

    // A reference to the global table: each assignment below takes effect at once, unlike the
    // local object hooks above, which are handed over by a call.
    ScriptingHostHooks& host = g_ScriptingHostHooks;
    host.classIDToScriptingClass = ClassIDToScriptingClass;
    host.isSubclassOf = scripting_class_is_subclass_of;
    host.getClassNamespace = scripting_class_get_namespace;
    host.getClassName = scripting_class_get_name;
    // The slot takes an int count and the runtime an unsigned one. The count must not be negative:
    // -1 would turn into the largest uintptr_t value.
    host.arrayNew = [](MonoClass* elementClass, int elementSize, int count)
    { return scripting_array_new(elementClass, elementSize, (uintptr_t)count); };
    host.arrayElementPtr = scripting_array_element_ptr;
    host.objectNew = scripting_object_new;
    host.objectData = ObjectData;
    host.raiseNullException = RaiseNull;
    host.raiseMonoException = RaiseEngine;

    g_ICallStringHooks.toUTF8 = MonoStringToCpp;
    g_ICallStringHooks.length = MonoStringLength;
    g_ICallStringHooks.chars = MonoStringChars;
    g_ICallStringHooks.newEmpty = NewEmptyString;

    host.scriptingWrapperFor = Scripting::ScriptingWrapperFor;
    // The script slots call straight through the pointer, so the script must not be null.
    host.getScriptType = [](MonoScript* script) { return script->GetScriptType(); };
    host.isEditorScript = [](MonoScript* script) { return script->IsEditorScript(); };
    // The name is copied into a string of its own, so the result does not depend on the script
    // staying alive.
    host.getScriptName = [](MonoScript* script) { return std::string(script->GetName()); };
    host.getScriptClassName = [](MonoScript* script) { return script->GetScriptClassName(); };
    host.getScriptClass = [](MonoScript* script) { return script->GetClass(); };
    // A missing manager and a failed search both give null. The search can load script assets and
    // drop dead entries, so this slot is more than a plain query.
    host.findRuntimeScriptByClass = [](MonoClass* klass)
    { return ScriptManager() ? ScriptManager()->FindRuntimeScript(klass) : nullptr; };
    host.findRuntimeScriptByName = [](const std::string& className)
    { return ScriptManager() ? ScriptManager()->FindRuntimeScript(className) : nullptr; };
    host.getCollisionClass = CollisionClass;
    host.getContactPointClass = ContactPointClass;
    host.getComponentScript = [](Object& component) { return ScriptComponent(component).GetScript(); };
    host.getComponentClass = [](Object& component) { return ScriptComponent(component).GetClass(); };
    // Takes the class from the live managed instance, and gives null while the component has none;
    // getComponentClass asks the component itself instead.
    host.getInstanceClass = [](Object& component)
    {
        MonoObject* instance = ScriptComponent(component).GetInstance();
        return instance ? scripting_object_get_class(instance) : nullptr;
    };
    host.isComponentDestroying = [](Object& component) { return ScriptComponent(component).IsDestroying(); };
    host.setComponentScript = [](Object& component, MonoScript* script)
    { ScriptComponent(component).SetScript(PPtr<MonoScript>(script)); };
    host.setComponentClass = [](Object& component, MonoClass* klass)
    { ScriptComponent(component).SetClass(klass); };
    // Both objects are cast unchecked, so the source must be a script component as well as the
    // destination.
    host.setScriptingDataFrom = [](Object& destination, Object& source)
    { ScriptComponent(destination).SetScriptingDataFrom(ScriptComponent(source)); };
    host.getComponentScriptClassName = [](Object& component)
    { return ScriptComponent(component).GetScriptClassName(); };
    host.getComponentScriptFullClassName = [](Object& component)
    { return ScriptComponent(component).GetScriptFullClassName(); };
    host.requiredComponentsOf = RequiredComponentsOf;
    host.parentTypeDisallowingMultipleInclusion = ParentTypeDisallowingMultipleInclusion;
    FillScriptingInvocationHooks(g_ScriptingInvocationHooks);
    // These three only store the registration functions; nothing is registered at this point.
    g_RegisterClassMonoManager = RegisterClass_MonoManagerCallbacks;
    g_RegisterClassVudiDoverezor = RegisterClass_VudiDoverezorCallbacks;
    g_RegisterClassMonoScript = RegisterClass_MonoScriptCallbacks;
    InstallGarbageCollectorScriptingHooks();
}

// Works through the slots in the install's order, not in reverse. Afterwards a caller that does
// not test a host slot would call through null, so work that uses the slots must have ended.
void UninstallScriptingHostHooks()
{
    SetScriptingObjectHooks(nullptr);
    ScriptingHostHooks& host = g_ScriptingHostHooks;
    host.classIDToScriptingClass = nullptr;
    host.isSubclassOf = nullptr;
    host.getClassNamespace = nullptr;
    host.getClassName = nullptr;
    host.arrayNew = nullptr;
    host.arrayElementPtr = nullptr;
    host.objectNew = nullptr;
    host.objectData = nullptr;
    host.raiseNullException = nullptr;
    host.raiseMonoException = nullptr;
    // Assigning a fresh object resets this table as a whole, so a hook added to it needs no line
    // here. The host table is cleared slot by slot and does.
    g_ICallStringHooks = ICallStringHooks();
    host.scriptingWrapperFor = nullptr;
    host.getScriptType = nullptr;
    host.isEditorScript = nullptr;
    host.getScriptName = nullptr;
    host.getScriptClassName = nullptr;
    host.getScriptClass = nullptr;
    host.findRuntimeScriptByClass = nullptr;
    host.findRuntimeScriptByName = nullptr;
    host.getCollisionClass = nullptr;
    host.getContactPointClass = nullptr;
    host.getComponentScript = nullptr;
    host.getComponentClass = nullptr;
    host.getInstanceClass = nullptr;
    host.isComponentDestroying = nullptr;
    host.setComponentScript = nullptr;
    host.setComponentClass = nullptr;
    host.setScriptingDataFrom = nullptr;
    host.getComponentScriptClassName = nullptr;
    host.getComponentScriptFullClassName = nullptr;
    host.requiredComponentsOf = nullptr;
    host.parentTypeDisallowingMultipleInclusion = nullptr;
    g_ScriptingInvocationHooks = ScriptingInvocationHooks();
    g_RegisterClassMonoManager = nullptr;
    g_RegisterClassVudiDoverezor = nullptr;
    g_RegisterClassMonoScript = nullptr;
    UninstallGarbageCollectorScriptingHooks();
}
