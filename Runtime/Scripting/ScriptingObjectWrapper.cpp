#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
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
} // namespace Scripting
