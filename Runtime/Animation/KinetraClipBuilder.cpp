/*
 * Sorts animation curves into streamed, dense and constant sets and builds a muscle clip from
 * them. The Add functions classify each curve and append it with its binding; PrepareClipBuilder
 * then derives the counts, the dense time range and the muscle index table, which BuildMuscleClip
 * relies on, so it has to run in between. The builder holds pointers to the curves, which must
 * outlive the build. Within a set, curves are numbered position, rotation, scale, generic, then
 * object reference, so transform curves must be added before generic ones and those before object
 * references for the bindings to line up.
 */
#include "Runtime/Animation/KinetraClipBuilder.h"

#include "Runtime/Animation/CurveComponents.h"
#include "Runtime/Animation/DenseClipBuilder.h"
#include "Runtime/Animation/StreamedClipBuilder.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/MotionOutput.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using OrvexEngine::Animation::AnimationClipBindingConstant;
using OrvexEngine::Animation::CreateTransformBinding;
using OrvexEngine::Animation::IsMuscleBinding;

// The time range starts inverted, from plus to minus infinity, so that the first curve widened
// into it sets both ends.
KinetraClipBuilder::KinetraClipBuilder()
    : totalBindingCount(0)
    , totalCurveCount(0)
    , forceBuild(false)
    , startTime(std::numeric_limits<float>::infinity())
    , stopTime(-std::numeric_limits<float>::infinity())
    , sampleRate(30.0f)
{
    // -1 marks a muscle curve that the clip does not animate; PrepareClipBuilder overwrites only
    // the entries it finds.
    std::fill(muscleIndexArray, muscleIndexArray + kinetra::animation::kMuscleClipCurveCount, -1);
}

namespace
{
// Sums the squares of a - sign * b over the components. A sign of 1 gives the squared distance, -1
// compares a with the negated b, and 0 drops b and leaves the squared length of a.
template <class T> float KeySquaredDistance(const T& a, const T& b, float sign)
{
    typedef CurveComponents<T> C;
    float sum = 0;
    for (int c = 0; c < C::kCount; ++c)
    {
        const float d = C::Get(a, c) - sign * C::Get(b, c);
        sum += d * d;
    }
    return sum;
}

template <class T> bool IsFlatSlope(const T& slope)
{
    // The bound is on the square, so 1e-12 means a length of 1e-6. An infinite component turns
    // into NaN through the multiplication by zero, the comparison fails, and the slope counts as
    // not flat, as it should.
    return KeySquaredDistance(slope, slope, 0.0f) <= 1e-12f;
}
template <> bool IsFlatSlope<float>(const float& slope)
{
    return std::fabs(slope) <= 1e-6f;
}

template <class T> bool IsSameKeyValue(const T& a, const T& b)
{
    return KeySquaredDistance(a, b, 1.0f) <= 1e-12f;
}
template <> bool IsSameKeyValue<float>(const float& a, const float& b)
{
    // The same 1e-6 tolerance as above, taken directly because a single component needs no
    // squaring.
    return std::fabs(a - b) <= 1e-6f;
}
// q and -q are one rotation.
template <> bool IsSameKeyValue<Quaternionf>(const Quaternionf& a, const Quaternionf& b)
{
    // For (0, 0, 0, 1) and (0, 0, 0, -1) the first distance is 4 and the second is 0, so the keys
    // count as equal.
    return KeySquaredDistance(a, b, 1.0f) <= 1e-12f || KeySquaredDistance(a, b, -1.0f) <= 1e-12f;
}

// Tells ordinary slopes from infinite or NaN ones, which ClassifyCurve keeps out of the dense set.
template <class T> bool AllComponentsFinite(const T& value)
{
    for (int c = 0; c < CurveComponents<T>::kCount; ++c)
        if (!std::isfinite(CurveComponents<T>::Get(value, c)))
            return false;
    return true;
}
} // namespace

// Picks the set for a curve, or -1 if it has no keys. The tests run from the cheapest storage on:
// constant first, then the reasons for streaming, and dense for what remains.
template <class T> int ClassifyCurve(const AnimationCurveTpl<T>& curve, bool forceStreamed, float sampleRate)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return -1;
    const KeyframeTpl<T>& first = curve.GetKey(0);
    bool constant = true;
    // Equal values alone are not enough: with slopes that are not flat, the curve would leave the
    // value between its keys. Comparing with the first key, not the previous one, keeps slow drift
    // from passing as constant.
    for (int i = 0; i < n && constant; ++i)
    {
        const KeyframeTpl<T>& key = curve.GetKey(i);
        constant =
            IsSameKeyValue(key.value, first.value) && IsFlatSlope(key.inSlope) && IsFlatSlope(key.outSlope);
    }
    if (constant)
        return kConstantClip;
    // Comes after the constant test, so a curve that is forced to stream still lands in the
    // constant set when it never changes.
    if (forceStreamed)
        return kStreamedClip;
    for (int i = 0; i < n; ++i)
    {
        const KeyframeTpl<T>& key = curve.GetKey(i);
        // A step between keys, expressed by an infinite slope, would be lost in evenly spaced
        // samples, so such a curve is streamed.
        if (!AllComponentsFinite(key.inSlope) || !AllComponentsFinite(key.outSlope))
            return kStreamedClip;
    }
    for (int j = 1; j < n; ++j)
        if (std::fabs(curve.GetKey(j).time - curve.GetKey(j - 1).time) - 1.0f / sampleRate < -0.0005f)
            return kStreamedClip;
    return kDenseClip;
}

// The template body is in this source file, so other translation units can link only to the types
// instantiated here.
template int ClassifyCurve<float>(const AnimationCurveTpl<float>&, bool, float);
template int ClassifyCurve<Vector3f>(const AnimationCurveTpl<Vector3f>&, bool, float);
template int ClassifyCurve<Quaternionf>(const AnimationCurveTpl<Quaternionf>&, bool, float);

namespace
{
template <class T>
void AddTransformCurve(AnimationCurveTpl<T>& curve, const std::string& path, int type,
                       dynamic_array<AnimationCurveTpl<T>*, 4> ClipBuilderCurves::*curves,
                       KinetraClipBuilder& builder, bool forceStreamed)
{
    const int set = ClassifyCurve(curve, forceStreamed, builder.sampleRate);
    // A curve without keys adds neither curve nor binding, which keeps the two lists in step.
    if (set == -1)
        return;
    GenericBinding binding;
    CreateTransformBinding(path, type, binding);
    (builder.curveSets[set].*curves).push_back(&curve);
    // The binding goes into the same set as the curve. Both are appended on every successful call,
    // so their order within a set is the order of the calls.
    builder.curveSets[set].bindings.push_back(binding);
}
} // namespace

void AddPositionCurveToClipBuilder(AnimationCurveTpl<Vector3f>& curve, const std::string& path,
                                   KinetraClipBuilder& builder, bool forceStreamed)
{
    AddTransformCurve(curve, path, 1, &ClipBuilderCurves::positionCurves, builder, forceStreamed);
}

void AddRotationCurveToClipBuilder(AnimationCurveTpl<Quaternionf>& curve, const std::string& path,
                                   KinetraClipBuilder& builder, bool forceStreamed)
{
    AddTransformCurve(curve, path, 2, &ClipBuilderCurves::rotationCurves, builder, forceStreamed);
}

void AddScaleCurveToClipBuilder(AnimationCurveTpl<Vector3f>& curve, const std::string& path,
                                KinetraClipBuilder& builder, bool forceStreamed)
{
    AddTransformCurve(curve, path, 3, &ClipBuilderCurves::scaleCurves, builder, forceStreamed);
}

void AddGenericCurveToClipBuilder(AnimationCurveTpl<float>& curve, const GenericBinding& binding,
                                  KinetraClipBuilder& builder, bool forceStreamed)
{
    const int set = ClassifyCurve(curve, forceStreamed, builder.sampleRate);
    // Tested before the empty case, so the warning appears even for a curve without keys.
    if (binding.classID == 4)
    {
        WarningString("Cannot bind generic curve on Transform component, only position, rotation and scale "
                      "curve are supported.");
        return;
    }
    if (set == -1)
        return;
    builder.curveSets[set].genericCurves.push_back(&curve);
    builder.curveSets[set].bindings.push_back(binding);
}

void AddPPtrCurveToClipBuilder(dynamic_array<PPtrKeyframe>& keys, const GenericBinding& binding,
                               KinetraClipBuilder& builder)
{
    // Dropped without a warning, unlike a generic curve on the same class.
    if (keys.empty() || binding.classID == 4)
        return;
    // References cannot be interpolated, so these curves skip ClassifyCurve and go to the streamed
    // set.
    builder.curveSets[kStreamedClip].pptrCurves.push_back(&keys);
    builder.curveSets[kStreamedClip].bindings.push_back(binding);
}

// Finds the time span the dense part has to sample. Streamed and constant curves do not count
// towards it.
void ComputeDenseClipRange(KinetraClipBuilder& builder)
{
    const ClipBuilderCurves& dense = builder.curveSets[kDenseClip];
    auto widen = [&builder](float first, float last)
    {
        // Starts from the values already in the builder, so the range can only grow.
        builder.startTime = std::min(builder.startTime, first);
        builder.stopTime = std::max(builder.stopTime, last);
    };
    for (const AnimationCurveTpl<Vector3f>* curve : dense.positionCurves)
        widen(curve->GetRange().first, curve->GetRange().second);
    for (const AnimationCurveTpl<Quaternionf>* curve : dense.rotationCurves)
        widen(curve->GetRange().first, curve->GetRange().second);
    for (const AnimationCurveTpl<Vector3f>* curve : dense.scaleCurves)
        widen(curve->GetRange().first, curve->GetRange().second);
    for (const AnimationCurveTpl<float>* curve : dense.genericCurves)
        widen(curve->GetRange().first, curve->GetRange().second);
    for (const dynamic_array<PPtrKeyframe>* keys : dense.pptrCurves)
        for (const PPtrKeyframe& key : *keys)
            widen(key.time, key.time);
    // With no dense curve the infinities from the constructor are still there; zeros stand in, so
    // that BuildMuscleClip passes finite times to CreateDenseClip.
    if (!std::isfinite(builder.startTime))
        builder.startTime = 0;
    if (!std::isfinite(builder.stopTime))
        builder.stopTime = 0;
}

// Returns false when there is nothing to build and forceBuild is not set. Curves are counted per
// float component, bindings per curve, so the two totals differ as soon as there is a transform
// curve.
bool PrepareClipBuilder(KinetraClipBuilder& builder)
{
    ComputeDenseClipRange(builder);
    // The number of component curves in the sets already passed, which turns a number within a set
    // into one within the whole clip.
    UInt32 before = 0;
    builder.totalBindingCount = 0;
    builder.totalCurveCount = 0;
    for (ClipBuilderCurves& set : builder.curveSets)
    {
        const UInt32 transformCurves = 3 * (UInt32)set.positionCurves.size() +
                                       4 * (UInt32)set.rotationCurves.size() +
                                       3 * (UInt32)set.scaleCurves.size();
        const size_t transformBindings =
            set.positionCurves.size() + set.rotationCurves.size() + set.scaleCurves.size();
        // Keys are counted per component as well, so a rotation curve with 5 keys adds 20.
        // BuildMuscleClip sizes the streamed builder with this count.
        UInt32 keys = 0;
        for (const AnimationCurveTpl<Vector3f>* curve : set.positionCurves)
            keys += 3 * (UInt32)curve->GetKeyCount();
        for (const AnimationCurveTpl<Quaternionf>* curve : set.rotationCurves)
            keys += 4 * (UInt32)curve->GetKeyCount();
        for (const AnimationCurveTpl<Vector3f>* curve : set.scaleCurves)
            keys += 3 * (UInt32)curve->GetKeyCount();
        for (const AnimationCurveTpl<float>* curve : set.genericCurves)
            keys += (UInt32)curve->GetKeyCount();
        for (const dynamic_array<PPtrKeyframe>* curve : set.pptrCurves)
            keys += (UInt32)curve->size();
        set.keyCount = keys;

        for (size_t j = 0; j < set.genericCurves.size(); ++j)
        {
            // Relies on all transform bindings standing ahead of the generic ones. With two
            // positions, one rotation and one scale, the first generic binding is number 4, while
            // its curve is number 6 + 4 + 3 = 13, plus before.
            const GenericBinding& binding = set.bindings[transformBindings + j];
            // The attribute numbers a muscle-clip curve; anything past the table is not one.
            if (IsMuscleBinding(binding) &&
                binding.attribute < (UInt32)kinetra::animation::kMuscleClipCurveCount)
                builder.muscleIndexArray[binding.attribute] = (SInt32)(before + transformCurves + j);
        }
        set.curveCount = transformCurves + (UInt32)set.genericCurves.size() + (UInt32)set.pptrCurves.size();
        before += set.curveCount;
        builder.totalBindingCount += (UInt32)set.bindings.size();
    }
    builder.totalCurveCount = before;
    return builder.totalCurveCount != 0 || builder.forceBuild;
}

// Stores the referenced objects in the shared mapping and streams only their positions there as
// integers.
void AddMappedPPtrCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex,
                                      AnimationClipBindingConstant& bindings,
                                      const dynamic_array<PPtrKeyframe>& keys)
{
    const int count = (int)keys.size();
    // Numbering continues after the entries of earlier curves: with 3 already present, two keys
    // get the values 3 and 4 and the mapping grows to 5. An object that occurs twice gets two
    // entries.
    const int first = (int)bindings.pptrCurveMapping.size();
    std::vector<float> times((size_t)count);
    std::vector<int> values((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        times[(size_t)i] = keys[(size_t)i].time;
        values[(size_t)i] = first + i;
        bindings.pptrCurveMapping.push_back(keys[(size_t)i].value);
    }
    AddIntegerCurveToStreamedClip(builder, curveIndex, times.data(), values.data(), count);
}

namespace
{
template <class T> void WriteConstantCurve(float* values, int index, const AnimationCurveTpl<T>& curve)
{
    // The first key can stand for the whole curve because ClassifyCurve found all the others equal
    // to it.
    const T& value = curve.GetKey(0).value;
    for (int c = 0; c < CurveComponents<T>::kCount; ++c)
        values[index + c] = CurveComponents<T>::Get(value, c);
}

// Calls visit(curve, first curve number) for every curve of the set in the part's layout.
template <class Visitor> void VisitBuilderCurves(const ClipBuilderCurves& set, Visitor&& visit)
{
    // The steps of 3, 4, 3 and 1 must agree with the curve counts in PrepareClipBuilder, or the
    // muscle index table would point at the wrong curves. Object-reference curves are left to the
    // caller, which numbers them after these.
    int index = 0;
    for (const AnimationCurveTpl<Vector3f>* curve : set.positionCurves)
        visit(*curve, index), index += 3;
    for (const AnimationCurveTpl<Quaternionf>* curve : set.rotationCurves)
        visit(*curve, index), index += 4;
    for (const AnimationCurveTpl<Vector3f>* curve : set.scaleCurves)
        visit(*curve, index), index += 3;
    for (const AnimationCurveTpl<float>* curve : set.genericCurves)
        visit(*curve, index), index += 1;
}
} // namespace

// Needs a builder that PrepareClipBuilder has completed. Returns null when the clip, its constant
// part or the muscle constant cannot be created; bindings has been refilled by then.
kinetra::animation::ClipMuscleConstant* BuildMuscleClip(const KinetraClipBuilder& builder,
                                                        const AnimationClipSettings& settings,
                                                        bool computeDeltaPose,
                                                        AnimationClipBindingConstant& bindings,
                                                        kinetra::memory::Allocator& allocator)
{
    using namespace kinetra::animation;
    bindings.Clear();
    bindings.genericBindings.reserve(builder.totalBindingCount);
    // Bindings are joined in the order of the sets, the same order in which PrepareClipBuilder
    // accumulated the curve numbers.
    for (const ClipBuilderCurves& set : builder.curveSets)
        for (const GenericBinding& binding : set.bindings)
            bindings.genericBindings.push_back(binding);

    Clip* clip = CreateClipSimple(builder.totalCurveCount, allocator);
    if (clip == nullptr)
        return nullptr;
    const ClipBuilderCurves& streamed = builder.curveSets[kStreamedClip];
    const ClipBuilderCurves& dense = builder.curveSets[kDenseClip];
    const ClipBuilderCurves& constant = builder.curveSets[kConstantClip];
    StreamedClipBuilder* stream = CreateStreamedClipBuilder(streamed.curveCount, streamed.keyCount);
    if (!CreateConstantClip(clip->m_ConstantClip, constant.curveCount, allocator))
    {
        // The streamed builder is a temporary of its own and has to be destroyed on this path too.
        DestroyStreamedClipBuilder(stream);
        return nullptr;
    }
    // The dense part is laid out for the range and rate before any curve is sampled into it.
    CreateDenseClip(clip->m_DenseClip, dense.curveCount, builder.startTime, builder.stopTime,
                    builder.sampleRate, allocator);

    VisitBuilderCurves(streamed, [stream](const auto& curve, int index)
                       { AddCurveToStreamedClip(stream, index, curve); });
    // Object-reference curves take the last numbers of the streamed part. With 13 transform
    // components, 2 generic curves and 1 reference, curveCount is 16 and the reference gets number
    // 15.
    int pptrIndex = (int)streamed.curveCount - (int)streamed.pptrCurves.size();
    for (const dynamic_array<PPtrKeyframe>* keys : streamed.pptrCurves)
        AddMappedPPtrCurveToStreamedClip(stream, pptrIndex++, bindings, *keys);
    DenseClip& denseClip = clip->m_DenseClip;
    VisitBuilderCurves(dense, [&denseClip](const auto& curve, int index)
                       { AddCurveToDenseClip(denseClip, index, curve); });
    float* constants = clip->m_ConstantClip.data.Get();
    // Without a value block there is nothing to write to, and the constant curves are skipped.
    if (constants != nullptr)
        VisitBuilderCurves(constant, [constants](const auto& curve, int index)
                           { WriteConstantCurve(constants, index, curve); });
    // Object-reference curves only ever go to the streamed part.

    CreateStreamClipConstant(stream, clip->m_StreamedClip, allocator);
    // Only after CreateStreamClipConstant has turned the collected keys into the clip's streamed
    // part is the builder no longer needed.
    DestroyStreamedClipBuilder(stream);

    ClipMuscleConstant* muscle = CreateClipMuscleConstant(clip, allocator);
    if (muscle == nullptr)
        return nullptr;
    // Copied before the patch below, whose initialisers are handed only the muscle clip and so
    // must find everything they use in it.
    std::copy(builder.muscleIndexArray, builder.muscleIndexArray + kMuscleClipCurveCount,
              muscle->m_IndexArray);
    PatchMuscleClipWithInfo(settings, computeDeltaPose, muscle);
    return muscle;
}

namespace
{
// The fifteen settings, named alike on the settings and on the muscle clip.
template <class From, class To> void CopyClipSettings(const From& from, To& to)
{
    // One template serves both directions, so a setting added to the two types has to be added
    // here once to survive the round trip.
    to.m_StartTime = from.m_StartTime;
    to.m_StopTime = from.m_StopTime;
    to.m_OrientationOffsetY = from.m_OrientationOffsetY;
    to.m_Level = from.m_Level;
    to.m_CycleOffset = from.m_CycleOffset;
    to.m_LoopTime = from.m_LoopTime;
    to.m_LoopBlend = from.m_LoopBlend;
    to.m_LoopBlendOrientation = from.m_LoopBlendOrientation;
    to.m_LoopBlendPositionY = from.m_LoopBlendPositionY;
    to.m_LoopBlendPositionXZ = from.m_LoopBlendPositionXZ;
    to.m_KeepOriginalOrientation = from.m_KeepOriginalOrientation;
    to.m_KeepOriginalPositionY = from.m_KeepOriginalPositionY;
    to.m_KeepOriginalPositionXZ = from.m_KeepOriginalPositionXZ;
    to.m_HeightFromFeet = from.m_HeightFromFeet;
    to.m_Mirror = from.m_Mirror;
}
} // namespace

void PatchMuscleClipWithInfo(const AnimationClipSettings& settings, bool computeDeltaPose,
                             kinetra::animation::ClipMuscleConstant* constant)
{
    // The settings go in first because the functions below read the clip, not the settings
    // argument.
    CopyClipSettings(settings, *constant);
    // The delta pose and the average speed are computed on request only, while the delta values
    // are refreshed on every call.
    if (computeDeltaPose)
    {
        kinetra::animation::InitClipMuscleDeltaPose(*constant);
        kinetra::animation::InitClipMuscleAverageSpeed(*constant, 20);
    }
    kinetra::animation::InitClipMuscleDeltaValues(*constant);
}

void CstToAnimationClipSettings(const kinetra::animation::ClipMuscleConstant* constant,
                                AnimationClipSettings& settings)
{
    // Reads back just what CopyClipSettings stores; the values derived by PatchMuscleClipWithInfo
    // have no place in the settings.
    CopyClipSettings(*constant, settings);
}
