#pragma once

// Keeps the legacy Animation components due for updating: one list for the frame, one for the
// fixed step, and updates the one the time manager is in. Also installs the network state provider.

#include "Runtime/GameCode/BehaviourListNode.h"

class Animation;

class AnimationManager
{
  public:
    static void InitializeClass();
    static void CleanupClass();

    // Appends to the list of its update (fixed step when it animates physics).
    void Add(Animation& animation);
    void Update();

  private:
    List<ListNode<Animation>> m_Animations;
    List<ListNode<Animation>> m_FixedAnimations;
};

AnimationManager& GetAnimationManager();
AnimationManager* GetAnimationManagerPtr();
