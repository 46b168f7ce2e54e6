#pragma once

// Engine objects as scripts see them: the one managed wrapper per object, the mapping between
// managed classes and engine class IDs, and the queries and destruction that scripts start.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstdint>

class Object;
namespace Orvex
{
class GameObject;
}

// The native object's first field: the GC handle of its managed tracked-reference object.
struct TrackedReferenceBase
{
    uint32_t monoObjectReference; // 0: none
};

namespace Scripting
{
enum FindMode
{
    kFindAssets = 0,         // all but objects whose hide flags carry 4
    kFindActiveSceneObjects, // also no persistent objects, only active scene objects
    kFindAnything,           // hidden ones included
};

// Created on first request and cached in the object; a script component answers its instance.
MonoObject* ScriptingWrapperFor(Object* object);
// Binds a managed object under construction to the native one unless it already has a wrapper;
// returns the object's wrapper afterwards.
MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object);
MonoObject* GetScriptingWrapperForInstanceID(int instanceID);
MonoObject* GetComponentObjectToScriptingObject(Object* component, Orvex::GameObject* gameObject, int classID);
MonoArray* CreateScriptingArrayFromScriptingObjects(MonoObject* const* objects, int count, MonoClass* elementClass);
MonoObject* TrackedReferenceBaseToScriptingObjectImpl(TrackedReferenceBase* reference, MonoClass* klass);
// -1 when the class stands for no engine class.
int GetClassIDFromScriptingClass(MonoClass* klass);
MonoClass* ClassIDToScriptingType(int classID);
// In ascending instance-ID order; null (after an error) for a bad type.
MonoArray* FindObjectsOfType(MonoObject* typeObject, FindMode mode);
void DestroyObjectFromScripting(int instanceID, float seconds);
void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets);
void UnloadAssetFromScripting(Object* object);
} // namespace Scripting
