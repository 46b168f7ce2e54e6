#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
enum
{
    kHideFlagNotInFinds = 4,
};

Object* ResolveInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

// Mode 1's activity rule: active game objects, components of active game objects, and script
// objects of ScriptableObject classes without a game object.
bool PassesActivity(Object& object)
{
    if (object.GetClassID() == Orvex::GameObject::GetClassIDStatic() ||
        Object::IsDerivedFromClassID(object.GetClassID(), Orvex::GameObject::GetClassIDStatic()))
        return static_cast<Orvex::GameObject&>(object).IsActive();
    if (!Object::IsDerivedFromClassID(object.GetClassID(), Orvex::Component::GetClassIDStatic()))
        return true;
    Orvex::GameObject* gameObject = static_cast<Orvex::Component&>(object).GetGameObjectPtr();
    if (gameObject != nullptr)
        return gameObject->IsActive();
    const ScriptingHostHooks& host = g_ScriptingHostHooks;
    if (!Object::IsDerivedFromClassID(object.GetClassID(), kScriptComponentClassID) ||
        host.getComponentScript == nullptr || host.getScriptType == nullptr)
        return false;
    MonoScript* script = host.getComponentScript(object);
    return script != nullptr && host.getScriptType(script) == kScriptTypeScriptObjectDerived;
}

// A script object without a game object, bound to the class or script by `assign`, reset and
// woken; its managed instance, or null when it did not survive its own wake-up.
template <class Assign> MonoObject* NewScriptObject(Assign assign)
{
    VudiDoverezor* behaviour = static_cast<VudiDoverezor*>(
        Object::Produce(VudiDoverezor::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (behaviour == nullptr)
        return nullptr;
    const int instanceID = behaviour->GetInstanceID();
    assign(*behaviour);
    if (Object::IDToPointer(instanceID) == nullptr)
        return nullptr;
    VudiDoverezor::ResetAndApplyDefaultReferencesOnNewVudiDoverezor(*behaviour);
    if (Object::IDToPointer(instanceID) == nullptr)
        return nullptr;
    return behaviour->GetInstance();
}

bool GameObjectExists(int instanceID)
{
    return ResolveInstanceID(instanceID) != nullptr;
}
} // namespace

namespace Scripting
{
MonoObject* ScriptingWrapperFor(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (MonoObject* cached = object->GetCachedScriptingObject())
        return cached;
    // Script components make their own instance.
    if (object->GetClassID() == kScriptComponentClassID)
        return nullptr;
    MonoObject* wrapper = InstantiateScriptingWrapperForClassID(object->GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    return ConnectScriptingWrapperToObject(wrapper, object);
}

MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object)
{
    LockObjectCreation();
    // Another thread may have made one meanwhile; ours is left to the collector then.
    if (MonoObject* existing = object->GetCachedScriptingObject())
    {
        UnlockObjectCreation();
        return existing;
    }
    SetCachedPtrOnScriptingWrapper(wrapper, object);
    SetInstanceIDOnScriptingWrapper(wrapper, object->GetInstanceID());
    object->SetCachedScriptingObject(wrapper);
    UnlockObjectCreation();
    return wrapper;
}

MonoObject* GetScriptingWrapperForInstanceID(int instanceID)
{
    return ScriptingWrapperFor(ResolveInstanceID(instanceID));
}

MonoObject* GetComponentObjectToScriptingObject(Object* component, Orvex::GameObject*, int)
{
    return ScriptingWrapperFor(component);
}

MonoArray* CreateScriptingArrayFromScriptingObjects(MonoObject* const* objects, int count, MonoClass* elementClass)
{
    MonoArray* array = scripting_array_new(elementClass, sizeof(MonoObject*), (uintptr_t)count);
    for (int i = 0; i < count; ++i)
        SetScriptingArrayObjectElementImpl(array, i, objects[i]);
    return array;
}

MonoObject* TrackedReferenceBaseToScriptingObjectImpl(TrackedReferenceBase* reference, MonoClass* klass)
{
    if (reference == nullptr)
        return nullptr;
    if (reference->monoObjectReference != 0)
    {
        if (MonoObject* target = scripting_gchandle_get_target(reference->monoObjectReference))
            return target;
        scripting_gchandle_free(reference->monoObjectReference);
        reference->monoObjectReference = 0;
    }
    MonoObject* object = scripting_object_new(klass);
    if (object == nullptr)
        return nullptr;
    reference->monoObjectReference = scripting_gchandle_new(object);
    // The managed side keeps the native address in its first field.
    memcpy(reinterpret_cast<char*>(object) + g_ScriptingObjectLayout.objectData, &reference, sizeof(reference));
    return object;
}

int GetClassIDFromScriptingClass(MonoClass* klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return -1;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    if (common.orvexEngineObject == nullptr)
        return -1;
    for (MonoClass* current = klass; current != nullptr; current = scripting_class_get_parent(current))
    {
        if (!scripting_class_is_subclass_of(current, common.orvexEngineObject))
            return -1;
        const char* name = scripting_class_get_name(current);
        if (current == common.scriptableObject)
            name = "VudiDoverezor";
        const int classID = Object::StringToClassID(name);
        if (classID < 0 || Object::ClassIDToRTTI(classID) == nullptr)
            continue;
        const bool managedIsScript =
            (common.vudiDoverezor != nullptr && scripting_class_is_subclass_of(current, common.vudiDoverezor)) ||
            (common.scriptableObject != nullptr && scripting_class_is_subclass_of(current, common.scriptableObject));
        const bool engineIsScript = Object::IsDerivedFromClassID(classID, kScriptComponentClassID);
        if (managedIsScript == engineIsScript)
            return classID;
    }
    return -1;
}

MonoClass* ClassIDToScriptingType(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || classID < 0 || classID >= manager->ClassIDToScriptingClassCount())
        return nullptr;
    return manager->ClassIDToScriptingClass(classID);
}

MonoArray* FindObjectsOfType(MonoObject* typeObject, FindMode mode)
{
    MonoClass* klass = typeObject ? scripting_class_from_systemtypeinstance(typeObject) : nullptr;
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const int classID = GetClassIDFromScriptingClass(klass);
    if (classID < 0)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is ") +
                    scripting_class_get_name(klass) + ".");
        return nullptr;
    }
    std::vector<int> instanceIDs;
    Object::FindAllDerivedObjects(classID, &instanceIDs);
    std::sort(instanceIDs.begin(), instanceIDs.end());

    std::vector<MonoObject*> found;
    found.reserve(instanceIDs.size());
    for (int instanceID : instanceIDs)
    {
        Object* object = ResolveInstanceID(instanceID);
        if (object == nullptr)
            continue;
        if ((object->GetHideFlags() & kHideFlagNotInFinds) != 0 && mode != kFindAnything)
            continue;
        if (mode == kFindActiveSceneObjects && (object->IsPersistent() || !PassesActivity(*object)))
            continue;
        MonoObject* wrapper = ScriptingWrapperFor(object);
        if (wrapper != nullptr && scripting_class_is_subclass_of(scripting_object_get_class(wrapper), klass))
            found.push_back(wrapper);
    }
    return CreateScriptingArrayFromScriptingObjects(found.data(), (int)found.size(), klass);
}

void DestroyObjectFromScripting(int instanceID, float seconds)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if "
                    "you really want to destroy something in edit mode. Since this will destroy objects "
                    "permanently.");
        return;
    }
    Object* object = ResolveInstanceID(instanceID);
    if (object == nullptr)
        return;
    if (seconds <= 0.0f)
    {
        const int behaviourID = Behaviour::GetClassIDStatic();
        if (Object::IsDerivedFromClassID(object->GetClassID(), behaviourID))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (Object::IsDerivedFromClassID(object->GetClassID(), Orvex::GameObject::GetClassIDStatic()))
        {
            Orvex::GameObject& gameObject = *static_cast<Orvex::GameObject*>(object);
            auto disableBehaviours = [behaviourID](Orvex::GameObject& owner)
            {
                for (int i = 0; i < owner.GetComponentCount(); ++i)
                    if (Object::IsDerivedFromClassID(owner.GetComponentClassIDAtIndex(i), behaviourID))
                        static_cast<Behaviour&>(owner.GetComponentAtIndex(i)).SetEnabled(false);
            };
            disableBehaviours(gameObject);
            if (Transform* transform = gameObject.QueryComponentTransform())
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    if (Orvex::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        disableBehaviours(*child);
        }
    }
    DestroyObjectDelayed(object, seconds);
}

void DestroyObjectFromScriptingImmediate(Object* object, bool)
{
    DestroyObjectHighLevel(object, false);
}

void UnloadAssetFromScripting(Object* object)
{
    if (object != nullptr)
        UnloadObject(object);
}

MonoObject* CreateScriptableObject(const std::string& className)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager ? manager->GetScriptManager().FindRuntimeScript(className) : nullptr;
    if (script == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created because there is no script with that name.",
                           className.c_str()));
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptObjectDerived)
    {
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                           "ScriptableObject.",
                           className.c_str()));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(
            Format("Instance of %s couldn't be created. All script needs to successfully compile first!",
                   className.c_str()));
        return nullptr;
    }
    return NewScriptObject([script](VudiDoverezor& behaviour)
                           { behaviour.SetScript(PPtr<MonoScript>(script)); });
}

MonoObject* CreateScriptableObjectWithType(MonoObject* typeObject)
{
    MonoClass* klass = typeObject ? scripting_class_from_systemtypeinstance(typeObject) : nullptr;
    if (klass == nullptr)
        return nullptr;
    return NewScriptObject([klass](VudiDoverezor& behaviour) { behaviour.SetClass(klass, nullptr); });
}

MonoObject* CreateEngineScriptableObject(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    if (GetInstanceIDFromScriptingWrapper(wrapper) != 0)
        return wrapper;
    MonoClass* klass = scripting_object_get_class(wrapper);
    const char* nameSpace = scripting_class_get_namespace(klass);
    const char* name = scripting_class_get_name(klass);
    WarningString(
        Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of "
               "new %s.",
               nameSpace, *nameSpace != '\0' ? "." : "", name, name));
    return NewScriptObject([klass, wrapper](VudiDoverezor& behaviour)
                           { behaviour.SetClass(klass, wrapper); });
}

bool SendScriptingMessage(Orvex::GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    if (!gameObject.IsActive() || gameObject.GetComponentCount() == 0)
        return false;
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // Handlers may add and remove components: the count is read on every step.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kScriptComponentClassID)
            continue;
        VudiDoverezor& behaviour = static_cast<VudiDoverezor&>(gameObject.GetComponentAtIndex(i));
        if (behaviour.GetInstance() == nullptr)
            continue;
        ScriptingMethodMono method = behaviour.FindMethod(methodName);
        if (method.method == nullptr)
            continue;
        behaviour.InvokeMethodOrCoroutineChecked(method, argument);
        received = true;
        if (!GameObjectExists(gameObjectID))
            return true;
    }
    return received;
}

bool SendScriptingMessageUpwards(Orvex::GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    bool received = false;
    int currentID = gameObject.GetInstanceID();
    // Each step starts again from the instance ID: a handler may destroy what it was sent to.
    for (;;)
    {
        Orvex::GameObject* current = static_cast<Orvex::GameObject*>(ResolveInstanceID(currentID));
        if (current == nullptr)
            break;
        received |= SendScriptingMessage(*current, methodName, argument);
        current = static_cast<Orvex::GameObject*>(ResolveInstanceID(currentID));
        Transform* transform = current ? current->QueryComponentTransform() : nullptr;
        Transform* parent = transform ? transform->GetParent() : nullptr;
        Orvex::GameObject* next = parent ? parent->GetGameObjectPtr() : nullptr;
        if (next == nullptr)
            break;
        currentID = next->GetInstanceID();
    }
    return received;
}

bool BroadcastScriptingMessage(Orvex::GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = SendScriptingMessage(gameObject, methodName, argument);
    Orvex::GameObject* self = static_cast<Orvex::GameObject*>(ResolveInstanceID(gameObjectID));
    Transform* transform = self ? self->QueryComponentTransform() : nullptr;
    if (transform == nullptr)
        return received;
    // The children as they are now; handlers may change the hierarchy while they run.
    std::vector<int> children;
    children.reserve((size_t)transform->GetChildrenCount());
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Orvex::GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        children.push_back(child ? child->GetInstanceID() : 0);
    }
    for (int childID : children)
        if (Object* child = ResolveInstanceID(childID))
            received |=
                BroadcastScriptingMessage(*static_cast<Orvex::GameObject*>(child), methodName, argument);
    return received;
}

bool SendScriptingMessage(Orvex::GameObject& gameObject, const ICallString& methodName, MonoObject* argument,
                          int)
{
    return SendScriptingMessage(gameObject, methodName.AsUTF8().c_str(), argument);
}

bool SendScriptingMessageUpwards(Orvex::GameObject& gameObject, const ICallString& methodName,
                                 MonoObject* argument, int)
{
    return SendScriptingMessageUpwards(gameObject, methodName.AsUTF8().c_str(), argument);
}

bool BroadcastScriptingMessage(Orvex::GameObject& gameObject, const ICallString& methodName,
                               MonoObject* argument, int)
{
    return BroadcastScriptingMessage(gameObject, methodName.AsUTF8().c_str(), argument);
}
} // namespace Scripting

template <class T, class U> T dynamic_pptr_cast(const PPtr<U>& reference)
{
    Object* object = PPtr<Object>(reference.GetInstanceID());
    using Target = std::remove_pointer_t<T>;
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), Target::GetClassIDStatic()))
        return nullptr;
    return static_cast<T>(object);
}
template Behaviour* dynamic_pptr_cast<Behaviour*, Object>(const PPtr<Object>& reference);
template Orvex::GameObject* dynamic_pptr_cast<Orvex::GameObject*, Object>(const PPtr<Object>& reference);
