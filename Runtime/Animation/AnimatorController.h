#pragma once

// The authored controller asset: the controller constant as one position-independent blob in the
// controller's own chained allocator, the table of strings naming its identifiers, its clips and
// its state machine behaviours with their placement on states. Read once, never edited after.

#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include <map>
#include <string>

class AnimatorController : public RuntimeAnimatorController
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, 91)
    typedef std::map<UInt32, std::string> TOSMap;

    AnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorController() override;

    static void InitializeClass();
    static void CleanupClass() {}

    kinetra::animation::ControllerConstant* GetAsset() override { return m_Controller; }
    OrvexEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override
    {
        return m_AnimationSetBindings;
    }
    const AnimationClipVector& GetAnimationClips() const override { return m_AnimationClips; }
    std::string StringFromID(unsigned int id) const override;
    const BehaviourVector& GetBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool HasMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    AnimationClipVector GetAnimationClipsToRegister() const override { return m_AnimationClips; }

    // Links the clips and builds the bindings, once.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The users are told first, then the blob, the bindings and the lists go.
    void ClearAsset();
    void MainThreadCleanup() override;
    void CheckConsistency() override {}
    void OnInvalidateAnimatorController();

    // What a writer stores (the engine's own asset writer and the tests fill these).
    AnimationClipVector& GetAnimationClipsForWrite() { return m_AnimationClips; }
    BehaviourVector& GetBehavioursForWrite() { return m_StateMachineBehaviours; }
    StateMachineBehaviourVectorDescription& GetDescriptionForWrite()
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    TOSMap& GetTOS() { return m_TOS; }
    void SetMultiThreadedStateMachine(bool value) { m_MultiThreadedStateMachine = value; }
    kinetra::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    // The constant must live in GetAllocator(); size is what a reader reserves for it.
    void SetAsset(kinetra::animation::ControllerConstant* constant, UInt32 size);
    UInt32 GetControllerSize() const { return m_ControllerSize; }

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    template <class TransferFunction> void TransferConstant(TransferFunction& transfer);
    template <class TransferFunction> void TransferBehaviours(TransferFunction& transfer, const char* name);
    // After a read: a failed read or a constant whose references leave its arrays is dropped.
    void CheckReadConstant(bool failed);
    // Every range lies inside the behaviour indices.
    bool BehaviourRangesValid() const;
    void FreeAsset();

    kinetra::memory::ChainedAllocator m_Allocator;
    kinetra::animation::ControllerConstant* m_Controller;
    OrvexEngine::Animation::AnimationSetBindings* m_AnimationSetBindings;
    UInt32 m_ControllerSize;
    TOSMap m_TOS;
    AnimationClipVector m_AnimationClips;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    BehaviourVector m_StateMachineBehaviours;
    bool m_MultiThreadedStateMachine;
};

namespace kinetra
{
namespace animation
{
// Every index, count and link of a constant read from a file stays inside its arrays; error says
// what does not.
bool ControllerConstantIsValid(const ControllerConstant& constant, UInt32 clipCount, const char** error);
} // namespace animation
} // namespace kinetra

void RegisterClass_AnimatorController();
