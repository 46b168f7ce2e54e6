#pragma once

// Registering every internal call once, at the end of the runtime's start-up, and the native
// functions behind the script calls that create game objects and add components.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

namespace Orvex
{
class GameObject;
}

typedef void (*InternalCallRegistrar)();
// The core registrars in call order.
extern const InternalCallRegistrar sMonoBindingsRegistration[];
extern const int kMonoBindingsRegistrationCount;

// The core registrars, then (after making sure the modules are registered) each module's.
void RegisterAllInternalCalls();
void RegisterInternalCall(const char* name, const void* function);

// A new active game object with a Transform, named "New Game Object" for a null name.
Orvex::GameObject* MonoCreateGameObject(const char* name);
// The new component's wrapper, or null with the failure logged against the game object.
MonoObject* MonoAddComponent(Orvex::GameObject& gameObject, const char* className);
MonoObject* MonoAddComponentWithType(Orvex::GameObject& gameObject, MonoObject* systemType);
