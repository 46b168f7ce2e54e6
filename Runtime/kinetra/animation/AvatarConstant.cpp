/*
 * Creates, upgrades and releases the constant data of avatars and controllers, and the
 * per-animator records sized from it. The constants link the skeletons, machines and values they
 * are given and own only their index and pointer arrays. The workspace, output and controller
 * memory are each assembled by a Make function inside one block, so a failure at any step gives
 * null and release is a single free of the head. Whether the avatar is humanoid, has root motion
 * and has a dynamic layout decides which optional pieces exist; the others stay null. Creating a
 * controller also numbers the clip slots in its state machines.
 */
#include "Runtime/kinetra/animation/AvatarConstant.h"

#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include <algorithm>

namespace kinetra
{
namespace animation
{
namespace
{
// The memory is raw: no constructor runs, so the caller has to fill it. Null means either a count
// of 0 or a failed allocation, which is why callers test the count along with the pointer.
template <class T> T* AllocateArray(memory::Allocator& allocator, UInt32 count, size_t align = alignof(T))
{
    return count != 0 ? (T*)allocator.Allocate(count * sizeof(T), align) : nullptr;
}

// count null pointers; false when there was no room.
template <class T> bool AllocatePointers(memory::Allocator& allocator, UInt32 count, T**& array)
{
    // The result is assigned even when it is null, so array never keeps an older pointer after a
    // failure.
    array = AllocateArray<T*>(allocator, count);
    for (UInt32 i = 0; array != nullptr && i < count; ++i)
        array[i] = nullptr;
    // An empty array is a success although its pointer is null.
    return count == 0 || array != nullptr;
}

// Gives the size of an array indexed by the m_Index of bool and trigger parameters, which is the
// highest such index plus one and not the number of such parameters. A bool at index 0 and a
// trigger at index 2 give 3; a null layout, or one with neither type, gives 0.
UInt32 BoolParameterCount(const ValueArrayConstant* layout)
{
    UInt32 count = 0;
    for (UInt32 i = 0; layout != nullptr && i < layout->m_Count; ++i)
        if (layout->m_ValueArray[i].m_Type == kBoolType || layout->m_ValueArray[i].m_Type == kTriggerType)
            count = std::max(count, layout->m_ValueArray[i].m_Index + 1);
    return count;
}

// The motion is cleared right after construction, so every motion record handed out from here
// starts from the same cleared state.
MotionOutput* CreateMotionOutput(memory::Allocator& allocator)
{
    MotionOutput* motion = memory::Construct<MotionOutput>(allocator, alignof(MotionOutput));
    if (motion != nullptr)
        MotionOutputClear(motion);
    return motion;
}

// Fills only the parts asked for and stops at the first failed allocation. Parts made before the
// failure stay in state and are not released here, so the caller must give up the whole block or
// allocator they came from.
bool FillBlendingState(BlendingState& state, const ValueArrayConstant* layout, bool withMask, bool withMotion,
                       bool withHuman, memory::Allocator& allocator)
{
    // Without a layout there are neither values nor a mask, even when withMask is true, because
    // both are sized from it.
    if (layout != nullptr)
    {
        state.m_DynamicValuesBlending = CreateValueArray(layout, allocator);
        if (state.m_DynamicValuesBlending.IsNull())
            return false;
        if (withMask)
        {
            state.m_DynamicValuesBlendingMask = CreateValueArrayMask(layout, allocator);
            if (state.m_DynamicValuesBlendingMask.IsNull())
                return false;
        }
    }
    if (withMotion)
    {
        state.m_MotionBlending = CreateMotionOutput(allocator);
        if (state.m_MotionBlending.IsNull())
            return false;
    }
    if (withHuman)
    {
        state.m_HumanPoseBlending = memory::Construct<human::HumanPose>(allocator, alignof(human::HumanPose));
        if (state.m_HumanPoseBlending.IsNull())
            return false;
    }
    return true;
}

// The one rule for whether motion records exist, used for the output, the controller memory and
// the workspace alike, so that the three agree for the same avatar and flag. A humanoid has motion
// whatever applyRootMotion says; a null avatar has none.
bool WithMotion(const AvatarConstant* avatar, bool applyRootMotion)
{
    return avatar != nullptr && (IsHumanoid(*avatar) || HasRootMotion(*avatar, applyRootMotion));
}
} // namespace

// A human record alone is not enough: its skeleton must exist and have at least one node. Code
// that has seen true may follow m_Human and m_Skeleton without testing them again, as
// MakeAvatarWorkspace does.
bool AvatarConstant::isHuman() const
{
    const human::Human* human = m_Human.Get();
    return human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_Count != 0;
}

// Lets data stored under the first field name load into the field named second. Removing a line
// would leave that field unfilled when such data is read.
void AvatarConstant::InitializeClass()
{
    RegisterAllowNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

void ControllerConstant::InitializeClass()
{
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

bool IsHumanoid(const AvatarConstant& avatar)
{
    return avatar.isHuman();
}

// Covers generic avatars only, so a humanoid gives false here even with a root motion bone;
// WithMotion adds the humanoid case. For a generic avatar either a bone (an index other than -1)
// or applyRootMotion is enough.
bool HasRootMotion(const AvatarConstant& avatar, bool applyRootMotion)
{
    return !avatar.isHuman() && (avatar.m_RootMotionBoneIndex != -1 || applyRootMotion);
}

// Links the given skeletons, poses and human without copying them, so they have to outlive the
// avatar. What it builds itself are the index tables between the avatar skeleton and either the
// human skeleton or the root motion skeleton, never both.
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* avatarSkeleton,
                                     skeleton::SkeletonPose* avatarSkeletonPose,
                                     skeleton::SkeletonPose* defaultPose, human::Human* human,
                                     skeleton::Skeleton* rootMotionSkeleton, int rootMotionBoneIndex,
                                     const math::xform& rootMotionBoneX, memory::Allocator& allocator)
{
    AvatarConstant* avatar = memory::Construct<AvatarConstant>(allocator, alignof(AvatarConstant));
    if (avatar == nullptr)
        return nullptr;
    avatar->m_AvatarSkeleton = avatarSkeleton;
    avatar->m_AvatarSkeletonPose = avatarSkeletonPose;
    avatar->m_DefaultPose = defaultPose;
    avatar->m_Human = human;
    avatar->m_RootMotionSkeleton = rootMotionSkeleton;
    avatar->m_RootMotionBoneIndex = rootMotionBoneIndex;
    avatar->m_RootMotionBoneX = rootMotionBoneX;
    const UInt32 avatarCount = avatarSkeleton != nullptr ? avatarSkeleton->m_Count : 0;
    bool ok = true;
    // This tests only that a human skeleton exists, not that it has nodes as isHuman does, so an
    // empty one still takes this branch and gets no root motion table.
    if (human != nullptr && !human->m_Skeleton.IsNull())
    {
        const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
        // The forward table has one entry per human node, the reverse table one per avatar node.
        // With 20 human nodes and 60 avatar nodes they hold 20 and 60 entries.
        ok =
            memory::ConstructArray(allocator, humanSkeleton->m_Count, 4, avatar->m_HumanSkeletonIndexArray) &&
            memory::ConstructArray(allocator, avatarCount, 4, avatar->m_HumanSkeletonReverseIndexArray);
        if (ok)
        {
            // The counts are stored only once both tables exist, so a nonzero count never stands
            // beside a table that failed to allocate.
            avatar->m_HumanSkeletonIndexCount = humanSkeleton->m_Count;
            avatar->m_HumanSkeletonReverseIndexCount = avatarCount;
            if (avatarSkeleton != nullptr)
            {
                // The forward table has to be built first, since the reverse build takes it as
                // input.
                skeleton::SkeletonBuildIndexArray(avatar->m_HumanSkeletonIndexArray.Get(), humanSkeleton,
                                                  avatarSkeleton);
                skeleton::SkeletonBuildReverseIndexArray(avatar->m_HumanSkeletonReverseIndexArray.Get(),
                                                         avatar->m_HumanSkeletonIndexArray.Get(),
                                                         humanSkeleton, avatarSkeleton);
            }
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        // Reached only without a human skeleton. A single forward table is enough here, with one
        // entry per node of the root motion skeleton.
        ok = memory::ConstructArray(allocator, rootMotionSkeleton->m_Count, 4,
                                    avatar->m_RootMotionSkeletonIndexArray);
        if (ok)
        {
            avatar->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
            if (avatarSkeleton != nullptr)
                skeleton::SkeletonBuildIndexArray(avatar->m_RootMotionSkeletonIndexArray.Get(),
                                                  rootMotionSkeleton, avatarSkeleton);
        }
    }
    if (!ok)
    {
        // Returns the tables made so far and the record. The skeletons, poses and human passed in
        // are untouched and still belong to the caller.
        DestroyAvatarConstant(avatar, allocator);
        return nullptr;
    }
    return avatar;
}

// Releases the three index tables and the record itself. The linked skeletons, poses and human are
// left alone, so whoever made them has to release them.
void DestroyAvatarConstant(AvatarConstant* avatar, memory::Allocator& allocator)
{
    if (avatar == nullptr)
        return;
    memory::DeallocateArray(allocator, avatar->m_HumanSkeletonIndexArray);
    memory::DeallocateArray(allocator, avatar->m_HumanSkeletonReverseIndexArray);
    memory::DeallocateArray(allocator, avatar->m_RootMotionSkeletonIndexArray);
    allocator.Deallocate(avatar);
}

void ClearAvatarConstant(AvatarConstant*, memory::Allocator&) {}

namespace
{
// count entries of -1; null for 0 or without memory.
SInt32* NewIndexArray(UInt32 count, memory::Allocator& allocator)
{
    SInt32* indices =
        count != 0 ? static_cast<SInt32*>(allocator.Allocate((size_t)count * sizeof(SInt32), 4)) : nullptr;
    for (UInt32 i = 0; indices != nullptr && i < count; ++i)
        indices[i] = -1;
    return indices;
}
} // namespace

// Brings older data up to date in cumulative steps: version 1 runs both blocks, version 2 only the
// second, and version 3 or later neither. Each block assigns its fields only after its allocations
// have succeeded, so a failure leaves the loaded values as they were.
void AvatarConstant::UpgradeFromVersion(int version, memory::Allocator& allocator)
{
    const skeleton::Skeleton* avatarSkeleton = m_AvatarSkeleton.Get();
    const UInt32 avatarCount = avatarSkeleton != nullptr ? avatarSkeleton->m_Count : 0;
    // Arrays a corrupt stream left out are not copied from; the load check refuses such data.
    const bool skeletonWhole =
        avatarSkeleton != nullptr &&
        (avatarCount == 0 || (!avatarSkeleton->m_Node.IsNull() && !avatarSkeleton->m_ID.IsNull())) &&
        (avatarSkeleton->m_AxesCount == 0 || !avatarSkeleton->m_AxesArray.IsNull());
    // Data this old gets its root motion skeleton as a full copy of the avatar skeleton. Without a
    // root motion bone there is nothing to build.
    if (version <= 1 && m_RootMotionBoneIndex != -1 && skeletonWhole)
    {
        skeleton::Skeleton* chain =
            skeleton::CreateSkeleton(avatarCount, avatarSkeleton->m_AxesCount, allocator);
        // The pose is sized from the new skeleton, so it can only be made once that exists.
        skeleton::SkeletonPose* chainPose =
            chain != nullptr ? skeleton::CreateSkeletonPose(chain, allocator) : nullptr;
        SInt32* indices = NewIndexArray(avatarCount, allocator);
        // All three pieces are needed together. The extra count test accepts the null table that
        // NewIndexArray gives for an empty skeleton.
        if (chainPose != nullptr && (avatarCount == 0 || indices != nullptr))
        {
            skeleton::SkeletonCopy(avatarSkeleton, chain);
            const skeleton::SkeletonPose* pose = m_AvatarSkeletonPose.Get();
            // The pose is copied only when its transform array is present or it has no entries;
            // otherwise the new pose stays as it was created.
            if (pose != nullptr && (pose->m_Count == 0 || !pose->m_X.IsNull()))
                skeleton::SkeletonPoseCopy(m_AvatarSkeletonPose.Get(), chainPose);
            // The copy has the same nodes in the same order, so node i maps to node i: three nodes
            // give 0, 1, 2.
            for (UInt32 i = 0; i < avatarCount; ++i)
                indices[i] = (SInt32)i;
            m_RootMotionSkeleton = chain;
            m_RootMotionSkeletonPose = chainPose;
            m_RootMotionSkeletonIndexArray = indices;
            m_RootMotionSkeletonIndexCount = avatarCount;
        }
    }
    const human::Human* human = m_Human.Get();
    // The first three tests guard the read of m_Count in the last one. The condition matches
    // isHuman, so generic avatars get no reverse table.
    if (version <= 2 && human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_Count > 0)
    {
        SInt32* out = NewIndexArray(avatarCount, allocator);
        // Null is a failure only when entries were wanted; for an empty avatar skeleton it is the
        // expected result and the work goes on.
        if (avatarCount != 0 && out == nullptr)
            return;
        // Entries outside the avatar skeleton are left for the load check to refuse.
        const SInt32* indices = m_HumanSkeletonIndexArray.Get();
        // A missing forward table counts as empty whatever its stored count says, and the reverse
        // table then stays at -1 throughout.
        const UInt32 count = indices != nullptr ? m_HumanSkeletonIndexCount : 0;
        // Inverts the forward table. With 5 avatar nodes, the entries 4, -1, 2 give -1, -1, 2, -1,
        // 0: human node 0 sits at avatar node 4 and human node 2 at avatar node 2. If two entries
        // name the same avatar node, the later one wins. The sign is tested before the cast, which
        // would turn -1 into a huge index.
        for (UInt32 i = 0; i < count; ++i)
            if (indices[i] >= 0 && (UInt32)indices[i] < avatarCount)
                out[indices[i]] = (SInt32)i;
        m_HumanSkeletonReverseIndexArray = out;
        m_HumanSkeletonReverseIndexCount = avatarCount;
    }
}

// Sets only the two indices; the other fields, the default weight among them, keep what the
// constructor gives and are for the caller to change.
LayerConstant* CreateLayerConstant(UInt32 stateMachineIndex, UInt32 motionSetIndex,
                                   memory::Allocator& allocator)
{
    LayerConstant* layer = memory::Construct<LayerConstant>(allocator, 4);
    if (layer == nullptr)
        return nullptr;
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    return layer;
}

void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& allocator)
{
    memory::Free(allocator, layer);
}

// Copies the layer and machine pointers into arrays of its own, but not the records they point to.
// It also writes the clip slot offsets into the state machines it is given, so those must be
// writable and complete, with their states and leaf infos in place, before this is called.
ControllerConstant* CreateControllerConstant(UInt32 layerCount, LayerConstant** layers,
                                             UInt32 stateMachineCount,
                                             statemachine::StateMachineConstant** stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             memory::Allocator& allocator)
{
    ControllerConstant* controller = memory::Construct<ControllerConstant>(allocator, 4);
    if (controller == nullptr)
        return nullptr;
    // The counts are still unset if either array fails, and the release gives back whichever array
    // was made together with the record.
    if (!memory::ConstructArray(allocator, layerCount, 4, controller->m_LayerArray) ||
        !memory::ConstructArray(allocator, stateMachineCount, 4, controller->m_StateMachineArray))
    {
        DestroyControllerConstant(controller, allocator);
        return nullptr;
    }
    controller->m_LayerCount = layerCount;
    controller->m_StateMachineCount = stateMachineCount;
    for (UInt32 l = 0; l < layerCount; ++l)
        controller->m_LayerArray[l] = layers[l];
    for (UInt32 s = 0; s < stateMachineCount; ++s)
        controller->m_StateMachineArray[s] = stateMachines[s];
    // The values are linked as well, and DestroyControllerConstant does not release them.
    controller->m_Values = values;
    controller->m_DefaultValues = defaultValues;

    // Clip slots: layer by layer, state by state, each tree's leaves follow the previous ones.
    UInt32 slot = 0;
    for (UInt32 l = 0; l < layerCount; ++l)
    {
        const LayerConstant& layer = *layers[l];
        // A layer without a machine, including one whose index is -1, takes no slots, so the
        // numbering simply goes on with the next layer.
        if (layer.m_StateMachineIndex >= stateMachineCount)
            continue;
        statemachine::StateMachineConstant& machine = *stateMachines[layer.m_StateMachineIndex];
        // Layers can share one machine and differ in this index, which selects the leaf list each
        // state plays for the layer.
        const UInt32 m = layer.m_StateMachineMotionSetIndex;
        for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
        {
            statemachine::StateConstant& state = *machine.m_StateConstantArray[s];
            // A state without an entry for this motion set has no leaf info to number, and reading
            // m_LeafInfoArray[m] would run past its end.
            if (m >= state.m_BlendTreeConstantIndexCount)
                continue;
            statemachine::LeafInfoConstant& leaves = state.m_LeafInfoArray[m];
            // The offset is the running total before this state's own leaves: states with 2, 1 and
            // 3 leaves get offsets 0, 2 and 3, and the next state starts at 6. Clip lists indexed
            // by slot depend on this order, so changing the loops would shift which clip a leaf
            // plays.
            leaves.m_IndexOffset = slot;
            slot += leaves.m_Count;
        }
    }
    return controller;
}

// Frees the two pointer arrays and the record only. The layers, machines and values they refer to
// need their own release.
void DestroyControllerConstant(ControllerConstant* controller, memory::Allocator& allocator)
{
    if (controller == nullptr)
        return;
    memory::DeallocateArray(allocator, controller->m_LayerArray);
    memory::DeallocateArray(allocator, controller->m_StateMachineArray);
    allocator.Deallocate(controller);
}

AvatarInput* CreateAvatarInput(const AvatarConstant*, memory::Allocator& allocator)
{
    return memory::Construct<AvatarInput>(allocator, alignof(AvatarInput));
}

// The list of requested state changes is held by the input and freed through the same allocator,
// so it has to be allocated from that one.
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    memory::Free(allocator, input->m_GotoStateInfos);
    allocator.Deallocate(input);
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant*, memory::Allocator& allocator)
{
    return memory::Construct<AvatarMemory>(allocator, alignof(AvatarMemory));
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    memory::Free(allocator, memory);
}

namespace
{
// The Make functions build what their Create counterparts give, piece by piece from allocator;
// on failure the pieces stay with allocator (a sizing or in-place one).
AvatarWorkspace* MakeAvatarWorkspace(const AvatarConstant* avatar, memory::Allocator& allocator)
{
    // A humanoid gets three body poses and a human pose, a generic avatar with a root motion bone
    // and skeleton gets two poses of that skeleton, and anything else gets the bare record with
    // null pointers.
    AvatarWorkspace* workspace = memory::Construct<AvatarWorkspace>(allocator, alignof(AvatarWorkspace));
    if (workspace == nullptr)
        return nullptr;
    bool ok = true;
    if (avatar != nullptr && IsHumanoid(*avatar))
    {
        // Both pointers can be followed untested, because IsHumanoid has already found them set.
        const skeleton::Skeleton* body = avatar->m_Human->m_Skeleton.Get();
        workspace->m_BodySkeletonPoseWs = skeleton::CreateSkeletonPose(body, allocator);
        workspace->m_BodySkeletonPoseWsA = skeleton::CreateSkeletonPose(body, allocator);
        workspace->m_BodySkeletonPoseWsB = skeleton::CreateSkeletonPose(body, allocator);
        workspace->m_HumanPoseWs = memory::Construct<human::HumanPose>(allocator, alignof(human::HumanPose));
        ok = workspace->m_BodySkeletonPoseWs != nullptr && workspace->m_BodySkeletonPoseWsA != nullptr &&
             workspace->m_BodySkeletonPoseWsB != nullptr && workspace->m_HumanPoseWs != nullptr;
    }
    else if (avatar != nullptr && avatar->m_RootMotionBoneIndex != -1 &&
             !avatar->m_RootMotionSkeleton.IsNull())
    {
        const skeleton::Skeleton* chain = avatar->m_RootMotionSkeleton.Get();
        workspace->m_RootMotionSkeletonPoseWsA = skeleton::CreateSkeletonPose(chain, allocator);
        workspace->m_RootMotionSkeletonPoseWsB = skeleton::CreateSkeletonPose(chain, allocator);
        ok = workspace->m_RootMotionSkeletonPoseWsA != nullptr &&
             workspace->m_RootMotionSkeletonPoseWsB != nullptr;
    }
    return ok ? workspace : nullptr;
}

// Which pieces exist depends on the avatar and the two flags, so a reader of the output has to
// test each pointer before use.
AvatarOutput* MakeAvatarOutput(const AvatarConstant* avatar, bool noSkeletonPoseForGeneric,
                               bool applyRootMotion, memory::Allocator& allocator)
{
    AvatarOutput* output = memory::Construct<AvatarOutput>(allocator, alignof(AvatarOutput));
    if (output == nullptr)
        return nullptr;
    const bool humanoid = avatar != nullptr && IsHumanoid(*avatar);
    bool ok = true;
    // The layers write the motion and the human poses, the end and write steps the skeleton pose.
    if (WithMotion(avatar, applyRootMotion))
    {
        output->m_MotionOutput = CreateMotionOutput(allocator);
        ok = output->m_MotionOutput != nullptr;
    }
    if (ok && humanoid)
    {
        output->m_HumanPoseOutput = memory::Construct<human::HumanPose>(allocator, alignof(human::HumanPose));
        ok = output->m_HumanPoseOutput != nullptr;
    }
    const skeleton::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    // noSkeletonPoseForGeneric drops the pose for generic avatars only; a humanoid keeps it
    // whatever the flag says. An avatar without a skeleton, or with an empty one, gets none
    // either.
    if (ok && !(noSkeletonPoseForGeneric && !humanoid) && skeleton != nullptr && skeleton->m_Count != 0)
    {
        output->m_SkeletonPoseOutput = skeleton::CreateSkeletonPose(skeleton, allocator);
        ok = output->m_SkeletonPoseOutput != nullptr;
    }
    // Last: only several layers write the base, so one layer's step touches one run of records.
    if (ok && humanoid)
    {
        output->m_HumanPoseBaseOutput =
            memory::Construct<human::HumanPose>(allocator, alignof(human::HumanPose));
        ok = output->m_HumanPoseBaseOutput != nullptr;
    }
    return ok ? output : nullptr;
}

// The controller must not be null, as its counts are read at once. The avatar and the dynamic
// layout may be null, which leaves out the records that depend on them.
ControllerMemory* MakeControllerMemory(const ControllerConstant* controller, const AvatarConstant* avatar,
                                       const ValueArrayConstant* dynamicLayout, bool applyRootMotion,
                                       memory::Allocator& allocator)
{
    ControllerMemory* memory = memory::Construct<ControllerMemory>(allocator, alignof(ControllerMemory));
    if (memory == nullptr)
        return nullptr;
    const UInt32 layers = controller->m_LayerCount;
    const UInt32 machines = controller->m_StateMachineCount;
    const bool humanoid = avatar != nullptr && IsHumanoid(*avatar);
    const bool motion = WithMotion(avatar, applyRootMotion);
    // In the order a step reads them, right after the record: the machines' links, the kept layer
    // states and the machines' memory, so that a step of one machine touches a run of lines; the
    // layer weights and the interrupted states, which one layer at rest never reads, after them.
    bool ok = memory::ConstructArray(allocator, machines, 4, memory->m_StateMachineMemory) &&
              memory::ConstructArray(allocator, layers, 4, memory->m_BlendingStateArray);
    for (UInt32 s = 0; s < machines && ok; ++s)
    {
        memory->m_StateMachineMemory[s] =
            statemachine::CreateStateMachineMemory(*controller->m_StateMachineArray[s], allocator);
        ok = !memory->m_StateMachineMemory[s].IsNull();
    }
    ok = ok && memory::ConstructArray(allocator, layers, 4, memory->m_LayerWeights) &&
         memory::ConstructArray(allocator, layers, 4, memory->m_InteruptedTransitionsBlendingStateArray);
    // The counts are stored only after all four arrays exist, so they never describe an array that
    // is not there.
    if (ok)
    {
        memory->m_StateMachineCount = machines;
        memory->m_LayerCount = layers;
        for (UInt32 l = 0; l < layers && ok; ++l)
        {
            // The weight starts from the layer's constant but lives in this record, so changing it
            // for one animator leaves the shared controller alone.
            memory->m_LayerWeights[l] = controller->m_LayerArray[l]->m_DefaultWeight;
            ok = FillBlendingState(memory->m_BlendingStateArray[l], dynamicLayout, true, motion, humanoid,
                                   allocator);
        }
    }
    if (ok && !controller->m_Values.IsNull())
    {
        // Each instance holds its own parameter values, laid out by m_Values and then overwritten
        // with the controller's defaults if it has any.
        memory->m_Values = CreateValueArray(controller->m_Values.Get(), allocator);
        ok = !memory->m_Values.IsNull();
        if (ok && !controller->m_DefaultValues.IsNull())
            ValueArrayCopy(controller->m_DefaultValues.Get(), memory->m_Values.Get());
    }
    // Last: only an interrupted transition reads or writes these, so a step touches one run.
    for (UInt32 l = 0; l < layers && ok; ++l)
        ok = FillBlendingState(memory->m_InteruptedTransitionsBlendingStateArray[l], dynamicLayout, true,
                               motion, humanoid, allocator);
    return ok ? memory : nullptr;
}

} // namespace

// dynamicLayout is read when values are asked for; null gives entries without value arrays.
ClipBlendingState* MakeBlendingState(UInt32 capacity, bool withMotion, bool withHuman,
                                     const ValueArrayConstant* dynamicLayout, memory::Allocator& allocator)
{
    // Builds parallel arrays indexed by clip entry: values, motion, human pose and blend factor. A
    // kind that was not asked for still has its pointer array, filled with null, so a reader can
    // test an entry without first testing the array when capacity is not 0.
    ClipBlendingState* state = memory::Construct<ClipBlendingState>(allocator, alignof(ClipBlendingState));
    if (state == nullptr)
        return nullptr;
    state->m_Size = capacity;
    bool ok = AllocatePointers(allocator, capacity, state->m_DynamicValuesBlending) &&
              AllocatePointers(allocator, capacity, state->m_MotionBlending) &&
              AllocatePointers(allocator, capacity, state->m_HumanPoseBlending);
    state->m_BlendFactor = AllocateArray<float>(allocator, capacity);
    // With a capacity of 0 the null factor array is correct and the result is a valid, empty
    // state.
    ok = ok && (capacity == 0 || state->m_BlendFactor != nullptr);
    // The pieces are made entry by entry rather than kind by kind, so in a block filled in order
    // the values, motion and pose of one clip lie together.
    for (UInt32 i = 0; ok && i < capacity; ++i)
    {
        state->m_BlendFactor[i] = 0;
        if (dynamicLayout != nullptr)
            ok = (state->m_DynamicValuesBlending[i] = CreateValueArray(dynamicLayout, allocator)) != nullptr;
        if (ok && withMotion)
            ok = (state->m_MotionBlending[i] = CreateMotionOutput(allocator)) != nullptr;
        if (ok && withHuman)
            ok = (state->m_HumanPoseBlending[i] =
                      memory::Construct<human::HumanPose>(allocator, alignof(human::HumanPose))) != nullptr;
    }
    return ok ? state : nullptr;
}

namespace
{
// Makes the scratch records a controller step works in. The controller must not be null; the
// avatar, the animation set and the dynamic layout may be.
ControllerWorkspace* MakeControllerWorkspace(const ControllerConstant* controller,
                                             const AvatarConstant* avatar, const AnimationSet* animationSet,
                                             const ValueArrayConstant* dynamicLayout, bool applyRootMotion,
                                             memory::Allocator& allocator)
{
    ControllerWorkspace* workspace =
        memory::Construct<ControllerWorkspace>(allocator, alignof(ControllerWorkspace));
    if (workspace == nullptr)
        return nullptr;
    const UInt32 machines = controller->m_StateMachineCount;
    // Without a set the fallback is 2, the same minimum BlendCapacity gives: one clip for each
    // side of a transition.
    const UInt32 capacity = animationSet != nullptr ? animationSet->m_BlendCapacity : 2;
    const bool humanoid = avatar != nullptr && IsHumanoid(*avatar);
    const bool motion = WithMotion(avatar, applyRootMotion);
    const ValueArrayConstant* parameters = controller->m_Values.Get();
    workspace->m_StateMachineCount = machines;
    workspace->m_Avatar = avatar;
    workspace->m_RootMotionBone = avatar != nullptr && avatar->m_RootMotionBoneIndex != -1;
    const UInt32 triggers = BoolParameterCount(parameters);
    // Indexed by a parameter's bool index, so it can hold gaps where no bool or trigger uses an
    // index. The memory comes raw and is set to false below.
    workspace->m_TriggerResetArray = AllocateArray<bool>(allocator, triggers);
    bool ok = (triggers == 0 || workspace->m_TriggerResetArray != nullptr) &&
              AllocatePointers(allocator, machines, workspace->m_StateMachineWorkspace) &&
              AllocatePointers(allocator, machines, workspace->m_StateMachineOutput);
    for (UInt32 i = 0; ok && i < triggers; ++i)
        workspace->m_TriggerResetArray[i] = false;
    UInt32 motionSets = 0;
    for (UInt32 s = 0; ok && s < machines; ++s)
    {
        const statemachine::StateMachineConstant& machine = *controller->m_StateMachineArray[s];
        // One timing weight array serves all the machines, so it takes the largest motion set
        // count: machines with 1 and 3 sets give 3 entries.
        motionSets = std::max(motionSets, machine.m_MotionSetCount);
        // The output and the workspace of a machine get the same capacity, the one that also sizes
        // the clip scratch below.
        workspace->m_StateMachineOutput[s] =
            statemachine::CreateStateMachineOutput(machine, capacity, allocator);
        workspace->m_StateMachineWorkspace[s] =
            statemachine::CreateStateMachineWorkspace(machine, capacity, allocator);
        ok =
            workspace->m_StateMachineOutput[s] != nullptr && workspace->m_StateMachineWorkspace[s] != nullptr;
        if (ok)
        {
            // Every machine gets the same parameter layout and the same reset array, so a trigger
            // reset marked by one machine is visible to all the others.
            workspace->m_StateMachineWorkspace[s]->m_ValuesConstant = parameters;
            workspace->m_StateMachineWorkspace[s]->m_TriggerResetArray = workspace->m_TriggerResetArray;
        }
    }
    if (ok && machines != 0)
    {
        // These repeat the entries of machine 0, which saves a step through the pointer arrays;
        // both have to change together. Without machines there is no entry to read.
        workspace->m_FirstStateMachineWorkspace = workspace->m_StateMachineWorkspace[0];
        workspace->m_FirstStateMachineOutput = workspace->m_StateMachineOutput[0];
    }
    if (ok && motionSets != 0)
    {
        workspace->m_MotionSetTimingWeightArray = AllocateArray<float>(allocator, motionSets);
        ok = workspace->m_MotionSetTimingWeightArray != nullptr;
        // AllocateArray leaves the floats unset, so they are zeroed before anything can read them.
        for (UInt32 m = 0; ok && m < motionSets; ++m)
            workspace->m_MotionSetTimingWeightArray[m] = 0;
    }
    // In the order a step touches them: the masks, the played clips, the clips' scratch; then what
    // a step of one plain layer leaves alone (the layer scratch, the loop and additive references).
    if (ok && dynamicLayout != nullptr)
    {
        workspace->m_DefaultMask = CreateValueArrayMask(dynamicLayout, allocator);
        workspace->m_BlendMask = CreateValueArrayMask(dynamicLayout, allocator);
        workspace->m_ReadMask = CreateValueArrayMask(dynamicLayout, allocator);
        ok = workspace->m_ReadMask != nullptr && workspace->m_BlendMask != nullptr &&
             workspace->m_DefaultMask != nullptr;
    }
    if (ok)
    {
        // Every layer may play a full transition at once, so there is room for capacity clips per
        // layer: 6 clips and 3 layers give 18.
        workspace->m_PlayedClipCapacity = capacity * controller->m_LayerCount;
        workspace->m_PlayedClips = AllocateArray<PlayedClip>(allocator, workspace->m_PlayedClipCapacity);
        ok = workspace->m_PlayedClipCapacity == 0 || workspace->m_PlayedClips != nullptr;
        for (UInt32 i = 0; ok && i < workspace->m_PlayedClipCapacity; ++i)
            new (workspace->m_PlayedClips + i) PlayedClip();
    }
    if (ok)
    {
        // One set of clip scratch serves the whole controller, with room for the clips of one
        // layer at a time.
        workspace->m_BlendingClipState =
            MakeBlendingState(capacity, motion, humanoid, dynamicLayout, allocator);
        ok = workspace->m_BlendingClipState != nullptr;
    }
    if (ok)
    {
        // The key records what the clip scratch was built for: layout, capacity, optional kinds
        // and the number of values of each type. It must be kept in step with the arguments of
        // MakeBlendingState above.
        ClipScratchKey& key = workspace->m_BlendingClipKey;
        key.m_Layout = dynamicLayout;
        key.m_Capacity = capacity;
        key.m_WithMotion = motion;
        key.m_WithHuman = humanoid;
        // Every entry was made from the same layout, so the first one's counts hold for all. With
        // no entries, or without a layout, there is nothing to count and m_Counts keeps what the
        // constructor gave it.
        const ValueArray* v =
            capacity != 0 ? workspace->m_BlendingClipState->m_DynamicValuesBlending[0] : nullptr;
        if (v != nullptr)
        {
            // The order here fixes the meaning of each place in m_Counts: bool, int, float,
            // position, quaternion, scale. A reader comparing keys relies on both being filled in
            // this order.
            const UInt32 counts[6] = {v->m_BoolCount,     v->m_IntCount,        v->m_FloatCount,
                                      v->m_PositionCount, v->m_QuaternionCount, v->m_ScaleCount};
            std::copy(counts, counts + 6, key.m_Counts);
        }
    }
    // One layer is blended straight into its kept state: only several share the layer scratch.
    if (ok && controller->m_LayerCount > 1)
    {
        // The layer scratch is filled without a mask, unlike the kept layer states in the
        // controller memory, so its mask pointer must not be followed.
        workspace->m_BlendingState = memory::Construct<BlendingState>(allocator, alignof(BlendingState));
        ok =
            workspace->m_BlendingState != nullptr &&
            FillBlendingState(*workspace->m_BlendingState, dynamicLayout, false, motion, humanoid, allocator);
    }
    if (ok && dynamicLayout != nullptr)
    {
        // Two full value arrays in the dynamic layout, made as a pair; without a layout both
        // pointers stay null.
        workspace->m_ValueArrayStart = CreateValueArray(dynamicLayout, allocator);
        workspace->m_ValueArrayStop = CreateValueArray(dynamicLayout, allocator);
        ok = workspace->m_ValueArrayStart != nullptr && workspace->m_ValueArrayStop != nullptr;
    }
    return ok ? workspace : nullptr;
}
} // namespace

// Each animator record is one block (MakeInOneBlock): its head first, so the block goes back with
// the head.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* avatar, memory::Allocator& allocator)
{
    // The allocator passed to the lambda has to be the one used inside it. A piece taken from the
    // outer allocator would lie outside the block, and freeing the head would not return it.
    return memory::MakeInOneBlock<AvatarWorkspace>(allocator, [&](memory::Allocator& a)
                                                   { return MakeAvatarWorkspace(avatar, a); });
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    memory::Free(allocator, workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant* avatar, bool noSkeletonPoseForGeneric,
                                 bool applyRootMotion, memory::Allocator& allocator)
{
    return memory::MakeInOneBlock<AvatarOutput>(
        allocator, [&](memory::Allocator& a)
        { return MakeAvatarOutput(avatar, noSkeletonPoseForGeneric, applyRootMotion, a); });
}

// Unlike the other pieces, the dynamic values are not part of the block and need their own
// release. It comes first, since the pointer to them is read from the block.
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_DynamicValuesOutput, allocator); // the animator's own
    allocator.Deallocate(output);
}

// The animation set is accepted but not read: the kept states hold one blended result per layer,
// so their size does not depend on how many clips blend.
ControllerMemory* CreateControllerMemory(const ControllerConstant* controller, const AvatarConstant* avatar,
                                         const AnimationSet*, const ValueArrayConstant* dynamicLayout,
                                         bool applyRootMotion, memory::Allocator& allocator)
{
    return memory::MakeInOneBlock<ControllerMemory>(
        allocator, [&](memory::Allocator& a)
        { return MakeControllerMemory(controller, avatar, dynamicLayout, applyRootMotion, a); });
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    memory::Free(allocator, memory);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* controller,
                                               const AvatarConstant* avatar, const AnimationSet* animationSet,
                                               const ValueArrayConstant* dynamicLayout, bool applyRootMotion,
                                               memory::Allocator& allocator)
{
    return memory::MakeInOneBlock<ControllerWorkspace>(allocator,
                                                       [&](memory::Allocator& a) {
                                                           return MakeControllerWorkspace(
                                                               controller, avatar, animationSet,
                                                               dynamicLayout, applyRootMotion, a);
                                                       });
}

// The machine workspaces, masks and clip scratch lie in the same block as the head, so no walk
// over them is needed, and pointers to any of them end with this call.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    memory::Free(allocator, workspace);
}
} // namespace animation
} // namespace kinetra
