/*
 * Merges the curves of a controller's clips into one set of value slots, so that clips with
 * different curves can be evaluated against a common layout. CreateAnimationSetBindings gathers
 * the usable clips, merges their bindings in a sorted map and numbers the slots by kind. It then
 * writes, for each merged clip, tables from slot to curve. The value layout, layer masks and
 * parameter links are built from the same numbering, so the order of the merged list must stay the
 * same from step to step. The result comes from the caller's allocator and goes back through
 * DestroyAnimationSetBindings with that same allocator.
 */
#include "Runtime/Animation/AnimationSetBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/Keywords.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/memory/Allocator.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace OrvexEngine
{
namespace Animation
{
namespace
{
using kinetra::ValueArrayConstant;
using kinetra::ValueArrayMask;
using kinetra::ValueConstant;
using kinetra::animation::AnimationSet;
using kinetra::animation::AnimationSetClip;
using kinetra::animation::ClipMuscleConstant;
using kinetra::animation::ControllerConstant;
namespace memory = kinetra::memory;

// Also sizes the arrays indexed by kind, so it must stay above the kinetra value types used as
// kinds.
const int kNoSlotKind = 10;
const UInt32 kMaxIndexedCurves = 32767; // the clips' index tables are 16-bit

// What the merge knows of a binding. The state only moves forward: once a binding is kAnimated, no
// later clip makes it constant again.
enum ConstantState
{
    kNotSeen = 0,
    kConstant = 2,
    kAnimated = 3,
};

// The merge result for one binding: its kind, its slot among the bindings of that kind (-1 for no
// slot) and the number of curves it takes up in a clip. constantValue has room for the four floats
// of a rotation and counts only while the state is kConstant.
struct BoundIndex
{
    int kind = kNoSlotKind;
    int index = -1;
    int curveCount = -1;
    int constantState = kNotSeen;
    float constantValue[4] = {0, 0, 0, 0};
};

struct Less
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const { return AnimationSetBindingLess(a, b); }
};
typedef std::map<GenericBinding, BoundIndex, Less> BindingMap;

// A clip taking part in the merge.
struct MergedClip
{
    AnimationSetClip* record;
    const AnimationClipBindingConstant* bindings;
    UInt32 sampledCurves;  // streamed + dense: curves from here on are constants
    UInt32 constantCount;  // floats of the constant part
    const float* constants;
};

// A transform binding spans several consecutive curves, other bindings exactly one. The walks over
// a clip's curves depend on this count; a wrong one would shift the bindings after it.
int CurvesOf(const GenericBinding& binding)
{
    return binding.classID == 4 ? GetCurveCountForBindingType(binding.attribute) : 1;
}

// A clip whose curves address past its arrays or past the 16-bit tables plays nothing.
bool ClipFitsItsData(const MergedClip& clip, const ClipMuscleConstant& constant)
{
    UInt64 c = 0;
    for (const GenericBinding& binding : clip.bindings->genericBindings)
    {
        const int n = CurvesOf(binding);
        // Only transform constants are read during the merge, so only they are checked against the
        // constant part. With 10 sampled curves and 6 constants, a four-float binding at curve 10
        // fits, but the next one at 14 would need 8 floats and is refused.
        if (binding.classID == 4 && c >= clip.sampledCurves && c - clip.sampledCurves + n > clip.constantCount)
            return false;
        c += n;
    }
    // At the limit of 32767 curves the last index is 32766, which still fits a signed 16-bit
    // entry.
    if (c > kMaxIndexedCurves)
        return false;
    // Widened to 64 bits so that the sum of two 32-bit counts cannot wrap and let a bad index
    // through.
    const UInt64 total = (UInt64)clip.sampledCurves + clip.constantCount;
    // Here -1 means no curve; other negative values are refused.
    for (SInt32 index : constant.m_IndexArray)
        if (index < -1 || (index >= 0 && (UInt64)index >= total))
            return false;
    return true;
}

// Copies raw bytes without running constructors, so T must be a type for which that is enough. An
// empty list gives null and allocates nothing.
template <class T> T* CopyToAllocator(const std::vector<T>& values, memory::Allocator& allocator)
{
    if (values.empty())
        return nullptr;
    T* copy = static_cast<T*>(allocator.Allocate(sizeof(T) * values.size(), alignof(T)));
    if (copy != nullptr)
        std::memcpy(copy, values.data(), sizeof(T) * values.size());
    return copy;
}

// The table starts at -1 throughout, which marks a slot the clip has no curve for; the clip's own
// bindings then overwrite their slots.
SInt16* CreateIndexTable(UInt32 count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    SInt16* table = static_cast<SInt16*>(allocator.Allocate(sizeof(SInt16) * count, alignof(SInt16)));
    if (table != nullptr)
        std::fill(table, table + count, (SInt16)-1);
    return table;
}

// Floats pass regardless, and so does any value when the layer has no mask elements. Otherwise an
// element of positive weight must carry the value's path hash; a value with ID 0 passes as soon as
// one element has positive weight.
bool MaskAllows(const ValueConstant& value, const kinetra::skeleton::SkeletonMask* mask)
{
    if (value.m_Type == kinetra::kFloatType || mask == nullptr || mask->m_Count == 0)
        return true;
    for (UInt32 e = 0; e < mask->m_Count; ++e)
    {
        const kinetra::skeleton::SkeletonMaskElement& element = mask->m_Data[e];
        if (element.m_Weight > 0 && (value.m_ID == 0 || value.m_ID == element.m_PathHash))
            return true;
    }
    return false;
}

// Finds the flag of a value in the mask array of its type. Null, for an unknown type or an index
// past that array, tells the caller to skip the value.
bool* MaskSlot(ValueArrayMask& mask, const ValueConstant& value)
{
    switch (value.m_Type)
    {
    case kinetra::kFloatType:
        return value.m_Index < mask.m_FloatCount ? &mask.m_FloatValues[value.m_Index] : nullptr;
    case kinetra::kInt32Type:
        return value.m_Index < mask.m_IntCount ? &mask.m_IntValues[value.m_Index] : nullptr;
    case kinetra::kPositionType:
        return value.m_Index < mask.m_PositionCount ? &mask.m_PositionValues[value.m_Index] : nullptr;
    case kinetra::kQuaternionType:
        return value.m_Index < mask.m_QuaternionCount ? &mask.m_QuaternionValues[value.m_Index] : nullptr;
    case kinetra::kScaleType:
        return value.m_Index < mask.m_ScaleCount ? &mask.m_ScaleValues[value.m_Index] : nullptr;
    default:
        return nullptr;
    }
}
} // namespace

// Orders the merge map and also decides which bindings are the same one: two that differ in no
// field compared here share a slot. Transforms come first, by attribute and then path, so
// attribute 1 with path 900 precedes attribute 2 with path 100.
bool AnimationSetBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    if (a.classID == 4 && b.classID == 4)
    {
        if (a.attribute != b.attribute)
            return a.attribute < b.attribute;
        return a.path < b.path;
    }
    // Mapping class 4 to -1 puts transforms ahead of classes with ordinary IDs, whatever their
    // number.
    const int classA = a.classID == 4 ? -1 : (int)a.classID;
    const int classB = b.classID == 4 ? -1 : (int)b.classID;
    if (classA != classB)
        return classA < classB;
    // Keeps a reference curve apart from a float curve that is otherwise identical, since they
    // need slots of different kinds.
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script.GetInstanceID() != b.script.GetInstanceID())
        return a.script.GetInstanceID() < b.script.GetInstanceID();
    return a.attribute < b.attribute;
}

AnimationSetBindings* CreateAnimationSetBindings(const ControllerConstant* controller,
                                                 const dynamic_array<PPtr<AnimationClip>>& clips,
                                                 memory::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    AnimationSet* set = kinetra::animation::CreateAnimationSet(controller, (UInt32)clips.size(), allocator);
    if (set == nullptr)
        return nullptr;
    set->m_IntegerRemapStride = 4;

    // The clips with a runtime constant.
    std::vector<MergedClip> merged;
    // Record i belongs to clips[i]. A clip skipped in this loop keeps its record but adds no
    // bindings and gets no index tables.
    for (UInt32 i = 0; i < set->m_ClipCount; ++i)
    {
        AnimationSetClip& record = set->m_ClipConstant[i];
        record.m_ClipIndex = (SInt32)i;
        AnimationClip* clip = clips[i];
        ClipMuscleConstant* constant = clip != nullptr ? clip->GetRuntimeAsset() : nullptr;
        record.m_Clip = constant;
        if (constant == nullptr)
            continue;
        const AnimationClipBindingConstant& bindings = clip->GetBindingConstant();
        MergedClip entry = {&record, &bindings, 0, 0, nullptr};
        if (const kinetra::animation::Clip* curves = constant->m_Clip.Get())
        {
            entry.sampledCurves = curves->m_StreamedClip.curveCount + curves->m_DenseClip.m_CurveCount;
            entry.constantCount = curves->m_ConstantClip.dataSize;
            entry.constants = curves->m_ConstantClip.data.Get();
        }
        if (!ClipFitsItsData(entry, *constant))
        {
            ErrorStringObject(Format("The animation clip '%s' addresses curves outside its data or more than %u "
                                     "curves; it animates nothing in this controller.",
                                     clip->GetName(), kMaxIndexedCurves),
                              clip);
            continue;
        }
        // Points into the clip's own mapping rather than a copy, so that array must outlive the
        // set and stay in place. The size is in bytes: 3 references give 12.
        record.m_Bindings.m_IntegerRemap = reinterpret_cast<const SInt32*>(bindings.pptrCurveMapping.data());
        record.m_Bindings.m_IntegerRemapSize = (UInt32)(bindings.pptrCurveMapping.size() * sizeof(SInt32));
        merged.push_back(entry);
    }
    static_assert(sizeof(PPtr<Object>) == sizeof(SInt32), "a reference table entry is one instance ID");

    // Merge, telling constant transform curves from animated ones by their raw bits.
    BindingMap map;
    for (const MergedClip& clip : merged)
    {
        UInt32 c = 0;
        // c is the clip's running curve number. Two clips holding the constant position (0, 1, 0)
        // leave the binding constant, while (0, 2, 0) in the second makes it animated. Comparing
        // bits means 0.0 and -0.0 count as different. A clip that lacks the binding does not
        // change its state.
        for (const GenericBinding& binding : clip.bindings->genericBindings)
        {
            const int n = CurvesOf(binding);
            BoundIndex& entry = map[binding];
            // Bindings other than transforms count as animated even in the constant part, so
            // constant values are collected for transforms only.
            if (c < clip.sampledCurves || binding.classID != 4)
                entry.constantState = kAnimated;
            else
            {
                const float* values = clip.constants + (c - clip.sampledCurves);
                if (entry.constantState == kNotSeen)
                {
                    std::memcpy(entry.constantValue, values, sizeof(float) * n);
                    entry.constantState = kConstant;
                }
                else if (entry.constantState == kConstant &&
                         std::memcmp(entry.constantValue, values, sizeof(float) * n) != 0)
                    entry.constantState = kAnimated;
            }
            c += n;
        }
    }

    // Holds pointers to map entries, which std::map keeps in place until they are erased, so the
    // map may be cleared only after the last use of this list. Animated bindings go first and take
    // the lowest slots: if P1 is constant and P2 animated, P2 gets position slot 0 and P1 slot 1.
    std::vector<BindingMap::value_type*> ordered;
    for (int pass : {kAnimated, kConstant})
        for (BindingMap::value_type& entry : map)
            if (entry.second.constantState == pass)
                ordered.push_back(&entry);

    int counts[kNoSlotKind + 1] = {};
    for (BindingMap::value_type* entry : ordered)
    {
        const GenericBinding& binding = entry->first;
        BoundIndex& index = entry->second;
        index.curveCount = 1;
        if (binding.classID == 4)
        {
            static const int kinds[4] = {kNoSlotKind, kinetra::kPositionType, kinetra::kQuaternionType,
                                         kinetra::kScaleType};
            // Attributes 1 to 3 select position, rotation and scale. Other attributes get no slot,
            // but their curve count is still needed to step over them.
            index.kind = binding.attribute >= 1 && binding.attribute <= 3 ? kinds[binding.attribute] : kNoSlotKind;
            index.curveCount = CurvesOf(binding);
        }
        else if (binding.isPPtrCurve)
            index.kind = kinetra::kInt32Type;
        else if (IsMuscleBinding(binding))
            index.kind = kNoSlotKind;
        else
            index.kind = kinetra::kFloatType;
        // Slots are numbered separately per kind: two positions and one rotation get position
        // slots 0 and 1 and rotation slot 0.
        index.index = index.kind == kNoSlotKind ? -1 : counts[index.kind]++;
    }

    std::vector<GenericBinding> floats, references;
    std::vector<TransformBinding> transforms;
    std::vector<float> constantValues;
    UInt32 animatedTransforms = 0;
    for (BindingMap::value_type* entry : ordered)
    {
        const GenericBinding& binding = entry->first;
        const BoundIndex& index = entry->second;
        if (binding.classID == 4)
        {
            transforms.push_back({binding.path, binding.attribute});
            // As animated transforms come first, the last assignment leaves the length of the
            // animated prefix. The constants are packed in the order of the transforms behind it:
            // two animated ones followed by a constant scale and a constant position give a count
            // of 2 and six floats.
            if (index.constantState == kAnimated)
                animatedTransforms = (UInt32)transforms.size();
            else
                constantValues.insert(constantValues.end(), index.constantValue,
                                      index.constantValue + index.curveCount);
        }
        else if (index.kind == kinetra::kInt32Type)
            references.push_back(binding);
        else if (index.kind == kinetra::kFloatType)
            floats.push_back(binding);
    }

    // Per clip: which curve feeds each slot.
    for (const MergedClip& clip : merged)
    {
        kinetra::animation::ClipBindings& tables = clip.record->m_Bindings;
        tables.m_PositionIndex = CreateIndexTable(counts[kinetra::kPositionType], allocator);
        tables.m_QuaternionIndex = CreateIndexTable(counts[kinetra::kQuaternionType], allocator);
        tables.m_ScaleIndex = CreateIndexTable(counts[kinetra::kScaleType], allocator);
        tables.m_FloatIndex = CreateIndexTable(counts[kinetra::kFloatType], allocator);
        tables.m_IntIndex = CreateIndexTable(counts[kinetra::kInt32Type], allocator);
        SInt16* byKind[kNoSlotKind + 1] = {};
        byKind[kinetra::kPositionType] = tables.m_PositionIndex;
        byKind[kinetra::kQuaternionType] = tables.m_QuaternionIndex;
        byKind[kinetra::kScaleType] = tables.m_ScaleIndex;
        byKind[kinetra::kFloatType] = tables.m_FloatIndex;
        byKind[kinetra::kInt32Type] = tables.m_IntIndex;
        UInt32 c = 0, usedEnd = 0;
        for (const GenericBinding& binding : clip.bindings->genericBindings)
        {
            // The binding went into the map during the merge, so this lookup finds it and adds
            // nothing.
            const BoundIndex& index = map[binding];
            // Stores the first curve of the binding; a position starting at curve 3 stores 3, and
            // curves 4 and 5 are implied.
            if (index.index >= 0 && byKind[index.kind] != nullptr)
                byKind[index.kind][index.index] = (SInt16)c;
            c += index.curveCount;
            // Ends the used range after the last binding that counts as animated. If animated
            // curves end at 7 and constants fill 7 to 9, the count stays 7; a muscle index of 12
            // in the loop below raises it to 13.
            if (index.constantState == kAnimated)
                usedEnd = c;
        }
        for (SInt32 muscle : clip.record->m_Clip->m_IndexArray)
            usedEnd = std::max<UInt32>(usedEnd, muscle >= 0 ? (UInt32)muscle + 1 : 0);
        clip.record->m_UsedCurveCount = usedEnd;
    }
    map.clear();

    // The layout: floats, references, then transforms in list order.
    const UInt32 valueCount = (UInt32)(floats.size() + references.size() + transforms.size());
    ValueArrayConstant* layout = kinetra::CreateValueArrayConstant(kinetra::kFloatType, valueCount, allocator);
    if (layout != nullptr)
    {
        // v runs through the whole layout, while m_Index restarts for each type. The lists were
        // filled in slot order, so m_Index equals the slot number used in the clip tables;
        // reordering one of them would break that match.
        UInt32 v = 0;
        for (size_t i = 0; i < floats.size(); ++i, ++v)
        {
            ValueConstant& value = layout->m_ValueArray[v];
            value.m_ID = floats[i].attribute;
            value.m_Type = kinetra::kFloatType;
            value.m_Index = (UInt32)i;
        }
        for (size_t i = 0; i < references.size(); ++i, ++v)
        {
            ValueConstant& value = layout->m_ValueArray[v];
            value.m_ID = references[i].attribute;
            value.m_Type = kinetra::kInt32Type;
            value.m_Index = (UInt32)i;
        }
        // Counts each transform type on its own, which repeats the slot numbers given out during
        // the merge.
        UInt32 perKind[4] = {};
        for (const TransformBinding& transform : transforms)
        {
            ValueConstant& value = layout->m_ValueArray[v++];
            value.m_ID = transform.path;
            const bool known = transform.bindType >= 1 && transform.bindType <= 3;
            static const UInt32 types[4] = {kinetra::kFloatType, kinetra::kPositionType, kinetra::kQuaternionType,
                                            kinetra::kScaleType};
            value.m_Type = known ? types[transform.bindType] : value.m_Type;
            value.m_Index = perKind[known ? transform.bindType : 0]++;
        }
    }
    set->m_DynamicFullValuesConstant = layout;

    for (UInt32 l = 0; l < set->m_LayerCount; ++l)
    {
        ValueArrayMask* mask = kinetra::CreateValueArrayMask(layout, allocator);
        set->m_DynamicValuesMaskArray[l] = mask;
        if (mask == nullptr)
            continue;
        kinetra::SetValueMask(mask, true);
        const kinetra::skeleton::SkeletonMask* skeletonMask = controller->m_LayerArray[l]->m_SkeletonMask.Get();
        bool allSet = true;
        // A value without a mask slot has no say in allSet, so a layer with no maskable values
        // ends up without a mask as well.
        for (UInt32 v = 0; layout != nullptr && v < layout->m_Count; ++v)
            if (bool* slot = MaskSlot(*mask, layout->m_ValueArray[v]))
            {
                *slot = MaskAllows(layout->m_ValueArray[v], skeletonMask);
                allSet = allSet && *slot;
            }
        // A layer that allows every value has no mask: the evaluation has nothing to AND.
        if (allSet)
        {
            kinetra::DestroyValueArrayMask(mask, allocator);
            set->m_DynamicValuesMaskArray[l] = nullptr;
        }
    }

    // A float curve on the Animator named like a parameter drives it.
    const ValueArrayConstant* parameters = controller->m_Values.Get();
    for (size_t i = 0; i < floats.size(); ++i)
    {
        if (floats[i].classID != 95)
            continue;
        const int parameter = kinetra::FindValueIndex(parameters, floats[i].attribute);
        // The bound keeps a parameter index inside the array. If two such curves share an
        // attribute hash, the later one wins.
        if (parameter >= 0 && (UInt32)parameter < set->m_AdditionalCount)
            set->m_AdditionalIndexArray[parameter] = (SInt32)i;
    }
    // The search returns a position in the whole layout, so the slot within the type is read from
    // m_Index; -1 records that no clip has this curve.
    const int gravity = kinetra::FindValueIndex(layout, kinetra::CRCKey(kinetra::eGravityWeight));
    set->m_GravityWeightIndex = gravity >= 0 ? (SInt32)layout->m_ValueArray[gravity].m_Index : -1;

    AnimationSetBindings* result = memory::Construct<AnimationSetBindings>(allocator, alignof(AnimationSetBindings));
    // Nothing else refers to the set yet, so it has to be destroyed here or it would leak.
    if (result == nullptr)
    {
        kinetra::animation::DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    result->floatBindingCount = (UInt32)floats.size();
    result->floatBindings = CopyToAllocator(floats, allocator);
    result->referenceBindingCount = (UInt32)references.size();
    result->referenceBindings = CopyToAllocator(references, allocator);
    result->animatedTransformBindingCount = animatedTransforms;
    result->transformBindingCount = (UInt32)transforms.size();
    result->transformBindings = CopyToAllocator(transforms, allocator);
    result->constantValueCount = (UInt32)constantValues.size();
    result->constantValues = CopyToAllocator(constantValues, allocator);
    // From here the result owns the set, and DestroyAnimationSetBindings destroys both.
    result->animationSet = set;
    return result;
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    memory::Free(allocator, bindings->floatBindings);
    memory::Free(allocator, bindings->referenceBindings);
    memory::Free(allocator, bindings->transformBindings);
    memory::Free(allocator, bindings->constantValues);
    kinetra::animation::DestroyAnimationSet(bindings->animationSet, allocator);
    // The struct goes last, because its fields supply the pointers freed above.
    allocator.Deallocate(bindings);
}
} // namespace Animation
} // namespace OrvexEngine
