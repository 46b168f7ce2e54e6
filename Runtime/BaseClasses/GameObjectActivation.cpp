// The least of activation that the component list needs: the cached active-in-hierarchy state,
// the own-flag activation and the manager's lists of active game objects. The full pass over a
// transform hierarchy (children first, the ordered wake-up queue, deactivation) extends this file.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Orvex
{
GameObjectManager* GameObjectManager::s_Instance = nullptr;

GameObjectManager::GameObjectManager()
{
    m_TaggedActive.m_Prev = m_TaggedActive.m_Next = &m_TaggedActive;
    m_TaggedActive.m_Data = nullptr;
    m_UntaggedActive.m_Prev = m_UntaggedActive.m_Next = &m_UntaggedActive;
    m_UntaggedActive.m_Data = nullptr;
}

void GameObjectManager::StaticInitialize()
{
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

bool GameObject::IsActive() const
{
    if (m_IsActiveCached != 255)
        return m_IsActiveCached != 0;
    // Assets are never active in the hierarchy. The parent chain joins with the transform.
    const bool active = m_IsActive && !IsPersistent();
    m_IsActiveCached = active ? 1 : 0;
    return active;
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    if (m_IsActivating)
    {
        DebugStringToFile("GameObject is already being activated or deactivated.", 0, __FILE__, __LINE__,
                          kLogModeError, GetInstanceID());
        return;
    }
    m_IsActivating = true;
    m_IsActive = true;
    m_IsActiveCached = 255;
    if (IsActive())
    {
        for (int i = 0; i < GetComponentCount(); ++i)
        {
            if (Component* component = GetComponentPtrAtIndex(i))
            {
                component->m_GameObject = this;
                component->AwakeFromLoad(kAwakeFromLoadActivated);
            }
        }
        UpdateActiveGONode();
    }
    m_IsActivating = false;
}

void GameObject::UpdateActiveGONode()
{
    m_ActiveGONode.RemoveFromList();
    if (!IsActive() || GameObjectManager::s_Instance == nullptr)
        return;
    GameObjectManager& manager = *GameObjectManager::s_Instance;
    m_ActiveGONode.InsertBefore(m_Tag != 0 ? manager.m_TaggedActive : manager.m_UntaggedActive);
}
} // namespace Orvex
