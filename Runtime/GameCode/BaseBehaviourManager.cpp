#include "Runtime/GameCode/BaseBehaviourManager.h"

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ReadAhead.h"

namespace
{
BehaviourManager* s_instanceBehaviourManager = nullptr;
FixedBehaviourManager* s_instanceFixedBehaviourManager = nullptr;
LateBehaviourManager* s_instanceLateBehaviourManager = nullptr;
UpdateManager* s_instanceUpdateManager = nullptr;

template <class T> void CreateInstance(T*& instance)
{
    Assert(instance == nullptr);
    if (instance == nullptr)
        instance = new T();
}

// The global is cleared so that nothing reaches the freed manager.
template <class T> void ReleaseInstance(T*& instance)
{
    delete instance;
    instance = nullptr;
}
} // namespace

BaseBehaviourManager::BaseBehaviourManager() {}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (ListsMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        delete it->second.first;
        delete it->second.second;
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    ListsMap::iterator it = m_Lists.find(executionOrder);
    if (it == m_Lists.end())
    {
        BehaviourList* active = new BehaviourList();
        BehaviourList* pending = new BehaviourList();
        if (active == nullptr || pending == nullptr)
        {
            delete active;
            delete pending;
            node.RemoveFromList();
            return;
        }
        it = m_Lists.insert(ListsMap::value_type(executionOrder, Lists(active, pending))).first;
    }
    node.RemoveFromList();
    it->second.second->push_back(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (ListsMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        it->second.first->append(*it->second.second);
}

template <void (Behaviour::*Method)()> void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();

    // Map iterators survive insertions, so a key added during the pass is visited when it sorts
    // after the current one.
    for (ListsMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        BehaviourList& active = *it->second.first;
        // Each member goes back to the active list just before its call: one that leaves during
        // the pass is simply unlinked, one that joins lands in the pending list.
        BehaviourList remaining;
        remaining.append(active);
        while (!remaining.empty())
        {
            BehaviourListNode& node = remaining.front();
            active.push_back(node);
            Behaviour* behaviour = node.GetData();
            // Fetch the next behaviour while this one runs: the behaviours lie scattered, and each
            // call would otherwise start by waiting for its node (relinked first) and then for the
            // lines its call reads (table pointer, managed instance and game object pointers, flags).
            BehaviourListNode* next = remaining.begin_node();
            __builtin_prefetch(next, 1);
            FetchOwnerOfNext(next, &node, behaviour, 2);
            (behaviour->*Method)();
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

BehaviourManager* GetBehaviourManager()
{
    return s_instanceBehaviourManager;
}

FixedBehaviourManager* GetFixedBehaviourManager()
{
    return s_instanceFixedBehaviourManager;
}

LateBehaviourManager* GetLateBehaviourManager()
{
    return s_instanceLateBehaviourManager;
}

UpdateManager* GetUpdateManager()
{
    return s_instanceUpdateManager;
}

void CreateInstanceBehaviourManager()
{
    CreateInstance(s_instanceBehaviourManager);
}

void CreateInstanceFixedBehaviourManager()
{
    CreateInstance(s_instanceFixedBehaviourManager);
}

void CreateInstanceLateBehaviourManager()
{
    CreateInstance(s_instanceLateBehaviourManager);
}

void CreateInstanceUpdateManager()
{
    CreateInstance(s_instanceUpdateManager);
}

void ReleaseInstanceBehaviourManager()
{
    ReleaseInstance(s_instanceBehaviourManager);
}

void ReleaseInstanceFixedBehaviourManager()
{
    ReleaseInstance(s_instanceFixedBehaviourManager);
}

void ReleaseInstanceLateBehaviourManager()
{
    ReleaseInstance(s_instanceLateBehaviourManager);
}

void ReleaseInstanceUpdateManager()
{
    ReleaseInstance(s_instanceUpdateManager);
}
