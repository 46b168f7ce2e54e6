/*
 * Builds and releases the two records that playing a controller's clips needs: a set with one slot
 * per clip, and the sampling memory made from that set. The set is created with empty slots,
 * indices of -1 and null masks; its clip slots must be filled before the sampling memory is made,
 * because that step reads each slot's clip and curve count. The set consists of separate
 * allocations released one by one, while the sampling memory is one block released by a single
 * free. Both creators give null when an allocation fails.
 */
#include "Runtime/kinetra/animation/AnimationSet.h"

#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include <algorithm>

namespace kinetra
{
namespace animation
{
namespace
{
// Walks each layer's state machine down to its blend trees, takes the largest blend count of a
// single tree and doubles it, so that both sides of a transition fit. Trees of 1, 3 and 2 clips
// give 2 * 3 = 6; a null controller, or one without trees, gives 2, one clip per side.
UInt32 BlendCapacity(const ControllerConstant* controller)
{
    UInt32 largest = 0;
    for (UInt32 l = 0; controller != nullptr && l < controller->m_LayerCount; ++l)
    {
        const UInt32 machine = controller->m_LayerArray[l]->m_StateMachineIndex;
        // A layer may have no machine, marked by -1, and has to be skipped before the index is
        // used.
        if (machine == (UInt32)-1 || machine >= controller->m_StateMachineCount)
            continue;
        const statemachine::StateMachineConstant& constant = *controller->m_StateMachineArray[machine];
        for (UInt32 s = 0; s < constant.m_StateConstantCount; ++s)
        {
            const statemachine::StateConstant& state = *constant.m_StateConstantArray[s];
            for (UInt32 t = 0; t < state.m_BlendTreeCount; ++t)
                largest = std::max(largest, GetMaxBlendCount(*state.m_BlendTreeConstantArray[t]));
        }
    }
    return largest == 0 ? 2 : 2 * largest;
}
} // namespace

// Each count is stored before its array is allocated and the constructor nulls the pointers, so a
// half-built set can go straight to DestroyAnimationSet.
AnimationSet* CreateAnimationSet(const ControllerConstant* controller, UInt32 clipCount,
                                 memory::Allocator& allocator)
{
    AnimationSet* set = memory::Construct<AnimationSet>(allocator, alignof(AnimationSet));
    if (set == nullptr)
        return nullptr;
    set->m_BlendCapacity = BlendCapacity(controller);
    set->m_LayerCount = controller != nullptr ? controller->m_LayerCount : 0;
    set->m_ClipCount = clipCount;
    const ValueArrayConstant* parameters = controller != nullptr ? controller->m_Values.Get() : nullptr;
    set->m_AdditionalCount = parameters != nullptr ? parameters->m_Count : 0;
    bool ok = true;
    // Zero clips is a valid set: the array stays null and ok stays true.
    if (clipCount != 0)
    {
        set->m_ClipConstant = (AnimationSetClip*)allocator.Allocate(clipCount * sizeof(AnimationSetClip),
                                                                    alignof(AnimationSetClip));
        ok = set->m_ClipConstant != nullptr;
        // Allocate gives raw memory, so each slot is constructed in place; the release loop reads
        // the slots' binding pointers even if nothing was ever bound.
        for (UInt32 i = 0; ok && i < clipCount; ++i)
            new (set->m_ClipConstant + i) AnimationSetClip();
    }
    if (ok && set->m_AdditionalCount != 0)
    {
        set->m_AdditionalIndexArray = (SInt32*)allocator.Allocate(set->m_AdditionalCount * sizeof(SInt32), 4);
        ok = set->m_AdditionalIndexArray != nullptr;
        for (UInt32 i = 0; ok && i < set->m_AdditionalCount; ++i)
            set->m_AdditionalIndexArray[i] = -1;
    }
    if (ok && set->m_LayerCount != 0)
    {
        set->m_DynamicValuesMaskArray =
            (ValueArrayMask**)allocator.Allocate(set->m_LayerCount * sizeof(ValueArrayMask*), alignof(void*));
        ok = set->m_DynamicValuesMaskArray != nullptr;
        // The release walks every entry, so none may be left unset.
        for (UInt32 i = 0; ok && i < set->m_LayerCount; ++i)
            set->m_DynamicValuesMaskArray[i] = nullptr;
    }
    if (!ok)
    {
        DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    return set;
}

void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    // The array is tested as well as the count: after a failed creation m_LayerCount can be
    // nonzero with no array behind it.
    for (UInt32 l = 0; set->m_DynamicValuesMaskArray != nullptr && l < set->m_LayerCount; ++l)
        DestroyValueArrayMask(set->m_DynamicValuesMaskArray[l], allocator);
    for (UInt32 i = 0; set->m_ClipConstant != nullptr && i < set->m_ClipCount; ++i)
    {
        ClipBindings& bindings = set->m_ClipConstant[i].m_Bindings;
        memory::Free(allocator, bindings.m_FloatIndex);
        memory::Free(allocator, bindings.m_IntIndex);
        memory::Free(allocator, bindings.m_PositionIndex);
        memory::Free(allocator, bindings.m_QuaternionIndex);
        memory::Free(allocator, bindings.m_ScaleIndex);
    }
    memory::Free(allocator, set->m_ClipConstant);
    memory::Free(allocator, set->m_AdditionalIndexArray);
    memory::Free(allocator, set->m_DynamicValuesMaskArray);
    DestroyValueArrayConstant(set->m_DynamicFullValuesConstant, allocator);
    // The record goes last, because the calls above read their pointers from it.
    allocator.Deallocate(set);
}

namespace
{
// What CreateAnimationSetMemory gives, piece by piece; on failure the pieces stay with allocator.
AnimationSetMemory* MakeAnimationSetMemory(const AnimationSet* set,
                                           bool allowConstantClipSamplingOptimization,
                                           memory::Allocator& allocator)
{
    // The record, the clips' pointers, the output's record and the clips' memory in the order a
    // step reads them; the output's values, which a step on the stack never reads, last.
    AnimationSetMemory* memory =
        memory::Construct<AnimationSetMemory>(allocator, alignof(AnimationSetMemory));
    if (memory == nullptr)
        return nullptr;
    memory->m_ClipCount = set->m_ClipCount;
    bool ok = true;
    if (set->m_ClipCount != 0)
    {
        memory->m_ClipMemory =
            (ClipMemory**)allocator.Allocate(set->m_ClipCount * sizeof(ClipMemory*), alignof(void*));
        ok = memory->m_ClipMemory != nullptr;
        for (UInt32 i = 0; ok && i < set->m_ClipCount; ++i)
            memory->m_ClipMemory[i] = nullptr;
    }
    if (ok)
    {
        memory->m_ClipOutput = memory::Construct<ClipOutput>(allocator, alignof(ClipOutput));
        ok = memory->m_ClipOutput != nullptr;
    }
    // One output serves all the clips, so it is sized for the largest: clips of 12, 40 and 7
    // curves give 40. Empty slots add nothing and keep their null entry.
    UInt32 largest = 0;
    for (UInt32 i = 0; ok && i < set->m_ClipCount; ++i)
    {
        const AnimationSetClip& record = set->m_ClipConstant[i];
        if (record.m_Clip == nullptr || record.m_Clip->m_Clip.IsNull())
            continue;
        // With the optimization on, a clip of 50 curves whose bindings use the first 30 is sized
        // for 30, so m_UsedCurveCount has to be set before this runs.
        const UInt32 count = allowConstantClipSamplingOptimization ? record.m_UsedCurveCount
                                                                   : GetClipCurveCount(*record.m_Clip);
        largest = std::max(largest, count);
        memory->m_ClipMemory[i] = CreateClipMemory(record.m_Clip->m_Clip.Get(), (SInt32)count, allocator);
        ok = memory->m_ClipMemory[i] != nullptr;
    }
    ok = ok && CreateClipOutputValues(*memory->m_ClipOutput, largest, allocator);
    return ok ? memory : nullptr;
}
} // namespace

// One block, the record first (MakeInOneBlock).
AnimationSetMemory* CreateAnimationSetMemory(const AnimationSet* set,
                                             bool allowConstantClipSamplingOptimization,
                                             memory::Allocator& allocator)
{
    // Every piece must come from a, not from the outer allocator: DestroyAnimationSetMemory frees
    // only the block, so a piece taken elsewhere would not go back with it.
    return memory::MakeInOneBlock<AnimationSetMemory>(
        allocator, [&](memory::Allocator& a)
        { return MakeAnimationSetMemory(set, allowConstantClipSamplingOptimization, a); });
}

void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& allocator)
{
    memory::Free(allocator, memory);
}
} // namespace animation
} // namespace kinetra
