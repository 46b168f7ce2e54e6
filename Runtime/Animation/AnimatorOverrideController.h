#pragma once

// A controller that plays another controller's state machines with some of its clips replaced.
// It owns only the (original, override) pairs and the bindings merged over the resulting clips;
// everything else is the base controller's.

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/kinetra/memory/Allocator.h"

#include <string>

struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    // The override when it is set and loads, else the original.
    AnimationClip* GetEffectiveClip() const;
    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_OriginalClip);
        TRANSFER(m_OverrideClip);
    }
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController, 221)
    typedef dynamic_array<AnimationClipOverride> OverrideVector;

    AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    static void InitializeClass();
    static void CleanupClass() {}

    kinetra::animation::ControllerConstant* GetAsset() override;
    OrvexEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override;
    const AnimationClipVector& GetAnimationClips() const override;
    std::string StringFromID(unsigned int id) const override;
    const BehaviourVector& GetBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override;
    bool HasMultiThreadedStateMachine() const override;
    kinetra::animation::ControllerConstant* BuildCustomController(const AnimationClip& clip,
                                                                  kinetra::memory::Allocator& allocator) const override;
    AnimationClipVector GetAnimationClipsToRegister() const override { return GetOverrideClips(); }
    virtual void BuildAsset();
    virtual void ClearAsset();

    PPtr<RuntimeAnimatorController> GetAnimatorController() const { return m_Controller; }
    void SetAnimatorController(PPtr<RuntimeAnimatorController> controller);
    // The base's clips; empty without a base.
    const AnimationClipVector& GetOriginalClips() const;
    AnimationClipVector GetOverrideClips() const;
    AnimationClip* GetOriginalClip(const std::string& name) const;
    AnimationClip* GetClip(const std::string& name, bool returnEffective) const;
    AnimationClip* GetClip(PPtr<AnimationClip> clip, bool returnEffective) const;
    void SetClip(const std::string& name, PPtr<AnimationClip> overrideClip);
    void SetClip(PPtr<AnimationClip> originalClip, PPtr<AnimationClip> overrideClip);
    // Drops the pairs that can no longer take effect.
    void PerformOverrideClipListCleanup();
    void OnInvalidateAnimatorController();
    const OverrideVector& GetOverrides() const { return m_Clips; }

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    // The base when it loads and is not this controller or a chain through it too deep to follow.
    RuntimeAnimatorController* Base() const;
    // The first entry whose original is clip, null when none.
    const AnimationClipOverride* FindEntry(const AnimationClip* clip) const;

    PPtr<RuntimeAnimatorController> m_Controller;
    OverrideVector m_Clips;
    OrvexEngine::Animation::AnimationSetBindings* m_AnimationSetBindings;
    kinetra::memory::KinetraAllocator m_Allocator;
    UserListNode m_BaseControllerNode;
    mutable AnimationClipVector m_EffectiveClips;
};

void RegisterClass_AnimatorOverrideController();
