/*
 * Declares a component that keeps serialized settings and clip references apart from its runtime
 * playback data: the states, the bound curves and the queue. Play, CrossFade, Blend and
 * QueueCrossFade each take either a clip name or an AnimationState, and the state is what the
 * private blend and sampling methods work on. The bound curves are the binder's output type, so
 * the code here shares the binder's indices, bind kinds and state masks.
 */
#pragma once

// The legacy Animation component: plays, cross-fades, blends, queues and stops legacy clips by name
// on its game object and the game object's descendants, one AnimationState per clip, and writes the
// blended result through the legacy curve binder.

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourListNode.h"

#include <string>
#include <vector>

class AnimationClip;
class AnimationState;
class Renderer;
class Transform;

class Animation : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Animation, Behaviour, 111)

  public:
    // The component stores, sets and returns this choice as a plain int, so the compiler does not
    // reject a number outside the enum.
    enum CullingType
    {
        kCulling_AlwaysAnimate = 0,
        kCulling_BasedOnRenderers = 1,
        kCulling_BasedOnClipBounds = 2,
        kCulling_BasedOnUserBounds = 3,
    };
    // These values travel through int parameters named mode, queueMode and playMode, so the
    // compiler cannot catch one passed in the place of another.
    enum
    {
        kStopSameLayer = 0,
        kQueuePlayMode = 1,
        kStopAll = 4,
    };
    enum
    {
        // Sizes m_ActiveAnimationStates. The state masks are ints with 32 bits, so a larger limit
        // would also need wider masks wherever each state has a bit of its own.
        kMaxActiveStates = 32,
    };
    typedef std::vector<AnimationState*> AnimationStates;

    Animation(MemLabelId label, ObjectCreationMode mode);
    ~Animation() override;

    // A member template cannot be virtual, so each concrete transfer type needs an override of its
    // own beside the Transfer template. A new transfer type means a new overload here.
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();
    static void CleanupClass();

    void BuildAnimationStates();
    bool Play(int mode);
    bool Play(const std::string& name, int mode);
    // The overloads that take a state use a reference, so a pointer obtained from GetState must be
    // known to be non-null before it is dereferenced for them.
    bool Play(AnimationState& state, int mode);
    void CrossFade(const std::string& name, float fadeLength, int mode);
    void CrossFade(AnimationState& state, float fadeLength, int mode, bool clearQueue);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode);
    AnimationState* CloneAnimation(AnimationState* state);
    void Stop();
    void Stop(AnimationState& state);
    void Stop(const std::string& name);
    void Rewind();
    void Rewind(const std::string& name);
    bool IsPlaying();
    bool IsPlaying(const std::string& name);
    bool IsPlayingLayer(int layer);
    AnimationState* GetState(const std::string& name);
    AnimationState* GetState(AnimationClip* clip);
    AnimationState* GetState(AnimationState* state);
    int GetStateCount() const { return (int)m_AnimationStates.size(); }
    // The index is not checked: it must lie from 0 to GetStateCount() - 1. A negative index turns
    // into a huge size_t in the cast.
    AnimationState* GetStateAtIndex(int index) const { return m_AnimationStates[(size_t)index]; }
    // Hands out the live vector, not a copy, so iterators into it do not survive a call that adds
    // or removes states.
    const AnimationStates& GetStates() const { return m_AnimationStates; }

    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const;
    void SetClips(const std::vector<PPtr<AnimationClip>>& clips);
    const std::vector<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    int GetClipCount() const { return (int)m_Animations.size(); }
    AnimationClip* GetClipWithNameSerialized(const std::string& name) const;
    void AddClip(AnimationClip& clip);
    void AddClip(AnimationClip& clip, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame);
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const std::string& name);

    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    // Only stores the flag; nothing starts or stops playing here.
    void SetPlayAutomatically(bool value) { m_PlayAutomatically = value; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool value);
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);
    bool IsVisible() const { return m_Visible; }
    void SetVisibleRenderers(bool visible);
    void SyncLayer(int layer);

    // Samples at the current state times without advancing them.
    void Sample();
    bool SampleDefaultClip(float time);
    void UpdateAnimation(double time);
    void SendTransformChangedToCachedTransform();

    // The weights the blend gives n states in sorted order: by a state mask, or for one bound curve.
    static void CalculateWeights(AnimationState* const* states, int count, int mask, float* weights);
    // Static, so it works on the states passed in and not on a component. Results go to the
    // caller's array, which needs room for count floats.
    static void CalculateWeightsForCurve(AnimationState* const* states, int count, int curveIndex, float* weights);

    const std::vector<BoundCurveDeprecated>& GetBoundCurves() const { return m_BoundCurves; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }
    // The node is a member of the component, so a list that links it refers to memory that ends
    // with the component.
    ListNode<Animation>& GetManagerNode() { return m_ManagerNode; }

  private:
    AnimationClip* GetClipLegacyWarning(AnimationClip* clip);
    bool HasState(AnimationState* state) const;
    void SampleInternal();
    void ValidateBoundCurves();
    void RebuildStateForEverything();
    void SortAnimationStates();
    // False when more states qualify than the optimized path holds.
    bool RebuildBoundStateMask();
    void BlendOptimized();
    void BlendGeneric();
    void BlendAdditive();
    void UpdateQueuedAnimations(bool& sampleNeeded);
    void SyncLayerTime(int layer);
    void DestroyState(size_t index);
    void CleanupBoundCurves();
    void RecomputeContainedRenderers();
    void CheckRendererVisibleState();
    void ClearContainedRenderers();
    // Being static, it has no object of its own and gets the component as an untyped pointer,
    // which must really point to an Animation.
    static void AnimationVisibilityCallback(void* animation, void* renderer, int eventKind);

    struct QueuedAnimation
    {
        int mode;
        float fadeTime;
        AnimationState* state;
    };

    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    int m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    int m_CullingType;

    bool m_Visible;
    // Has the type of the affectedRoots output of AnimationBinder::BindCurves, which lists a bound
    // transform only if no ancestor up to the root is bound too.
    std::vector<Transform*> m_AffectedRootTransforms;
    // Uses the binder's bits, which add up: position and rotation curves together give 1 + 2 = 3,
    // and scale curves on top give 11.
    int m_TransformChangedMask;
    std::vector<Renderer*> m_ContainedRenderers;
    // Entries hold raw object pointers and field addresses, which dangle once a target is
    // destroyed. That is why the destroyed-object count is remembered below.
    std::vector<BoundCurveDeprecated> m_BoundCurves;
    AnimationStates m_AnimationStates;
    // A plain array carries no length, so it has to be read together with m_ActiveStateCount.
    AnimationState* m_ActiveAnimationStates[kMaxActiveStates];
    int m_ActiveStateCount;
    int m_DirtyMask;
    UInt32 m_ValidatedDestroyedCount; // the destroyed-object count the bound targets were last checked at
    ListNode<Animation> m_ManagerNode;
    std::vector<int> m_SyncLayers;
    std::vector<QueuedAnimation> m_Queue;
};

// Poses go once with clip at time: through its Animator when it has one that takes the clip,
// else through the legacy curve binder.
void SampleAnimation(Orvex::GameObject& go, AnimationClip& clip, float time, int wrapMode);
void RegisterClass_Animation();
