/*
 * Keeps two lists of Animators and hands one whole list to the update pipeline each time the frame
 * loop calls in. The four callbacks forward to the single manager, which reads the clock, tests
 * whether time moved and then makes one call through m_UpdateAvatars. Each Animator stores its own
 * slot in its list, so the lists and those stored indices must change together. The manager has to
 * exist before the callbacks are installed and must outlive them.
 */
#include "Runtime/Animation/AnimatorManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Input/TimeManager.h"

#include <cmath>
#include <new>

namespace
{
AnimatorManager* s_Manager = nullptr;

// Without a time manager no time passes, so no pass runs.
AnimatorPassTime CurrentPassTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return {0.0f, 0.0f, 1.0f, 0.0};
    return {time->GetDeltaTime(), time->GetFixedDeltaTime(), time->GetTimeScale(),
            time->GetUnscaledDeltaTime()};
}

void AnimatorFixedUpdateRetargetIKWrite()
{
    GetAnimatorManager().FixedUpdateRetargetIKWrite();
}
void AnimatorUpdateRetargetIKWrite()
{
    GetAnimatorManager().UpdateRetargetIKWrite();
}
void AnimatorUpdateFKMove()
{
    GetAnimatorManager().UpdateFKMove();
}
void AnimatorFixedUpdateFKMove()
{
    GetAnimatorManager().FixedUpdateFKMove();
}

// Removes in constant time by moving the last entry into the hole, so list order is not kept. With
// four entries and index 1, entry 3 moves to slot 1 and its stored index becomes 1. The index
// parameter refers to the removed Animator's own field, where -1 means not listed.
void SwapRemove(dynamic_array<Animator*>& list, int& index, bool fixedList)
{
    if (index == -1)
        return;
    Animator* last = list.back();
    list[(size_t)index] = last;
    if (fixedList)
        last->m_FixedManagerIndex = index;
    else
        last->m_ManagerIndex = index;
    // This reset must follow the write to the last entry's index: when the removed Animator is
    // itself the last, both are the same field and -1 has to win.
    index = -1;
    list.pop_back();
}
} // namespace

// With a time scale of 0, a delta of 0 and 0.016 real seconds this is true; with a time scale of 1
// and a delta of 0 it is false.
bool ShouldUpdateAnimator(float deltaTime, float timeScale, double unscaledDeltaTime)
{
    return deltaTime > 0.0f || (std::fabs(timeScale) <= 0.000001f && unscaledDeltaTime > 0.0);
}

AnimatorManager::AnimatorManager()
    : m_UpdateAvatars(Animator::UpdateAvatars)
    , m_Animators(kMemDynamicArray)
    , m_FixedAnimators(kMemDynamicArray)
{
}

// The update mode is read only here, so an Animator whose mode changes stays in its old list until
// it is removed and added again. It must be in neither list on entry, because the stored index is
// the only record of its slot.
void AnimatorManager::AddAnimator(Animator& animator)
{
    Orvex::GameObject* gameObject = animator.GetGameObjectPtr();
    if (!animator.GetEnabled() || gameObject == nullptr || !gameObject->IsActive() || !animator.IsValid())
        return;
    if (animator.GetUpdateMode() == Animator::kAnimatePhysics)
    {
        animator.m_FixedManagerIndex = (int)m_FixedAnimators.size();
        m_FixedAnimators.push_back(&animator);
    }
    else
    {
        animator.m_ManagerIndex = (int)m_Animators.size();
        m_Animators.push_back(&animator);
    }
}

// Tries both lists, so it works whatever the update mode is by now and does nothing for an
// Animator that is not listed.
void AnimatorManager::RemoveAnimator(Animator& animator)
{
    SwapRemove(m_Animators, animator.m_ManagerIndex, false);
    SwapRemove(m_FixedAnimators, animator.m_FixedManagerIndex, true);
}

void AnimatorManager::RunFixedPass(const AnimatorPassTime& time, bool doFKMove, bool doRetargetIKWrite)
{
    // A NaN step is not exactly 0, so it runs.
    if (m_FixedAnimators.empty() || time.fixedDeltaTime == 0.0f)
        return;
    m_UpdateAvatars(m_FixedAnimators.data(), (int)m_FixedAnimators.size(), time.fixedDeltaTime, doFKMove,
                    doRetargetIKWrite, 0.0f);
}

void AnimatorManager::RunPass(const AnimatorPassTime& time, bool doFKMove, bool doRetargetIKWrite)
{
    if (m_Animators.empty() || !ShouldUpdateAnimator(time.deltaTime, time.timeScale, time.unscaledDeltaTime))
        return;
    m_UpdateAvatars(m_Animators.data(), (int)m_Animators.size(), time.deltaTime, doFKMove, doRetargetIKWrite,
                    (float)time.unscaledDeltaTime);
}

void AnimatorManager::FixedUpdateFKMove()
{
    RunFixedPass(CurrentPassTime(), true, false);
}
void AnimatorManager::FixedUpdateRetargetIKWrite()
{
    RunFixedPass(CurrentPassTime(), false, true);
}
void AnimatorManager::UpdateFKMove()
{
    RunPass(CurrentPassTime(), true, false);
}
void AnimatorManager::UpdateRetargetIKWrite()
{
    RunPass(CurrentPassTime(), false, true);
}

void AnimatorManager::InitializeClass()
{
    // Placement construction into aligned memory is why CleanupClass calls the destructor by hand
    // before freeing.
    void* memory = ORVEX_MALLOC_ALIGNED(kMemAnimation, sizeof(AnimatorManager), alignof(AnimatorManager));
    s_Manager = new (memory) AnimatorManager();
    gPlayerLoopCallbacks.AnimatorFixedUpdateRetargetIKWrite = AnimatorFixedUpdateRetargetIKWrite;
    gPlayerLoopCallbacks.AnimatorUpdateRetargetIKWrite = AnimatorUpdateRetargetIKWrite;
    gPlayerLoopCallbacks.AnimatorUpdateFKMove = AnimatorUpdateFKMove;
    gPlayerLoopCallbacks.AnimatorFixedUpdateFKMove = AnimatorFixedUpdateFKMove;
}

void AnimatorManager::CleanupClass()
{
    // The frame loop must not reach a freed manager.
    gPlayerLoopCallbacks.AnimatorFixedUpdateRetargetIKWrite = nullptr;
    gPlayerLoopCallbacks.AnimatorUpdateRetargetIKWrite = nullptr;
    gPlayerLoopCallbacks.AnimatorUpdateFKMove = nullptr;
    gPlayerLoopCallbacks.AnimatorFixedUpdateFKMove = nullptr;
    if (s_Manager == nullptr)
        return;
    s_Manager->~AnimatorManager();
    ORVEX_FREE(kMemAnimation, s_Manager);
    s_Manager = nullptr;
}

AnimatorManager* GetAnimatorManagerPtr()
{
    return s_Manager;
}

// Callers must be between InitializeClass and CleanupClass, since the pointer is dereferenced
// untested.
AnimatorManager& GetAnimatorManager()
{
    return *s_Manager;
}
