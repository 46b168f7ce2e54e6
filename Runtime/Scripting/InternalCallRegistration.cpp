/*
 * Connects managed internal calls to native functions and serves scripts that create game objects
 * or add components. At start-up the core registrars run first, then the modules' callbacks; calls
 * registered through RegisterInternalCall go to Mono and into a list that can be read back. Record
 * layout checks are collected separately and run on request. The component functions resolve a
 * name or managed type, let AddComponent do the work and return the wrapper, or log the reason and
 * return null.
 */
#include "Runtime/Scripting/InternalCallRegistration.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

// Only the names are taken from the bindings' list: the functions live in the library above.
#define ORVEX_CORE_REGISTRAR_ENTRY(Name) {#Name, nullptr},
// The entries carry a name and a null registrar, which makes RegisterAllInternalCalls run them by
// name. Both macro parameters of the list get the same entry macro, so its two kinds of entry end
// up in one table.
CoreBindingRegistration sMonoBindingsRegistration[] = {
    ORVEX_CORE_BINDING_REGISTRARS(ORVEX_CORE_REGISTRAR_ENTRY, ORVEX_CORE_REGISTRAR_ENTRY)};
#undef ORVEX_CORE_REGISTRAR_ENTRY
const int kMonoBindingsRegistrationCount =
    sizeof(sMonoBindingsRegistration) / sizeof(sMonoBindingsRegistration[0]);

namespace
{
std::vector<RegisteredInternalCall> s_RegisteredInternalCalls; // main thread, during start-up
std::vector<RecordLayoutCheck> s_RecordLayoutChecks;           // main thread
} // namespace

// A registrar that runs again (a restarted runtime) adds its check once.
void RegisterRecordLayoutCheck(RecordLayoutCheck check)
{
    for (RecordLayoutCheck known : s_RecordLayoutChecks)
        if (known == check)
            return;
    s_RecordLayoutChecks.push_back(check);
}

// Runs the checks in the order they were added.
void RunRecordLayoutChecks()
{
    for (RecordLayoutCheck check : s_RecordLayoutChecks)
        check();
}

void RegisterAllInternalCalls()
{
    for (int i = 0; i < kMonoBindingsRegistrationCount; ++i)
    {
        if (sMonoBindingsRegistration[i].registrar != nullptr)
            sMonoBindingsRegistration[i].registrar();
        else
            RunStandInBindingRegistrar(sMonoBindingsRegistration[i].name);
    }
    // Loading comes before the invocation: a callback added while modules load would otherwise
    // miss the call.
    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    modules.m_ModuleRegisterICalls.Invoke();
}

// Unlike the layout checks, a name registered again is appended again, so readers of the list must
// expect repeats.
void RegisterInternalCall(const char* name, const void* function)
{
    mono_add_internal_call(name, function);
    s_RegisteredInternalCalls.push_back({name, function});
}

// The two arrays run in parallel: names[i] belongs to functions[i], and both need count entries.
void RegisterInternalCalls(const char* const* names, const void* const* functions, int count)
{
    for (int i = 0; i < count; ++i)
        RegisterInternalCall(names[i], functions[i]);
}

// The reference is to the live list; a later registration may move its elements and invalidate
// iterators into it.
const std::vector<RegisteredInternalCall>& GetRegisteredInternalCalls()
{
    return s_RegisteredInternalCalls;
}

namespace
{
// Without a scripting host the hook is empty and the result is null, even though the component was
// added.
MonoObject* WrapperFor(Object* object)
{
    return g_ScriptingHostHooks.scriptingWrapperFor ? g_ScriptingHostHooks.scriptingWrapperFor(object)
                                                    : nullptr;
}

// The class is the script class to attach, or null for an engine type. A failure is logged against
// the game object's instance ID.
MonoObject* AddAndWrap(Orvex::GameObject& gameObject, int classID, MonoClass* klass)
{
    std::string error;
    Orvex::Component* component = AddComponent(gameObject, classID, klass, &error);
    if (component == nullptr)
    {
        DebugStringToFile(error, 0, __FILE__, __LINE__, kLogModeLog, gameObject.GetInstanceID());
        return nullptr;
    }
    return WrapperFor(component);
}
} // namespace

// A null name gets the default, while an empty one is kept. The final null ends the list of
// component names, so the object starts with just a Transform.
Orvex::GameObject* MonoCreateGameObject(const char* name)
{
    return &CreateGameObject(name ? name : "New Game Object", "Transform", nullptr);
}

MonoObject* MonoAddComponent(Orvex::GameObject& gameObject, const char* className)
{
    std::string error;
    Orvex::Component* component = AddComponent(gameObject, className, &error);
    if (component == nullptr)
    {
        DebugStringToFile(error, 0, __FILE__, __LINE__, kLogModeLog, gameObject.GetInstanceID());
        return nullptr;
    }
    return WrapperFor(component);
}

MonoObject* MonoAddComponentWithType(Orvex::GameObject& gameObject, MonoObject* systemType)
{
    MonoClass* klass = scripting_class_from_systemtypeinstance(systemType);
    if (klass == nullptr)
    {
        WarningString("AddComponent asking for invalid type");
        return nullptr;
    }
    MonoManager* manager = GetMonoManagerPtr();
    // Scripts are tested before engine names, so a script class that shares an engine class's name
    // is still added as a script. Without a manager the test is skipped and the name decides.
    MonoClass* behaviour = manager ? manager->GetBuiltinMonoClass("VudiDoverezor", true) : nullptr;
    if (behaviour != nullptr && scripting_class_is_subclass_of(klass, behaviour))
        return AddAndWrap(gameObject, kScriptComponentClassID, klass);

    // Mono gives the class name without its namespace, and that short name is what must be known
    // as an engine class.
    const int classID = Object::StringToClassID(mono_class_get_name(klass));
    if (classID == -1)
    {
        WarningString(Format("AddComponent asking for \"%s\" which is not a Orvex engine type.",
                             mono_class_get_name(klass)));
        return nullptr;
    }
    return AddAndWrap(gameObject, classID, nullptr);
}
