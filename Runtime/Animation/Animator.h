#pragma once

// The component that plays an animator controller on a game object, optionally through an avatar.
// It keeps its settings, the links to its avatar and controller and the runtime data set built
// from them, and its place in the animator manager's lists.

#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Interfaces/StateMachineBehaviourPlayer.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/kinetra/memory/Allocator.h"

#include <string>
#include <vector>

class AnimationClip;
struct AnimationClipStats;
typedef struct _MonoClass MonoClass;
class Avatar;
class Renderer;
class RuntimeAnimatorController;
class ScriptingArguments;
class VudiDoverezor;
struct StateKey;
struct StateMachineBehaviourVectorDescription;
namespace OrvexEngine
{
namespace Animation
{
struct AnimationSetBindings;
struct AnimatorGenericBindingConstant;
struct AvatarBindingConstant;
struct TransformWrite;
} // namespace Animation
} // namespace OrvexEngine
class Transform;
namespace kinetra
{
struct ValueArray;
namespace skeleton
{
struct SkeletonPose;
}
namespace animation
{
struct AvatarConstant;
struct AvatarInput;
struct AvatarOutput;
struct AvatarMemory;
struct AvatarWorkspace;
struct BlendTreeNodeConstant;
struct BlendTreeWorkspace;
struct ControllerBindingConstant;
struct ControllerConstant;
struct AnimationSetMemory;
} // namespace animation
} // namespace kinetra

class Animator : public Behaviour, public IStateMachineBehaviourSender
{
    ORVEX_DECLARE_OBJECT_CLASS(Animator, Behaviour, 95)

  public:
    enum UpdateMode
    {
        kNormal = 0,
        kAnimatePhysics = 1,
        kUnscaledTime = 2,
    };
    enum CullingMode
    {
        kCullNone = 0,
        kCullUpdateTransforms = 1,
        kCullCompletely = 2,
    };

    // The per-Animator runtime records; every pointer null when cleared.
    struct KinetraDataSet
    {
        kinetra::animation::AvatarConstant* m_AvatarConstant;
        kinetra::animation::AvatarInput* m_AvatarInput;
        kinetra::animation::AvatarOutput* m_AvatarOutput;
        kinetra::animation::AvatarMemory* m_AvatarMemory;
        kinetra::animation::AvatarWorkspace* m_AvatarWorkspace;
        const kinetra::animation::ControllerConstant* m_ControllerConstant;
        kinetra::animation::AnimationSetMemory* m_AnimationSetMemory;
        OrvexEngine::Animation::AnimatorGenericBindingConstant* m_GenericBindingConstant;
        OrvexEngine::Animation::AvatarBindingConstant* m_AvatarBindingConstant;
        OrvexEngine::Animation::AnimationSetBindings* m_AnimationSetBindings; // the controller's
        // The Animator's own Transform: the jobs and the pass's loops reach it every frame. A game
        // object's Transform can be replaced (a RectTransform added): the Animator points the set at
        // the new one when the old leaves (FollowTransform). Null, the set is not initialised.
        Transform* m_Transform;
        // The generic constant's grouped Transform writes (null when it writes curve by curve) and
        // the output values they take: the write step reads neither the constant nor the output.
        const OrvexEngine::Animation::TransformWrite* m_TransformWrites;
        // The generic constant's, which the FK step evaluates with.
        const kinetra::animation::ControllerBindingConstant* m_ControllerBindingConstant;
        const kinetra::ValueArray* m_ValuesOutput;
        UInt32 m_TransformWriteCount;
        UInt32 m_AvatarMemorySize;
        bool m_OwnsAvatarConstant;
        // Of the avatar constant, kept beside the pointers: the steps ask them every frame, and a
        // generic Animator's own constant is a block the pass need not otherwise touch.
        bool m_Humanoid;
        bool m_HasRootMotionNode;
        // The set has its Transform and the avatar memory its controller memory: what IsInitialize
        // answers without loading the memory. Kept by NoteControllerMemory wherever the memory, its
        // link or the Transform is replaced.
        bool m_Initialized;
        // Of the binding constants, which never change once made: the main thread's loops ask
        // them every frame, and the constants' lines are otherwise the write job's.
        bool m_HasTransformChanges; // the write leaves Transform changes to notify
        bool m_WritesCurves;        // the generic constant writes float or reference curves
        bool m_RootBound;           // the generic constant writes the avatar root's Transform
        // Another Animator shares the game object (only loaded data can make one: adding a second is
        // refused): both write jobs reach below the one Transform, so neither may walk it.
        bool m_SharesGameObject;
        // The Animator's root-motion members hold their rest values (zero motion), as the FK step
        // left them; only that step writes them.
        bool m_MotionAtRest;

        KinetraDataSet() { Clear(); }
        void Clear();
        void NoteControllerMemory();
        void NoteBindings();
    };

    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();
    static void CleanupClass();

    // One update pass over count Animators (the manager's passes call it).
    static void UpdateAvatars(Animator** animators, int count, float deltaTime, bool doFKMove,
                              bool doRetargetIKWrite, float unscaledDeltaTime);

    // Both passes on this Animator alone (a script's manual step; unscaled time counts as 0).
    void Update(float deltaTime);

    // One step's pieces; the pipeline runs them in order, the job ones one Animator per job.
    void InitStep(float deltaTime);
    void FKStep();
    void RetargetStep();
    void AvatarIKAndEndStep();
    void AvatarWriteStep();
    static void FKStepStatic(void* animator);
    static void AvatarIKAndEndStepStatic(void* animator);
    static void AvatarWriteStepStatic(void* animator);
    // Main thread, after the FK jobs: root motion to scripts, bodies or the Transform.
    void ApplyOnAnimatorMove();
    void ApplyOnAnimatorIK(int layerIndex);
    void ApplyBuiltinRootMotion();
    bool SupportsOnAnimatorMove() const;
    int GetLayerCount() const;

    // Layers and their states, read from the evaluation data set (main thread, between updates).
    enum StateInfoIndex
    {
        kCurrentState = 0,
        kNextState = 1,
        kExitState = 2,
    };
    bool ValidateLayerIndex(int layerIndex) const;
    bool GetAnimatorStateInfo(int layerIndex, int which, AnimatorStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int layerIndex, AnimatorTransitionInfo& info) const;
    bool GetAnimationClipState(int layerIndex, bool current, std::vector<AnimatorClipInfo>& clips);
    bool IsInTransition(int layerIndex) const;
    bool IsInTransitionInternal(int layerIndex) const;
    bool HasState(int layerIndex, int stateHash) const;
    std::string GetAnimatorStateName(int layerIndex, bool current) const;
    // The root node of the blend tree the layer plays for the state (the last state matching the
    // hash) and that tree's workspace; both left as they are when no state matches.
    void GetRootBlendTreeConstantAndWorkspace(int layerIndex, int stateHash,
                                              const kinetra::animation::BlendTreeNodeConstant*& node,
                                              kinetra::animation::BlendTreeWorkspace*& workspace) const;
    // The first layer that owns its state machine and has the state; false when none.
    static bool GetLayerAndStateIndex(const kinetra::animation::ControllerConstant* controller, UInt32 stateHash,
                                      int& layerIndex, int& stateIndex);
    std::string GetLayerName(int layerIndex) const;
    int GetLayerIndex(const std::string& name) const;
    float GetLayerWeight(int layerIndex) const;
    void SetLayerWeight(int layerIndex, float weight);
    // Jumps or cross-fades a layer (-1: the first that has the state); the next evaluation does it.
    // A normalized time of -infinity keeps a state that already plays.
    void GotoState(int layerIndex, int stateHash, float normalizedTime, float transitionDuration,
                   float transitionTime);
    void Play(int stateHash, int layerIndex, float normalizedTime) { GotoState(layerIndex, stateHash, normalizedTime, 0, 0); }
    void CrossFade(int stateHash, float transitionDuration, int layerIndex, float normalizedTime)
    {
        GotoState(layerIndex, stateHash, normalizedTime, transitionDuration, 0);
    }
    void SetLinearVelocityBlending(bool value) { m_LinearVelocityBlending = value; }
    void SetAllowConstantClipSamplingOptimization(bool value) { m_AllowConstantClipSamplingOptimization = value; }
    void SetLayersAffectMassCenter(bool value);
    bool GetLayersAffectMassCenter() const;
    bool IsOptimizable() const;
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    bool IsRootTranslationOrRotationControllerByCurves() const;
    // The controller's bindings; null without a controller.
    const OrvexEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() const;
    AnimationClipStats GetClipStats();
    std::string GetStats();
    std::string GetPerformanceHints() const;
    // The controller's clips as the evaluation indexes them (filled on first use, null for a missing one).
    const std::vector<AnimationClip*>& GetClipCache()
    {
        if (m_ClipCache.empty())
            FillClipCache();
        return m_ClipCache;
    }
    // The state machine behaviours this Animator runs whose managed class is or derives from
    // klass: the first one, or all by instance ID.
    Object* GetBehaviour(MonoClass* klass) const;
    std::vector<int> GetBehaviours(MonoClass* klass) const;
    const dynamic_array<PPtr<VudiDoverezor>>& GetBehaviourInstances() const { return m_BehaviourInstances; }
    // The controller's behaviours as this Animator's own: shared ones as they are, the others cloned.
    void SetupBehaviours(RuntimeAnimatorController& controller);
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const;
    // The behaviours of the step's pending messages that are in messageSet; true when one ran.
    bool FireBehaviours(UInt32 messageSet);
    bool FireStateBehaviour(const AnimatorStateInfo& info, int layerIndex, UInt32 messageSet);
    // The animation events of the clips this step played.
    void FireAnimationEvents();
    // The layer's current, else next, else exit state whose full path is stateHash.
    bool FindAnimatorStateInfo(int layerIndex, UInt32 stateHash, AnimatorStateInfo& info) const;
    // The state machine's sender side: behaviours of sub-state machines entered or left.
    bool IsEnabled() const override { return IsInitialize(); }
    bool SendStateMachineMessage(UInt32 stateMachinePathID, UInt32 message) override;
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool value) { m_LogWarnings = value; }
    bool GetFireEvents() const { return m_FireEvents; }
    void SetFireEvents(bool value) { m_FireEvents = value; }

    // Root motion of the last step.
    Vector3f GetDeltaPosition() const { return m_DeltaPosition; }
    Quaternionf GetDeltaRotation() const { return m_DeltaRotation; }
    Vector3f GetVelocity() const { return m_Velocity; }
    Vector3f GetAngularVelocity() const { return m_AngularVelocity; }
    Vector3f GetPivotPosition() const { return m_PivotPosition; }
    Vector3f GetTargetPosition() const { return m_TargetPosition; }
    // For a goal target, with the goal's orientation offset.
    Quaternionf GetTargetRotation() const;
    Vector3f GetAvatarPosition() const;
    Quaternionf GetAvatarRotation() const;
    void SetAvatarPosition(const Vector3f& position);
    void SetAvatarRotation(const Quaternionf& rotation);
    float GetGravityWeight() const;
    void SetApplyRootMotion(bool value);
    void SetSpeed(float speed) { m_Speed = speed; }
    // The recorder's state: 0 none, 1 playback, 2 record.
    enum RecorderMode
    {
        kRecorderOffline = 0,
        kRecorderPlayback = 1,
        kRecorderRecord = 2,
    };
    int GetRecorderMode() const { return m_RecorderMode; }
    void SetRecorderMode(int mode) { m_RecorderMode = mode; }
    // Records every update's avatar memory from now on (frameCount <= 0: without bound).
    void StartRecording(int frameCount);
    void StopRecording() { m_RecorderMode = kRecorderOffline; }
    void StartPlayback();
    void StopPlayback() { m_RecorderMode = kRecorderOffline; }
    float GetRecorderStartTime() const { return m_AvatarPlayback.StartTime(); }
    float GetRecorderStopTime() const { return m_AvatarPlayback.StopTime(); }
    float GetPlaybackTime() const { return m_RecorderMode == kRecorderPlayback ? m_PlaybackTime : -1.0f; }
    void SetPlaybackTime(float time);
    void Record(float deltaTime);
    bool IsPlayingBack() const { return IsPlayingBackOrReversed(); }
    bool IsAutoPlayingBack() const { return m_RecorderMode == kRecorderRecord && m_Speed < 0.0f; }
    // Makes the avatar memory one block of known size, as recording and playback need.
    void PrepareForPlayback();
    const AvatarPlayback& GetAvatarPlayback() const { return m_AvatarPlayback; }

    // Humanoid goals (0 left foot, 1 right foot, 2 left hand, 3 right hand), hints, look-at and
    // body, in the output pose between the animation and the IK pass; neutral values otherwise.
    bool IsHumanoidInitialized() const;
    bool ValidateGoalIndex(int goal) const;
    Vector3f GetGoalPosition(int goal) const;
    void SetGoalPosition(int goal, const Vector3f& position);
    Quaternionf GetGoalRotation(int goal) const;
    void SetGoalRotation(int goal, const Quaternionf& rotation);
    float GetGoalWeightPosition(int goal) const;
    void SetGoalWeightPosition(int goal, float weight);
    float GetGoalWeightRotation(int goal) const;
    void SetGoalWeightRotation(int goal, float weight);
    Vector3f GetHintPosition(int goal) const;
    void SetHintPosition(int goal, const Vector3f& position);
    float GetHintWeightPosition(int goal) const;
    void SetHintWeightPosition(int goal, float weight);
    void SetLookAtPosition(const Vector3f& position);
    void SetLookAtClampWeight(float weight);
    void SetLookAtBodyWeight(float weight);
    void SetLookAtHeadWeight(float weight);
    void SetLookAtEyesWeight(float weight);
    Vector3f GetBodyPosition() const;
    void SetBodyPosition(const Vector3f& position);
    Quaternionf GetBodyRotation() const;
    void SetBodyRotation(const Quaternionf& rotation);
    // The Transform of a human bone (HumanBodyBones numbering), null when there is none.
    Transform* GetBoneTransform(int humanBone);
    bool IsBoneTransform(const Transform* transform) const;
    // A muscle-clip curve (by the CRC-32 of its name) of the pose the last Sample left: true when
    // the Animator is humanoid and the curve exists; value 0 unless a sample was made.
    bool GetMuscleValue(UInt32 muscleId, float* value) const;
    Vector3f GetAvatarScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;
    float GetFeetPivotActive() const;
    void SetFeetPivotActive(float value);
    bool GetStabilizeFeet() const;
    void SetStabilizeFeet(bool value);
    float GetPivotWeight() const;
    static bool ValidateTargetIndex(int targetIndex);
    void SetTarget(int targetIndex, float targetNormalizedTime);

    // Target matching (humanoids): bends root motion so a body part reaches a place at a time.
    struct MatchTargetWeightMask
    {
        Vector3f positionXYZWeight;
        float rotationWeight;
    };
    void MatchTarget(const Vector3f& position, const Quaternionf& rotation, int targetIndex,
                     const MatchTargetWeightMask& mask, float startTime, float targetTime);
    void InterruptMatchTarget(bool completeMatch);
    bool IsInMatchTargetState() const;
    bool IsMatchingTarget() const { return m_MatchStartTime >= 0.0f; }
    float GetMatchStartTime() const { return m_MatchStartTime; }
    // The window of a match in state time n: false when a non-looping state refuses it.
    static bool MatchTargetWindow(float n, float startTime, float targetTime, bool loop, float& start,
                                  float& end);

    // Parameters by ID; each answers a GetSetValueResult code.
    enum GetSetValueResult
    {
        kParamAccessOk = 0,
        kParamTypeMismatch = 1,
        kParamNotFound = 2,
        kParamAnimatorUninitialized = 3,
        kParamDrivenByCurve = 4,
        kParamAnimatorPlayingBack = 5,
    };
    int SetFloat(int id, float value);
    int SetInteger(int id, int value);
    int SetBool(int id, bool value);
    int SetTrigger(int id) { return SetBool(id, true); }
    int ResetTrigger(int id) { return SetBool(id, false); }
    int SetFloatDamp(int id, float value, float dampTime, float deltaTime);
    int GetFloat(int id, float& value, bool useSamplingSet = false) const;
    int GetBool(int id, bool& value) const;
    int GetInteger(int id, int& value) const;
    int ParameterControlledByCurve(int id) const;
    bool HasParameter(int id) const;
    // One description per controller parameter, in order; empty when not initialised.
    std::vector<AnimatorControllerParameter> GetParameters() const;
    std::string ResolveHash(int id) const;
    void ValidateParameterID(int result, int id) const;
    void ValidateParameterString(int result, const std::string& name) const;
    // The warning of a nonzero code, empty for the codes without one.
    static std::string ParameterWarning(int result, const std::string& name);

    // Builds the evaluation data set from the avatar and the controller (active game objects only).
    void CreateObject();
    // Frees the evaluation data set and the sampling one; afterwards the Animator is not initialised.
    void ClearObject();
    // Poses the hierarchy once with clip at time through a one-clip controller the controller
    // builds; false (nothing written by the controller path) when that cannot run.
    bool Sample(AnimationClip& clip, float time);
    const KinetraDataSet& GetSamplingDataSet() const { return m_SamplingDataSet; }
    bool IsInitialize() const { return m_EvaluationDataSet.m_Initialized; }
    bool IsAvatarInitialize() const { return m_EvaluationDataSet.m_AvatarMemory != nullptr; }
    const KinetraDataSet& GetEvaluationDataSet() const { return m_EvaluationDataSet; }
    const kinetra::animation::AvatarConstant* GetAvatarConstant();
    Transform& GetAvatarRoot();
    void TransformChanged(int mask);

    // Controller and avatar are stored by instance ID; the classes behind them come later.
    int GetAvatarInstanceID() const { return m_Avatar; }
    int GetControllerInstanceID() const { return m_Controller; }
    // The controller behind the stored reference, null when it is none (or no controller).
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    Avatar* GetAvatar() const;
    bool IsLinkedToController() const { return m_ControllerUserNode.IsConnected(); }
    void SetAvatarInstanceID(int instanceID);
    void SetControllerInstanceID(int instanceID);
    void SetHasTransformHierarchy(bool value);
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    bool IsValid() const { return m_Controller != 0; }

    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode);
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    bool IsVisible() const { return m_Visible; }
    const dynamic_array<Renderer*>& GetContainedRenderers() const { return m_ContainedRenderers; }
    // A contained renderer's visibility changed; a culled Animator coming into view is updated at once.
    void SetVisibleRenderers(bool visible);
    bool IsAnyRendererVisible() const;
    // Object events of the contained renderers: 0 visible, 1 invisible, 2 destroyed.
    static void AnimatorVisibilityCallback(void* animator, void* renderer, int eventKind);
    void OnAddComponent(Orvex::Component* component);
    void OnRemoveComponent(Orvex::Component* component);
    // Points the built data sets at the game object's Transform as it is now.
    void FollowTransform();
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    float GetSpeed() const { return m_Speed; }

    bool IsInManagerList() const { return m_ManagerIndex != -1 || m_FixedManagerIndex != -1; }
    bool IsInCorrectManagerList() const;
    // Joins or leaves the manager as the controller and the enabled state ask; with a rebuild.
    void Rebind();
    void UpdateInManager();

    JobFence& GetFence() { return m_Fence; }
    // The global pose of the avatar skeleton: the output's once the write step made it global,
    // else a temporary from the default pose at the avatar root (*temporary, freed by the caller
    // through FreeGlobalSpaceSkeletonPose); null without a skeleton pose. Worker threads call it.
    const kinetra::skeleton::SkeletonPose* GetGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPose** temporary) const;
    static void FreeGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPose* temporary);

    // The manager keeps these equal to the Animator's slot in its lists; -1 none.
    int m_ManagerIndex;
    int m_FixedManagerIndex;

  private:
    template <class T> int SetValue(int id, T value);
    template <class T> int GetValue(int id, T& value) const;
    void TargetMatch();
    void SetPlaybackTimeInternal(float time);
    bool FireBehaviour(const StateKey& key, const ScriptingArguments& arguments, UInt32 messageSet);
    void DestroyBehaviourClones();
    bool IsPlayingBackOrReversed() const { return m_RecorderMode == 1 || (m_RecorderMode == 2 && m_Speed < 0.0f); }
    void SetupAvatarKinetraDataSet(kinetra::animation::AvatarConstant* constant,
                                   kinetra::memory::Allocator& allocator, KinetraDataSet& dataSet);
    // The controller's part of the data set over the avatar part; the Animator is initialised after.
    void SetupControllerKinetraDataSet(const kinetra::animation::ControllerConstant* controller,
                                       OrvexEngine::Animation::AnimationSetBindings* bindings,
                                       kinetra::memory::Allocator& allocator, KinetraDataSet& dataSet);
    // Unregisters the data set's bound objects and frees its records from allocator.
    static void DestroyKinetraDataSet(KinetraDataSet& dataSet, kinetra::memory::Allocator& allocator);
    void ClearSamplingDataSet();
    void InitializeVisibilityCulling();
    void ClearContainedRenderers();
    void RecomputeContainedRenderersRecurse(Transform& transform);

    // What the update pass's selections and main-thread loops read of every Animator each frame,
    // first: four lines from the object's start instead of seven spread over its 800 bytes.
    KinetraDataSet m_EvaluationDataSet;
    float m_Speed;
    int m_RecorderMode;
    int m_CullingMode; // serialized
    int m_UpdateMode;  // serialized
    bool m_Visible;
    bool m_ApplyRootMotion;        // serialized
    bool m_FireEvents;
    bool m_HasMultiThreadedStateMachine;
    bool m_HasTransformHierarchy;                 // serialized
    bool m_LinearVelocityBlending;                // serialized
    bool m_LogWarnings;
    bool m_AllowConstantClipSamplingOptimization; // serialized
    JobFence m_Fence;
    std::vector<AnimationClip*> m_ClipCache;
    void FillClipCache(); // the controller's clips, once the cache is found empty
    dynamic_array<PPtr<VudiDoverezor>> m_BehaviourInstances;
    int m_Avatar;     // serialized, PPtr<Avatar>
    int m_Controller; // serialized, PPtr<RuntimeAnimatorController>
    // Linked into the controller's users while the data set is built from it.
    UserListNode m_ControllerUserNode;
    UserListNode m_AvatarUserNode;
    kinetra::memory::KinetraAllocator m_Allocator;
    // Built by Sample and kept until the next one: one chain of blocks, dropped at once.
    kinetra::memory::ChainedAllocator m_SamplingAllocator;
    KinetraDataSet m_SamplingDataSet;
    std::vector<bool> m_BehaviourIsClone;
    StateMachineBehaviourPlayer m_BehaviourPlayer;
    dynamic_array<Renderer*> m_ContainedRenderers;
    float m_PlaybackDeltaTime;
    float m_PlaybackTime;
    AvatarPlayback m_AvatarPlayback;
    float m_MatchStartTime;
    int m_MatchStateID;
    bool m_CompleteMatchTarget;
    Vector3f m_MatchPosition;
    Quaternionf m_MatchRotation;
    MatchTargetWeightMask m_MatchWeightMask;
    Vector3f m_DeltaPosition;
    Quaternionf m_DeltaRotation;
    Vector3f m_Velocity;
    Vector3f m_AngularVelocity;
    Vector3f m_PivotPosition;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
};

// A character's skeleton Transforms folded into its Animator's pose: only the avatar root, the
// Transforms with components and their ancestors, and the exposed paths stay (flattened below the
// root); skinned renderers then take their matrices from the Animator. Deoptimizing rebuilds them
// from the avatar. Each does nothing unless the game object's Animator has a valid avatar and is
// in the other form.
void OptimizeTransformHierarchy(Orvex::GameObject& go, const std::string* exposedPaths, size_t count);
void DeoptimizeTransformHierarchy(Orvex::GameObject& go);
// Destroys the Transforms below go that carry nothing, keep no kept descendant and are not named
// by a keep path (or, with keepSkinnedBones, a skinned renderer's bone).
void RemoveUnnecessaryTransforms(Orvex::GameObject& go, const std::string* keepPaths, size_t count, bool keepSkinnedBones);

void RegisterClass_Animator();
