/*
 * Drives the legacy Animation components from the player loop and copies their state records to
 * and from the network. Both loop callbacks run the same Update, which asks the time manager which
 * of the two lists is due. InitializeClass has to run before GetAnimationManager is dereferenced,
 * and CleanupClass ends that period.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IAnimationStateNetworkProvider.h"

#include <cmath>

namespace
{
AnimationManager* gManager = nullptr;

void UpdateLegacyAnimations()
{
    // CleanupClass leaves the loop callbacks installed, so a call after it must find a null
    // manager and do nothing.
    if (gManager != nullptr)
        gManager->Update();
}

class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
  public:
    int GetNetworkAnimationStateCount(Animation& animation) override
    {
        animation.BuildAnimationStates();
        return animation.GetStateCount();
    }
    void GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* out, int count) override
    {
        animation.BuildAnimationStates();
        // Entries of out past the local state count stay unwritten; with count 8 and 5 states,
        // only out[0] to out[4] are filled.
        count = std::min(count, animation.GetStateCount());
        for (int i = 0; i < count; ++i)
        {
            const AnimationState& state = *animation.GetStateAtIndex(i);
            out[i].enabled = state.GetEnabled();
            out[i].weight = state.GetWeight();
            out[i].time = (float)state.GetTime();
        }
    }
    // The records come from a remote peer: no more than the local states, and only finite values.
    void SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* in, int count) override
    {
        animation.BuildAnimationStates();
        count = std::min(count, animation.GetStateCount());
        // Records match states by position, not by name. Weight and time are checked separately: a
        // NaN weight with time 1.5 keeps the old weight but still applies the time.
        for (int i = 0; i < count; ++i)
        {
            AnimationState& state = *animation.GetStateAtIndex(i);
            state.SetEnabled(in[i].enabled);
            if (std::isfinite(in[i].weight))
                state.SetWeight(in[i].weight);
            if (std::isfinite(in[i].time))
                state.SetTime(in[i].time);
        }
    }
};
AnimationStateNetworkProvider* gProvider = nullptr;
} // namespace

void AnimationManager::InitializeClass()
{
    if (gManager == nullptr)
        gManager = new AnimationManager();
    gPlayerLoopCallbacks.LegacyAnimationUpdate = UpdateLegacyAnimations;
    gPlayerLoopCallbacks.LegacyFixedAnimationUpdate = UpdateLegacyAnimations;
    if (gProvider == nullptr)
        gProvider = new AnimationStateNetworkProvider();
    SetIAnimationStateNetworkProvider(gProvider);
}

void AnimationManager::CleanupClass()
{
    if (gManager != nullptr)
    {
        gManager->m_Animations.clear();
        gManager->m_FixedAnimations.clear();
        delete gManager;
        gManager = nullptr;
    }
    // Withdrawn before the delete, so the interface does not point at a freed provider.
    SetIAnimationStateNetworkProvider(nullptr);
    delete gProvider;
    gProvider = nullptr;
}

AnimationManager& GetAnimationManager()
{
    return *gManager;
}

AnimationManager* GetAnimationManagerPtr()
{
    return gManager;
}

// The physics flag is read only here. Update returns a node to the list it came from, so a changed
// flag takes effect at the next Add.
void AnimationManager::Add(Animation& animation)
{
    (animation.GetAnimatePhysics() ? m_FixedAnimations : m_Animations).push_back(animation.GetManagerNode());
}

void AnimationManager::Update()
{
    TimeManager* timeManager = GetTimeManagerPtr();
    if (timeManager == nullptr)
        return;
    const double time = timeManager->GetCurTime();
    List<ListNode<Animation>>& list = timeManager->IsUsingFixedTimeStep() ? m_FixedAnimations : m_Animations;
    // A local copy: components that leave or join during their own update are updated once at most.
    List<ListNode<Animation>> pending;
    pending.append(list);
    while (!pending.empty())
    {
        ListNode<Animation>& node = pending.front();
        // The node is requeued before its update and not touched afterwards, so UpdateAnimation
        // may unlink it or move it to the other list.
        node.RemoveFromList();
        list.push_back(node);
        node.GetData()->UpdateAnimation(time);
    }
}
