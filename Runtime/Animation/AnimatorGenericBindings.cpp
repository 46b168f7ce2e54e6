/*
 * Connects the curves of an animation set to the transforms and component properties of one
 * hierarchy, then writes evaluated values through those connections. Building hashes the hierarchy
 * into a map, matches bindings to it by path, may trim trailing constants, and fills records from
 * the caller's allocator. A transform curve takes the next value slot of its own kind, so every
 * pass that needs slots must count them alike. Bound objects report their destruction to the
 * record, which clears its pointers, and the destroy functions remove those listeners before
 * freeing. The WithoutNotification setters leave the change notice to a later call from the root.
 */
#include "Runtime/Animation/AnimatorGenericBindings.h"

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/TransformPathHash.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/human/Human.h"
#include "Runtime/kinetra/memory/Allocator.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace OrvexEngine
{
namespace Animation
{
namespace
{
using kinetra::ValueArray;
using kinetra::ValueArrayConstant;
using kinetra::animation::AvatarConstant;
using kinetra::animation::ControllerBindingConstant;
using kinetra::animation::ControllerConstant;
namespace memory = kinetra::memory;

// One bound transform of this class switches the whole record to the OnCompare setters and keeps
// it from using grouped writes.
const int kRectTransformClassID = 224;
// Absolute and applied to each component: a constant that differs from the current value by no
// more than this counts as equal.
const float kConstantTolerance = 0.00001f;

// The array comes back zeroed, so pointers in it start as null. A null result means either a count
// of zero or no room, which callers can tell apart only by the count they passed.
template <class T> T* AllocateArray(memory::Allocator& allocator, UInt32 count)
{
    if (count == 0)
        return nullptr;
    T* array = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    if (array != nullptr)
        std::memset(static_cast<void*>(array), 0, sizeof(T) * count);
    return array;
}

// A missing avatar and an avatar without a skeleton give the same null, so callers need a single
// test.
const kinetra::skeleton::Skeleton* SkeletonOf(const AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// Root first, then every child in child order, depth first. Full forms match nodes by path,
// optimized forms by name ID.
void GenerateTransformBindingMapRecursive(Transform& transform, UInt32 running, const AvatarConstant* avatar,
                                          bool byNameID, std::vector<BoundTransform>& map)
{
    // The root gets path 0 instead of a finished hash of an empty path. Below it the running hash
    // is finished only for the stored value; the unfinished state is what the children extend.
    const UInt32 path = running == kPathHashInitial ? 0 : PathHashOf(running);
    SInt32 node = -1;
    if (byNameID)
        node = SkeletonFindNodeIndexByNameID(avatar, path);
    else if (const kinetra::skeleton::Skeleton* skeleton = SkeletonOf(avatar))
        node = kinetra::skeleton::SkeletonFindNode(skeleton, path);
    // Adding the node before visiting its children puts the root at position 0 and every parent
    // ahead of its descendants. A transform with no skeleton node is still listed, with index -1.
    map.push_back({path, &transform, node});
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        // Each child continues from its parent's running hash, so a deep path is never hashed
        // again from the root.
        GenerateTransformBindingMapRecursive(
            child, AppendPathToHash(running, child.GetGameObject().GetName()), avatar, byNameID, map);
    }
}

// Without an avatar every entry has skeleton index -1, yet matching by path hash still works.
std::vector<BoundTransform> TransformMap(Transform& root, const AvatarConstant* avatar, bool byNameID)
{
    std::vector<BoundTransform> map;
    GenerateTransformBindingMapRecursive(root, kPathHashInitial, avatar, byNameID, map);
    return map;
}

// Map positions by path hash; equal hashes keep map order, so a lookup finds the first in
// depth-first order.
struct PathIndex
{
    // Only positions are stored, not transforms, so the map must keep its order and size for as
    // long as this index is used.
    std::vector<std::pair<UInt32, int>> sorted;

    explicit PathIndex(const std::vector<BoundTransform>& map)
    {
        sorted.reserve(map.size());
        for (size_t i = 0; i < map.size(); ++i)
            sorted.push_back({map[i].pathHash, (int)i});
        // Stability is what makes duplicates resolve to the first one. Map paths 0, 9, 5, 9 sort
        // to (0,0), (5,2), (9,1), (9,3), so Find(9) returns 1 and not 3.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const std::pair<UInt32, int>& a, const std::pair<UInt32, int>& b)
                         { return a.first < b.first; });
    }
    int Find(UInt32 path) const
    {
        // The lower bound lands on the first hash not below the wanted one, so equality must be
        // checked. With hashes 0, 5, 9, 9 a search for 7 stops at 9 and returns -1.
        auto found =
            std::lower_bound(sorted.begin(), sorted.end(), path,
                             [](const std::pair<UInt32, int>& e, UInt32 value) { return e.first < value; });
        return found != sorted.end() && found->first == path ? found->second : -1;
    }
};

// Pass a node of zero or more: -1 would match the first transform that has no skeleton node. The
// scan is linear and returns the first match in depth-first order.
int FindBySkeletonIndex(const std::vector<BoundTransform>& map, SInt32 node)
{
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].skeletonIndex == node)
            return (int)i;
    return -1;
}

// Packs a local transform part into the four-component form of the value arrays. The last
// component is 1 for scale and 0 for position, and any type other than rotation and scale reads
// the position.
math::float4 CurrentValue(const Transform& transform, UInt32 bindType)
{
    if (bindType == kBindTransformRotation)
    {
        const Quaternionf& q = transform.GetLocalRotation();
        return math::float4(q.x, q.y, q.z, q.w);
    }
    const Vector3f& v =
        bindType == kBindTransformScale ? transform.GetLocalScale() : transform.GetLocalPosition();
    return math::float4(v.x, v.y, v.z, bindType == kBindTransformScale ? 1.0f : 0.0f);
}

// The skeleton pose counterpart of CurrentValue, with the same fallback to the translation for
// other types.
math::float4 PoseValue(const math::xform& x, UInt32 bindType)
{
    return bindType == kBindTransformRotation ? x.q : (bindType == kBindTransformScale ? x.s : x.t);
}

// The transform bindings this Animator must write: the animated ones and every constant one up
// to the last whose stored value differs from the scene's current value.
UInt32 CalculateTransformBindingSizeBasedOnConstantOptimization(const AnimationSetBindings& set,
                                                                const std::vector<BoundTransform>& map,
                                                                const PathIndex& paths,
                                                                const AvatarConstant* avatar,
                                                                bool hasHierarchy)
{
    // Requires the animated bindings to come first in the set. They are the lower bound of the
    // result, so trimming can remove only constants, and only from the tail, which leaves the slot
    // numbers of the kept bindings unchanged.
    UInt32 trimmed = set.animatedTransformBindingCount;
    UInt32 constantIndex = 0;
    const kinetra::skeleton::Skeleton* skeleton = SkeletonOf(avatar);
    const kinetra::skeleton::SkeletonPose* pose =
        avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    for (UInt32 i = set.animatedTransformBindingCount; i < set.transformBindingCount; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        const int n = GetCurveCountForBindingType(binding.bindType);
        const UInt32 at = constantIndex;
        // The constants are packed end to end, so the cursor moves on even when the binding is
        // skipped below. Two bindings of 3 and 4 values occupy 0 to 2 and 3 to 6, and the second
        // is read only if at least 7 values exist.
        constantIndex += n;
        if (at + n > set.constantValueCount)
            break;
        math::float4 current;
        if (hasHierarchy)
        {
            // A binding with no transform has nothing to differ from and cannot extend the range
            // itself, but it is still kept when a later constant differs.
            const int entry = paths.Find(binding.path);
            if (entry < 0)
                continue;
            current = CurrentValue(*map[entry].transform, binding.bindType);
        }
        else
        {
            // With an optimized hierarchy the avatar's stored pose stands in for the scene, as the
            // skeleton's nodes need not exist as transforms.
            const int node =
                skeleton != nullptr ? kinetra::skeleton::SkeletonFindNode(skeleton, binding.path) : -1;
            if (node < 0 || pose == nullptr || (UInt32)node >= pose->m_Count)
                continue;
            current = PoseValue(pose->m_X[node], binding.bindType);
        }
        // Components are compared as stored. A quaternion and its negation are the same rotation
        // but count as different, which merely keeps the binding.
        for (int k = 0; k < n; ++k)
            if (std::fabs(current[k] - set.constantValues[at + k]) > kConstantTolerance)
            {
                // The last difference wins. With 2 animated bindings out of 5 and a difference
                // only at index 3, the result is 4: the equal constant at 2 is kept because it
                // comes before, and the one at 4 is dropped.
                trimmed = i + 1;
                break;
            }
    }
    return trimmed;
}

// Float and reference curves pair with values by their own index, so a whole entry can be zeroed
// without shifting the curves after it.
void ClearCurvesOf(BoundCurve* curves, UInt32 count, const void* object)
{
    for (UInt32 i = 0; i < count; ++i)
        if (curves[i].targetObject == object)
            std::memset(static_cast<void*>(&curves[i]), 0, sizeof(BoundCurve));
}

// A transform's curves take their value slots by counting the curves of their kind before them,
// so a destroyed transform's curves keep their kind and lose only their target: the curves after
// them keep reading their own slots.
void ClearTransformCurvesOf(BoundCurve* curves, UInt32 count, const void* object)
{
    for (UInt32 i = 0; i < count; ++i)
        if (curves[i].targetObject == object)
        {
            curves[i].targetObject = nullptr;
            curves[i].targetPtr = nullptr;
            curves[i].customBinding = nullptr;
        }
}

// The record is the user data of the listener, so it must stay at its address until
// UnregisterGenericBindingObjects has run. Other event kinds leave the bindings as they are.
void GenericBindingCallback(void* userData, void* sender, int kind)
{
    if (kind != kObjectEventDestroyed)
        return;
    AnimatorGenericBindingConstant& record = *static_cast<AnimatorGenericBindingConstant*>(userData);
    ClearTransformCurvesOf(record.boundTransforms, record.boundTransformCount, sender);
    // The grouped writes hold their own copies of the transform pointers, so clearing the curves
    // alone would leave dangling ones here.
    for (UInt32 i = 0; i < record.transformWriteCount; ++i)
        if (record.transformWrites[i].transform == sender)
            record.transformWrites[i].transform = nullptr;
    ClearCurvesOf(record.floatCurves, record.floatCurveCount, sender);
    ClearCurvesOf(record.referenceCurves, record.referenceCurveCount, sender);
}

void AvatarBindingCallback(void* userData, void* sender, int kind)
{
    if (kind == kObjectEventDestroyed)
        InvalidateAvatarBindingObject(*static_cast<AvatarBindingConstant*>(userData),
                                      *static_cast<Object*>(sender));
}

// One transform often carries several curves and so is offered several times. The HasEvent test
// keeps it to one registration for each callback and record.
void Listen(Object* object, ObjectEventCallback* callback, void* record)
{
    if (object != nullptr && !object->HasEvent(callback, record))
        object->AddEvent(callback, record);
}

// Targets cleared by a destruction callback are null by now and have no listener left to remove.
void Unlisten(Object* object, ObjectEventCallback* callback, void* record)
{
    if (object != nullptr)
        object->RemoveEvent(callback, record);
}

// Inlined: out of line it costs the write step a call and a round trip through memory per rotation.
__attribute__((always_inline)) inline Quaternionf Normalized(const math::float4& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN length also ends in the identity instead of
    // spreading into the transform. A valid (0, 0, 0, 2) has squared length 4, is scaled by 0.5
    // and becomes (0, 0, 0, 1).
    if (!(lengthSquared > 0.0f))
        return Quaternionf(0, 0, 0, 1);
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

Vector3f Vector(const math::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Writes one part of a transform without a notice, which the caller must send afterwards. Unknown
// types write nothing. Rotations are brought to unit length on the way.
void WriteTransform(Transform& transform, UInt32 bindType, const math::float4& value, bool rect)
{
    switch (bindType)
    {
    case kBindTransformPosition:
        rect ? transform.SetLocalPositionOnCompareWithoutNotification(Vector(value))
             : transform.SetLocalPositionWithoutNotification(Vector(value));
        break;
    case kBindTransformRotation:
        rect ? transform.SetLocalRotationOnCompareWithoutNotification(Normalized(value))
             : transform.SetLocalRotationWithoutNotification(Normalized(value));
        break;
    case kBindTransformScale:
        rect ? transform.SetLocalScaleOnCompareWithoutNotification(Vector(value))
             : transform.SetLocalScaleWithoutNotification(Vector(value));
        break;
    default:
        break;
    }
}

// The value slot of a transform binding's kind, advancing that kind's counter.
const math::float4* NextSlot(const ValueArray& values, UInt32 bindType, UInt32 counters[4])
{
    // Types above 3 share counter 0 to stay inside the four counters. The counter moves before the
    // range check, so a slot with no value is still consumed. Position, rotation, position take
    // position slot 0, rotation slot 0 and position slot 1.
    const UInt32 kind = bindType <= 3 ? bindType : 0;
    const UInt32 slot = counters[kind]++;
    switch (bindType)
    {
    case kBindTransformPosition:
        return slot < values.m_PositionCount ? &values.m_PositionValues[slot] : nullptr;
    case kBindTransformRotation:
        return slot < values.m_QuaternionCount ? &values.m_QuaternionValues[slot] : nullptr;
    case kBindTransformScale:
        return slot < values.m_ScaleCount ? &values.m_ScaleValues[slot] : nullptr;
    default:
        return nullptr;
    }
}

// Fills the default values with the state found at binding time: live transforms for a full
// hierarchy, the avatar's pose for an optimized one, and the current property values for bound
// float and reference curves.
void InitializeDefaultValues(AnimatorGenericBindingConstant& record, const AnimationSetBindings& set,
                             const AvatarConstant* avatar, const ControllerConstant* controller,
                             bool hasHierarchy)
{
    ControllerBindingConstant& binding = *record.controllerBindingConstant;
    ValueArray* defaults = binding.m_DynamicValuesDefault;
    // There are no defaults when the set has no value layout or their allocation failed.
    if (defaults == nullptr)
        return;
    UInt32 counters[4] = {};
    if (hasHierarchy)
    {
        for (UInt32 i = 0; i < record.boundTransformCount; ++i)
        {
            const BoundCurve& curve = record.boundTransforms[i];
            // The slot is taken before the target is tested, so a curve without a transform leaves
            // its default alone but does not shift those behind it.
            const math::float4* slot = NextSlot(*defaults, (UInt32)curve.targetType, counters);
            // NextSlot returns a const pointer because it also serves reading; the array here
            // belongs to the record being built and may be written.
            if (slot != nullptr && curve.targetObject != nullptr)
                *const_cast<math::float4*>(slot) =
                    CurrentValue(*static_cast<Transform*>(curve.targetObject), (UInt32)curve.targetType);
        }
    }
    else if (avatar != nullptr && binding.m_SkeletonTQSMap != nullptr &&
             !avatar->m_AvatarSkeletonPose.IsNull())
    {
        const kinetra::skeleton::SkeletonPose& pose = *avatar->m_AvatarSkeletonPose;
        // The pose and the slot map are both indexed by skeleton node but may differ in length, so
        // the shorter count limits the loop.
        const UInt32 nodes = std::min(pose.m_Count, avatar->m_AvatarSkeleton->m_Count);
        for (UInt32 n = 0; n < nodes; ++n)
        {
            const kinetra::animation::SkeletonTQSMap& map = binding.m_SkeletonTQSMap[n];
            // A negative index marks a part of the node that no curve drives. The upper check
            // keeps a slot inside a values array that may have been trimmed.
            if (map.m_TIndex >= 0 && (UInt32)map.m_TIndex < defaults->m_PositionCount)
                defaults->m_PositionValues[map.m_TIndex] = pose.m_X[n].t;
            if (map.m_QIndex >= 0 && (UInt32)map.m_QIndex < defaults->m_QuaternionCount)
                defaults->m_QuaternionValues[map.m_QIndex] = pose.m_X[n].q;
            if (map.m_SIndex >= 0 && (UInt32)map.m_SIndex < defaults->m_ScaleCount)
                defaults->m_ScaleValues[map.m_SIndex] = pose.m_X[n].s;
        }
    }
    // Reading the property back makes the default equal to what the object holds now. Unbound
    // curves keep the value the array was created with.
    for (UInt32 i = 0; i < record.floatCurveCount && i < defaults->m_FloatCount; ++i)
        if (record.floatCurves[i].targetType != kUnbound)
            defaults->m_FloatValues[i] = GetBoundCurveFloatValue(record.floatCurves[i]);
    for (UInt32 i = 0; i < record.referenceCurveCount && i < defaults->m_IntCount; ++i)
        if (record.referenceCurves[i].targetType != kUnbound)
            defaults->m_IntValues[i] = GetBoundCurveIntValue(record.referenceCurves[i]);
    // Parameters driven by float curves start at the controller's defaults.
    if (controller != nullptr && set.animationSet != nullptr &&
        set.animationSet->m_AdditionalIndexArray != nullptr)
        kinetra::ValueArrayReverseCopy(controller->m_Values.Get(), controller->m_DefaultValues.Get(),
                                       binding.m_DynamicValuesConstant, defaults,
                                       set.animationSet->m_AdditionalIndexArray);
}

// Joins the curves of each transform into one entry, so that a transform is set with one call
// instead of up to three. On success transformWrites is set; otherwise it stays null and
// SetGenericTransformPropertyValues goes curve by curve.
void GroupTransformWrites(AnimatorGenericBindingConstant& record, memory::Allocator& allocator)
{
    std::vector<TransformWrite> writes;
    std::unordered_map<Transform*, UInt32> index;
    UInt32 counters[4] = {};
    for (UInt32 i = 0; i < record.boundTransformCount; ++i)
    {
        const BoundCurve& curve = record.boundTransforms[i];
        const UInt32 type = (UInt32)curve.targetType;
        // Counts exactly as NextSlot does, and before the skip below, so the stored numbers name
        // the same values as the curve-by-curve pass.
        const UInt32 slot = counters[type <= 3 ? type : 0]++;
        Transform* transform = static_cast<Transform*>(curve.targetObject);
        if (transform == nullptr || type < kBindTransformPosition || type > kBindTransformScale)
            continue;
        // When the transform is already known, emplace inserts nothing and returns its earlier
        // position, so entries stay in order of first appearance.
        const auto found = index.emplace(transform, (UInt32)writes.size());
        if (found.second)
            writes.push_back(TransformWrite{transform, ~0u, ~0u, ~0u});
        TransformWrite& write = writes[found.first->second];
        // Curves A position, B position, A rotation give A position slot 0 and rotation slot 0,
        // and B position slot 1. The parts left at ~0u fail the range check when written, because
        // no count exceeds that value.
        UInt32& field = type == kBindTransformPosition ? write.position
                        : type == kBindTransformRotation ? write.rotation
                                                         : write.scale;
        // A field driven twice keeps the curve-by-curve write and its order.
        if (field != ~0u)
            return;
        field = slot;
    }
    // Null here means no writable curve or no room. The count is set only after the copy, so it
    // never describes a missing array.
    record.transformWrites = AllocateArray<TransformWrite>(allocator, (UInt32)writes.size());
    if (record.transformWrites == nullptr)
        return;
    std::copy(writes.begin(), writes.end(), record.transformWrites);
    record.transformWriteCount = (UInt32)writes.size();
}

// Builds the record in dependency order: match paths, bind transforms, group writes, bind
// properties, create the controller binding, map skeleton nodes to slots, listen, and read
// defaults last. It returns null when the record itself cannot be allocated.
AnimatorGenericBindingConstant* CreateGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                      const AvatarConstant* avatar,
                                                      const ControllerConstant* controller,
                                                      bool allowConstantCurveSkipping, bool hasHierarchy,
                                                      memory::Allocator& allocator)
{
    AnimatorGenericBindingConstant* record = static_cast<AnimatorGenericBindingConstant*>(
        allocator.Allocate(sizeof(AnimatorGenericBindingConstant), 16));
    if (record == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    // Zero is a valid slot, so the cleared memory would claim that the root is driven; -1 says it
    // is not.
    record->rootPositionIndex = record->rootRotationIndex = record->rootScaleIndex = -1;

    // A full hierarchy matches skeleton nodes by path, an optimized one by name ID.
    const std::vector<BoundTransform> map = TransformMap(root, avatar, !hasHierarchy);
    const PathIndex paths(map);
    const UInt32 used =
        allowConstantCurveSkipping
            ? CalculateTransformBindingSizeBasedOnConstantOptimization(set, map, paths, avatar, hasHierarchy)
            : set.transformBindingCount;
    // True only if no constant binding remains. With 4 animated bindings out of 9, using 4 sets
    // it, while using 6 leaves it false although 3 were dropped.
    record->constantCurvesSkipped = allowConstantCurveSkipping && used == set.animatedTransformBindingCount;

    // Holds map positions parallel to the used bindings, with -1 where the path leads to no
    // transform.
    std::vector<int> matched(used, -1);
    for (UInt32 i = 0; i < used; ++i)
        matched[i] = paths.Find(set.transformBindings[i].path);

    if (hasHierarchy)
    {
        // Only the full hierarchy gets transform curves. For an optimized one the count stays 0,
        // so the transform write passes have nothing to do.
        record->boundTransformCount = used;
        record->boundTransforms = AllocateArray<BoundCurve>(allocator, used);
        UInt32 counters[4] = {};
        for (UInt32 i = 0; i < used && record->boundTransforms != nullptr; ++i)
        {
            const UInt32 type = set.transformBindings[i].bindType;
            BoundCurve& curve = record->boundTransforms[i];
            // The type is stored even if no transform is found below, because later passes count
            // slots by it.
            curve.targetType = (int)type;
            const UInt32 kind = type <= 3 ? type : 0;
            const SInt32 slot = (SInt32)counters[kind]++;
            if (matched[i] < 0)
                continue;
            Transform* transform = map[matched[i]].transform;
            curve.targetObject = transform;
            // The flag covers the whole record: a single such transform changes how all of its
            // transforms are written.
            record->hasRectTransform |= transform->GetClassID() == kRectTransformClassID;
            // A position or rotation yields 3 and a scale yields 11; the bits add up over all
            // bound curves. HasTransformChanges asks only whether the mask is nonzero.
            record->transformChangedMask |= 3 | (type == kBindTransformScale ? 8 : 0);
            // The root's slots are remembered so that SetGenericRootTransformPropertyValues can
            // write it apart from the rest, depending on root motion. If a part is bound twice,
            // the later slot wins.
            if (transform == &root)
            {
                if (type == kBindTransformPosition)
                    record->rootPositionIndex = slot;
                else if (type == kBindTransformRotation)
                    record->rootRotationIndex = slot;
                else if (type == kBindTransformScale)
                    record->rootScaleIndex = slot;
            }
        }
    }

    // Grouped writes have no OnCompare form, so records with a rect transform stay on the
    // curve-by-curve path. Grouping must wait until all curves are bound, since it reads their
    // targets and types.
    if (record->boundTransforms != nullptr && !record->hasRectTransform)
        GroupTransformWrites(*record, allocator);

    GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache();
    // Trimming applies to transform bindings only; float and reference curves are created for the
    // full set.
    record->floatCurveCount = set.floatBindingCount;
    record->floatCurves = AllocateArray<BoundCurve>(allocator, set.floatBindingCount);
    record->referenceCurveCount = set.referenceBindingCount;
    record->referenceCurves = AllocateArray<BoundCurve>(allocator, set.referenceBindingCount);
    const kinetra::skeleton::Skeleton* skeleton = SkeletonOf(avatar);
    // Optimized hierarchies match a curve through the skeleton node of its path; a path that is
    // no node stays unbound rather than reaching an unrelated transform.
    auto target = [&](UInt32 path) -> Transform*
    {
        int entry = -1;
        if (hasHierarchy)
            entry = paths.Find(path);
        else if (skeleton != nullptr)
        {
            // The path first selects a skeleton node, then the transform that was matched to this
            // node by name ID. Both steps must succeed.
            const int node = kinetra::skeleton::SkeletonFindNode(skeleton, path);
            entry = node >= 0 ? FindBySkeletonIndex(map, node) : -1;
        }
        return entry >= 0 ? map[entry].transform : nullptr;
    };
    // A curve with no target transform stays zeroed but keeps its place, so value i still belongs
    // to curve i.
    for (UInt32 i = 0; cache != nullptr && record->floatCurves != nullptr && i < set.floatBindingCount; ++i)
        if (Transform* transform = target(set.floatBindings[i].path))
            cache->BindGeneric(set.floatBindings[i], *transform, record->floatCurves[i]);
    for (UInt32 i = 0;
         cache != nullptr && record->referenceCurves != nullptr && i < set.referenceBindingCount; ++i)
        if (Transform* transform = target(set.referenceBindings[i].path))
            cache->BindPPtrGeneric(set.referenceBindings[i], *transform, record->referenceCurves[i]);

    const ValueArrayConstant* layout =
        set.animationSet != nullptr ? set.animationSet->m_DynamicFullValuesConstant : nullptr;
    const UInt32 layoutCount = layout != nullptr ? layout->m_Count : 0;
    // The layout is taken to hold one entry for each transform binding, so the same number is
    // removed from it. With 10 bindings, 7 used and 25 layout entries, 22 remain; a layout shorter
    // than the drop gives 0 instead of wrapping around.
    const UInt32 dropped = set.transformBindingCount - used;
    record->controllerBindingConstant = CreateControllerBindingConstant(
        controller, set.animationSet, layout, layoutCount >= dropped ? layoutCount - dropped : 0, avatar,
        allocator);

    if (record->controllerBindingConstant != nullptr &&
        record->controllerBindingConstant->m_SkeletonTQSMap != nullptr)
    {
        // Turns the binding order around: for each skeleton node it records which position,
        // rotation and scale slots drive it. InitializeDefaultValues needs this to place the pose
        // of an optimized hierarchy.
        kinetra::animation::SkeletonTQSMap* tqs = record->controllerBindingConstant->m_SkeletonTQSMap;
        UInt32 counters[4] = {};
        for (UInt32 i = 0; i < used; ++i)
        {
            const UInt32 type = set.transformBindings[i].bindType;
            // Counted before the node is looked up, so bindings without a node still use up their
            // slot and the numbers agree with the other passes.
            const SInt32 slot = (SInt32)counters[type <= 3 ? type : 0]++;
            SInt32 node = -1;
            if (hasHierarchy)
                node = matched[i] >= 0 ? map[matched[i]].skeletonIndex : -1;
            else if (skeleton != nullptr)
                node = kinetra::skeleton::SkeletonFindNode(skeleton, set.transformBindings[i].path);
            // Bindings outside the skeleton are skipped, as the map has exactly one entry for each
            // of its nodes.
            if (node < 0 || skeleton == nullptr || (UInt32)node >= skeleton->m_Count)
                continue;
            if (type == kBindTransformPosition)
                tqs[node].m_TIndex = slot;
            else if (type == kBindTransformRotation)
                tqs[node].m_QIndex = slot;
            else if (type == kBindTransformScale)
                tqs[node].m_SIndex = slot;
        }
    }

    // Listeners go in once all targets are known. Each one holds the record's address, so the
    // record may only be released through DestroyAnimatorGenericBindings.
    for (UInt32 i = 0; i < record->boundTransformCount; ++i)
        Listen(record->boundTransforms[i].targetObject, GenericBindingCallback, record);
    for (UInt32 i = 0; record->floatCurves != nullptr && i < record->floatCurveCount; ++i)
        Listen(record->floatCurves[i].targetObject, GenericBindingCallback, record);
    for (UInt32 i = 0; record->referenceCurves != nullptr && i < record->referenceCurveCount; ++i)
        Listen(record->referenceCurves[i].targetObject, GenericBindingCallback, record);

    // Comes last because it reads the bound curves and the finished slot map.
    if (record->controllerBindingConstant != nullptr)
        InitializeDefaultValues(*record, set, avatar, controller, hasHierarchy);
    return record;
}
} // namespace

// Returns the position of the first equal ID, which callers use as a skeleton node index, or -1
// without an avatar, a name table or a match.
int SkeletonFindNodeIndexByNameID(const AvatarConstant* avatar, UInt32 nameID)
{
    if (avatar == nullptr || avatar->m_SkeletonNameIDArray.IsNull())
        return -1;
    for (UInt32 i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (avatar->m_SkeletonNameIDArray[i] == nameID)
            return (int)i;
    return -1;
}

// A zeroed record, or null when the allocator has no room.
static AvatarBindingConstant* NewAvatarBindingRecord(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AvatarBindingConstant), 16);
    if (memory != nullptr)
        std::memset(memory, 0, sizeof(AvatarBindingConstant));
    return static_cast<AvatarBindingConstant*>(memory);
}

// Binds the skeleton nodes of a full hierarchy that the human pose writes to. Nodes are first
// marked as wanted, then filled from the transform map, then cleaned of marks that found no
// transform. Null is returned only if the record cannot be allocated.
AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const AvatarConstant* avatar,
                                                   memory::Allocator& allocator)
{
    AvatarBindingConstant* record = NewAvatarBindingRecord(allocator);
    if (record == nullptr)
        return nullptr;
    record->rootGameObjectInstanceID = root.GetGameObject().GetInstanceID();
    const kinetra::skeleton::Skeleton* skeleton = SkeletonOf(avatar);
    // Without a skeleton the record is still valid; it simply binds nothing.
    if (skeleton == nullptr || skeleton->m_Count == 0)
        return record;
    const std::vector<BoundTransform> map = TransformMap(root, avatar, false);
    record->skeletonBindingCount = skeleton->m_Count;
    record->skeletonBindings = AllocateArray<Transform*>(allocator, skeleton->m_Count);
    if (record->skeletonBindings == nullptr)
    {
        // The count must follow the missing array, since the register, write and destroy loops
        // trust it.
        record->skeletonBindingCount = 0;
        return record;
    }
    // Human bones and the chain above the hips are wanted; other nodes stay null.
    Transform* const wanted = reinterpret_cast<Transform*>(~(uintptr_t)0);
    // The marker is an all-ones address, distinct from null and from any real transform. It must
    // never be dereferenced and must be gone before this function registers listeners.
    const kinetra::human::Human* human = avatar->m_Human.Get();
    if (human != nullptr && !avatar->m_HumanSkeletonIndexArray.IsNull())
    {
        for (int bone = 0; bone < kinetra::human::kLastBone; ++bone)
        {
            // Bones missing from the avatar have a negative index. The others index the human
            // skeleton and are translated to an avatar skeleton node through the index array.
            const SInt32 humanNode = human->m_HumanBoneIndex[bone];
            if (humanNode < 0 || (UInt32)humanNode >= avatar->m_HumanSkeletonIndexCount)
                continue;
            SInt32 node = avatar->m_HumanSkeletonIndexArray[humanNode];
            // The hips bring every ancestor up to the skeleton root.
            for (int guard = 0;
                 node >= 0 && (UInt32)node < skeleton->m_Count && guard <= (int)skeleton->m_Count; ++guard)
            {
                // Bone 0 climbs to the root while the others mark only their own node. If bone 0
                // is node 4 with parents 3 and 0, nodes 4, 3 and 0 are marked, and the root's
                // parent of -1 ends the walk. The guard ends it if parent links form a loop.
                record->skeletonBindings[node] = wanted;
                if (bone != 0)
                    break;
                node = skeleton->m_Node[node].m_ParentId;
            }
        }
    }
    for (const BoundTransform& entry : map)
        if (entry.skeletonIndex >= 0 && (UInt32)entry.skeletonIndex < skeleton->m_Count &&
            record->skeletonBindings[entry.skeletonIndex] == wanted)
        {
            // Filling the node removes its mark, so when several transforms match one node the
            // first in depth-first order keeps it. The change mask is set only if at least one
            // node was bound.
            record->skeletonBindings[entry.skeletonIndex] = entry.transform;
            record->transformChangedMask = 3;
        }
    // Marks without a transform must become null here, because registering would call into the
    // marker address as if it were an object.
    for (UInt32 i = 0; i < record->skeletonBindingCount; ++i)
        if (record->skeletonBindings[i] == wanted)
            record->skeletonBindings[i] = nullptr;
    RegisterAvatarBindingObjects(*record);
    return record;
}

// Binds the exposed transforms of an optimized hierarchy: direct children of the root whose path
// matches an entry of the avatar's name table. Deeper transforms are left out even if their hash
// matches.
AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const AvatarConstant* avatar,
                                                      memory::Allocator& allocator)
{
    AvatarBindingConstant* record = NewAvatarBindingRecord(allocator);
    if (record == nullptr)
        return nullptr;
    const std::vector<BoundTransform> map = TransformMap(root, avatar, true);
    std::vector<ExposedTransform> exposed;
    for (const BoundTransform& entry : map)
        if (entry.transform->GetParent() == &root && entry.skeletonIndex >= 0)
            exposed.push_back({entry.transform, entry.skeletonIndex, entry.skeletonIndex});
    record->exposedTransformCount = (UInt32)exposed.size();
    record->exposedTransforms = AllocateArray<ExposedTransform>(allocator, record->exposedTransformCount);
    // Null covers both no exposed transform and no room; the count is reset so that later loops do
    // not touch the missing array.
    if (record->exposedTransforms == nullptr)
        record->exposedTransformCount = 0;
    else
        std::memcpy(record->exposedTransforms, exposed.data(), sizeof(ExposedTransform) * exposed.size());
    RegisterAvatarBindingObjects(*record);
    return record;
}

// Listeners are removed first because that step reads the arrays freed next, and a later
// destruction event would otherwise reach freed memory. The allocator must be the one the record
// was created with.
void DestroyAvatarBindingConstant(AvatarBindingConstant* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    UnregisterAvatarBindingObjects(*record);
    memory::Free(allocator, record->skeletonBindings);
    memory::Free(allocator, record->exposedTransforms);
    allocator.Deallocate(record);
}

// The form for a hierarchy whose bones exist as transforms: each used binding gets a curve,
// matched by path.
AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set,
                                                              Transform& root, const AvatarConstant* avatar,
                                                              const ControllerConstant* controller,
                                                              bool allowConstantCurveSkipping,
                                                              memory::Allocator& allocator)
{
    return CreateGenericBindings(set, root, avatar, controller, allowConstantCurveSkipping, true, allocator);
}

// The form for an optimized hierarchy: no transform curves are made, the skeleton slot map carries
// the bindings instead, and properties are found through skeleton nodes.
AnimatorGenericBindingConstant*
CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                 const AvatarConstant* avatar, const ControllerConstant* controller,
                                 bool allowConstantCurveSkipping, memory::Allocator& allocator)
{
    return CreateGenericBindings(set, root, avatar, controller, allowConstantCurveSkipping, false, allocator);
}

// Accepts null. The listeners point at this record and are found through its curve arrays, so they
// are removed before anything is freed.
void DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    UnregisterGenericBindingObjects(*record);
    DestroyControllerBindingConstant(record->controllerBindingConstant, allocator);
    memory::Free(allocator, record->referenceCurves);
    memory::Free(allocator, record->boundTransforms);
    memory::Free(allocator, record->transformWrites);
    memory::Free(allocator, record->floatCurves);
    allocator.Deallocate(record);
}

// Creates the per-Animator link between a controller, an animation set and an avatar, with its own
// value layout and defaults. Any of the three may be null; the parts that depend on a missing one
// are then left out or empty.
ControllerBindingConstant* CreateControllerBindingConstant(const ControllerConstant* controller,
                                                           kinetra::animation::AnimationSet* set,
                                                           const ValueArrayConstant* layout,
                                                           UInt32 valueCount, const AvatarConstant* avatar,
                                                           memory::Allocator& allocator)
{
    ControllerBindingConstant* record = memory::Construct<ControllerBindingConstant>(allocator, 16);
    if (record == nullptr)
        return nullptr;
    // These pointers are borrowed, not copied, so the objects behind them must outlive the record.
    record->m_Avatar = avatar;
    record->m_Controller = controller;
    record->m_AnimationSet = set;
    const kinetra::skeleton::Skeleton* skeleton = SkeletonOf(avatar);
    if (skeleton != nullptr && skeleton->m_Count != 0)
    {
        record->m_SkeletonTQSMap = static_cast<kinetra::animation::SkeletonTQSMap*>(
            allocator.Allocate(sizeof(kinetra::animation::SkeletonTQSMap) * skeleton->m_Count, 4));
        // The allocator hands out raw memory, so each entry is constructed in place before its
        // indices are read or set.
        for (UInt32 i = 0; record->m_SkeletonTQSMap != nullptr && i < skeleton->m_Count; ++i)
            new (record->m_SkeletonTQSMap + i) kinetra::animation::SkeletonTQSMap();
    }
    if (layout != nullptr)
    {
        // The record gets its own copy because valueCount may be smaller than the shared layout's
        // count after trimming. The defaults are built from that copy, so the two agree in size.
        record->m_DynamicValuesConstant =
            kinetra::CreateValueArrayConstantCopy(layout, valueCount, allocator);
        record->m_DynamicValuesDefault =
            kinetra::CreateValueArray(record->m_DynamicValuesConstant, allocator);
    }
    const UInt32 layers = controller != nullptr ? controller->m_LayerCount : 0;
    record->m_RootMotionLayerMask = AllocateArray<bool>(allocator, layers);
    // Stays 0 when the avatar has no skeleton or no valid root motion bone; 0 is also the path
    // that the transform map gives to the root.
    UInt32 rootID = 0;
    if (skeleton != nullptr && avatar->m_RootMotionBoneIndex >= 0 &&
        (UInt32)avatar->m_RootMotionBoneIndex < skeleton->m_Count)
        rootID = skeleton->m_ID[avatar->m_RootMotionBoneIndex];
    for (UInt32 l = 0; record->m_RootMotionLayerMask != nullptr && l < layers; ++l)
    {
        const kinetra::skeleton::SkeletonMask* mask = controller->m_LayerArray[l]->m_SkeletonMask.Get();
        // A layer with no mask or an empty one lets root motion through. This result also stops
        // the loop below from reading a null mask.
        bool passes = mask == nullptr || mask->m_Count == 0;
        for (UInt32 e = 0; !passes && e < mask->m_Count; ++e)
            if (mask->m_Data[e].m_PathHash == rootID)
            {
                // The first entry for the root motion bone decides, and a mask that does not list
                // the bone blocks it. With entries 7 at weight 0 and 4 at weight 1, ID 4 passes
                // while 7 and 9 do not.
                passes = mask->m_Data[e].m_Weight > 0;
                break;
            }
        record->m_RootMotionLayerMask[l] = passes;
    }
    return record;
}

// Releases what CreateControllerBindingConstant allocated. The avatar, the controller and the
// animation set are left to their owners.
void DestroyControllerBindingConstant(ControllerBindingConstant* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    kinetra::DestroyValueArray(record->m_DynamicValuesDefault, allocator);
    kinetra::DestroyValueArrayConstant(record->m_DynamicValuesConstant, allocator);
    memory::Free(allocator, record->m_SkeletonTQSMap);
    memory::Free(allocator, record->m_RootMotionLayerMask);
    allocator.Deallocate(record);
}

// Null entries, such as skeleton nodes nobody wanted, are skipped by Listen. The record's address
// becomes the user data, so it must be at its final place before this call.
void RegisterAvatarBindingObjects(AvatarBindingConstant& record)
{
    for (UInt32 i = 0; i < record.skeletonBindingCount; ++i)
        Listen(record.skeletonBindings[i], AvatarBindingCallback, &record);
    for (UInt32 i = 0; i < record.exposedTransformCount; ++i)
        Listen(record.exposedTransforms[i].transform, AvatarBindingCallback, &record);
}

// Uses the same callback and record address as the registration, as the pair identifies the
// listener.
void UnregisterAvatarBindingObjects(AvatarBindingConstant& record)
{
    for (UInt32 i = 0; i < record.skeletonBindingCount; ++i)
        Unlisten(record.skeletonBindings[i], AvatarBindingCallback, &record);
    for (UInt32 i = 0; i < record.exposedTransformCount; ++i)
        Unlisten(record.exposedTransforms[i].transform, AvatarBindingCallback, &record);
}

// The grouped writes need no pass of their own, since their transforms are all taken from the
// bound transform curves.
void UnregisterGenericBindingObjects(AnimatorGenericBindingConstant& record)
{
    for (UInt32 i = 0; i < record.boundTransformCount; ++i)
        Unlisten(record.boundTransforms[i].targetObject, GenericBindingCallback, &record);
    for (UInt32 i = 0; i < record.floatCurveCount; ++i)
        Unlisten(record.floatCurves[i].targetObject, GenericBindingCallback, &record);
    for (UInt32 i = 0; i < record.referenceCurveCount; ++i)
        Unlisten(record.referenceCurves[i].targetObject, GenericBindingCallback, &record);
}

// Entries are cleared in place and the counts stay, because a position in skeletonBindings is a
// skeleton node number. Code that writes through these arrays has to test for null.
void InvalidateAvatarBindingObject(AvatarBindingConstant& record, Object& object)
{
    for (UInt32 i = 0; i < record.skeletonBindingCount; ++i)
        if (record.skeletonBindings[i] == &object)
            record.skeletonBindings[i] = nullptr;
    for (UInt32 i = 0; i < record.exposedTransformCount; ++i)
        if (record.exposedTransforms[i].transform == &object)
            record.exposedTransforms[i].transform = nullptr;
}

// Writes value i through curve i; a run of consecutive changes on one object wakes it once.
template <class T, class Setter>
static void SetPropertyValues(const BoundCurve* curves, UInt32 count, const T* values, UInt32 valueCount,
                              Setter set)
{
    // The object changed last whose wake-up is still owed. Delaying it lets one call cover several
    // properties of the same object.
    Object* pending = nullptr;
    for (UInt32 i = 0; i < count && i < valueCount; ++i)
    {
        const BoundCurve& curve = curves[i];
        // Unbound curves and writes that changed nothing are passed over without ending the
        // current run.
        if (curve.targetType == kUnbound || !set(curve, values[i]))
            continue;
        // Changes on A, A, B, A wake A when B comes up, B when A returns, and A once more after
        // the loop: three calls for four changes.
        if (pending != nullptr && pending != curve.targetObject)
            BoundCurveValueAwakeGeneric(*pending);
        pending = curve.targetObject;
    }
    if (pending != nullptr)
        BoundCurveValueAwakeGeneric(*pending);
}

// Curves and values are paired by index, and the shorter of the two counts ends the pass.
void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& record, const ValueArray& values)
{
    SetPropertyValues(record.floatCurves, record.floatCurveCount, values.m_FloatValues.Get(),
                      values.m_FloatCount, SetBoundCurveFloatValue);
}

// Reference curves travel in the integer part of the value array, again paired by index.
void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& record, const ValueArray& values)
{
    SetPropertyValues(record.referenceCurves, record.referenceCurveCount, values.m_IntValues.Get(),
                      values.m_IntCount, SetBoundCurveIntValue);
}

// Whether the notice from root walks down to transform: it lies below root. A chain deeper than
// any bound hierarchy (or a broken one) answers no, and the notice itself sends the change.
static bool IsBelow(const Transform& transform, const Transform& root)
{
    // Starting at the parent means the root does not count as below itself.
    const Transform* father = transform.GetParent();
    for (int depth = 0; father != nullptr && depth < 64; ++depth, father = father->GetParent())
        if (father == &root)
            return true;
    return false;
}

// Needs entries whose slots were counted over the same curves that produced the values. The skip
// transform is left out entirely, for a caller that handles it apart, and a null noticeRoot turns
// the single notices off.
void SetGroupedTransformPropertyValues(const TransformWrite* writes, UInt32 count, const ValueArray& values,
                                       const Transform* skip, const Transform* noticeRoot)
{
    const UInt32 positionCount = values.m_PositionCount, rotationCount = values.m_QuaternionCount,
                 scaleCount = values.m_ScaleCount;
    for (UInt32 i = 0; i < count; ++i)
    {
        const TransformWrite& write = writes[i];
        Transform* transform = write.transform;
        if (transform == nullptr || transform == skip)
            continue;
        Vector3f position, scale;
        Quaternionf rotation;
        // One comparison covers both missing parts and short arrays. A write with position 2,
        // rotation ~0u and scale 0 against counts 5, 4 and 1 sets position and scale only.
        const bool p = write.position < positionCount, r = write.rotation < rotationCount,
                   s = write.scale < scaleCount;
        if (p)
            position = Vector(values.m_PositionValues[write.position]);
        if (r)
            rotation = Normalized(values.m_QuaternionValues[write.rotation]);
        if (s)
            scale = Vector(values.m_ScaleValues[write.scale]);
        // All parts go in one call, with null standing for a part that has no value.
        transform->SetLocalTRSWithoutNotification(p ? &position : nullptr, r ? &rotation : nullptr,
                                                  s ? &scale : nullptr);
        // A transform given no value is not changed and the notice would not mark it.
        if (noticeRoot != nullptr && (p || r || s) && IsBelow(*transform, *noticeRoot))
            transform->SendTransformChangedWithoutMessages();
    }
}

void SetGenericTransformPropertyValues(const AnimatorGenericBindingConstant& record, const ValueArray& values,
                                       const Transform* skip, const Transform* noticeRoot)
{
    // The array is null for records with a rect transform, for a part driven twice, when there was
    // nothing to group, or when there was no room. The loop below serves these cases.
    if (record.transformWrites != nullptr)
    {
        SetGroupedTransformPropertyValues(record.transformWrites, record.transformWriteCount, values, skip,
                                          noticeRoot);
        return;
    }
    // NextSlot and WriteTransform in one switch per binding: this runs for every bound transform
    // of every Animator each frame.
    UInt32 positions = 0, rotations = 0, scales = 0;
    const bool rect = record.hasRectTransform;
    for (UInt32 i = 0; i < record.boundTransformCount; ++i)
    {
        const BoundCurve& curve = record.boundTransforms[i];
        Transform* transform = static_cast<Transform*>(curve.targetObject);
        // Decides only about writing. The counters below move regardless, so a skipped or
        // destroyed transform does not push the following curves onto wrong slots.
        const bool write = transform != nullptr && transform != skip;
        switch ((UInt32)curve.targetType)
        {
        case kBindTransformPosition:
        {
            const UInt32 slot = positions++;
            if (write && slot < values.m_PositionCount)
            {
                const Vector3f position = Vector(values.m_PositionValues[slot]);
                rect ? transform->SetLocalPositionOnCompareWithoutNotification(position)
                     : transform->SetLocalPositionWithoutNotification(position);
            }
            break;
        }
        case kBindTransformRotation:
        {
            const UInt32 slot = rotations++;
            if (write && slot < values.m_QuaternionCount)
            {
                // Value arrays may hold quaternions that are not of unit length, so each is
                // normalized before it reaches the transform.
                const Quaternionf rotation = Normalized(values.m_QuaternionValues[slot]);
                rect ? transform->SetLocalRotationOnCompareWithoutNotification(rotation)
                     : transform->SetLocalRotationWithoutNotification(rotation);
            }
            break;
        }
        case kBindTransformScale:
        {
            const UInt32 slot = scales++;
            if (write && slot < values.m_ScaleCount)
            {
                const Vector3f scale = Vector(values.m_ScaleValues[slot]);
                rect ? transform->SetLocalScaleOnCompareWithoutNotification(scale)
                     : transform->SetLocalScaleWithoutNotification(scale);
            }
            break;
        }
        default:
            break;
        }
    }
}

// Tells whether the root has a part left to write. Position and rotation count only while root
// motion is not applied; scale counts in both cases.
bool HasGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& record,
                                           bool rootMotionApplied)
{
    // A root with only a position curve gives true without root motion and false with it, while
    // one with a scale curve gives true either way.
    if (rootMotionApplied || (record.rootPositionIndex < 0 && record.rootRotationIndex < 0))
        return record.rootScaleIndex >= 0;
    return true;
}

void SetGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& record,
                                           const ValueArray& values, Transform& root, bool rootMotionApplied)
{
    const bool rect = record.hasRectTransform;
    // Applied root motion already decides where the root is, so writing the curve values as well
    // would overwrite it.
    if (!rootMotionApplied)
    {
        if (record.rootPositionIndex >= 0 && (UInt32)record.rootPositionIndex < values.m_PositionCount)
            WriteTransform(root, kBindTransformPosition, values.m_PositionValues[record.rootPositionIndex],
                           rect);
        if (record.rootRotationIndex >= 0 && (UInt32)record.rootRotationIndex < values.m_QuaternionCount)
            WriteTransform(root, kBindTransformRotation, values.m_QuaternionValues[record.rootRotationIndex],
                           rect);
    }
    // Root motion does not cover scale, so this stands outside the condition above.
    if (record.rootScaleIndex >= 0 && (UInt32)record.rootScaleIndex < values.m_ScaleCount)
        WriteTransform(root, kBindTransformScale, values.m_ScaleValues[record.rootScaleIndex], rect);
    // The writes above send no notice, so it is sent once here, after all of them.
    root.SendTransformChangedToModifiedTransforms();
}

// Writes local position and rotation only; scale is left alone. The pose must use the same node
// numbering as the avatar skeleton that the record was built from.
void SetHumanTransformPropertyValues(const AvatarBindingConstant& record,
                                     const kinetra::skeleton::SkeletonPose& pose)
{
    // Starts at 1, so the skeleton's root node is not written although it may be bound. Nodes
    // without a transform are null and skipped.
    for (UInt32 n = 1; n < record.skeletonBindingCount && n < pose.m_Count; ++n)
        if (Transform* transform = record.skeletonBindings[n])
        {
            transform->SetLocalPositionWithoutNotification(Vector(pose.m_X[n].t));
            transform->SetLocalRotationWithoutNotification(Normalized(pose.m_X[n].q));
        }
}

// Places exposed transforms from a pose of the whole skeleton, because the bones between them and
// the root need not exist as transforms. Scale is not carried over.
void SetFlattenedSkeletonTransformsMainThread(const AvatarBindingConstant& record,
                                              const kinetra::skeleton::SkeletonPose& globalPose,
                                              const AvatarConstant&)
{
    for (UInt32 i = 0; i < record.exposedTransformCount; ++i)
    {
        const ExposedTransform& exposed = record.exposedTransforms[i];
        // Covers transforms destroyed since binding and node indices beyond the given pose.
        if (exposed.transform == nullptr || exposed.updateSkeletonIndex < 0 ||
            (UInt32)exposed.updateSkeletonIndex >= globalPose.m_Count)
            continue;
        const math::xform& x = globalPose.m_X[exposed.updateSkeletonIndex];
        exposed.transform->SetPositionAndRotationSafe(Vector(x.t), Normalized(x.q));
    }
}

// The masks are set while binding, so this says whether any transform is driven at all, not
// whether a value changed in this frame.
bool HasTransformChanges(const AnimatorGenericBindingConstant* generic, const AvatarBindingConstant* avatar)
{
    return (avatar != nullptr && avatar->transformChangedMask != 0) ||
           (generic != nullptr && generic->transformChangedMask != 0);
}

// Call it after the transform writes: one notice from the root then stands for all the setters
// that sent none.
void SetTransformPropertyApplyMainThread(Transform& root, const AnimatorGenericBindingConstant* generic,
                                         const AvatarBindingConstant* avatar)
{
    if (HasTransformChanges(generic, avatar))
        root.SendTransformChangedToModifiedTransforms();
}
} // namespace Animation
} // namespace OrvexEngine
