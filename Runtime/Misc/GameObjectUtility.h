#pragma once

// Building and tearing down scenes from code: creating game objects with components, adding
// components with everything they require, the removal check, immediate, hierarchical and delayed
// destruction, unloading; and the scene queries: finding by tag, the main camera, components in a
// subtree or above, broadcasting to every game object. Main thread only.
//
// Operations that can refuse take an optional error text; a refusal replaces its content with
// the message (AddComponent by class ID appends the messages of the single additions).

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstdarg>
#include <string>

class Transform;
class MonoScript;
class ICallString;
class MessageIdentifier;
struct MessageData;

// One planned addition: an engine component class, or class 114 with a script class.
struct AddComponentData
{
    int classID;
    MonoClass* klass; // null for engine components
};
typedef dynamic_array<AddComponentData> AddComponentDataArray;

// Collects, in creation order (requirements first, the requested class last), everything that
// adding classID needs, refusing before anything is created. visited holds every class entered.
bool CollectComponentsWithoutAdding(Orvex::GameObject& go, int classID, MonoClass* klass,
                                    AddComponentDataArray& toAdd, AddComponentDataArray& visited,
                                    std::string* error);

// The added component (the requested one, created last) or null.
Orvex::Component* AddComponent(Orvex::GameObject& go, int classID, MonoClass* klass, std::string* error);
// By name: an engine component class (an "OrvexEngine." prefix is dropped) or a script class.
Orvex::Component* AddComponent(Orvex::GameObject& go, const char* name, std::string* error);
// Names end with null; failures are logged as errors.
void AddComponents(Orvex::GameObject& go, const char* first, ...);
void AddComponentsFromVAList(Orvex::GameObject& go, const char* first, va_list rest);
// One component without the collection's checks.
Orvex::Component* AddComponentUnchecked(Orvex::GameObject& go, int classID, MonoScript* script,
                                        std::string* error);
Orvex::Component* AddComponentUnchecked(Orvex::GameObject& go, int classID, MonoClass* klass,
                                        std::string* error);
// A script object of a class derived from 114, with no game object.
Object* CreateScriptableObjectUnchecked(int classID, MonoScript* script, std::string* error);

bool CanAddComponent(Orvex::GameObject& go, int classID);
// Whether adding would create a Transform or a RectTransform.
bool WillAddComponentChangeTransform(Orvex::GameObject& go, int classID, MonoClass* klass);
// False, with a message listing the concrete subclasses, when the class is abstract.
bool CheckForAbstractClass(Orvex::GameObject& go, int classID, std::string* error);
MonoClass* GetParentTypeDisallowingMultipleInclusion(MonoClass* klass);
// The one-instance rule for scripts.
bool CanAddScript(Orvex::GameObject& go, MonoClass* klass, MonoClass** disallowing, MonoClass** existing);
bool IsComponentSubclassOfMonoClass(Orvex::Component& component, MonoClass* klass);

// An active game object with the named components, in order; the list ends with null.
Orvex::GameObject& CreateGameObject(const std::string& name, const char* firstComponent, ...);
Orvex::GameObject& CreateGameObjectWithVAList(const std::string& name, const char* firstComponent,
                                              va_list rest);
Orvex::GameObject& CreateGameObjectWithHideFlags(const std::string& name, bool activate, int hideFlags,
                                                 const char* firstComponent, ...);
// Reset, name, wake and activate.
void ActivateGameObject(Orvex::GameObject& go, const std::string& name);
// Reset, name and wake.
void SetNameAndResetGameObject(Orvex::GameObject& go, const std::string& name);
// Reset, SmartReset, then AwakeFromLoad with mode 0.
void SmartResetObject(Object& object);

// Whether the component may be removed (replacementClassID -1) or replaced by a component of
// the given class without breaking another component's requirement.
bool CanReplaceComponent(Orvex::Component& component, int replacementClassID, std::string* error);
bool CanRemoveComponent(Orvex::Component& component, std::string* error);
// A script's class name with " (Script)", else the class name.
std::string GetComponentOrScriptName(Orvex::Component& component);

// Destroys at once with the scripting API's checks; refusals are logged and destroy nothing.
void DestroyObjectHighLevel(Object* object, bool forceDestroy = false);
// Notifies the whole hierarchy, then deletes it in one batch, children first.
void DestroyGameObjectHierarchy(Orvex::GameObject& go);
// Detaches the transform and destroys its child game objects; the transform's own stays.
void DestroyTransformComponentAndChildHierarchy(Transform& transform);
// DestroyObjectHighLevel(object, false) after delay seconds, also when the delayed-call manager
// is cleared; nothing when the object is gone by then.
void DestroyObjectDelayed(Object* object, float delay = 0.0f);
// Deletes without any notification.
void UnloadGameObjectAndComponents(Orvex::GameObject& go);
void UnloadGameObjectHierarchy(Orvex::GameObject& go);

// Delivers the message to every active game object, in instance-ID order; game objects destroyed
// or deactivated meanwhile are skipped, those activated meanwhile receive nothing.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData data);

// For walks over a list of game-object IDs in order: asks for the map slot of the ID 8 places
// ahead, then for the one 4 ahead its game object, 3 ahead its component list, 2 ahead its
// transform and 1 ahead the transform's map slot, each stage reading what an earlier one asked
// for. Only hints: an ID whose object is gone is not found.
void PrefetchGameObjectAhead(const int* ids, size_t count, size_t index);
// Active game objects with the tag, in the order they became active. Tag 0 finds nothing.
Orvex::GameObject* FindGameObjectWithTag(unsigned tag);
void FindGameObjectsWithTag(unsigned tag, dynamic_array<Orvex::GameObject*>& out);
// The enabled Camera (class 20) of the first game object tagged "MainCamera" that has one.
Orvex::Component* FindMainCamera();
// Depth first, a game object's components before its children's.
void GetComponentsInChildren(const Orvex::GameObject& go, bool includeInactive, int classID,
                             dynamic_array<Orvex::Component*>& out);
// kExactType compares class IDs for equality; neither form tests activity.
template <bool kExactType>
void GetComponentsInChildrenImpl(Orvex::GameObject& go, int classID, dynamic_array<Orvex::Component*>& out);
Orvex::Component* FindAncestorComponentImpl(Orvex::GameObject& go, int classID);
Orvex::Component* FindAncestorComponentExactTypeImpl(Orvex::GameObject& go, int classID);
// A component of the class, or for 114 the script component running the script.
Orvex::Component* GetComponentWithScript(Orvex::GameObject& go, int classID, MonoScript* script);
// "name (OrvexEngine.Class)"; "null" for null.
std::string OrvexObjectToString(Object* object);
// The tag of a name; a null or unknown name raises a managed exception (and gives -1 here).
int ExtractTagThrowing(ICallString& name);
