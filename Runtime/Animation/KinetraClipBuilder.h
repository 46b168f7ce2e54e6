#pragma once

// Turns a clip's curves into the runtime's muscle clip and its binding constant. Each curve is
// classified as streamed, dense or constant and goes to that part of the clip; curves are numbered
// streamed first, then dense, then constant, and within a part positions, rotations, scales,
// generic curves, object-reference curves. The builder points at the caller's curves: they stay
// alive and unchanged until BuildMuscleClip returns.

#include "Runtime/Animation/AnimationClipBindingConstant.h"
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/kinetra/animation/MuscleClip.h"

#include <string>

struct StreamedClipBuilder;

enum ClipOptType
{
    kStreamedClip = 0,
    kDenseClip = 1,
    kConstantClip = 2,
    kClipOptTypeCount = 3
};

struct ClipBuilderCurves
{
    dynamic_array<AnimationCurveTpl<Vector3f>*, 4> positionCurves;
    dynamic_array<AnimationCurveTpl<Quaternionf>*, 4> rotationCurves;
    dynamic_array<AnimationCurveTpl<Vector3f>*, 4> scaleCurves;
    dynamic_array<AnimationCurveTpl<float>*, 4> genericCurves;
    dynamic_array<dynamic_array<PPtrKeyframe>*, 4> pptrCurves;
    UInt32 curveCount;
    UInt32 keyCount;
    // One per added curve, in add order: positions, rotations, scales, generic, object references.
    dynamic_array<GenericBinding, 4> bindings;

    ClipBuilderCurves()
        : curveCount(0)
        , keyCount(0)
    {
    }
};

struct KinetraClipBuilder
{
    SInt32 muscleIndexArray[kinetra::animation::kMuscleClipCurveCount];
    ClipBuilderCurves curveSets[kClipOptTypeCount];
    UInt32 totalBindingCount;
    UInt32 totalCurveCount;
    bool forceBuild;
    float startTime; // of the dense curves
    float stopTime;
    float sampleRate;

    KinetraClipBuilder();
};

// The clip's timing and loop settings, field for field those of the muscle clip.
struct AnimationClipSettings
{
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0;
    float m_Level = 0;
    float m_CycleOffset = 0;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = false;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;
    bool m_Mirror = false;
};

// kStreamedClip, kDenseClip or kConstantClip; -1 for a curve without keys.
template <class T> int ClassifyCurve(const AnimationCurveTpl<T>& curve, bool forceStreamed, float sampleRate);

void AddPositionCurveToClipBuilder(AnimationCurveTpl<Vector3f>& curve, const std::string& path,
                                   KinetraClipBuilder& builder, bool forceStreamed = false);
void AddRotationCurveToClipBuilder(AnimationCurveTpl<Quaternionf>& curve, const std::string& path,
                                   KinetraClipBuilder& builder, bool forceStreamed = false);
void AddScaleCurveToClipBuilder(AnimationCurveTpl<Vector3f>& curve, const std::string& path,
                                KinetraClipBuilder& builder, bool forceStreamed = false);
// A curve bound to a Transform is refused with a warning: transforms take the three curves above.
void AddGenericCurveToClipBuilder(AnimationCurveTpl<float>& curve, const GenericBinding& binding,
                                  KinetraClipBuilder& builder, bool forceStreamed = false);
void AddPPtrCurveToClipBuilder(dynamic_array<PPtrKeyframe>& keys, const GenericBinding& binding,
                               KinetraClipBuilder& builder);

void ComputeDenseClipRange(KinetraClipBuilder& builder);
// Counts and indexes the curves; true when there is anything to build.
bool PrepareClipBuilder(KinetraClipBuilder& builder);
// The blob comes from allocator; the binding constant is refilled in the clip's curve order. Null
// when the allocator ran out.
kinetra::animation::ClipMuscleConstant*
BuildMuscleClip(const KinetraClipBuilder& builder, const AnimationClipSettings& settings,
                bool computeDeltaPose, OrvexEngine::Animation::AnimationClipBindingConstant& bindings,
                kinetra::memory::Allocator& allocator);
void AddMappedPPtrCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex,
                                      OrvexEngine::Animation::AnimationClipBindingConstant& bindings,
                                      const dynamic_array<PPtrKeyframe>& keys);
void PatchMuscleClipWithInfo(const AnimationClipSettings& settings, bool computeDeltaPose,
                             kinetra::animation::ClipMuscleConstant* constant);
void CstToAnimationClipSettings(const kinetra::animation::ClipMuscleConstant* constant,
                                AnimationClipSettings& settings);
