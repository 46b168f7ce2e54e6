/*
 * Turns one step of a muscle clip into a human pose in motion space, together with the step's
 * motion, velocities, feet, pivot and target. Each slot of m_IndexArray names a curve of the clip
 * or is negative when the curve is missing, and the readers here go through it whether the values
 * come from sampling, a value array or the stored start and stop deltas.
 * EvaluateClipMusclePrevTime has to fill the previous state in a MotionOutput before
 * EvaluateClipMuscle reads it and rewrites part of it. Both rely on loop data that
 * InitClipMuscleDeltaPose and InitClipMuscleDeltaValues work out beforehand from the clip's start
 * and stop. The name and id lookups work on tables that InitializeMuscleClipTables fills.
 */
#include "Runtime/kinetra/animation/MuscleClip.h"

#include "Runtime/kinetra/generic/Keywords.h"
#include "Runtime/kinetra/human/Hand.h"
#include "Runtime/kinetra/human/Human.h"
#include "Runtime/kinetra/math/Approx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kinetra
{
namespace animation
{
using math::float4;
using math::xform;
using human::HumanPose;

namespace
{
// Indexed by slot. The names read as empty strings until InitializeMuscleClipTables has run.
char s_ClipMuscleNameArray[kMuscleClipCurveCount][kMuscleCurveNameSize];
// Sorted by id, not by slot, for the binary search in FindMuscleIndex; the index member leads back
// to the slot.
MuscleIndexId s_ClipMuscleIndexIDArray[kMuscleClipCurveCount];

// Joins up to five parts into the slot's name. A name that is too long is cut at
// kMuscleCurveNameSize - 1 characters, and its id is then hashed from the cut name.
void WriteName(int slot, const char* a, const char* b = "", const char* c = "", const char* d = "",
               const char* e = "")
{
    char* name = s_ClipMuscleNameArray[slot];
    name[0] = 0;
    size_t used = 0;
    // The used + 1 test leaves room for the terminating zero; once the buffer is full, the
    // remaining parts add nothing.
    for (const char* part : {a, b, c, d, e})
        for (; *part != 0 && used + 1 < (size_t)kMuscleCurveNameSize; ++part)
            name[used++] = *part;
    name[used] = 0;
    name[kMuscleCurveNameSize - 1] = 0;
}

bool MuscleIndexIdSortFunction(const MuscleIndexId& a, const MuscleIndexId& b)
{
    return a.id < b.id;
}

const char* const kTransformComponents[7] = {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"};

// The neutral value of a missing curve: 0, or 1 for the w of a transform's rotation.
float Neutral(int index)
{
    // The transform blocks are seven slots each, back to back from slot 0, so the remainder is the
    // component: slot 6 gives 6, a rotation's w, and returns 1. A transform without curves thus
    // reads as no rotation instead of a zero quaternion that has no direction to normalize.
    return index < kGoalCurveFirst + 4 * 7 && index % 7 == 6 ? 1.0f : 0.0f;
}

// Builds a transform from the seven slots at base. The read callable gets the clip's curve index,
// not the slot, and is not called for a missing curve.
template <class Read> xform ReadXform(const ClipMuscleConstant& c, int base, Read read)
{
    float v[7];
    for (int k = 0; k < 7; ++k)
    {
        const SInt32 curve = c.m_IndexArray[base + k];
        v[k] = curve < 0 ? Neutral(base + k) : read((UInt32)curve);
    }
    // The four rotation curves are separate values and need not form a unit quaternion, so the
    // result is normalized here.
    return xform(float4(v[0], v[1], v[2], 0), math::quatNormalize(float4(v[3], v[4], v[5], v[6])),
                 float4(1, 1, 1, 1));
}

template <class Read> float4 ReadPivot(const ClipMuscleConstant& c, Read read)
{
    float v[3];
    for (int k = 0; k < 3; ++k)
    {
        const SInt32 curve = c.m_IndexArray[kPivotCurveFirst + k];
        v[k] = curve < 0 ? 0.0f : read((UInt32)curve);
    }
    return float4(v[0], v[1], v[2], 0);
}

// Fills the root, the goals, the muscles and both hands from one source of values. The goals come
// out relative to the root, as the clip stores them.
template <class Read> void ReadPose(const ClipMuscleConstant& c, Read read, HumanPose& pose)
{
    pose.m_RootX = ReadXform(c, kRootCurveFirst, read);
    for (int g = 0; g < human::kLastGoal; ++g)
    {
        const xform x = ReadXform(c, kGoalCurveFirst + 7 * g, read);
        // Only position and rotation are written; the scale of the goal stays what the caller's
        // pose held.
        pose.m_GoalArray[g].m_X.t = x.t;
        pose.m_GoalArray[g].m_X.q = x.q;
    }
    auto value = [&](int index) {
        const SInt32 curve = c.m_IndexArray[index];
        return curve < 0 ? 0.0f : read((UInt32)curve);
    };
    for (int i = 0; i < human::kLastDoF; ++i)
        pose.m_DoFArray[i] = value(kMuscleCurveFirst + i);
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = value(kLeftFingerCurveFirst + i);
        pose.m_RightHandPose.m_DoFArray[i] = value(kRightFingerCurveFirst + i);
    }
}

// Reads single curves of a clip at one time, for the templates above. It keeps references, so the
// clip and its memory must outlive it.
struct AtTime
{
    const Clip& clip;
    ClipMemory& memory;
    ClipInput input;
    // A step reads the few curves of a transform one by one where the cursor already stands.
    float operator()(UInt32 curve)
    {
        const StreamedClipMemory& streamed = memory.m_StreamedClipCache;
        // The time compare is exact: the cursor's keys are used only for the very time it stands
        // at. Curves at or past the streamed count, and other times, go through
        // EvaluateClipAtIndex.
        if (curve < clip.m_StreamedClip.curveCount && streamed.time == input.m_Time)
            return SampleClipAtCursor(clip.m_StreamedClip, streamed, curve, input.m_Time);
        return EvaluateClipAtIndex(clip, input, memory, curve);
    }
};
// The clip is dereferenced here, so the constant must have one even when the curves asked for are
// missing.
AtTime At(const ClipMuscleConstant& c, ClipMemory& memory, float time)
{
    AtTime at{*c.m_Clip, memory, ClipInput()};
    at.input.m_Time = time;
    return at;
}

// The n curves from base straight from the cursor's keys when the cursor stands at the reading's time
// and every one of them is streamed: one test for the run instead of one a curve. False leaves v
// alone, for the reader curve by curve.
bool AtCursor(const ClipMuscleConstant& c, const AtTime& at, int base, int n, float* v)
{
    const StreamedClipMemory& streamed = at.memory.m_StreamedClipCache;
    if (streamed.time != at.input.m_Time)
        return false;
    const SInt32* curves = c.m_IndexArray + base;
    const UInt32 count = at.clip.m_StreamedClip.curveCount;
    bool streamedRun = true;
    for (int k = 0; k < n; ++k)
        streamedRun &= (UInt32)curves[k] < count; // a missing curve (-1) is never below the count
    if (!streamedRun)
        return false;
    // Where the keys are read is chosen once for the run, not once a curve.
    const float time = at.input.m_Time;
    if (streamed.keys == kStreamedKeysFrame)
    {
        const UInt32* frame =
            clipcache::WholeFrameEndingAt(at.clip.m_StreamedClip.data.Get(), streamed.readByteOffset, count);
        for (int k = 0; k < n; ++k)
            v[k] = clipcache::CubicInFrame(frame, (UInt32)curves[k], time);
    }
    else if (streamed.keys == kStreamedKeysCache)
    {
        for (int k = 0; k < n; ++k)
            v[k] = clipcache::Cubic(clipcache::CacheOf(streamed.caches, (UInt32)curves[k]), time);
    }
    else
    {
        // The cursor has neither a frame nor a cache to read, so the curves of the run take the
        // value of the empty key.
        for (int k = 0; k < n; ++k)
            v[k] = clipcache::Cubic(clipcache::kNoKey, time);
    }
    return true;
}
// Overload resolution prefers this plain function to the template for an AtTime reader, so the
// sampling functions try the whole run at the cursor first.
xform ReadXform(const ClipMuscleConstant& c, int base, AtTime at)
{
    float v[7];
    // The explicit <AtTime> picks the template. Without it the call would resolve to this function
    // again and recurse without end.
    if (!AtCursor(c, at, base, 7, v))
        return ReadXform<AtTime>(c, base, at);
    return xform(float4(v[0], v[1], v[2], 0), math::quatNormalize(float4(v[3], v[4], v[5], v[6])),
                 float4(1, 1, 1, 1));
}
float4 ReadPivot(const ClipMuscleConstant& c, AtTime at)
{
    float v[3];
    if (!AtCursor(c, at, kPivotCurveFirst, 3, v))
        return ReadPivot<AtTime>(c, at);
    return float4(v[0], v[1], v[2], 0);
}

// Undoes translation, rotation and scale. Each component of x.s is divided into 1, so none may be
// 0.
xform Inverse(const xform& x)
{
    const float4 q = math::quatConj(x.q);
    const float4 s = float4(1, 1, 1, 1) / x.s;
    const float4 t = math::quatMulVec(q, -x.t) * s;
    return xform(float4(t.x, t.y, t.z, 0), q, s);
}
// b in the frame of a, rigidly.
xform Relative(const xform& a, const xform& b)
{
    // Attach undoes this: Attach(a, Relative(a, b)) gives b back up to rounding. The scale of a
    // plays no part and b keeps its own.
    const float4 inverse = math::quatConj(a.q);
    return xform(math::quatMulVec(inverse, b.t - a.t), math::quatNormalize(math::quatMul(inverse, b.q)), b.s);
}
// l attached to a, rigidly; l's scale kept.
xform Attach(const xform& a, const xform& l)
{
    return xform(a.t + math::quatMulVec(a.q, l.t), math::quatNormalize(math::quatMul(a.q, l.q)), l.s);
}
// x moved by w of the difference d; scaled by x.s when useScale.
void Correct(xform& x, const xform& d, float w, bool useScale)
{
    const float4 s = useScale ? x.s : float4(1, 1, 1, 1);
    // The difference is applied in x's own frame, so the position must be moved before the next
    // line changes x.q. With x unrotated, w 0.25 and d.t.x 4, x moves by 1; w 0 leaves it where it
    // is.
    x.t = x.t + math::quatMulVec(x.q, s * (w * d.t));
    x.q = math::quatNormalize(math::quatMul(x.q, math::quatWeight(d.q, w)));
}
// Reflects across the plane x = 0: a turn about y or z changes its sign, while a turn about x
// stays. A yaw of 30 degrees becomes -30.
xform MirrorX(const xform& x)
{
    return xform(float4(-x.t.x, x.t.y, x.t.z, x.t.w), float4(x.q.x, -x.q.y, -x.q.z, x.q.w), x.s);
}
xform MirrorGoal(const xform& x, bool foot)
{
    // As quaternions these are half turns, about y for a foot and about z for a hand. Multiplied
    // on the right, the half turn is about the goal's own axis, after the reflection.
    const float4 k = foot ? float4(0, 1, 0, 0) : float4(0, 0, 1, 0);
    return xform(float4(-x.t.x, x.t.y, x.t.z, x.t.w),
                 math::quatNormalize(math::quatMul(float4(x.q.x, -x.q.y, -x.q.z, x.q.w), k)), x.s);
}
// Drops pitch and roll from the rotation and keeps position and scale. What is dropped here stays
// in the pose once the root is expressed relative to the motion.
xform YawOnly(xform x)
{
    x.q = quatYawPart(x.q);
    return x;
}
float Min3(float a, float b, float c)
{
    return std::min(a, std::min(b, c));
}
} // namespace

ClipMuscleConstant::ClipMuscleConstant()
    : m_StartTime(0)
    , m_StopTime(1)
    , m_OrientationOffsetY(0)
    , m_Level(0)
    , m_CycleOffset(0)
    , m_AverageAngularSpeed(0)
    , m_ValueArrayDeltaCount(0)
    , m_Mirror(false)
    , m_LoopTime(false)
    , m_LoopBlend(false)
    , m_LoopBlendOrientation(false)
    , m_LoopBlendPositionY(false)
    , m_LoopBlendPositionXZ(false)
    , m_KeepOriginalOrientation(false)
    , m_KeepOriginalPositionY(true)
    , m_KeepOriginalPositionXZ(false)
    , m_HeightFromFeet(false)
{
    // Bytes of 0xFF make each SInt32 entry -1, the mark of a missing curve, so a new constant
    // reads neutral values until curves are assigned.
    memset(m_IndexArray, 0xFF, sizeof(m_IndexArray));
}

// Three stages in a fixed order: write the names, hash them to ids, sort by id. The lookups depend
// on the last two.
void InitializeMuscleClipTables()
{
    for (int k = 0; k < 7; ++k)
    {
        // Joined with the component this gives names such as MotionT.x and RootQ.w.
        WriteName(kMotionCurveFirst + k, "Motion", kTransformComponents[k]);
        WriteName(kRootCurveFirst + k, "Root", kTransformComponents[k]);
    }
    for (int g = 0; g < human::kLastGoal; ++g)
        for (int k = 0; k < 7; ++k)
            WriteName(kGoalCurveFirst + 7 * g + k, human::BoneName(human::s_HumanGoalInfo[g].m_Index),
                      kTransformComponents[k]);
    for (int m = 0; m < human::kLastDoF; ++m)
        WriteName(kMuscleCurveFirst + m, human::MuscleName(m));
    for (int f = 0; f < hand::kLastFinger; ++f)
        for (int d = 0; d < hand::kLastFingerDoF; ++d)
        {
            // Each finger takes four slots in a row, so finger 2 with degree of freedom 1 lies at
            // offset 9 in its hand's block.
            WriteName(kLeftFingerCurveFirst + 4 * f + d, "LeftHand.", hand::FingerName(f), ".",
                      hand::FingerDoFName(d));
            WriteName(kRightFingerCurveFirst + 4 * f + d, "RightHand.", hand::FingerName(f), ".",
                      hand::FingerDoFName(d));
        }
    WriteName(kPivotCurveFirst + 0, "PivotT.x");
    WriteName(kPivotCurveFirst + 1, "PivotT.y");
    WriteName(kPivotCurveFirst + 2, "PivotT.z");
    for (int k = 0; k < kMuscleClipCurveCount; ++k)
        s_ClipMuscleIndexIDArray[k] = MuscleIndexId{k, processCRC32(s_ClipMuscleNameArray[k])};
    std::sort(s_ClipMuscleIndexIDArray, s_ClipMuscleIndexIDArray + kMuscleClipCurveCount,
              MuscleIndexIdSortFunction);
}

const char* GetMuscleCurveName(int index)
{
    return index >= 0 && index < kMuscleClipCurveCount ? s_ClipMuscleNameArray[index] : "";
}

// Binary search over the sorted ids; an id that is not in the table gives -1.
int FindMuscleIndex(UInt32 id)
{
    const MuscleIndexId* begin = s_ClipMuscleIndexIDArray;
    const MuscleIndexId* end = begin + kMuscleClipCurveCount;
    // The 0 is only a filler, since the comparison looks at the id alone.
    const MuscleIndexId* found = std::lower_bound(begin, end, MuscleIndexId{0, id},
                                                  MuscleIndexIdSortFunction);
    return found != end && found->id == id ? found->index : -1;
}

// Gives 0 to 2 for a position component and 3 to 6 for a rotation component, so slot 10 gives 3, a
// Q.x. Muscles, fingers and the pivot have no such component and give -1.
int GetMuscleCurveTQIndex(int index)
{
    return index >= 0 && index < kMuscleCurveFirst ? index % 7 : -1;
}

float GetVectorCurveValue(const float4& v, int component)
{
    return component >= 0 && component < 3 ? v[component] : 0.0f;
}

float GetXformCurveValue(const xform& x, int component)
{
    if (component >= 0 && component < 3)
        return x.t[component];
    if (component >= 3 && component < 7)
        return x.q[component - 3];
    return 0.0f;
}

// The reverse of the curve readers: slot in, value out. Each test relies on those before it having
// ruled out the lower blocks, so the order of the blocks must match the slot layout.
float GetMuscleCurveValue(const HumanPose& pose, const xform& motion, const float4& pivot, int index)
{
    if (index < 0)
        return 0.0f;
    if (index < kRootCurveFirst)
        return GetXformCurveValue(motion, index);
    if (index < kGoalCurveFirst)
        return GetXformCurveValue(pose.m_RootX, index - kRootCurveFirst);
    // The quotient picks the goal and the remainder the component: offset 16 in the goal block is
    // goal 2, component 2, its T.z.
    if (index < kMuscleCurveFirst)
        return GetXformCurveValue(pose.m_GoalArray[(index - kGoalCurveFirst) / 7].m_X, (index - kGoalCurveFirst) % 7);
    if (index < kLeftFingerCurveFirst)
        return pose.m_DoFArray[index - kMuscleCurveFirst];
    if (index < kRightFingerCurveFirst)
        return pose.m_LeftHandPose.m_DoFArray[index - kLeftFingerCurveFirst];
    if (index < kPivotCurveFirst)
        return pose.m_RightHandPose.m_DoFArray[index - kRightFingerCurveFirst];
    if (index < kMuscleClipCurveCount)
        return GetVectorCurveValue(pivot, index - kPivotCurveFirst);
    return 0.0f;
}

// Motion and pivot curves pass whatever the mask says. The root, each goal and each muscle have a
// bit of their own, while the fingers of a hand share one.
bool GetMuscleCurveInMask(const human::HumanPoseMask& mask, int index)
{
    if (index < 0 || index >= kMuscleClipCurveCount)
        return false;
    if (index < kRootCurveFirst || index >= kPivotCurveFirst)
        return true;
    if (index < kGoalCurveFirst)
        return mask.test(0);
    // One bit covers the seven curves of a goal: offset 16 in the block is goal 2 and tests bit
    // 55.
    if (index < kMuscleCurveFirst)
        return mask.test(53 + (index - kGoalCurveFirst) / 7);
    if (index < kLeftFingerCurveFirst)
        return mask.test(index - 41);
    return mask.test(index < kRightFingerCurveFirst ? 57 : 58);
}

// Allocates the constant and a delta array with one entry for each curve of the clip. The clip is
// only pointed to; DestroyClipMuscleConstant does not free it. The array still has to be filled by
// InitClipMuscleDeltaValues.
ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, memory::Allocator& allocator)
{
    ClipMuscleConstant* constant = memory::Construct<ClipMuscleConstant>(allocator, 16);
    if (constant == nullptr)
        return nullptr;
    // Must come before the count, which is read through m_Clip and is 0 for a null clip.
    constant->m_Clip = clip;
    constant->m_ValueArrayDeltaCount = GetClipCurveCount(*constant);
    if (!memory::ConstructArray(allocator, constant->m_ValueArrayDeltaCount, 4, constant->m_ValueArrayDelta))
    {
        // The caller gets a complete constant or null, so the half-built one is given back here.
        allocator.Deallocate(constant);
        return nullptr;
    }
    return constant;
}

void DestroyClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The array is reached through the constant, so it has to be freed first.
    if (!constant->m_ValueArrayDelta.IsNull())
        allocator.Deallocate(constant->m_ValueArrayDelta.Get());
    allocator.Deallocate(constant);
}

UInt32 GetClipCurveCount(const ClipMuscleConstant& constant)
{
    return constant.m_Clip.IsNull() ? 0 : GetClipCurveCount(constant.m_Clip.Get());
}

namespace
{
// One curve is enough to count; the other slots of the block then read as their neutral values.
bool AnyCurve(const ClipMuscleConstant& c, int first, int count)
{
    for (int k = first; k < first + count; ++k)
        if (c.m_IndexArray[k] != -1)
            return true;
    return false;
}
} // namespace

// This decides where the motion comes from in EvaluateClipMuscle: from these curves, or from the
// root's position and yaw when there are none.
bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnyCurve(constant, kMotionCurveFirst, 7);
}
bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return AnyCurve(constant, kRootCurveFirst, 7);
}
bool HasPivotCurves(const ClipMuscleConstant& constant)
{
    return AnyCurve(constant, kPivotCurveFirst, 3);
}

ClipMuscleInput* CreateClipMuscleInput(const ClipMuscleConstant*, memory::Allocator& allocator)
{
    return memory::Construct<ClipMuscleInput>(allocator, 4);
}
void DestroyClipMuscleInput(ClipMuscleInput* input, memory::Allocator& allocator)
{
    if (input != nullptr)
        allocator.Deallocate(input);
}

// Maps a normalized time to clip time. With time 1.5, offset 0.25, start 2, stop 6 and loop set, x
// is 1.75, the cycle 1, n 0.75 and the result 5; reversed, n is 0.25 and the result 3.
float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop,
                      bool reverse, float& normalizedTimeOut, float& cycleOut)
{
    const float x = normalizedTime + cycleOffset;
    cycleOut = std::trunc(x);
    // Without loop the offset does not shift the position, only cycleOut, and the time is held
    // within the clip.
    float n = loop ? x - cycleOut : std::min(std::max(normalizedTime, 0.0f), 1.0f);
    if (reverse)
        n = 1.0f - n;
    normalizedTimeOut = n;
    return startTime + (stopTime - startTime) * n;
}

// Takes the tilt out of q and leaves its turn about y.
float4 quatYawPart(const float4& q)
{
    const float4 v = math::quatMulVec(q, float4(0, 1, 0, 0));
    // The unnormalized shortest rotation that brings the tilted up axis v back to y: its xyz is
    // the cross product of v and y, its w their dot product plus the length of v. After it, only a
    // turn about y can be left in p.
    const float4 r(-v.z, 0, v.x, v.y + math::length3(v));
    const float4 p = math::quatMul(r, q);
    return math::quatNormalize(float4(0, p.y, 0, p.w));
}

// Gives the axis scaled by the angle in radians. Expects a unit quaternion with w of 0 or more,
// since w is not read; MotionDelta builds its rotation that way.
float4 RotationVector(const float4& q)
{
    const float s = math::length3(q);
    // No rotation has no axis, and the division by s below would fail.
    if (s == 0)
        return float4(0, 0, 0, 0);
    // A polynomial approximation of the arc sine of s, the sine of half the angle. For a 60 degree
    // turn s is 0.5, this gives about 0.523, and the scaled vector has a length of about 1.047.
    const float asin = 1.57045996f - std::sqrt(1.0f - s) * (1.57045996f - 0.202755004f * s + 0.047259599f * s * s);
    const float f = 2.0f * asin / s;
    return float4(q.x * f, q.y * f, q.z * f, 0);
}

xform EvaluateMotion(const ClipMuscleConstant& c, ClipMemory& memory, float time)
{
    return ReadXform(c, kMotionCurveFirst, At(c, memory, time));
}
xform EvaluateRoot(const ClipMuscleConstant& c, ClipMemory& memory, float time)
{
    return ReadXform(c, kRootCurveFirst, At(c, memory, time));
}
// The goal is relative to the root at the same time; multiply it by EvaluateRoot for its place in
// the clip's space.
xform EvaluateGoal(const ClipMuscleConstant& c, ClipMemory& memory, float time, int goal)
{
    return ReadXform(c, kGoalCurveFirst + 7 * goal, At(c, memory, time));
}
float4 EvaluatePivot(const ClipMuscleConstant& c, ClipMemory& memory, float time)
{
    return ReadPivot(c, At(c, memory, time));
}

namespace
{
// Reads curve values stored for the clip's start or stop, without sampling. They are meaningful
// once InitClipMuscleDeltaValues has filled the array.
struct FromDeltas
{
    const ValueDelta* deltas;
    bool stop;
    float operator()(UInt32 curve) const { return stop ? deltas[curve].m_Stop : deltas[curve].m_Start; }
};
FromDeltas Deltas(const ClipMuscleConstant& c, bool stop)
{
    return FromDeltas{c.m_ValueArrayDelta.Get(), stop};
}
} // namespace

xform GetMotionStartX(const ClipMuscleConstant& c)
{
    return ReadXform(c, kMotionCurveFirst, Deltas(c, false));
}
xform GetMotionStopX(const ClipMuscleConstant& c)
{
    return ReadXform(c, kMotionCurveFirst, Deltas(c, true));
}
xform GetRootStartX(const ClipMuscleConstant& c)
{
    return ReadXform(c, kRootCurveFirst, Deltas(c, false));
}
xform GetRootStopX(const ClipMuscleConstant& c)
{
    return ReadXform(c, kRootCurveFirst, Deltas(c, true));
}
float4 GetPivotStartT(const ClipMuscleConstant& c)
{
    return ReadPivot(c, Deltas(c, false));
}
float4 GetPivotStopT(const ClipMuscleConstant& c)
{
    return ReadPivot(c, Deltas(c, true));
}

// The values are indexed by the clip's curves, not by muscle slots, and must cover each curve that
// m_IndexArray names.
void GetHumanPose(const ClipMuscleConstant& c, const float* values, HumanPose& pose)
{
    ReadPose(c, [values](UInt32 curve) { return values[curve]; }, pose);
}
// Uses the start values only, so this is the pose at the clip's start.
void GetHumanPose(const ClipMuscleConstant& c, const ValueDelta* deltas, HumanPose& pose)
{
    ReadPose(c, [deltas](UInt32 curve) { return deltas[curve].m_Start; }, pose);
}

namespace detail
{
// The same wrapping and clamping as ComputeClipTime, without the cycle. Playing backward flips the
// result, so rising step times run the clip from stop to start.
float NormalizedTime(const ClipMuscleConstant& c, float time, float cycleOffset, bool forward)
{
    const float x = time + cycleOffset;
    const float n = c.m_LoopTime ? x - std::trunc(x) : std::min(std::max(time, 0.0f), 1.0f);
    return forward ? n : 1.0f - n;
}

// Looping a clip from 0 to 2 from time 0.75 to 1.25 with no offset gives np 0.75, nc 0.25, cycle
// 1, tp 1.5 and tc 0.5. A time scale of 0 counts as forward.
StepTimes ComputeStepTimes(const ClipMuscleConstant& c, const ClipMuscleInput& in)
{
    const bool forward = !(in.m_TimeScale < 0);
    const float offset = c.m_CycleOffset + in.m_CycleOffset;
    StepTimes t;
    t.nc = NormalizedTime(c, in.m_Time, offset, forward);
    t.np = NormalizedTime(c, in.m_PreviousTime, offset, forward);
    t.cycle = std::trunc(in.m_Time + offset);
    t.tc = c.m_StartTime + (c.m_StopTime - c.m_StartTime) * t.nc;
    t.tp = c.m_StartTime + (c.m_StopTime - c.m_StartTime) * t.np;
    return t;
}

float4 OrientationOffset(const ClipMuscleConstant& c, const float4& startRotation)
{
    // Half the offset in radians, held just short of a quarter turn so that the tangent stays
    // finite. For 90 degrees the tangent is 1 and the normalized quaternion is about (0, 0.707, 0,
    // 0.707).
    const float h = std::min(std::max(c.m_OrientationOffsetY * 0.0174532924f / 2.0f, -1.57079542f), 1.57079542f);
    const float4 qo = math::quatNormalize(float4(0, std::tan(h), 0, 1));
    // Bake multiplies this onto the start rotation, so with the inverse included the start ends up
    // facing exactly along the offset.
    return c.m_KeepOriginalOrientation ? math::quatNormalize(math::quatMul(qo, math::quatConj(startRotation))) : qo;
}

// Applies the clip's settings to motion taken from the root. Whatever is held still here is not
// lost: the roots are later taken relative to these transforms, so it shows up in the pose.
void Bake(const ClipMuscleConstant& c, Baked& b)
{
    // The offsets are taken from the start before it is changed below; they must not be computed
    // later.
    const float4 qo = OrientationOffset(c, b.start.q);
    // With the flag set the start's height becomes m_Level: for hStart 0.9, level 0 and hCur 1.0,
    // the start lands at 0 and the current height at 0.1.
    const float level = c.m_Level - (c.m_KeepOriginalPositionY ? b.hStart : 0.0f);
    const float ox = c.m_KeepOriginalPositionXZ ? -b.start.t.x : 0.0f;
    const float oz = c.m_KeepOriginalPositionXZ ? -b.start.t.z : 0.0f;
    b.start.q = math::quatNormalize(math::quatMul(qo, b.start.q));
    xform* moved[4] = {&b.stop, &b.prev, &b.cur, &b.target};
    // Copies the start's rotation after its own offset was applied, so the motion does not turn
    // within the clip when orientation is blended.
    for (xform* x : moved)
        x->q = c.m_LoopBlendOrientation ? b.start.q : math::quatNormalize(math::quatMul(qo, x->q));
    xform* all[5] = {&b.start, &b.stop, &b.prev, &b.cur, &b.target};
    const float heights[5] = {b.hStart, b.hStop, b.hPrev, b.hCur, b.hTarget};
    for (int i = 0; i < 5; ++i)
    {
        all[i]->t.x += ox;
        all[i]->t.z += oz;
        all[i]->t.y = heights[i] + level;
    }
    // A second pass, because it copies the start's position, which is final only after the loop
    // above.
    for (xform* x : moved)
    {
        if (c.m_LoopBlendPositionY)
            x->t.y = b.start.t.y;
        if (c.m_LoopBlendPositionXZ)
        {
            x->t.x = b.start.t.x;
            x->t.z = b.start.t.z;
        }
    }
}

namespace
{
// cur carried over the seam: taken relative to from, attached to to (with to's scale).
xform AcrossSeam(const xform& cur, const xform& from, const xform& to)
{
    const xform l = Relative(from, cur);
    return xform(to.t + math::quatMulVec(to.q, to.s * l.t), math::quatNormalize(math::quatMul(to.q, l.q)),
                 cur.s);
}
} // namespace

xform MotionDelta(const ClipMuscleConstant& c, const ClipMuscleInput& in, const StepTimes& times,
                  const xform& start, const xform& stop, const xform& prev, const xform& cur, bool motionCurves)
{
    xform delta;
    if (!c.m_LoopTime)
    {
        if (in.m_PreviousTime != in.m_Time)
            delta = Relative(prev, cur);
    }
    else
    {
        // A change of more than half a cycle is taken as a wrap: from np 0.95 to nc 0.05 the step
        // crossed the seam by 0.1 instead of going back by 0.9. This holds for steps shorter than
        // half a cycle.
        const float e = std::fabs(times.nc - times.np);
        if (e <= 0.5f)
        {
            if (times.nc != times.np)
                delta = Relative(prev, cur);
        }
        else
        {
            // Backward wraps run from stop to start, forward ones from start to stop.
            const xform carried = times.nc > times.np ? AcrossSeam(cur, stop, start) : AcrossSeam(cur, start, stop);
            // With start x 0, stop x 2, previous 1.9 and current 0.1, the current one is carried
            // to 2.1 and the step is 0.2 instead of -1.8.
            delta = Relative(prev, carried);
        }
    }
    delta.s = float4(1, 1, 1, 1);
    // A half turn has w 0 and an infinite half-angle tangent; the small value keeps the division
    // finite.
    const float w = delta.q.w == 0 ? 0.000001f : delta.q.w;
    // Dividing by w gives the same r for q and -q, so the quaternion rebuilt from it below ends up
    // with a positive w.
    float4 r(delta.q.x / w, delta.q.y / w, delta.q.z / w, 0);
    // Motion taken from the root moves only along the axes that are not blended into the pose, and
    // turns only about y.
    if (!motionCurves)
    {
        if (c.m_LoopBlendPositionY)
            delta.t.y = 0;
        if (c.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0;
            delta.t.z = 0;
        }
        r = c.m_LoopBlendOrientation ? float4(0, 0, 0, 0) : float4(0, r.y, 0, 0);
    }
    delta.q = math::quatNormalize(float4(r.x, r.y, r.z, 1));
    return delta;
}

void WriteVelocities(const ClipMuscleConstant& c, const ClipMuscleInput& in, const xform& delta, MotionOutput& out)
{
    // Seconds spent in the step: going from 0.5 to 0.6 in a clip 2 long at time scale 0.5 gives
    // 0.4. The sign of the scale is dropped because backward play is already in the delta, through
    // the flipped times.
    out.m_DeltaTime = in.m_TimeScale != 0
                          ? (in.m_Time - in.m_PreviousTime) * (c.m_StopTime - c.m_StartTime) / std::fabs(in.m_TimeScale)
                          : 0.0f;
    // Without elapsed time there is no rate, so the velocities are zero whatever the delta is.
    if (out.m_DeltaTime != 0)
    {
        out.m_Velocity = delta.t * (1.0f / out.m_DeltaTime);
        out.m_Velocity.w = 0;
        out.m_AngularVelocity = RotationVector(delta.q) * (1.0f / out.m_DeltaTime);
    }
    else
    {
        out.m_Velocity = float4(0, 0, 0, 0);
        out.m_AngularVelocity = float4(0, 0, 0, 0);
    }
}
} // namespace detail

// Stores the state at the previous time in the clip's own space. EvaluateClipMuscle later replaces
// the feet and pivot with motion-space ones in the same fields, so this has to run again before
// each evaluation.
void EvaluateClipMusclePrevTime(const ClipMuscleConstant& c, const ClipMuscleInput& in, MotionOutput& out,
                                ClipMemory& memory)
{
    const bool forward = !(in.m_TimeScale < 0);
    // The same inputs as np in ComputeStepTimes, so the stored state and the step's delta refer to
    // the same moment.
    const float n = detail::NormalizedTime(c, in.m_PreviousTime, c.m_CycleOffset + in.m_CycleOffset, forward);
    const float t = c.m_StartTime + (c.m_StopTime - c.m_StartTime) * n;
    // The step's first reads of this clip's key cache; its sampling reads the rest just after.
    PrefetchClipMemory(memory.m_StreamedClipCache);
    out.m_PrevMotionX = EvaluateMotion(c, memory, t);
    out.m_PrevRootX = EvaluateRoot(c, memory, t);
    out.m_PrevLeftFootX = EvaluateGoal(c, memory, t, human::kLeftFootGoal);
    out.m_PrevRightFootX = EvaluateGoal(c, memory, t, human::kRightFootGoal);
    out.m_PrevPivot = EvaluatePivot(c, memory, t);
}

// Expects values to hold the clip's curves at the current time, and out the previous state from
// EvaluateClipMusclePrevTime. The pose comes out relative to the current motion transform.
void EvaluateClipMuscle(const ClipMuscleConstant& c, const ClipMuscleInput& in, const float* values,
                        MotionOutput& out, HumanPose& pose, ClipMemory& memory)
{
    // 1. times
    const detail::StepTimes times = detail::ComputeStepTimes(c, in);
    const bool forward = !(in.m_TimeScale < 0);
    const float cycleOffset = c.m_CycleOffset + in.m_CycleOffset;
    // Two mirrors cancel out, so a mirrored input on a mirrored clip plays unmirrored.
    const bool mirror = in.m_Mirror != c.m_Mirror;
    const bool motionCurves = HasMotionCurves(c);
    const bool pivotCurves = HasPivotCurves(c);
    const HumanPose& deltaPose = c.m_DeltaPose;

    // 2. the kept previous state and the stop root
    const xform prevRoot = out.m_PrevRootX;
    xform prevLeft = out.m_PrevLeftFootX;
    xform prevRight = out.m_PrevRightFootX;
    // The stop root and feet depend on the clip alone. A clip with motion curves reads the root only
    // for a loop blend or a target, and the feet only for heights taken from them without motion
    // curves; other steps skip them.
    const bool loopBlend = c.m_LoopTime && c.m_LoopBlend;
    const bool stopRootRead = !motionCurves || loopBlend || in.m_TargetIndex >= 1;
    const bool stopFeetRead = !motionCurves && c.m_HeightFromFeet;
    // The delta pose is start minus stop, so taking it off the start gives the stop root back
    // without sampling the clip there.
    const xform stopRoot =
        stopRootRead || stopFeetRead ? math::xformMul(c.m_StartX, Inverse(deltaPose.m_RootX)) : xform();

    // 3. pose
    GetHumanPose(c, values, pose);
    // Kept apart because the loop blend and the final pose both overwrite pose.m_RootX.
    const xform curRoot = pose.m_RootX;

    // 4. motion transforms
    detail::Baked b;
    if (motionCurves)
    {
        b.start = GetMotionStartX(c);
        b.stop = GetMotionStopX(c);
        b.prev = out.m_PrevMotionX;
        b.cur = EvaluateMotion(c, memory, times.tc);
    }
    else
    {
        b.start = YawOnly(c.m_StartX);
        b.stop = YawOnly(stopRoot);
        b.prev = YawOnly(prevRoot);
        b.cur = YawOnly(curRoot);
    }
    const float4 stopLeftT =
        stopFeetRead
            ? math::xformMul(stopRoot, math::xformMul(c.m_LeftFootStartX, Inverse(deltaPose.m_GoalArray[0].m_X))).t
            : float4(0, 0, 0, 0);
    const float4 stopRightT =
        stopFeetRead
            ? math::xformMul(stopRoot, math::xformMul(c.m_RightFootStartX, Inverse(deltaPose.m_GoalArray[1].m_X))).t
            : float4(0, 0, 0, 0);

    // 5. pivot
    if (pivotCurves)
    {
        out.m_Pivot = EvaluatePivot(c, memory, times.tc);
        out.m_PivotWeight = 1;
    }
    else
        out.m_PivotWeight = 0;

    // 6. target
    float nt = 1, tt = c.m_StopTime, targetCycle = 0;
    xform targetRoot = stopRoot;
    float4 targetLeftT = stopLeftT, targetRightT = stopRightT;
    b.target = b.stop;
    // A target time of exactly 1 keeps the stop values set above and saves the sampling.
    if (in.m_TargetTime != 1.0f)
    {
        nt = detail::NormalizedTime(c, in.m_TargetTime, cycleOffset, forward);
        tt = c.m_StartTime + (c.m_StopTime - c.m_StartTime) * nt;
        targetCycle = std::trunc(in.m_TargetTime + cycleOffset);
        targetRoot = EvaluateRoot(c, memory, tt);
        targetLeftT = math::xformMul(targetRoot, EvaluateGoal(c, memory, tt, 0)).t;
        targetRightT = math::xformMul(targetRoot, EvaluateGoal(c, memory, tt, 1)).t;
        b.target = motionCurves ? EvaluateMotion(c, memory, tt) : YawOnly(targetRoot);
    }
    int goal = 0;
    xform targetGoal;
    if (in.m_TargetIndex >= 2)
    {
        // Index 1 aims at the root and 2 to 5 at goals 0 to 3; higher ones are held at goal 3.
        goal = std::min(std::max((int)in.m_TargetIndex - 2, 0), 3);
        // Flips between the goals of a left and right pair, 0 with 1 and 2 with 3, because after
        // mirroring each side comes from the other.
        if (mirror)
            goal ^= 1;
        targetGoal = EvaluateGoal(c, memory, tt, goal);
    }

    // 7. baking
    if (!motionCurves)
    {
        if (c.m_HeightFromFeet)
        {
            // The height is that of the lowest of the root and both feet. The goals are relative
            // to the root, so they are brought into clip space first.
            b.hCur = Min3(curRoot.t.y, math::xformMul(curRoot, pose.m_GoalArray[0].m_X).t.y,
                          math::xformMul(curRoot, pose.m_GoalArray[1].m_X).t.y);
            b.hPrev = Min3(prevRoot.t.y, math::xformMul(prevRoot, prevLeft).t.y,
                           math::xformMul(prevRoot, prevRight).t.y);
            b.hStart = Min3(c.m_StartX.t.y, math::xformMul(c.m_StartX, c.m_LeftFootStartX).t.y,
                            math::xformMul(c.m_StartX, c.m_RightFootStartX).t.y);
            b.hStop = Min3(b.stop.t.y, stopLeftT.y, stopRightT.y);
            b.hTarget = std::min(b.target.t.y, std::max(targetLeftT.y, targetRightT.y));
        }
        else
            b.OwnHeights();
        detail::Bake(c, b);
    }

    // 8. roots in motion space
    xform curRootM = Relative(b.cur, curRoot);
    // The roots seen from the baked motion: what Bake held still in the motion appears here, so
    // motion and root together still give the clip's movement.
    xform prevRootM = Relative(b.prev, prevRoot);
    xform targetRootM = Relative(b.target, targetRoot);
    if (pivotCurves)
    {
        // Moves the pivots into the motion frame of their own moment, the previous one with prev
        // and the current one with cur.
        out.m_PrevPivot = math::quatMulVec(math::quatConj(b.prev.q), out.m_PrevPivot - b.prev.t);
        out.m_Pivot = math::quatMulVec(math::quatConj(b.cur.q), out.m_Pivot - b.cur.t);
    }

    // 9. loop blend
    if (loopBlend)
    {
        HumanPose weighted;
        // Adds a growing share of start minus stop, so the end of a cycle meets its start. A
        // muscle that starts at 0.5 and stops at 0.3 gets 0.1 at nc 0.5 and the full 0.2 at nc 1.
        human::HumanPoseWeight(weighted, deltaPose, times.nc);
        human::HumanPoseAdd(pose, pose, weighted);
        // The previous feet belong to the previous time and so take np as their share, not nc.
        Correct(prevLeft, deltaPose.m_GoalArray[0].m_X, times.np, false);
        Correct(prevRight, deltaPose.m_GoalArray[1].m_X, times.np, false);
        if (pivotCurves)
        {
            const float4 d = math::quatMulVec(math::quatConj(b.start.q), GetPivotStartT(c) - b.start.t) -
                             math::quatMulVec(math::quatConj(b.stop.q), GetPivotStopT(c) - b.stop.t);
            out.m_PrevPivot = out.m_PrevPivot + times.np * d;
            out.m_Pivot = out.m_Pivot + times.nc * d;
        }
        const xform cycleMotion = Relative(b.start, b.stop);
        // Moves the target on by one full cycle of motion for each cycle it lies ahead: cycle 2
        // seen from cycle 0 adds two. A target in the same or an earlier cycle adds none.
        for (float k = targetCycle - times.cycle; k > 0; k -= 1)
            Correct(b.target, cycleMotion, 1, true);
        const xform startRootM = Relative(b.start, c.m_StartX);
        const xform stopRootM = Relative(b.stop, stopRoot);
        const float4 inverse = math::quatConj(stopRootM.q);
        // The start root as seen from the stop root, both in motion space. The delta pose's root
        // cannot serve here because it was taken in clip space, before baking.
        const xform d(math::quatMulVec(inverse, startRootM.t - stopRootM.t),
                      math::quatNormalize(math::quatMul(inverse, startRootM.q)), float4(1, 1, 1, 1));
        Correct(curRootM, d, times.nc, false);
        Correct(prevRootM, d, times.np, false);
        Correct(targetRootM, d, nt, false);
        if (in.m_TargetIndex >= 2)
            Correct(targetGoal, deltaPose.m_GoalArray[goal].m_X, nt, true);
    }

    // 10. the pose in motion space
    pose.m_RootX = xform(curRootM.t, curRootM.q, float4(1, 1, 1, 1));
    // The goals are still relative to the root up to here. The root must already be the final one,
    // as they are attached to it.
    for (int g = 0; g < human::kLastGoal; ++g)
        pose.m_GoalArray[g].m_X = Attach(pose.m_RootX, pose.m_GoalArray[g].m_X);
    // Uses the previous root and feet after their loop corrections, so this has to follow step 9.
    out.m_PrevLeftFootX = Attach(prevRootM, prevLeft);
    out.m_PrevRightFootX = Attach(prevRootM, prevRight);

    // 11-12. the step's delta
    xform delta = detail::MotionDelta(c, in, times, b.start, b.stop, b.prev, b.cur, motionCurves);

    // 13. target
    out.m_TargetX = Relative(b.cur, b.target);
    out.m_TargetX.s = float4(1, 1, 1, 1);

    // 14. mirror
    if (mirror)
    {
        human::HumanPoseMirror(pose, pose);
        // The left foot is overwritten on the next line, and the right one still needs its old
        // value.
        const xform left = out.m_PrevLeftFootX;
        out.m_PrevLeftFootX = MirrorGoal(out.m_PrevRightFootX, true);
        out.m_PrevRightFootX = MirrorGoal(left, true);
        if (pivotCurves)
        {
            out.m_PrevPivot.x = -out.m_PrevPivot.x;
            out.m_Pivot.x = -out.m_Pivot.x;
        }
        delta.q = float4(delta.q.x, -delta.q.y, -delta.q.z, delta.q.w);
        delta.t.x = -delta.t.x;
        out.m_TargetX = MirrorX(out.m_TargetX);
        // The root and goal must be mirrored before step 15 attaches them to the mirrored target.
        if (in.m_TargetIndex >= 1)
            targetRootM = MirrorX(targetRootM);
        if (in.m_TargetIndex >= 2)
            targetGoal = MirrorGoal(targetGoal, goal < 2);
    }

    // 15. target composition
    auto attachToTarget = [&out](const xform& x) {
        // The position uses the rotation from before this step, so it has to be updated first.
        out.m_TargetX.t = out.m_TargetX.t + math::quatMulVec(out.m_TargetX.q, out.m_TargetX.s * x.t);
        out.m_TargetX.q = math::quatNormalize(math::quatMul(out.m_TargetX.q, x.q));
    };
    // The target is a chain: the target's motion, then its root, then the goal. Index 1 stops at
    // the root, and index 0 leaves the motion target alone.
    if (in.m_TargetIndex >= 1)
        attachToTarget(targetRootM);
    if (in.m_TargetIndex >= 2)
    {
        attachToTarget(targetGoal);
        out.m_TargetX.s = out.m_TargetX.s * targetGoal.s;
    }

    // 16. output
    out.m_MotionX = b.cur;
    // Comes after mirroring, so that the velocities belong to the mirrored delta.
    detail::WriteVelocities(c, in, delta, out);
}

namespace
{
// Samples the whole clip at two times into two outputs.
struct TwoSamples
{
    memory::Allocator& allocator;
    ClipMemory* memory;
    ClipOutput* a;
    ClipOutput* b;

    TwoSamples(const Clip* clip, memory::Allocator& alloc)
        : allocator(alloc)
        , memory(CreateClipMemory(clip, alloc))
        , a(CreateClipOutput(clip, alloc))
        , b(CreateClipOutput(clip, alloc))
    {
    }
    ~TwoSamples()
    {
        DestroyClipOutput(b, allocator);
        DestroyClipOutput(a, allocator);
        DestroyClipMemory(memory, allocator);
    }
    bool Sample(const Clip& clip, float time0, float time1)
    {
        // Any of the three allocations may have failed; the caller then gets false and nothing is
        // sampled.
        if (memory == nullptr || a == nullptr || b == nullptr)
            return false;
        ClipInput input;
        input.m_Time = time0;
        EvaluateClip(clip, input, *memory, *a);
        input.m_Time = time1;
        EvaluateClip(clip, input, *memory, *b);
        return true;
    }
};
} // namespace

// Gives the difference that the loop blend spreads over a cycle, with the root and feet at time0.
// Needs a clip; if the temporary memory cannot be had, the results keep their old contents.
void ComputeClipMuscleDeltaPose(const ClipMuscleConstant& c, float time0, float time1, HumanPose& delta,
                                xform& start, xform& leftFootStart, xform& rightFootStart,
                                memory::Allocator& allocator)
{
    TwoSamples samples(c.m_Clip.Get(), allocator);
    if (!samples.Sample(*c.m_Clip, time0, time1))
        return;
    HumanPose pose0, pose1;
    GetHumanPose(c, samples.a->m_Values, pose0);
    GetHumanPose(c, samples.b->m_Values, pose1);
    // Start minus stop, in that order: added in full at the end of a cycle, it turns the stop pose
    // into the start pose.
    human::HumanPoseSub(delta, pose0, pose1);
    start = pose0.m_RootX;
    leftFootStart = pose0.m_GoalArray[0].m_X;
    rightFootStart = pose0.m_GoalArray[1].m_X;
}

// Has to be run again when the clip, its curve indices or its start and stop times change, since
// the stored pose depends on them.
void InitClipMuscleDeltaPose(ClipMuscleConstant& c)
{
    memory::KinetraAllocator allocator(kMemTempAlloc);
    ComputeClipMuscleDeltaPose(c, c.m_StartTime, c.m_StopTime, c.m_DeltaPose, c.m_StartX, c.m_LeftFootStartX,
                               c.m_RightFootStartX, allocator);
}

// Stores each curve's value at the clip's start and stop, for the start and stop getters of
// motion, root and pivot. Without a clip or an array it does nothing.
void InitClipMuscleDeltaValues(ClipMuscleConstant& c)
{
    if (c.m_Clip.IsNull() || c.m_ValueArrayDelta.IsNull())
        return;
    memory::KinetraAllocator allocator(kMemTempAlloc);
    TwoSamples samples(c.m_Clip.Get(), allocator);
    if (!samples.Sample(*c.m_Clip, c.m_StartTime, c.m_StopTime))
        return;
    // The smaller count keeps both the stored array and the sampled values within their bounds.
    const UInt32 count = std::min(c.m_ValueArrayDeltaCount, samples.a->m_Count);
    for (UInt32 i = 0; i < count; ++i)
        c.m_ValueArrayDelta[i] = ValueDelta{samples.a->m_Values[i], samples.b->m_Values[i]};
}
} // namespace animation
} // namespace kinetra
