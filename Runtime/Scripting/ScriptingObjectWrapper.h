#pragma once

// Engine objects as scripts see them: the one managed wrapper per object, the mapping between
// managed classes and engine class IDs, and the queries and destruction that scripts start.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstdint>
#include <string>

class Object;
class ICallString;
template <class T> class PPtr;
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

// Script objects without a game object; each answers the new object's managed instance, null
// (after an error) when none could be made.
MonoObject* CreateScriptableObject(const std::string& className);
MonoObject* CreateScriptableObjectWithType(MonoObject* typeObject);
// Behind a script's `new` of a scriptable-object class: binds the managed object under
// construction to a new native one unless it has one already.
MonoObject* CreateEngineScriptableObject(MonoObject* wrapper);

// Calls the named method on every script of the game object that has it (enabled or not); true
// when one was called. Delivery stops when a handler destroys the game object.
bool SendScriptingMessage(Orvex::GameObject& gameObject, const char* methodName, MonoObject* argument);
// The game object, then its ancestors' game objects up to the root.
bool SendScriptingMessageUpwards(Orvex::GameObject& gameObject, const char* methodName, MonoObject* argument);
// The game object, then the game objects of its children, depth first.
bool BroadcastScriptingMessage(Orvex::GameObject& gameObject, const char* methodName, MonoObject* argument);
// The script calls' forms; the options are accepted and not used.
bool SendScriptingMessage(Orvex::GameObject& gameObject, const ICallString& methodName, MonoObject* argument,
                          int options);
bool SendScriptingMessageUpwards(Orvex::GameObject& gameObject, const ICallString& methodName,
                                 MonoObject* argument, int options);
bool BroadcastScriptingMessage(Orvex::GameObject& gameObject, const ICallString& methodName,
                               MonoObject* argument, int options);
} // namespace Scripting

// The referenced object (loaded when needed) when its class is or derives from T's class, else
// null. Defined for Behaviour* and Orvex::GameObject* from PPtr<Object>.
template <class T, class U> T dynamic_pptr_cast(const PPtr<U>& reference);
