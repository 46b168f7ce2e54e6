#pragma once

// A controller's clips merged into one value layout: every distinct animated property of every
// clip gets one slot, and every clip gets index tables from its curves to those slots. Transform
// curves holding one constant value in every clip that has them go last, their values stored once.

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
namespace kinetra
{
namespace memory
{
class Allocator;
}
namespace animation
{
struct AnimationSet;
struct ControllerConstant;
} // namespace animation
} // namespace kinetra

namespace OrvexEngine
{
namespace Animation
{
struct TransformBinding
{
    UInt32 path;
    UInt32 bindType; // 1 position, 2 rotation, 3 scale
};

struct AnimationSetBindings
{
    UInt32 floatBindingCount;
    GenericBinding* floatBindings;
    UInt32 referenceBindingCount;
    GenericBinding* referenceBindings;
    // Transform bindings animated in some clip lead; the constant ones follow.
    UInt32 animatedTransformBindingCount;
    UInt32 transformBindingCount;
    TransformBinding* transformBindings;
    // The constant transform bindings' values, 3 or 4 floats each, in binding order.
    UInt32 constantValueCount;
    float* constantValues;
    kinetra::animation::AnimationSet* animationSet; // owned
};

// Null when the controller constant is null. clips are indexed like the controller's clip IDs.
AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller,
                                                 const dynamic_array<PPtr<AnimationClip>>& clips,
                                                 kinetra::memory::Allocator& allocator);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinetra::memory::Allocator& allocator);

// The merge's key order: transforms first by (type, path), then by class, then by reference,
// custom type, path, script and attribute.
bool AnimationSetBindingLess(const GenericBinding& a, const GenericBinding& b);
} // namespace Animation
} // namespace OrvexEngine
