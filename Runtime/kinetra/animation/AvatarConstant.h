#pragma once
// What an animator plays (the avatar and controller constants) and the per-animator records the
// evaluation steps read and write: input, memories kept between steps, workspaces rebuilt each
// step, and the output.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/human/HumanPose.h"
#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/memory/Allocator.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <cstddef>
#include <type_traits>

class SafeBinaryRead;
class StateMachineBehaviourPlayer;

namespace kinetra
{
struct ValueArrayConstant;
struct ValueArray;
struct ValueArrayMask;

namespace statemachine
{
struct StateMachineConstant;
struct StateMachineMemory;
struct StateMachineWorkspace;
struct StateMachineOutput;
struct GotoStateRequest;
} // namespace statemachine

namespace animation
{
struct AnimationSet;
struct MotionOutput;

struct alignas(16) AvatarConstant
{
    OffsetPtr<skeleton::Skeleton> m_AvatarSkeleton; // node 0 is the avatar root
    OffsetPtr<skeleton::SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<skeleton::SkeletonPose> m_DefaultPose;
    UInt32 m_SkeletonNameIDCount;
    OffsetPtr<UInt32> m_SkeletonNameIDArray;
    OffsetPtr<human::Human> m_Human; // null for a generic avatar
    UInt32 m_HumanSkeletonIndexCount;
    OffsetPtr<SInt32> m_HumanSkeletonIndexArray; // human node to avatar node
    UInt32 m_HumanSkeletonReverseIndexCount;
    OffsetPtr<SInt32> m_HumanSkeletonReverseIndexArray; // avatar node to human node
    SInt32 m_RootMotionBoneIndex;
    math::xform m_RootMotionBoneX;
    OffsetPtr<skeleton::Skeleton> m_RootMotionSkeleton; // root to root-motion bone, the bone last
    OffsetPtr<skeleton::SkeletonPose> m_RootMotionSkeletonPose;
    UInt32 m_RootMotionSkeletonIndexCount;
    OffsetPtr<SInt32> m_RootMotionSkeletonIndexArray; // chain node to avatar node

    AvatarConstant()
        : m_SkeletonNameIDCount(0)
        , m_HumanSkeletonIndexCount(0)
        , m_HumanSkeletonReverseIndexCount(0)
        , m_RootMotionBoneIndex(-1)
        , m_RootMotionSkeletonIndexCount(0)
    {
    }
    // A human whose skeleton has nodes.
    bool isHuman() const;
    // Older data named the avatar skeleton and its pose m_Skeleton and m_SkeletonPose.
    static void InitializeClass();
    // Older data: version 1 had no root-motion chain (a copy of the avatar skeleton then), version
    // 2 no human reverse index. Everything new comes from allocator.
    void UpgradeFromVersion(int version, memory::Allocator& allocator);
    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.SetVersion(3);
        TRANSFER(m_AvatarSkeleton);
        TRANSFER(m_AvatarSkeletonPose);
        TRANSFER(m_DefaultPose);
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_SkeletonNameIDCount);
        OffsetPtrArrayTransfer<UInt32> names(m_SkeletonNameIDArray, m_SkeletonNameIDCount);
        transfer.Transfer(names, "m_SkeletonNameIDArray");
        TRANSFER(m_Human);
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_HumanSkeletonIndexCount);
        OffsetPtrArrayTransfer<SInt32> human(m_HumanSkeletonIndexArray, m_HumanSkeletonIndexCount);
        transfer.Transfer(human, "m_HumanSkeletonIndexArray");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_HumanSkeletonReverseIndexCount);
        OffsetPtrArrayTransfer<SInt32> reverse(m_HumanSkeletonReverseIndexArray,
                                               m_HumanSkeletonReverseIndexCount);
        transfer.Transfer(reverse, "m_HumanSkeletonReverseIndexArray");
        TRANSFER(m_RootMotionBoneIndex);
        TRANSFER(m_RootMotionBoneX);
        TRANSFER(m_RootMotionSkeleton);
        TRANSFER(m_RootMotionSkeletonPose);
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_RootMotionSkeletonIndexCount);
        OffsetPtrArrayTransfer<SInt32> chain(m_RootMotionSkeletonIndexArray, m_RootMotionSkeletonIndexCount);
        transfer.Transfer(chain, "m_RootMotionSkeletonIndexArray");
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Align();
        if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        {
            if (transfer.IsVersionSmallerOrEqual(2) && transfer.GetUserData() != nullptr)
                UpgradeFromVersion(transfer.IsVersionSmallerOrEqual(1) ? 1 : 2,
                                   *static_cast<memory::Allocator*>(transfer.GetUserData()));
        }
    }
};
static_assert(sizeof(AvatarConstant) == 160 && alignof(AvatarConstant) == 16, "the stored avatar layout");
static_assert(offsetof(AvatarConstant, m_Human) == 36 &&
                  offsetof(AvatarConstant, m_RootMotionBoneIndex) == 68 &&
                  offsetof(AvatarConstant, m_RootMotionBoneX) == 80 &&
                  offsetof(AvatarConstant, m_RootMotionSkeletonIndexArray) == 148,
              "the stored avatar field offsets");

// The stored form of a body mask: a "HumanPoseMask" record of its two words.
struct HumanPoseMaskTransfer
{
    human::HumanPoseMask& m_Mask;

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mask.word(0), "word0");
        transfer.Transfer(m_Mask.word(1), "word1");
    }
};

struct LayerConstant
{
    UInt32 m_StateMachineIndex;          // -1 for none
    UInt32 m_StateMachineMotionSetIndex; // 0 owns the machine, above 0 a synced layer
    human::HumanPoseMask m_BodyMask;
    OffsetPtr<skeleton::SkeletonMask> m_SkeletonMask;
    UInt32 m_Binding;
    SInt32 m_LayerBlendingMode; // 0 override, 1 additive
    float m_DefaultWeight;
    bool m_IKPass;
    bool m_SyncedLayerAffectsTiming;

    LayerConstant()
        : m_StateMachineIndex(0)
        , m_StateMachineMotionSetIndex(0)
        , m_Binding(0)
        , m_LayerBlendingMode(0)
        , m_DefaultWeight(0)
        , m_IKPass(true)
        , m_SyncedLayerAffectsTiming(false)
    {
    }
    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StateMachineIndex);
        TRANSFER(m_StateMachineMotionSetIndex);
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
        {
            transfer.Transfer(m_BodyMask.word(0), "word0");
            transfer.Transfer(m_BodyMask.word(1), "word1");
        }
        else
        {
            HumanPoseMaskTransfer mask{m_BodyMask};
            transfer.Transfer(mask, "m_BodyMask");
        }
        TRANSFER(m_SkeletonMask);
        TRANSFER(m_Binding);
        // The stored key carries the cast.
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        TRANSFER(m_DefaultWeight);
        TRANSFER(m_IKPass);
        TRANSFER(m_SyncedLayerAffectsTiming);
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Align();
    }
};

struct ControllerConstant
{
    UInt32 m_LayerCount;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    UInt32 m_StateMachineCount;
    OffsetPtr<OffsetPtr<statemachine::StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    ControllerConstant()
        : m_LayerCount(0)
        , m_StateMachineCount(0)
    {
    }
    // Older data named the layers m_HumanLayerCount and m_HumanLayerArray.
    static void InitializeClass();
    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_LayerCount);
        OffsetPtrArrayTransfer<OffsetPtr<LayerConstant>> layers(m_LayerArray, m_LayerCount);
        transfer.Transfer(layers, "m_LayerArray");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_StateMachineCount);
        OffsetPtrArrayTransfer<OffsetPtr<statemachine::StateMachineConstant>> machines(m_StateMachineArray,
                                                                                       m_StateMachineCount);
        transfer.Transfer(machines, "m_StateMachineArray");
        TRANSFER(m_Values);
        TRANSFER(m_DefaultValues);
    }
};

// Per avatar node the position, rotation and scale value indices, -1 when not animated.
struct SkeletonTQSMap
{
    SInt32 m_TIndex;
    SInt32 m_QIndex;
    SInt32 m_SIndex;

    SkeletonTQSMap()
        : m_TIndex(-1)
        , m_QIndex(-1)
        , m_SIndex(-1)
    {
    }
};

struct ControllerBindingConstant
{
    // Every step reads these five; the two only a humanoid or root motion reads come last, so that
    // the five share a line more often.
    ValueArrayConstant* m_DynamicValuesConstant;
    ValueArray* m_DynamicValuesDefault;
    const AvatarConstant* m_Avatar;
    const ControllerConstant* m_Controller;
    AnimationSet* m_AnimationSet;
    SkeletonTQSMap* m_SkeletonTQSMap;
    bool* m_RootMotionLayerMask; // per layer: it drives the root-motion bone

    ControllerBindingConstant()
        : m_DynamicValuesConstant(nullptr)
        , m_DynamicValuesDefault(nullptr)
        , m_Avatar(nullptr)
        , m_Controller(nullptr)
        , m_AnimationSet(nullptr)
        , m_SkeletonTQSMap(nullptr)
        , m_RootMotionLayerMask(nullptr)
    {
    }
};

struct AvatarInput
{
    statemachine::GotoStateRequest* m_GotoStateInfos; // one per layer, the animator's
    float m_DeltaTime;
    SInt32 m_TargetIndex;
    float m_TargetTime;
    float m_FeetPivotActive;
    bool m_StabilizeFeet;
    bool m_ForceFullPoseRetarget;
    bool m_ApplyRootMotion;
    bool m_LinearVelocityBlending;
    bool m_LayersAffectMassCenter;
    const StateMachineBehaviourPlayer* m_BehaviourPlayer;

    AvatarInput()
        : m_GotoStateInfos(nullptr)
        , m_DeltaTime(0)
        , m_TargetIndex(-1)
        , m_TargetTime(1)
        , m_FeetPivotActive(1)
        , m_StabilizeFeet(false)
        , m_ForceFullPoseRetarget(false)
        , m_ApplyRootMotion(false)
        , m_LinearVelocityBlending(false)
        , m_LayersAffectMassCenter(false)
        , m_BehaviourPlayer(nullptr)
    {
    }
};

// A layer's result, kept between steps.
struct BlendingState
{
    OffsetPtr<ValueArray> m_DynamicValuesBlending;
    OffsetPtr<ValueArrayMask> m_DynamicValuesBlendingMask;
    OffsetPtr<MotionOutput> m_MotionBlending;        // null without humanoid or root motion
    OffsetPtr<human::HumanPose> m_HumanPoseBlending; // null for a generic avatar
    float m_BlendFactor;

    BlendingState()
        : m_BlendFactor(0)
    {
    }
    static const char* GetTypeString() { return "BlendingState"; }
    // The memory records' transfers copy them as blobs (AvatarMemoryTransfer.h).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The clip scratch: one entry per clip a layer samples.
struct ClipBlendingState
{
    ValueArray** m_DynamicValuesBlending;
    MotionOutput** m_MotionBlending;
    human::HumanPose** m_HumanPoseBlending;
    float* m_BlendFactor;
    UInt32 m_Size;

    ClipBlendingState()
        : m_DynamicValuesBlending(nullptr)
        , m_MotionBlending(nullptr)
        , m_HumanPoseBlending(nullptr)
        , m_BlendFactor(nullptr)
        , m_Size(0)
    {
    }
};

struct ControllerMemory
{
    UInt32 m_StateMachineCount;
    OffsetPtr<OffsetPtr<statemachine::StateMachineMemory>> m_StateMachineMemory;
    UInt32 m_LayerCount;
    OffsetPtr<BlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<BlendingState> m_BlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    UInt32 m_FirstEval; // 1 on the first step with time, 2 once its root motion was applied

    ControllerMemory()
        : m_StateMachineCount(0)
        , m_LayerCount(0)
        , m_FirstEval(0)
    {
    }
    static const char* GetTypeString() { return "ControllerMemory"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct alignas(16) AvatarMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    math::xform m_AvatarX; // the avatar root in world space
    math::xform m_LeftFootX;
    math::xform m_RightFootX;
    math::float4 m_Pivot;
    float m_PivotWeight;
    bool m_FirstEval;
    bool m_SkeletonPoseOutputReady;

    AvatarMemory()
        : m_PivotWeight(0.5f)
        , m_FirstEval(true)
        , m_SkeletonPoseOutputReady(false)
    {
    }
    static const char* GetTypeString() { return "AvatarMemory"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// What the animator turns into animation events.
struct PlayedClip
{
    SInt32 m_ClipIndex;
    SInt32 m_LayerIndex;
    float m_Weight;
    float m_Time;
    float m_PreviousTime;
    float m_TimeScale;
    UInt32 m_StateID;
    bool m_FirstEval;

    PlayedClip()
        : m_ClipIndex(-1)
        , m_LayerIndex(-1)
        , m_Weight(0)
        , m_Time(0)
        , m_PreviousTime(0)
        , m_TimeScale(1)
        , m_StateID(0)
        , m_FirstEval(false)
    {
    }
};

// What a workspace's clip scratch was built from (MakeBlendingState's arguments, with the layout's
// counts): blocks built alike are alike, so one can stand in for another without reading it.
struct ClipScratchKey
{
    const ValueArrayConstant* m_Layout; // null: entries without value arrays
    UInt32 m_Counts[6];                 // the layout's values of each kind
    UInt32 m_Capacity;
    bool m_WithMotion;
    bool m_WithHuman;

    ClipScratchKey()
        : m_Layout(nullptr)
        , m_Counts()
        , m_Capacity(0)
        , m_WithMotion(false)
        , m_WithHuman(false)
    {
    }
    bool SameBuild(const ClipScratchKey& o) const
    {
        return m_Capacity == o.m_Capacity && m_WithMotion == o.m_WithMotion && m_WithHuman == o.m_WithHuman &&
               (m_Layout != nullptr) == (o.m_Layout != nullptr) && m_Counts[0] == o.m_Counts[0] &&
               m_Counts[1] == o.m_Counts[1] && m_Counts[2] == o.m_Counts[2] && m_Counts[3] == o.m_Counts[3] &&
               m_Counts[4] == o.m_Counts[4] && m_Counts[5] == o.m_Counts[5];
    }
};

struct ControllerWorkspace
{
    UInt32 m_StateMachineCount;
    statemachine::StateMachineWorkspace** m_StateMachineWorkspace;
    statemachine::StateMachineOutput** m_StateMachineOutput;
    // The first machine's, as the arrays hold them (set with them, which never change after):
    // the one-machine step reaches them without a load through the arrays.
    statemachine::StateMachineWorkspace* m_FirstStateMachineWorkspace;
    statemachine::StateMachineOutput* m_FirstStateMachineOutput;
    float* m_MotionSetTimingWeightArray;
    ClipBlendingState* m_BlendingClipState;
    BlendingState* m_BlendingState; // the layer being evaluated when there are several, else null (one
                                    // layer is blended into its kept state); its mask slot stays null
    PlayedClip* m_PlayedClips;
    UInt32 m_PlayedClipCount;
    UInt32 m_PlayedClipCapacity;
    ValueArray* m_ValueArrayStart;
    ValueArray* m_ValueArrayStop;
    ValueArrayMask* m_ReadMask;    // the clip being sampled
    ValueArrayMask* m_BlendMask;   // the layer
    ValueArrayMask* m_DefaultMask; // values no layer wrote
    bool* m_TriggerResetArray;
    bool m_UpdateIKHints;
    bool m_RunIKAndEnd;
    bool m_WriteSkeletonPose;
    // Of m_Avatar, the avatar it was made for, as m_BlendingClipKey.m_WithHuman is: the layer pass
    // answers from them without reading an avatar record of its own (null: made without one).
    bool m_RootMotionBone;
    const AvatarConstant* m_Avatar;
    ClipScratchKey m_BlendingClipKey; // how m_BlendingClipState was built

    ControllerWorkspace()
        : m_StateMachineCount(0)
        , m_StateMachineWorkspace(nullptr)
        , m_StateMachineOutput(nullptr)
        , m_FirstStateMachineWorkspace(nullptr)
        , m_FirstStateMachineOutput(nullptr)
        , m_MotionSetTimingWeightArray(nullptr)
        , m_BlendingClipState(nullptr)
        , m_BlendingState(nullptr)
        , m_PlayedClips(nullptr)
        , m_PlayedClipCount(0)
        , m_PlayedClipCapacity(0)
        , m_ValueArrayStart(nullptr)
        , m_ValueArrayStop(nullptr)
        , m_ReadMask(nullptr)
        , m_BlendMask(nullptr)
        , m_DefaultMask(nullptr)
        , m_TriggerResetArray(nullptr)
        , m_UpdateIKHints(false)
        , m_RunIKAndEnd(false)
        , m_WriteSkeletonPose(false)
        , m_RootMotionBone(false)
        , m_Avatar(nullptr)
    {
    }
};

struct alignas(16) AvatarWorkspace
{
    skeleton::SkeletonPose* m_BodySkeletonPoseWs; // humanoid only
    skeleton::SkeletonPose* m_BodySkeletonPoseWsA;
    skeleton::SkeletonPose* m_BodySkeletonPoseWsB;
    skeleton::SkeletonPose* m_RootMotionSkeletonPoseWsA; // generic with a root-motion bone
    skeleton::SkeletonPose* m_RootMotionSkeletonPoseWsB;
    human::HumanPose* m_HumanPoseWs; // humanoid only
    ControllerWorkspace* m_ControllerWorkspace;
    bool m_IKOnFeet;       // beside the pointer every step reads: one line for both
    math::xform m_AvatarX; // this step's root
    float m_LeftFootSpeedT;
    float m_LeftFootSpeedQ;
    float m_RightFootSpeedT;
    float m_RightFootSpeedQ;

    AvatarWorkspace()
        : m_BodySkeletonPoseWs(nullptr)
        , m_BodySkeletonPoseWsA(nullptr)
        , m_BodySkeletonPoseWsB(nullptr)
        , m_RootMotionSkeletonPoseWsA(nullptr)
        , m_RootMotionSkeletonPoseWsB(nullptr)
        , m_HumanPoseWs(nullptr)
        , m_ControllerWorkspace(nullptr)
        , m_IKOnFeet(false)
        , m_LeftFootSpeedT(0)
        , m_LeftFootSpeedQ(0)
        , m_RightFootSpeedT(0)
        , m_RightFootSpeedQ(0)
    {
    }
};

struct AvatarOutput
{
    ValueArray* m_DynamicValuesOutput; // made by the animator
    skeleton::SkeletonPose* m_SkeletonPoseOutput;
    MotionOutput* m_MotionOutput;
    human::HumanPose* m_HumanPoseBaseOutput; // layers that include the root
    human::HumanPose* m_HumanPoseOutput;

    AvatarOutput()
        : m_DynamicValuesOutput(nullptr)
        , m_SkeletonPoseOutput(nullptr)
        , m_MotionOutput(nullptr)
        , m_HumanPoseBaseOutput(nullptr)
        , m_HumanPoseOutput(nullptr)
    {
    }
};

// Avatar kinds of the evaluation.
bool IsHumanoid(const AvatarConstant& avatar);
bool HasRootMotion(const AvatarConstant& avatar, bool applyRootMotion);

// Each Create gives back what it took and returns null when the allocator runs out.
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* avatarSkeleton,
                                     skeleton::SkeletonPose* avatarSkeletonPose,
                                     skeleton::SkeletonPose* defaultPose, human::Human* human,
                                     skeleton::Skeleton* rootMotionSkeleton, int rootMotionBoneIndex,
                                     const math::xform& rootMotionBoneX, memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* avatar, memory::Allocator& allocator);
void ClearAvatarConstant(AvatarConstant* avatar, memory::Allocator& allocator);

LayerConstant* CreateLayerConstant(UInt32 stateMachineIndex, UInt32 motionSetIndex,
                                   memory::Allocator& allocator);
void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& allocator);
// Links the parts and numbers the clip slots of every state.
ControllerConstant* CreateControllerConstant(UInt32 layerCount, LayerConstant** layers,
                                             UInt32 stateMachineCount,
                                             statemachine::StateMachineConstant** stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             memory::Allocator& allocator);
void DestroyControllerConstant(ControllerConstant* controller, memory::Allocator& allocator);

AvatarInput* CreateAvatarInput(const AvatarConstant* avatar, memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(const AvatarConstant* avatar, memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* avatar, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
AvatarOutput* CreateAvatarOutput(const AvatarConstant* avatar, bool noSkeletonPoseForGeneric,
                                 bool applyRootMotion, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

ControllerMemory* CreateControllerMemory(const ControllerConstant* controller, const AvatarConstant* avatar,
                                         const AnimationSet* animationSet,
                                         const ValueArrayConstant* dynamicLayout, bool applyRootMotion,
                                         memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* controller,
                                               const AvatarConstant* avatar, const AnimationSet* animationSet,
                                               const ValueArrayConstant* dynamicLayout, bool applyRootMotion,
                                               memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);
// A clip scratch of capacity entries, each with a value array of dynamicLayout (none when null),
// motion and a human pose as asked, factors at 0.
ClipBlendingState* MakeBlendingState(UInt32 capacity, bool withMotion, bool withHuman,
                                     const ValueArrayConstant* dynamicLayout, memory::Allocator& allocator);
} // namespace animation
} // namespace kinetra
