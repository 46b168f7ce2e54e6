// Activation: the cached active-in-hierarchy state, the activation pass over a transform
// hierarchy with its ordered wake-up, and the manager's lists of active game objects.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Orvex
{
GameObjectManager* GameObjectManager::s_Instance = nullptr;

GameObjectManager::GameObjectManager()
{
    // An empty list is a head linked to itself, and this is the state StaticDestroy loops towards.
    m_TaggedActive.m_Prev = m_TaggedActive.m_Next = &m_TaggedActive;
    m_TaggedActive.m_Data = nullptr;
    m_UntaggedActive.m_Prev = m_UntaggedActive.m_Next = &m_UntaggedActive;
    m_UntaggedActive.m_Data = nullptr;
}

void GameObjectManager::StaticInitialize()
{
    // A second call keeps the existing manager, and with it the nodes already linked to its heads.
    if (s_Instance == nullptr)
        s_Instance = ORVEX_NEW(GameObjectManager, kMemBaseObject)();
}

void GameObjectManager::StaticDestroy()
{
    if (s_Instance == nullptr)
        return;
    // Game objects still linked must not point into the freed heads.
    GameObjectListNode* heads[2] = {&s_Instance->m_TaggedActive, &s_Instance->m_UntaggedActive};
    for (GameObjectListNode* head : heads)
    {
        // The loop relies on RemoveFromList to move head->m_Next on to the following node, until
        // the head points at itself again.
        while (head->m_Next != head)
            head->m_Next->RemoveFromList();
    }
    ORVEX_DELETE(s_Instance, kMemBaseObject);
}

GameObjectManager& GetGameObjectManager()
{
    Assert(GameObjectManager::s_Instance != nullptr);
    return *GameObjectManager::s_Instance;
}

namespace
{
::Transform* GetTransformOf(const GameObject& gameObject)
{
    return static_cast<::Transform*>(gameObject.QueryComponentTransformPtr());
}

// Wakes what a pass queued: mode 8, no consistency checks.
void RunActivationPass(GameObject& gameObject, DeactivateOperation operation)
{
    // The walk deactivates components on the spot but only queues those to be woken. They wake
    // after the whole walk, when the game objects it visited already have their new state.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    gameObject.ActivateAwakeRecursivelyInternal(operation, queue);
    queue.AwakeFromLoad(kAwakeFromLoadActivated, false);
}
} // namespace

bool GameObject::IsActive() const
{
    // 255 means not computed yet; 0 and 1 are the cached answer, valid until a pass resets it.
    if (m_IsActiveCached != 255)
        return m_IsActiveCached != 0;

    // Assets are never active in the hierarchy.
    bool active = m_IsActive && !IsPersistent();
    // Storing a provisional value before asking the parent also ends the recursion if the father
    // links form a loop: the second visit returns here from the cache.
    m_IsActiveCached = active ? 1 : 0;

    ::Transform* transform = GetTransformOf(*this);
    if (active && transform != nullptr && transform->GetParent() != nullptr)
    {
        GameObject* parent = transform->GetParent()->GetGameObjectPtr();
        if (parent != nullptr)
            active = parent->IsActive();
        m_IsActiveCached = active ? 1 : 0;
    }
    return active;
}

// Combines the m_IsActive flags from here up to the root. It reads neither the cache nor
// IsPersistent, so a persistent object can give true here and false from IsActive.
bool GameObject::IsActiveIgnoreImplicitPrefab() const
{
    const GameObject* gameObject = this;
    for (;;)
    {
        ::Transform* transform = GetTransformOf(*gameObject);
        if (transform == nullptr || transform->GetParent() == nullptr)
            return gameObject->m_IsActive;
        if (!gameObject->m_IsActive)
            return false;
        const GameObject* parent = transform->GetParent()->GetGameObjectPtr();
        if (parent == nullptr)
            return true;
        gameObject = parent;
    }
}

void GameObject::Activate()
{
    // Under an inactive parent this goes on: the flag is set and the pass runs, but the state goes
    // from 0 to 0, so no component of this game object is queued.
    if (IsActive())
        return;
    m_IsActive = true;
    RunActivationPass(*this, kDeactivateSetInactive);
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (!IsActive())
    {
        // Already inactive through itself or an ancestor, so no state below can change and no pass
        // is needed. The flag still matters: it keeps this game object inactive when the ancestor
        // is activated later.
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    RunActivationPass(*this, operation);
}

void GameObject::SetSelfActive(bool active)
{
    if (active)
    {
        if (IsActive())
            return;
        m_IsActive = true;
        RunActivationPass(*this, kDeactivateSetInactive);
    }
    else
        Deactivate(kDeactivateSetInactive);
}

void GameObject::SetActiveRecursivelyDeprecated(bool active)
{
    // All flags of the subtree are set before the single pass, so each state is computed from
    // final flags.
    MarkActiveRecursively(active);
    RunActivationPass(*this, kDeactivateSetInactive);
}

void GameObject::MarkActiveRecursively(bool active)
{
    // Without a transform there are no children to visit.
    if (::Transform* transform = GetTransformOf(*this))
    {
        // Only the flags are written here; the cached states stay old until the caller runs a
        // pass.
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                child->MarkActiveRecursively(active);
    }
    m_IsActive = active;
}

void GameObject::TransformParentHasChanged()
{
    // Never computed: nothing can have seen the old state.
    if (m_IsActiveCached == 255)
        return;
    // The cache still holds the state under the former parent. The pass compares it with the state
    // under the new one and touches components only where the two differ.
    RunActivationPass(*this, kDeactivateSetInactive);
}

void GameObject::ActivateAwakeRecursively(DeactivateOperation operation)
{
    RunActivationPass(*this, operation);
}

void GameObject::ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue)
{
    // Catches a component's Deactivate below that leads back to this game object while its
    // component list is being walked.
    if (m_IsActivating)
    {
        DebugStringToFile("GameObject is already being activated or deactivated.", 0, __FILE__, __LINE__,
                          kLogModeError, GetInstanceID());
        return;
    }
    m_IsActivating = true;

    bool changed;
    bool now;
    if (m_IsActiveCached == 255)
    {
        // With no earlier state to compare, the result counts as a change, so the components are
        // queued or deactivated either way.
        now = IsActive();
        changed = true;
    }
    else
    {
        const bool old = m_IsActiveCached != 0;
        // Without this reset IsActive would return the old value. Example: cache 1 and m_IsActive
        // just cleared give old true, now false, changed true.
        m_IsActiveCached = 255;
        now = IsActive();
        changed = old != now;
    }

    // Children first, so that deeper game objects are handled before this one; each sees this
    // game object's new state through the cache.
    if (::Transform* transform = GetTransformOf(*this))
    {
        // Children are visited even if this state did not change, since their own flags may have.
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                child->ActivateAwakeRecursivelyInternal(operation, queue);
    }

    if (changed)
    {
        // The list size is read afresh: a component's deactivation may change it.
        for (int i = 0; i < GetComponentCount(); ++i)
        {
            Component* component = GetComponentPtrAtIndex(i);
            if (component == nullptr)
                continue;
            if (now)
            {
                // The back pointer is set before queueing, so the component knows its game object
                // when it wakes.
                component->m_GameObject = this;
                queue.Add(*component, nullptr, false, kAwakeFromLoadInvalid);
            }
            else
                component->Deactivate(operation);
        }
        if (now)
            UpdateActiveGONode();
        else
            m_ActiveGONode.RemoveFromList();
    }

    // Lowered before RunActivationPass wakes the queue, so a waking component may switch this game
    // object again.
    m_IsActivating = false;
}

void GameObject::UpdateActiveGONode()
{
    // Unlinking first makes repeated calls harmless and moves the node between lists: if m_Tag
    // went from 0 to 5, it leaves the untagged list for the tagged one.
    m_ActiveGONode.RemoveFromList();
    if (!IsActive() || GameObjectManager::s_Instance == nullptr)
        return;
    GameObjectManager& manager = *GameObjectManager::s_Instance;
    // In a circular list, inserting before the head appends at the end.
    m_ActiveGONode.InsertBefore(m_Tag != 0 ? manager.m_TaggedActive : manager.m_UntaggedActive);
}
} // namespace Orvex
