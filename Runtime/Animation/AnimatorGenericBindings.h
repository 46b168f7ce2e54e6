#pragma once

// A controller's merged value layout bound to one Animator's hierarchy and avatar: which transform
// stands for each avatar skeleton node, a bound curve per value, and the runtime's view of the
// layout (the values this Animator writes, their defaults, skeleton slots, root-motion layers);
// then the writers that put evaluated values back into the scene.

#include "Runtime/Animation/GenericAnimationBindingCache.h"

class Transform;
namespace kinetra
{
struct ValueArray;
struct ValueArrayConstant;
namespace memory
{
class Allocator;
}
namespace skeleton
{
struct SkeletonPose;
}
namespace animation
{
struct AnimationSet;
struct AvatarConstant;
struct ControllerConstant;
struct ControllerBindingConstant;
} // namespace animation
} // namespace kinetra

namespace OrvexEngine
{
namespace Animation
{
struct AnimationSetBindings;

struct BoundTransform
{
    UInt32 pathHash;
    Transform* transform;
    SInt32 skeletonIndex; // avatar node standing for the transform, -1 for none
};

struct ExposedTransform
{
    Transform* transform;
    SInt32 skeletonIndex;       // node matched by name, -1 for none
    SInt32 updateSkeletonIndex; // node whose global pose the transform follows
};

struct AvatarBindingConstant
{
    UInt32 skeletonBindingCount;
    Transform** skeletonBindings; // per avatar node, null when unbound
    UInt32 transformChangedMask;
    SInt32 rootGameObjectInstanceID;
    UInt32 exposedTransformCount;
    ExposedTransform* exposedTransforms;
};

// One bound transform's value slots (~0u where no curve drives the field), so that the write
// touches each transform once.
struct TransformWrite
{
    Transform* transform;
    UInt32 position;
    UInt32 rotation;
    UInt32 scale;
};

struct AnimatorGenericBindingConstant
{
    UInt32 boundTransformCount;
    BoundCurve* boundTransforms;
    // boundTransforms grouped by transform; null when a rect transform (written on compare) or two
    // curves of one field of one transform are bound, and the write goes curve by curve.
    UInt32 transformWriteCount;
    TransformWrite* transformWrites;
    UInt32 floatCurveCount;
    BoundCurve* floatCurves;
    UInt32 referenceCurveCount;
    BoundCurve* referenceCurves;
    UInt32 transformChangedMask;
    bool hasRectTransform;
    bool constantCurvesSkipped;
    kinetra::animation::ControllerBindingConstant* controllerBindingConstant; // owned
    SInt32 rootPositionIndex;
    SInt32 rootRotationIndex;
    SInt32 rootScaleIndex;
};

AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const kinetra::animation::AvatarConstant* avatar,
                                                   kinetra::memory::Allocator& allocator);
AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root,
                                                      const kinetra::animation::AvatarConstant* avatar,
                                                      kinetra::memory::Allocator& allocator);
void DestroyAvatarBindingConstant(AvatarBindingConstant* record, kinetra::memory::Allocator& allocator);

AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                              const kinetra::animation::AvatarConstant* avatar,
                                                              const kinetra::animation::ControllerConstant* controller,
                                                              bool allowConstantCurveSkipping,
                                                              kinetra::memory::Allocator& allocator);
AnimatorGenericBindingConstant*
CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                 const kinetra::animation::AvatarConstant* avatar,
                                 const kinetra::animation::ControllerConstant* controller,
                                 bool allowConstantCurveSkipping, kinetra::memory::Allocator& allocator);
void DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* record, kinetra::memory::Allocator& allocator);

kinetra::animation::ControllerBindingConstant*
CreateControllerBindingConstant(const kinetra::animation::ControllerConstant* controller,
                                kinetra::animation::AnimationSet* set, const kinetra::ValueArrayConstant* layout,
                                UInt32 valueCount, const kinetra::animation::AvatarConstant* avatar,
                                kinetra::memory::Allocator& allocator);
void DestroyControllerBindingConstant(kinetra::animation::ControllerBindingConstant* record,
                                      kinetra::memory::Allocator& allocator);

void RegisterAvatarBindingObjects(AvatarBindingConstant& record);
void UnregisterAvatarBindingObjects(AvatarBindingConstant& record);
void UnregisterGenericBindingObjects(AnimatorGenericBindingConstant& record);
void InvalidateAvatarBindingObject(AvatarBindingConstant& record, Object& object);

// Main thread: object writes and the one wake-up per run of changed curves on one object.
void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& record, const kinetra::ValueArray& values);
void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& record, const kinetra::ValueArray& values);
// Job-safe: transform fields and change flags only, no messages; skip is left alone. With noticeRoot,
// a written transform below it that the notice from it would reach without a message is sent its
// change here (the notice then finds nothing pending on it). Only a record with transformWrites does
// that: the curve-by-curve write ignores noticeRoot and leaves every change pending.
void SetGenericTransformPropertyValues(const AnimatorGenericBindingConstant& record,
                                       const kinetra::ValueArray& values, const Transform* skip,
                                       const Transform* noticeRoot = nullptr);
// The grouped part of the above (a record's transformWrites), for a writer that keeps them at hand.
void SetGroupedTransformPropertyValues(const TransformWrite* writes, UInt32 count,
                                       const kinetra::ValueArray& values, const Transform* skip,
                                       const Transform* noticeRoot);
bool HasGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& record, bool rootMotionApplied);
void SetGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& record,
                                           const kinetra::ValueArray& values, Transform& root, bool rootMotionApplied);
void SetHumanTransformPropertyValues(const AvatarBindingConstant& record, const kinetra::skeleton::SkeletonPose& pose);
void SetFlattenedSkeletonTransformsMainThread(const AvatarBindingConstant& record,
                                              const kinetra::skeleton::SkeletonPose& globalPose,
                                              const kinetra::animation::AvatarConstant& avatar);
// Whether the job's writes left any Transform's change to tell.
bool HasTransformChanges(const AnimatorGenericBindingConstant* generic, const AvatarBindingConstant* avatar);
// Sends the messages the job's writes left pending below root.
void SetTransformPropertyApplyMainThread(Transform& root, const AnimatorGenericBindingConstant* generic,
                                         const AvatarBindingConstant* avatar);

int SkeletonFindNodeIndexByNameID(const kinetra::animation::AvatarConstant* avatar, UInt32 nameID);
} // namespace Animation
} // namespace OrvexEngine
