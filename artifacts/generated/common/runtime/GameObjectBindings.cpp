// The component's and the game object's internal calls: finding and adding components, tags,
// layers, activity, creation and the named messages to the scripts of a game object and its
// relatives.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/GetComponent.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

using Orvex::Component;
using Orvex::GameObject;

namespace
{
MonoObject* TransformWrapperOf(GameObject& gameObject)
{
    return gameObject.GetComponentCount() > 0
               ? Scripting::ScriptingWrapperFor(gameObject.GetComponentPtrAtIndex(0))
               : nullptr;
}

// The typed result slot is the pointer-sized field just before the address the managed side passes.
// A missing instance stores null there first, then raises; an address of 0 names no slot at all.
void GetComponentIntoSlot(GameObject* gameObject, bool missing, MonoObject* type, void* oneFurtherThanResult)
{
    if (oneFurtherThanResult == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    MonoObject** slot = static_cast<MonoObject**>(oneFurtherThanResult) - 1;
    if (missing)
    {
        *slot = nullptr;
        Scripting::RaiseNullExceptionObject(nullptr);
    }
    *slot = gameObject != nullptr ? ScriptingGetComponentsOfTypeFromGameObjectFastPath(gameObject, type)
                                  : nullptr;
}

MonoObject* ComponentByName(GameObject* gameObject, ICallString& typeName)
{
    if (gameObject == nullptr)
        return nullptr;
    const std::string name = typeName.AsUTF8();
    return Scripting::GetScriptingWrapperOfComponentOfGameObject(*gameObject, name.c_str());
}

bool CompareTagOf(GameObject* gameObject, ICallString& tagName)
{
    const int tag = ExtractTagThrowing(tagName);
    return gameObject != nullptr && (int)gameObject->GetTag() == tag;
}

// Component.

MonoObject* Component_Get_Custom_PropTransform(ReadOnlyScriptingObjectOfType<Component> self)
{
    GameObject* gameObject = self.GetReference().GetGameObjectPtr();
    if (gameObject == nullptr)
        Scripting::RaiseMonoException("The component is not attached to any game object!");
    return TransformWrapperOf(*gameObject);
}

MonoObject* Component_Get_Custom_PropGameObject(ReadOnlyScriptingObjectOfType<Component> self)
{
    return Scripting::ScriptingWrapperFor(self.GetReference().GetGameObjectPtr());
}

void Component_CUSTOM_GetComponentFastPath(ReadOnlyScriptingObjectOfType<Component> self, MonoObject* type,
                                           void* oneFurtherThanResult)
{
    Component* component = self.GetPtr();
    GetComponentIntoSlot(component ? component->GetGameObjectPtr() : nullptr, component == nullptr, type,
                         oneFurtherThanResult);
}

MonoObject* Component_CUSTOM_GetComponent(ReadOnlyScriptingObjectOfType<Component> self, ICallString type)
{
    return ComponentByName(self.GetReference().GetGameObjectPtr(), type);
}

void Component_CUSTOM_GetComponentsForListInternal(ReadOnlyScriptingObjectOfType<Component> self,
                                                   MonoObject* searchType, MonoObject* resultList)
{
    ScriptingGetComponentsArgs args = {
        self.GetReference().GetGameObjectPtr(), searchType, resultList, false, false, true, 0, false};
    if (args.gameObject != nullptr)
        ScriptingGetComponentsOfTypeFromGameObject(args);
}

bool Component_CUSTOM_CompareTag(ReadOnlyScriptingObjectOfType<Component> self, ICallString tag)
{
    return CompareTagOf(self.GetReference().GetGameObjectPtr(), tag);
}

void Component_CUSTOM_SendMessageUpwards(ReadOnlyScriptingObjectOfType<Component> self,
                                         ICallString methodName, MonoObject* value, int options)
{
    if (GameObject* gameObject = self.GetReference().GetGameObjectPtr())
        Scripting::SendScriptingMessageUpwards(*gameObject, methodName, value, options);
}

void Component_CUSTOM_SendMessage(ReadOnlyScriptingObjectOfType<Component> self, ICallString methodName,
                                  MonoObject* value, int options)
{
    if (GameObject* gameObject = self.GetReference().GetGameObjectPtr())
        Scripting::SendScriptingMessage(*gameObject, methodName, value, options);
}

void Component_CUSTOM_BroadcastMessage(ReadOnlyScriptingObjectOfType<Component> self, ICallString methodName,
                                       MonoObject* value, int options)
{
    if (GameObject* gameObject = self.GetReference().GetGameObjectPtr())
        Scripting::BroadcastScriptingMessage(*gameObject, methodName, value, options);
}

const char* const s_OrvexEngineComponent_IcallNames[] = {
    "OrvexEngine.Component::get_transform",
    "OrvexEngine.Component::get_gameObject",
    "OrvexEngine.Component::GetComponentFastPath",
    "OrvexEngine.Component::GetComponent",
    "OrvexEngine.Component::GetComponentsForListInternal",
    "OrvexEngine.Component::CompareTag",
    "OrvexEngine.Component::SendMessageUpwards",
    "OrvexEngine.Component::SendMessage",
    "OrvexEngine.Component::BroadcastMessage",
    nullptr,
};

const void* const s_OrvexEngineComponent_IcallFuncs[] = {
    (const void*)&Component_Get_Custom_PropTransform,
    (const void*)&Component_Get_Custom_PropGameObject,
    (const void*)&Component_CUSTOM_GetComponentFastPath,
    (const void*)&Component_CUSTOM_GetComponent,
    (const void*)&Component_CUSTOM_GetComponentsForListInternal,
    (const void*)&Component_CUSTOM_CompareTag,
    (const void*)&Component_CUSTOM_SendMessageUpwards,
    (const void*)&Component_CUSTOM_SendMessage,
    (const void*)&Component_CUSTOM_BroadcastMessage,
};
static_assert(sizeof(s_OrvexEngineComponent_IcallNames) / sizeof(s_OrvexEngineComponent_IcallNames[0]) ==
                  sizeof(s_OrvexEngineComponent_IcallFuncs) / sizeof(s_OrvexEngineComponent_IcallFuncs[0]) + 1,
              "one function per name, then the null name");

// GameObject.

MonoObject* GameObject_CUSTOM_CreatePrimitive(int type)
{
    return Scripting::ScriptingWrapperFor(CreatePrimitive(type));
}

MonoObject* GameObject_CUSTOM_GetComponent(ReadOnlyScriptingObjectOfType<GameObject> self, MonoObject* type)
{
    ScriptingGetComponentsArgs args = {&self.GetReference(), type, nullptr, false, true, true, 0, false};
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

void GameObject_CUSTOM_GetComponentFastPath(ReadOnlyScriptingObjectOfType<GameObject> self, MonoObject* type,
                                            void* oneFurtherThanResult)
{
    GameObject* gameObject = self.GetPtr();
    GetComponentIntoSlot(gameObject, gameObject == nullptr, type, oneFurtherThanResult);
}

MonoObject* GameObject_CUSTOM_GetComponentByName(ReadOnlyScriptingObjectOfType<GameObject> self,
                                                 ICallString type)
{
    return ComponentByName(&self.GetReference(), type);
}

MonoObject* GameObject_CUSTOM_GetComponentsInternal(ReadOnlyScriptingObjectOfType<GameObject> self,
                                                    MonoObject* type, bool useSearchTypeAsArrayReturnType,
                                                    bool recursive, bool includeInactive, bool reverse,
                                                    MonoObject* resultList)
{
    ScriptingGetComponentsArgs args = {
        &self.GetReference(),          type, resultList, recursive, false, includeInactive, reverse ? 1 : 0,
        useSearchTypeAsArrayReturnType};
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

MonoObject* GameObject_CUSTOM_AddComponentInternal(ReadOnlyScriptingObjectOfType<GameObject> self,
                                                   ICallString className)
{
    GameObject& gameObject = self.GetReference();
    return MonoAddComponent(gameObject, className.AsUTF8().c_str());
}

MonoObject* GameObject_Get_Custom_PropTransform(ReadOnlyScriptingObjectOfType<GameObject> self)
{
    return TransformWrapperOf(self.GetReference());
}

int GameObject_Get_Custom_PropLayer(ReadOnlyScriptingObjectOfType<GameObject> self)
{
    return (int)self.GetReference().GetLayer();
}

void GameObject_Set_Custom_PropLayer(ReadOnlyScriptingObjectOfType<GameObject> self, int layer)
{
    self.GetReference().SetLayer(layer);
}

bool GameObject_Get_Custom_PropActive(ReadOnlyScriptingObjectOfType<GameObject> self)
{
    return self.GetReference().IsActive();
}

bool GameObject_Get_Custom_PropActiveInHierarchy(ReadOnlyScriptingObjectOfType<GameObject> self)
{
    return GameObject_Get_Custom_PropActive(self);
}

void GameObject_Set_Custom_PropActive(ReadOnlyScriptingObjectOfType<GameObject> self, bool active)
{
    self.GetReference().SetSelfActive(active);
}

void GameObject_CUSTOM_SetActive(ReadOnlyScriptingObjectOfType<GameObject> self, bool active)
{
    GameObject_Set_Custom_PropActive(self, active);
}

bool GameObject_Get_Custom_PropActiveSelf(ReadOnlyScriptingObjectOfType<GameObject> self)
{
    return self.GetReference().IsSelfActive();
}

void GameObject_CUSTOM_SetActiveRecursively(ReadOnlyScriptingObjectOfType<GameObject> self, bool active)
{
    self.GetReference().SetActiveRecursivelyDeprecated(active);
}

bool GameObject_Get_Custom_PropIsStatic(ReadOnlyScriptingObjectOfType<GameObject> self)
{
    return self.GetReference().GetIsStaticDeprecated();
}

void GameObject_Set_Custom_PropIsStatic(ReadOnlyScriptingObjectOfType<GameObject> self, bool isStatic)
{
    self.GetReference().SetIsStaticDeprecated(isStatic);
}

bool GameObject_Get_Custom_PropIsStaticBatchable(ReadOnlyScriptingObjectOfType<GameObject> self)
{
    return self.GetReference().IsStaticBatchable();
}

MonoString* GameObject_Get_Custom_PropTag(ReadOnlyScriptingObjectOfType<GameObject> self)
{
    GameObject& gameObject = self.GetReference();
    TagManager* tags = GetTagManagerPtr();
    const char* name = tags != nullptr ? tags->TagToString(gameObject.GetTag()).c_str() : "";
    if (*name == '\0')
        Scripting::RaiseMonoException("GameObject has undefined tag!");
    return scripting_string_new(name);
}

void GameObject_Set_Custom_PropTag(ReadOnlyScriptingObjectOfType<GameObject> self, ICallString value)
{
    GameObject& gameObject = self.GetReference();
    gameObject.SetTag((UInt32)ExtractTagThrowing(value));
}

bool GameObject_CUSTOM_CompareTag(ReadOnlyScriptingObjectOfType<GameObject> self, ICallString tag)
{
    return CompareTagOf(&self.GetReference(), tag);
}

MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(ICallString tag)
{
    return Scripting::ScriptingWrapperFor(FindGameObjectWithTag((unsigned)ExtractTagThrowing(tag)));
}

MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(ICallString tag)
{
    const unsigned number = (unsigned)ExtractTagThrowing(tag);
    dynamic_array<GameObject*> found;
    FindGameObjectsWithTag(number, found);
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(GameObject::GetClassIDStatic()),
                                           sizeof(MonoObject*), found.size());
    for (size_t i = 0; i < found.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i,
                                                      Scripting::ScriptingWrapperFor(found[i]));
    return array;
}

void GameObject_CUSTOM_SendMessageUpwards(ReadOnlyScriptingObjectOfType<GameObject> self,
                                          ICallString methodName, MonoObject* value, int options)
{
    Scripting::SendScriptingMessageUpwards(self.GetReference(), methodName, value, options);
}

void GameObject_CUSTOM_SendMessage(ReadOnlyScriptingObjectOfType<GameObject> self, ICallString methodName,
                                   MonoObject* value, int options)
{
    Scripting::SendScriptingMessage(self.GetReference(), methodName, value, options);
}

void GameObject_CUSTOM_BroadcastMessage(ReadOnlyScriptingObjectOfType<GameObject> self,
                                        ICallString methodName, MonoObject* value, int options)
{
    Scripting::BroadcastScriptingMessage(self.GetReference(), methodName, value, options);
}

MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(ReadOnlyScriptingObjectOfType<GameObject> self,
                                                            MonoObject* componentType)
{
    return MonoAddComponentWithType(self.GetReference(), componentType);
}

void GameObject_CUSTOM_Internal_CreateGameObject(ScriptingObjectOfType<GameObject> self, ICallString name)
{
    GameObject* gameObject =
        name.IsNull() ? MonoCreateGameObject(nullptr) : MonoCreateGameObject(name.AsUTF8().c_str());
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), gameObject);
}

MonoObject* GameObject_CUSTOM_Find(ICallString name)
{
    const std::string path = name.AsUTF8();
    Transform* found = path.empty() ? nullptr : FindActiveTransformWithPath(path.c_str());
    return found != nullptr ? Scripting::ScriptingWrapperFor(found->GetGameObjectPtr()) : nullptr;
}

const char* const s_OrvexEngineGameObject_IcallNames[] = {
    "OrvexEngine.GameObject::CreatePrimitive",
    "OrvexEngine.GameObject::GetComponent",
    "OrvexEngine.GameObject::GetComponentFastPath",
    "OrvexEngine.GameObject::GetComponentByName",
    "OrvexEngine.GameObject::GetComponentsInternal",
    "OrvexEngine.GameObject::AddComponentInternal",
    "OrvexEngine.GameObject::get_transform",
    "OrvexEngine.GameObject::get_layer",
    "OrvexEngine.GameObject::set_layer",
    "OrvexEngine.GameObject::get_active",
    "OrvexEngine.GameObject::set_active",
    "OrvexEngine.GameObject::SetActive",
    "OrvexEngine.GameObject::get_activeSelf",
    "OrvexEngine.GameObject::get_activeInHierarchy",
    "OrvexEngine.GameObject::SetActiveRecursively",
    "OrvexEngine.GameObject::get_isStatic",
    "OrvexEngine.GameObject::set_isStatic",
    "OrvexEngine.GameObject::get_isStaticBatchable",
    "OrvexEngine.GameObject::get_tag",
    "OrvexEngine.GameObject::set_tag",
    "OrvexEngine.GameObject::CompareTag",
    "OrvexEngine.GameObject::FindGameObjectWithTag",
    "OrvexEngine.GameObject::FindGameObjectsWithTag",
    "OrvexEngine.GameObject::SendMessageUpwards",
    "OrvexEngine.GameObject::SendMessage",
    "OrvexEngine.GameObject::BroadcastMessage",
    "OrvexEngine.GameObject::Internal_AddComponentWithType",
    "OrvexEngine.GameObject::Internal_CreateGameObject",
    "OrvexEngine.GameObject::Find",
    nullptr,
};

// SetActive is set_active; activeInHierarchy is active.
const void* const s_OrvexEngineGameObject_IcallFuncs[] = {
    (const void*)&GameObject_CUSTOM_CreatePrimitive,
    (const void*)&GameObject_CUSTOM_GetComponent,
    (const void*)&GameObject_CUSTOM_GetComponentFastPath,
    (const void*)&GameObject_CUSTOM_GetComponentByName,
    (const void*)&GameObject_CUSTOM_GetComponentsInternal,
    (const void*)&GameObject_CUSTOM_AddComponentInternal,
    (const void*)&GameObject_Get_Custom_PropTransform,
    (const void*)&GameObject_Get_Custom_PropLayer,
    (const void*)&GameObject_Set_Custom_PropLayer,
    (const void*)&GameObject_Get_Custom_PropActive,
    (const void*)&GameObject_Set_Custom_PropActive,
    (const void*)&GameObject_CUSTOM_SetActive,
    (const void*)&GameObject_Get_Custom_PropActiveSelf,
    (const void*)&GameObject_Get_Custom_PropActiveInHierarchy,
    (const void*)&GameObject_CUSTOM_SetActiveRecursively,
    (const void*)&GameObject_Get_Custom_PropIsStatic,
    (const void*)&GameObject_Set_Custom_PropIsStatic,
    (const void*)&GameObject_Get_Custom_PropIsStaticBatchable,
    (const void*)&GameObject_Get_Custom_PropTag,
    (const void*)&GameObject_Set_Custom_PropTag,
    (const void*)&GameObject_CUSTOM_CompareTag,
    (const void*)&GameObject_CUSTOM_FindGameObjectWithTag,
    (const void*)&GameObject_CUSTOM_FindGameObjectsWithTag,
    (const void*)&GameObject_CUSTOM_SendMessageUpwards,
    (const void*)&GameObject_CUSTOM_SendMessage,
    (const void*)&GameObject_CUSTOM_BroadcastMessage,
    (const void*)&GameObject_CUSTOM_Internal_AddComponentWithType,
    (const void*)&GameObject_CUSTOM_Internal_CreateGameObject,
    (const void*)&GameObject_CUSTOM_Find,
};
static_assert(sizeof(s_OrvexEngineGameObject_IcallNames) / sizeof(s_OrvexEngineGameObject_IcallNames[0]) ==
                  sizeof(s_OrvexEngineGameObject_IcallFuncs) / sizeof(s_OrvexEngineGameObject_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

void ExportOrvexEngineComponent()
{
    RegisterInternalCalls(s_OrvexEngineComponent_IcallNames, s_OrvexEngineComponent_IcallFuncs,
                          sizeof(s_OrvexEngineComponent_IcallFuncs) /
                              sizeof(s_OrvexEngineComponent_IcallFuncs[0]));
}

void ExportOrvexEngineGameObject()
{
    RegisterInternalCalls(s_OrvexEngineGameObject_IcallNames, s_OrvexEngineGameObject_IcallFuncs,
                          sizeof(s_OrvexEngineGameObject_IcallFuncs) /
                              sizeof(s_OrvexEngineGameObject_IcallFuncs[0]));
}
