// The repair of loaded component lists and the rule that a game object has exactly one transform.

#include "Runtime/BaseClasses/GameObjectConsistency.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <string>

namespace Orvex
{
namespace
{
// Entries of this class ID can only come from stored data; they are dropped without a message.
const int kSilentlyDroppedClassID = 17;
const int kHideFlagsOfForeignComponent = 61;

bool IsTransformComponent(const Component* component)
{
    if (component == nullptr)
        return false;
    const int classID = component->GetClassID();
    return classID == kTransformClassID || classID == kRectTransformClassID;
}

int InstanceIDOf(const Component* component)
{
    return component != nullptr ? component->GetInstanceID() : 0;
}

void LogRepair(const std::string& message, const GameObject& gameObject)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, gameObject.GetInstanceID());
}
} // namespace

void MergeTransformComponents(::Transform& kept, ::Transform& removed, bool copyLocalValues)
{
    kept.m_HasTransformChangedListener = removed.m_HasTransformChangedListener;

    // Links between the two transforms themselves (bad data) must neither point at the one about
    // to be destroyed nor turn into a cycle.
    if (kept.m_Father == &removed)
        kept.m_Father = nullptr;
    if (removed.m_Father == &kept)
    {
        kept.ClearChild(&removed);
        removed.m_Father = nullptr;
    }

    if (::Transform* parent = removed.m_Father)
    {
        removed.m_Father = nullptr;
        ::Transform::iterator place = parent->Find(&removed);
        if (kept.m_Father != nullptr)
            parent->ClearChild(&removed);
        else
        {
            if (place != parent->end())
                *place = &kept;
            else
                parent->m_Children.push_back(&kept);
            kept.m_Father = parent;
        }
    }
    // Removed's father may lie below kept: the walks below and the messages that follow the merge
    // go up from kept.
    kept.BreakFatherCycle();

    for (::Transform* child : removed.m_Children)
    {
        if (child == nullptr || kept.Find(child) != kept.end())
            continue;
        // An ancestor of kept cannot become its child; it is left a root.
        if (IsChildOrSameTransform(kept, *child))
        {
            if (child->m_Father == &removed)
                child->m_Father = nullptr;
            continue;
        }
        child->m_Father = &kept;
        kept.m_Children.push_back(child);
    }
    removed.m_Children.clear_dealloc();

    if (!copyLocalValues)
        return;
    kept.m_LocalPosition = removed.m_LocalPosition;
    if (kept.GetClassID() == kRectTransformClassID)
    {
        const Vector3f& position = kept.m_LocalPosition;
        static_cast<UI::RectTransform&>(kept).SetAnchoredPosition(Vector2f(position.x, position.y));
    }
    kept.m_LocalRotation = removed.m_LocalRotation;
    kept.m_LocalScale = removed.m_LocalScale;
    kept.m_PendingChanges |= kChangedPosition | kChangedRotation | kChangedScale;
    kept.RecalculateLocalScaleType();
}

bool GameObject::EnsureUniqueTransform(bool laterTransformWins, bool evenIfPersistent)
{
    ::Transform* kept = nullptr;
    int count = 0;
    bool replaced = false;
    for (int i = 0; i < GetComponentCount();)
    {
        Component* component = GetComponentPtrAtIndex(i);
        if (!IsTransformComponent(component))
        {
            ++i;
            continue;
        }
        ++count;
        ::Transform* other = static_cast<::Transform*>(component);
        if (kept == nullptr)
        {
            kept = other;
            ++i;
            continue;
        }
        if (!evenIfPersistent && IsPersistent())
            return false;

        if (replaced || other->GetClassID() == kept->GetClassID())
        {
            MergeTransformComponents(*kept, *other, false);
            RemoveComponentAtIndex(i);
            DestroySingleObject(other);
            continue; // the next entry moved into place i
        }
        if (kept->GetClassID() == kRectTransformClassID && !laterTransformWins)
        {
            MergeTransformComponents(*kept, *other, true);
            RemoveComponentAtIndex(i);
            DestroySingleObject(other);
            replaced = true;
            continue;
        }
        // The later one wins: kept's entry lies before i, so other moves to i - 1.
        MergeTransformComponents(*other, *kept, true);
        RemoveComponentAtIndex(GetComponentIndex(kept));
        DestroySingleObject(kept);
        replaced = true;
        kept = other;
    }

    if (kept != nullptr)
    {
        const int index = GetComponentIndex(kept);
        if (index > 0)
            SwapComponents(0, index);
        return count == 1;
    }

    LogRepair("Transform component could not be found on game object. Adding one!", *this);
    Component* added =
        AddComponentUnchecked(*this, kTransformClassID, static_cast<MonoScript*>(nullptr), nullptr);
    // The transform goes first, wherever adding it left it.
    const int index = GetComponentIndex(added);
    if (index > 0)
        SwapComponents(0, index);
    return false;
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    Container& list = m_Component;

    // Entries naming the same component (missing ones all count as instance ID 0).
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int instanceID = InstanceIDOf(list[i].component);
        for (size_t j = i + 1; j < list.size();)
        {
            if (InstanceIDOf(list[j].component) != instanceID)
            {
                ++j;
                continue;
            }
            LogRepair(
                Format("Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                       GetClassName().c_str(), GetName(), Object::ClassIDToString(list[i].classID).c_str()),
                *this);
            list.erase(list.begin() + j);
        }
    }

    // Components that are neither loaded nor loadable.
    for (size_t i = 0; i < list.size();)
    {
        const int instanceID = InstanceIDOf(list[i].component);
        if (IsObjectAvailable(instanceID))
        {
            ++i;
            continue;
        }
        const int classID = list[i].classID;
        list.erase(list.begin() + i);
        if (classID == kSilentlyDroppedClassID)
        {
            if (instanceID != 0)
                DestroyWithoutLoadingButDontDestroyFromFile(instanceID);
        }
        else
            LogRepair(Format("Component %s could not be loaded when loading game object. Cleaning up!",
                             Object::ClassIDToString(classID).c_str()),
                      *this);
    }

    // The stored class IDs follow the components' actual classes.
    for (ComponentPair& pair : list)
    {
        if (pair.component != nullptr)
            pair.classID = pair.component->GetClassID();
    }

    // Every listed component points back at this game object.
    for (size_t i = 0; i < list.size();)
    {
        Component* component = list[i].component;
        const std::string& className = Object::ClassIDToString(list[i].classID);
        if (component == nullptr)
        {
            LogRepair("Failed to load component (" + className + ")! Removing it!", *this);
            list.erase(list.begin() + i);
            continue;
        }
        if (component->m_GameObject == nullptr)
        {
            component->m_GameObject = this;
            LogRepair("Component (" + className + ") has a broken GameObject reference. Fixing!", *this);
        }
        else if (component->m_GameObject != this)
        {
            component->SetHideFlags(kHideFlagsOfForeignComponent);
            LogRepair("Failed to load component (" + className + ")! Removing it!", *this);
            list.erase(list.begin() + i);
            continue;
        }
        ++i;
    }

    int transformCount = 0;
    for (const ComponentPair& pair : list)
    {
        if (IsTransformComponent(pair.component))
            ++transformCount;
    }
    if (!EnsureUniqueTransform(false, false) && transformCount > 1)
    {
        if (IsPersistent())
            LogRepair(
                "Prefab has multiple Transform components! Removing them automatically would not be safe.",
                *this);
        else
            LogRepair("GameObject has multiple Transform components! Merged into single one.", *this);
    }

    SetSupportedMessagesDirty();
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = m_GameObject;
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) != -1)
        return;
    ErrorStringObject(Format("CheckConsistency: GameObject does not reference component %s. Fixing.",
                             GetClassName().c_str()),
                      gameObject);
    ::Transform* existing = IsTransformComponent(this) ? gameObject->QueryComponentTransform() : nullptr;
    if (existing == nullptr || existing == this)
    {
        gameObject->AddComponentInternal(this);
        return;
    }
    // A game object keeps one transform, or destroying it leaves the other's hierarchy links
    // behind. The one the file ties to it takes over the links of the one it has (made when its
    // list named none), which goes.
    ::Transform& claimed = static_cast<::Transform&>(*this);
    MergeTransformComponents(claimed, *existing, false);
    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(existing));
    gameObject->AddComponentInternal(this);
    const int index = gameObject->GetComponentIndex(this);
    if (index > 0)
        gameObject->SwapComponents(0, index);
    DestroySingleObject(existing);
}
} // namespace Orvex
