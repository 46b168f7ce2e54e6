#pragma once
// The flat list of every clip a controller can play, in clip-slot order, with how each clip's
// curves bind to the animated values, the blend capacity that sizes every per-instance clip list,
// and the per-layer value masks; and the per-instance sampling state of those clips.

#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/memory/Allocator.h"

namespace kinetra
{
struct ValueArrayConstant;
struct ValueArrayMask;

namespace animation
{
struct ClipMuscleConstant;
struct ClipMemory;
struct ClipOutput;
struct ControllerConstant;

// Curve indices per value of each kind of the dynamic layout, -1 when the clip leaves the value
// alone.
struct ClipBindings
{
    SInt16* m_PositionIndex;
    SInt16* m_QuaternionIndex;
    SInt16* m_ScaleIndex;
    SInt16* m_FloatIndex;
    SInt16* m_IntIndex;
    // An integer curve's value times the stride addresses the stored 32-bit value.
    const SInt32* m_IntegerRemap;
    UInt32 m_IntegerRemapSize; // bytes; reads outside the table take the default

    ClipBindings()
        : m_PositionIndex(nullptr)
        , m_QuaternionIndex(nullptr)
        , m_ScaleIndex(nullptr)
        , m_FloatIndex(nullptr)
        , m_IntIndex(nullptr)
        , m_IntegerRemap(nullptr)
        , m_IntegerRemapSize(0)
    {
    }
};

struct AnimationSetClip
{
    const ClipMuscleConstant* m_Clip; // null for an empty slot
    SInt32 m_ClipIndex;               // in the controller's clip list
    UInt32 m_UsedCurveCount;          // leading curves the bindings use
    ClipBindings m_Bindings;

    AnimationSetClip()
        : m_Clip(nullptr)
        , m_ClipIndex(-1)
        , m_UsedCurveCount(0)
    {
    }
};

struct AnimationSet
{
    UInt32 m_BlendCapacity; // clips of both sides of a transition
    UInt32 m_LayerCount;
    UInt32 m_ClipCount;
    AnimationSetClip* m_ClipConstant;
    UInt32 m_AdditionalCount;
    SInt32* m_AdditionalIndexArray; // per parameter, the animated float that drives it, -1 for none
    ValueArrayConstant* m_DynamicFullValuesConstant;
    ValueArrayMask** m_DynamicValuesMaskArray; // per layer, null where the layer allows every value
    SInt32 m_GravityWeightIndex;
    SInt32 m_IntegerRemapStride;

    AnimationSet()
        : m_BlendCapacity(0)
        , m_LayerCount(0)
        , m_ClipCount(0)
        , m_ClipConstant(nullptr)
        , m_AdditionalCount(0)
        , m_AdditionalIndexArray(nullptr)
        , m_DynamicFullValuesConstant(nullptr)
        , m_DynamicValuesMaskArray(nullptr)
        , m_GravityWeightIndex(-1)
        , m_IntegerRemapStride(-1)
    {
    }
};

struct AnimationSetMemory
{
    UInt32 m_ClipCount;
    ClipMemory** m_ClipMemory; // null for empty slots
    ClipOutput* m_ClipOutput;  // shared, sized for the largest clip

    AnimationSetMemory()
        : m_ClipCount(0)
        , m_ClipMemory(nullptr)
        , m_ClipOutput(nullptr)
    {
    }
};

AnimationSet* CreateAnimationSet(const ControllerConstant* controller, UInt32 clipCount,
                                 memory::Allocator& allocator);
// Also releases what the animator's binding code linked in from the same allocator: masks, index
// arrays and the dynamic layout (not the remap tables).
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator);
AnimationSetMemory* CreateAnimationSetMemory(const AnimationSet* set,
                                             bool allowConstantClipSamplingOptimization,
                                             memory::Allocator& allocator);
void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& allocator);
} // namespace animation
} // namespace kinetra
