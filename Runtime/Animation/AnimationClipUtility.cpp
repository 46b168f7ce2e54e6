/*
 * Cuts animation curves to a time range and merges float curves into the components of wider ones.
 * ClipAnimation orders its two times and passes each curve list to ClipRecords, which cuts every
 * record through ClipAnimationCurve, carries over its identity, sets its wrap modes and, if asked,
 * closes the loop with one more key. CombineCurve is meant to be called once per component: it
 * gives the destination all the key times it needs, then writes that component alone. No state is
 * kept between calls.
 */
#include "Runtime/Animation/AnimationClipUtility.h"

#include "Runtime/Animation/AnimationCurveUtility.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Serves both as the shortest range worth cutting and as the distance at which a cut snaps to an
// existing key.
const float kCutTolerance = 0.001f;
const float kMergeTolerance = 2e-6f;

// The key nearest to x: the first key not before x or the one before it, the earlier on a tie.
template <class T> int NearestKey(const AnimationCurveTpl<T>& curve, float x)
{
    const int n = curve.GetKeyCount();
    const KeyframeTpl<T>* keys = curve.begin();
    // The binary search relies on keys sorted by time. The curve must not be empty, or the result
    // would be -1; ClipAnimationCurve returns before calling it in that case.
    const int i = (int)(std::lower_bound(keys, keys + n, x, [](const KeyframeTpl<T>& k, float t) { return k.time < t; }) -
                        keys);
    if (i == n)
        return n - 1;
    const int before = i > 0 ? i - 1 : 0;
    return std::fabs(x - keys[i].time) < std::fabs(x - keys[before].time) ? i : before;
}

// Gives the left key of a segment, clamped so that j + 1 is a valid key too. This needs at least
// two keys, which ClipAnimationCurve has by then: its clamped range is wider than zero.
template <class T> int SegmentHolding(const AnimationCurveTpl<T>& curve, float t)
{
    return std::max(0, std::min(curve.GetKeyCount() - 2, curve.FindIndex(t)));
}

template <class Record> void CopyRecordWithoutCurve(const Record& src, Record& dst)
{
    dst.path = src.path;
    dst.hash = src.hash;
}
// Overload resolution prefers this one for float records, which are also identified by attribute,
// class and script.
void CopyRecordWithoutCurve(const AnimationClipFloatCurve& src, AnimationClipFloatCurve& dst)
{
    src.CopyWithoutCurve(dst);
}

template <class T> void RepairLoopKey(AnimationCurveTpl<T>&) {}
// A quaternion and its negative are the same rotation, but interpolating between opposite signs
// takes the long way round, so only rotation curves need their loop key checked.
template <> void RepairLoopKey<Quaternionf>(AnimationCurveTpl<Quaternionf>& curve)
{
    EnsureQuaternionContinuityLoopFrame(curve);
}

template <class Record, class T>
void ClipRecords(const std::vector<Record>& src, float begin, float end, float rate, bool loop, std::vector<Record>& dst)
{
    // The loop key falls one sample after the cut's end: 1 to 3 at a rate of 30 gives 2 + 1/30,
    // about 2.033.
    const float loopTime = (end - begin) + 1.0f / rate;
    // src and dst must be different lists, since appending to the list being walked would
    // invalidate the iteration.
    for (const Record& source : src)
    {
        Record record;
        if (!ClipAnimationCurve<T>(source.curve, record.curve, begin, end))
            continue;
        CopyRecordWithoutCurve(source, record);
        // ClipAnimationCurve writes keys only, so both wrap modes are set here, whatever the
        // source had.
        record.curve.SetPostInfinity(1);
        record.curve.SetPreInfinity(1);
        // A rate of 0 or below would put the loop key at infinity.
        if (loop && rate > 0.0f)
        {
            // Runs after the cut because loopTime counts from the start of the range, and before
            // the repair, which looks at the last key.
            AddLoopingFrame<T>(record.curve, loopTime);
            RepairLoopKey<T>(record.curve);
        }
        dst.push_back(record);
    }
}

// For a quaternion this is all zeros, not the identity: a component holds 0 until CombineCurve is
// called for it.
template <class T> T ZeroOf()
{
    T v;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
        TToArray::Index(v, c) = 0.0f;
    return v;
}

// src's value and slopes at t, from its own keys when t is within the merge tolerance of one.
KeyframeTpl<float> SampleForMerge(const AnimationCurveTpl<float>& src, const AnimationCurveTpl<float>::Cache& cache,
                                  float t)
{
    const int n = src.GetKeyCount();
    if (n == 0)
        return KeyframeTpl<float>(t, 0.0f);
    if (n == 1)
        return KeyframeTpl<float>(t, src.GetKey(0).value);
    const int j = src.FindIndex(cache, t);
    // Returning the stored key keeps its separate in and out slopes; an in-between key has a
    // single slope for both sides.
    if (std::fabs(t - src.GetKey(j).time) <= kMergeTolerance)
        return src.GetKey(j);
    if (std::fabs(t - src.GetKey(j + 1).time) <= kMergeTolerance)
        return src.GetKey(j + 1);
    // A time outside the two keys gets the nearer one's value.
    return CalculateInbetweenKey<float>(src.GetKey(j), src.GetKey(j + 1), t);
}
} // namespace

void AnimationClipFloatCurve::CopyWithoutCurve(AnimationClipFloatCurve& dst) const
{
    dst.path = path;
    dst.attribute = attribute;
    dst.classID = classID;
    dst.script = script;
    dst.hash = hash;
}

// Picks a head and a tail, each an existing key or an interpolated one, and copies the keys
// between them. begin must not be after end; ClipAnimation sees to that.
template <class T>
bool ClipAnimationCurve(const AnimationCurveTpl<T>& src, AnimationCurveTpl<T>& dst, float begin, float end)
{
    const int n = src.GetKeyCount();
    if (n == 0)
        return false;
    const float first = src.GetKey(0).time;
    const float last = src.GetKey(n - 1).time;
    // Clamping keeps the cut inside the keys. A range of 3 to 4 on a curve ending at 2 makes both
    // ends 2, which the next test rejects.
    const float b = begin < first ? first : (begin > last ? last : begin);
    const float e = end < first ? first : std::min(end, last);
    if (std::fabs(b - e) <= kCutTolerance)
        return false;

    const int kb = NearestKey(src, b);
    const int ke = NearestKey(src, e);
    KeyframeTpl<T> head, tail;
    int copyBegin, copyEnd;
    if (std::fabs(b - src.GetKey(kb).time) <= kCutTolerance)
    {
        head = src.GetKey(kb);
        copyBegin = kb + 1;
    }
    else
    {
        const int j = SegmentHolding(src, b);
        head = CalculateInbetweenKey<T>(src.GetKey(j), src.GetKey(j + 1), b);
        // The nearest key may lie on either side of the cut. With keys at 0, 1 and 2, a cut at 0.4
        // finds key 0 and one at 0.6 finds key 1; both start copying at key 1.
        copyBegin = b > src.GetKey(kb).time ? kb + 1 : kb;
    }
    if (std::fabs(e - src.GetKey(ke).time) <= kCutTolerance)
    {
        tail = src.GetKey(ke);
        copyEnd = ke;
    }
    else
    {
        const int j = SegmentHolding(src, e);
        tail = CalculateInbetweenKey<T>(src.GetKey(j), src.GetKey(j + 1), e);
        // copyEnd is exclusive. With the same keys, an end at 1.4 finds key 1 and one at 1.6 finds
        // key 2; both stop after key 1.
        copyEnd = e > src.GetKey(ke).time ? ke + 1 : ke;
    }

    std::vector<KeyframeTpl<T>> keys;
    // The count is negative when both ends snap to the same key, and would become huge as a size_t
    // without the max.
    keys.reserve((size_t)std::max(0, copyEnd - copyBegin) + 3);
    keys.push_back(head);
    for (int i = copyBegin; i < copyEnd; ++i)
        keys.push_back(src.GetKey(i));
    keys.push_back(tail);

    // src is not read from here on, so dst may be the same curve.
    dst.ResizeUninitialized((int)keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // A range starting before the first key keeps its lead-in: with a first key at 0 and begin
        // at -1, that key lands at 1.
        keys[i].time -= begin; // the unclamped begin becomes 0
        dst.GetKey((int)i) = keys[i];
    }
    dst.InvalidateCache();
    return true;
}

void ClipAnimations(const AnimationClip::QuaternionCurves& src, float begin, float end, float rate, bool loop,
                    AnimationClip::QuaternionCurves& dst)
{
    // T must be spelled out, since it cannot be deduced from the arguments.
    ClipRecords<AnimationClip::QuaternionCurve, Quaternionf>(src, begin, end, rate, loop, dst);
}
void ClipAnimations(const AnimationClip::Vector3Curves& src, float begin, float end, float rate, bool loop,
                    AnimationClip::Vector3Curves& dst)
{
    ClipRecords<AnimationClip::Vector3Curve, Vector3f>(src, begin, end, rate, loop, dst);
}
void ClipAnimations(const AnimationClip::FloatCurves& src, float begin, float end, float rate, bool loop,
                    AnimationClip::FloatCurves& dst)
{
    ClipRecords<AnimationClip::FloatCurve, float>(src, begin, end, rate, loop, dst);
}

void ClipAnimation(AnimationClip& src, AnimationClip& dst, float a, float b, bool loop)
{
    const float begin = std::min(a, b);
    const float end = std::max(a, b);
    // The rate only places the loop key; dst's own sample rate is left alone.
    const float rate = src.GetSampleRate();
    ClipAnimations(src.GetRotationCurves(), begin, end, rate, loop, dst.GetRotationCurves());
    ClipAnimations(src.GetPositionCurves(), begin, end, rate, loop, dst.GetPositionCurves());
    ClipAnimations(src.GetScaleCurves(), begin, end, rate, loop, dst.GetScaleCurves());
    ClipAnimations(src.GetFloatCurves(), begin, end, rate, loop, dst.GetFloatCurves());
}

void CopyAnimation(AnimationClip& src, AnimationClip& dst)
{
    dst.GetRotationCurves() = src.GetRotationCurves();
    dst.GetPositionCurves() = src.GetPositionCurves();
    dst.GetScaleCurves() = src.GetScaleCurves();
    dst.GetFloatCurves() = src.GetFloatCurves();
}

template <class T> void CombineCurve(const AnimationCurveTpl<float>& src, int c, AnimationCurveTpl<T>& dst)
{
    if (c == 0)
    {
        dst.SetPreInfinity(src.GetPreInfinity());
        dst.SetPostInfinity(src.GetPostInfinity());
    }
    const int srcCount = src.GetKeyCount();
    // The first component into an empty curve takes src's keys one for one, so no merging is
    // needed.
    if (dst.GetKeyCount() == 0)
    {
        dst.ResizeUninitialized(srcCount);
        for (int i = 0; i < srcCount; ++i)
        {
            const KeyframeTpl<float>& k = src.GetKey(i);
            KeyframeTpl<T>& out = dst.GetKey(i);
            out = KeyframeTpl<T>(k.time, ZeroOf<T>());
            TToArray::Index(out.value, c) = k.value;
            TToArray::Index(out.inSlope, c) = k.inSlope;
            TToArray::Index(out.outSlope, c) = k.outSlope;
        }
        dst.InvalidateCache();
        return;
    }

    // First pass: dst gains a key at each src time it lacks, interpolated so that the components
    // already merged keep their shape. Keys at 0 and 1 merged with a src at 0, 0.5 and 1 gain one
    // at 0.5.
    typename AnimationCurveTpl<T>::Cache dstCache;
    for (int i = 0; i < srcCount; ++i)
    {
        const float t = src.GetKey(i).time;
        // A single key has no segment to interpolate in, so its constant value is repeated at the
        // new time.
        if (dst.GetKeyCount() < 2)
        {
            KeyframeTpl<T> copy = dst.GetKey(0);
            copy.time = t;
            dst.AddKey(copy);
            continue;
        }
        const int j = dst.FindIndex(dstCache, t);
        if (std::fabs(t - dst.GetKey(j).time) <= kMergeTolerance || std::fabs(t - dst.GetKey(j + 1).time) <= kMergeTolerance)
            continue;
        dst.AddKey(CalculateInbetweenKey<T>(dst.GetKey(j), dst.GetKey(j + 1), t));
    }

    // Second pass: component c is written at every key, including those src has no key for. It
    // must follow the inserts, which would otherwise interpolate a half-written component.
    AnimationCurveTpl<float>::Cache srcCache;
    for (int i = 0; i < dst.GetKeyCount(); ++i)
    {
        KeyframeTpl<T>& key = dst.GetKey(i);
        const KeyframeTpl<float> sample = SampleForMerge(src, srcCache, key.time);
        TToArray::Index(key.value, c) = sample.value;
        TToArray::Index(key.inSlope, c) = sample.inSlope;
        TToArray::Index(key.outSlope, c) = sample.outSlope;
    }
    dst.InvalidateCache();
}

// The template bodies live in this source file, so other files can link only against the types
// listed here.
template bool ClipAnimationCurve<float>(const AnimationCurveTpl<float>&, AnimationCurveTpl<float>&, float, float);
template bool ClipAnimationCurve<Vector3f>(const AnimationCurveTpl<Vector3f>&, AnimationCurveTpl<Vector3f>&, float, float);
template bool ClipAnimationCurve<Quaternionf>(const AnimationCurveTpl<Quaternionf>&, AnimationCurveTpl<Quaternionf>&,
                                              float, float);
template void CombineCurve<Vector3f>(const AnimationCurveTpl<float>&, int, AnimationCurveTpl<Vector3f>&);
template void CombineCurve<Quaternionf>(const AnimationCurveTpl<float>&, int, AnimationCurveTpl<Quaternionf>&);
