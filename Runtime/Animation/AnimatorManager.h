#pragma once

// The Animators that are updated each frame (normal and unscaled-time update modes) and each fixed
// step (animate physics), and the four frame-loop passes over them.

#include "Runtime/Utilities/dynamic_array.h"

class Animator;

// The time values one pass reads.
struct AnimatorPassTime
{
    float deltaTime;      // the current delta time
    float fixedDeltaTime; // the fixed time step
    float timeScale;
    double unscaledDeltaTime; // real time since the previous frame
};

// The update pipeline's entry: one pass over count Animators.
typedef void AnimatorUpdateAvatarsFunc(Animator** animators, int count, float deltaTime, bool doFKMove,
                                       bool doRetargetIKWrite, float unscaledDeltaTime);

class AnimatorManager
{
  public:
    AnimatorManager();
    virtual ~AnimatorManager() {}

    // Slot order of the frame loop's passes.
    virtual void FixedUpdateFKMove();
    virtual void FixedUpdateRetargetIKWrite();
    virtual void UpdateFKMove();
    virtual void UpdateRetargetIKWrite();

    void AddAnimator(Animator& animator);
    void RemoveAnimator(Animator& animator);

    // The passes with the times given rather than the time manager's.
    void RunFixedPass(const AnimatorPassTime& time, bool doFKMove, bool doRetargetIKWrite);
    void RunPass(const AnimatorPassTime& time, bool doFKMove, bool doRetargetIKWrite);

    const dynamic_array<Animator*>& GetAnimators() const { return m_Animators; }
    const dynamic_array<Animator*>& GetFixedAnimators() const { return m_FixedAnimators; }

    // The update pipeline the passes call (Animator::UpdateAvatars unless replaced).
    AnimatorUpdateAvatarsFunc* m_UpdateAvatars;

    static void InitializeClass();
    static void CleanupClass();

  private:
    dynamic_array<Animator*> m_Animators;      // update modes 0 and 2
    dynamic_array<Animator*> m_FixedAnimators; // update mode 1
};

// The normal passes' test: time moves, or the game is paused by time scale while real time goes on.
bool ShouldUpdateAnimator(float deltaTime, float timeScale, double unscaledDeltaTime);

// Null outside Animator::InitializeClass .. CleanupClass.
AnimatorManager* GetAnimatorManagerPtr();
AnimatorManager& GetAnimatorManager();
