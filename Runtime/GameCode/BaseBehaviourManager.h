#pragma once

#include "Runtime/GameCode/BehaviourListNode.h"

#include <map>
#include <utility>

class Behaviour;

typedef ListNode<Behaviour> BehaviourListNode;

// Runs registered behaviours once per pass: one queue per execution-order value, queues in
// ascending order, members of a queue in the order they joined it. Behaviours may join and leave
// any queue during a pass; one that joins is first run in the next pass. Main thread only.
class BaseBehaviourManager
{
  public:
    typedef List<BehaviourListNode> BehaviourList;
    // (active list, pending list) of one execution order.
    typedef std::pair<BehaviourList*, BehaviourList*> Lists;
    typedef std::map<int, Lists> ListsMap;

    BaseBehaviourManager();
    // Frees the list heads; nodes still linked stay linked among themselves.
    virtual ~BaseBehaviourManager();

    virtual void Update() = 0;

    // Moves the node, from whatever list holds it, to the pending list of that order.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    void RemoveBehaviour(BehaviourListNode& node);
    // Appends every pending list to its active list, in ascending order.
    void IntegrateLists();

    const ListsMap& GetLists() const { return m_Lists; }

  protected:
    // One pass calling Method on every member.
    template <void (Behaviour::*Method)()> void CommonUpdate();

    ListsMap m_Lists;

  private:
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
};

// Calls Update.
class BehaviourManager : public BaseBehaviourManager
{
  public:
    void Update() override;
};

// Calls FixedUpdate, once per fixed-time step.
class FixedBehaviourManager : public BaseBehaviourManager
{
  public:
    void Update() override;
};

// Calls LateUpdate.
class LateBehaviourManager : public BaseBehaviourManager
{
  public:
    void Update() override;
};

// A further list calling Update, run later in the frame.
class UpdateManager : public BaseBehaviourManager
{
  public:
    void Update() override;
};

// The global managers; null outside the lifetime of the Behaviour class.
BehaviourManager* GetBehaviourManager();
FixedBehaviourManager* GetFixedBehaviourManager();
LateBehaviourManager* GetLateBehaviourManager();
UpdateManager* GetUpdateManager();

// Each creates its manager into the global, or destroys it and clears the global.
void CreateInstanceBehaviourManager();
void CreateInstanceFixedBehaviourManager();
void CreateInstanceLateBehaviourManager();
void CreateInstanceUpdateManager();
void ReleaseInstanceBehaviourManager();
void ReleaseInstanceFixedBehaviourManager();
void ReleaseInstanceLateBehaviourManager();
void ReleaseInstanceUpdateManager();
