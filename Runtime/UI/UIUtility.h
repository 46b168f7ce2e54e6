#pragma once

// Small lookups the canvas code shares.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace UI
{
// The transform of a component's game object; null without one.
inline Transform* TransformOf(const Orvex::Component& component)
{
    Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}

// The live object of class T (or derived) an instance ID names, loading it when needed; null for
// 0, a destroyed object or another class.
template <class T> T* ResolveObjectByID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = PPtr<Object>(instanceID);
    return object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), T::GetClassIDStatic())
               ? static_cast<T*>(object)
               : nullptr;
}
} // namespace UI
