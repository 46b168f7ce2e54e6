#pragma once

// Registering every internal call once, at the end of the runtime's start-up, and the native
// functions behind the script calls that create game objects and add components.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

namespace Orvex
{
class GameObject;
}

#include <cstddef>
#include <string>
#include <vector>

typedef void (*InternalCallRegistrar)();
// One core registrar: its name, and its function once the bindings library has installed it
// (InstallCoreBindingRegistrars); an entry without one reports its name as a stand-in.
struct CoreBindingRegistration
{
    const char* name;
    InternalCallRegistrar registrar;
};
// The core registrars in call order.
extern CoreBindingRegistration sMonoBindingsRegistration[];
extern const int kMonoBindingsRegistrationCount;

// The core registrars, then (after making sure the modules are registered) each module's.
void RegisterAllInternalCalls();
void RegisterInternalCall(const char* name, const void* function);
// Registers entry i of both tables for i below count.
void RegisterInternalCalls(const char* const* names, const void* const* functions, int count);

// A check of records that internal calls share with managed code. The managed classes exist only
// once the engine assembly is loaded, after registration: a registrar adds its checks, and the
// scripting host runs them all each time it loads the engine assembly.
typedef void (*RecordLayoutCheck)();
void RegisterRecordLayoutCheck(RecordLayoutCheck check);
void RunRecordLayoutChecks();

// Every registration made so far, in order (a name registered twice appears twice); the runtime
// keeps no list of its own.
struct RegisteredInternalCall
{
    std::string name;
    const void* function;
};
const std::vector<RegisteredInternalCall>& GetRegisteredInternalCalls();

// A new active game object with a Transform, named "New Game Object" for a null name.
Orvex::GameObject* MonoCreateGameObject(const char* name);
// The new component's wrapper, or null with the failure logged against the game object.
MonoObject* MonoAddComponent(Orvex::GameObject& gameObject, const char* className);
MonoObject* MonoAddComponentWithType(Orvex::GameObject& gameObject, MonoObject* systemType);
