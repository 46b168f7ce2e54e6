/*
 * Evaluates and edits keyframed curves of floats, vectors and quaternions. A cached evaluation
 * first tests whether the time lies in the stored interval; on a miss it wraps or clamps the time,
 * finds the two surrounding keys, stores their cubic or a constant, and evaluates that.
 * EvaluateWithoutCache blends the two keys directly and uses the cache only as a search hint. The
 * searches rely on keys in ascending time order, and a change to keys or wrap modes must be
 * followed by invalidation, or the old segment keeps answering.
 */
#include "Runtime/Math/AnimationCurve.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <algorithm>
#include <cmath>

namespace
{
// Serves as the mark of a stepped slope, as the start time of an empty cache, and as the end of
// the interval that holds the last value.
const float kInfinity = std::numeric_limits<float>::infinity();

// Component access for the curve's value types. kStepAllOrNothing: a stepped component makes
// the whole value hold (quaternions, whose components only mean something together).
template <class T> struct CurveValueTraits;

template <> struct CurveValueTraits<float>
{
    enum
    {
        kCount = 1,
        kStepAllOrNothing = 0
    };
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
};

template <> struct CurveValueTraits<Vector3f>
{
    enum
    {
        kCount = 3,
        kStepAllOrNothing = 0
    };
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
};

template <> struct CurveValueTraits<Quaternionf>
{
    enum
    {
        kCount = 4,
        kStepAllOrNothing = 1
    };
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float At(const Quaternionf& v, int i) { return v[i]; }
};

// For a quaternion this gives four zeros, not the identity rotation, and that is also what an
// empty quaternion curve evaluates to.
template <class T> T ZeroValue()
{
    T v;
    for (int i = 0; i < CurveValueTraits<T>::kCount; ++i)
        CurveValueTraits<T>::At(v, i) = 0.0f;
    return v;
}

template <class T> inline float Comp(const T& v, int i)
{
    return CurveValueTraits<T>::At(v, i);
}
template <class T> inline float& Comp(T& v, int i)
{
    return CurveValueTraits<T>::At(v, i);
}

// Only +infinity steps; -infinity is an ordinary (if extreme) slope.
template <class T> inline bool IsComponentStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int i)
{
    return Comp(lhs.outSlope, i) == kInfinity || Comp(rhs.inSlope, i) == kInfinity;
}

template <class T> inline bool IsAnyComponentStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    for (int i = 0; i < CurveValueTraits<T>::kCount; ++i)
        if (IsComponentStepped(lhs, rhs, i))
            return true;
    return false;
}

// Component i follows the stepped rule of its type.
template <class T>
inline bool HoldsComponent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int i, bool anyStepped)
{
    return CurveValueTraits<T>::kStepAllOrNothing ? anyStepped : IsComponentStepped(lhs, rhs, i);
}

// Turns the cubic of a held component into the constant lhs.value. It has to run after the
// coefficients are computed, because an infinite slope leaves infinities or NaNs in them. With a
// vector whose y alone steps, x and z keep their cubic.
template <class T> void SetupSteppedTpl(T* coeff, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    bool anyStepped = IsAnyComponentStepped(lhs, rhs);
    if (!anyStepped)
        return;
    for (int i = 0; i < CurveValueTraits<T>::kCount; ++i)
    {
        if (!HoldsComponent(lhs, rhs, i, anyStepped))
            continue;
        Comp(coeff[0], i) = 0.0f;
        Comp(coeff[1], i) = 0.0f;
        Comp(coeff[2], i) = 0.0f;
        Comp(coeff[3], i) = Comp(lhs.value, i);
    }
}

// The same rule for a value that is already interpolated: it overwrites what the infinite slope
// spoiled, so it must come last.
template <class T> void HandleSteppedCurveTpl(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value)
{
    bool anyStepped = IsAnyComponentStepped(lhs, rhs);
    if (!anyStepped)
        return;
    for (int i = 0; i < CurveValueTraits<T>::kCount; ++i)
        if (HoldsComponent(lhs, rhs, i, anyStepped))
            Comp(value, i) = Comp(lhs.value, i);
}

// Works component by component for quaternions too, unlike the two functions above: only the
// components that step get an infinite tangent.
template <class T>
void HandleSteppedTangentTpl(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& tangent)
{
    for (int i = 0; i < CurveValueTraits<T>::kCount; ++i)
        if (IsComponentStepped(lhs, rhs, i))
            Comp(tangent, i) = kInfinity;
}

// Clamps into [lo, hi]; a NaN becomes lo so that the segment search always finds a key.
inline float ClampIntoRange(float v, float lo, float hi)
{
    // The negated comparison is what catches NaN, since v < lo would be false for it.
    if (!(v >= lo))
        return lo;
    if (!(v <= hi))
        return hi;
    return v;
}

// First key whose time is > t.
template <class T> int UpperBoundKey(const dynamic_array<KeyframeTpl<T>>& keys, float t)
{
    // The result equals the key count when no key is later than t, so callers must clamp it before
    // indexing.
    const KeyframeTpl<T>* it = std::upper_bound(
        keys.begin(), keys.end(), t, [](float value, const KeyframeTpl<T>& key) { return value < key.time; });
    return (int)(it - keys.begin());
}

// First key whose time is >= t.
template <class T> int LowerBoundKey(const dynamic_array<KeyframeTpl<T>>& keys, float t)
{
    const KeyframeTpl<T>* it = std::lower_bound(
        keys.begin(), keys.end(), t, [](const KeyframeTpl<T>& key, float value) { return key.time < value; });
    return (int)(it - keys.begin());
}
} // namespace

template <class T>
KeyframeTpl<T>::KeyframeTpl(float t, const T& v)
    : time(t)
    , value(v)
    , inSlope(ZeroValue<T>())
    , outSlope(ZeroValue<T>())
{
}

// No time is both at least infinity and below zero, so the first evaluation always misses.
template <class T>
AnimationCurveTpl<T>::Cache::Cache()
    : index(0)
    , time(kInfinity)
    , timeEnd(0.0f)
{
    for (int i = 0; i < 4; ++i)
        coeff[i] = ZeroValue<T>();
}

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemLabelId label)
    : m_Curve(label)
    , m_PreInfinity(kInternalClamp)
    , m_PostInfinity(kInternalClamp)
{
}

// Horner evaluation in the distance from the segment start, not in a 0 to 1 fraction. Components
// are independent, so a quaternion result is not normalised here.
template <class T> T AnimationCurveTpl<T>::EvaluateCache(const Cache& cache, float t) const
{
    float d = t - cache.time;
    T result;
    for (int i = 0; i < CurveValueTraits<T>::kCount; ++i)
        Comp(result, i) =
            ((Comp(cache.coeff[0], i) * d + Comp(cache.coeff[1], i)) * d + Comp(cache.coeff[2], i)) * d +
            Comp(cache.coeff[3], i);
    return result;
}

// Stores a constant as a cubic with only its last coefficient set, so that hits need no special
// case. The index is kept as the starting point of the next key search.
template <class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float start, float end, int index,
                                            const T& value) const
{
    cache.index = index;
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = ZeroValue<T>();
    cache.coeff[3] = value;
}

// The loop-wrapped time in [begin, end].
template <class T> float AnimationCurveTpl<T>::RepeatTime(float t, float begin, float end) const
{
    // For keys from 0 to 2, t = 5 gives 5 - 2 * 2 = 1 and t = -0.5 gives 1.5. A zero length
    // produces NaN, which the clamp turns into begin.
    float length = end - begin;
    float w = (t - begin) - length * std::floor((t - begin) / length) + begin;
    return ClampIntoRange(w, begin, end);
}

template <class T> T AnimationCurveTpl<T>::Evaluate(float t) const
{
    int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    // Tested before the empty check because it is the common path; an invalidated cache cannot
    // pass it.
    if (m_Cache.time <= t && t < m_Cache.timeEnd)
        return EvaluateCache(m_Cache, t);
    if (count == 0)
        return ZeroValue<T>();

    float begin = m_Curve[0].time;
    float end = m_Curve[count - 1].time;
    int lhs, rhs;
    // The last key's own time counts as after the range, so a looping curve answers its first key
    // there.
    if (t >= end || t < begin)
    {
        bool after = t >= end;
        int mode = after ? m_PostInfinity : m_PreInfinity;
        // Ping-pong is not cached: on the mirrored half curve time falls as t rises, which a cubic
        // in t minus the segment start does not express.
        if (mode == kInternalPingPong)
        {
            T out;
            EvaluateWithoutCache(t, out);
            return out;
        }
        if (mode == kInternalRepeat)
        {
            // Fill the cache in unwrapped time so that the rest of this loop cycle hits it.
            float w = RepeatTime(t, begin, end);
            // With keys at 0 and 2 and t = 5, w is 1 and the offset 4, so the segment is stored as
            // [4, 6).
            FindIndexForSampling(m_Cache, w, lhs, rhs);
            CalculateCacheData(m_Cache, lhs, rhs, t - w);
        }
        else if (after)
            SetConstantCache(m_Cache, end, kInfinity, count - 1, m_Curve[count - 1].value);
        else
            SetConstantCache(m_Cache, t - 1000.0f, begin, 0, m_Curve[0].value);
    }
    else
    {
        FindIndexForSampling(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
    }
    return EvaluateCache(m_Cache, t);
}

// Has its own cache because the two rules differ outside the keys: a stored interval holding the
// last value up to infinity would otherwise answer a looping Evaluate.
template <class T> T AnimationCurveTpl<T>::EvaluateClamp(float t) const
{
    int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (m_ClampCache.time <= t && t < m_ClampCache.timeEnd)
        return EvaluateCache(m_ClampCache, t);
    if (count == 0)
        return ZeroValue<T>();

    float begin = m_Curve[0].time;
    float end = m_Curve[count - 1].time;
    // A time equal to end goes to the search instead, which returns the last key as both ends.
    // That stores an empty interval and gives the last value, as the distance is zero.
    if (t > end)
        SetConstantCache(m_ClampCache, end, kInfinity, count - 1, m_Curve[count - 1].value);
    else if (t < begin)
        SetConstantCache(m_ClampCache, t - 1000.0f, begin, 0, m_Curve[0].value);
    else
    {
        int lhs, rhs;
        FindIndexForSampling(m_ClampCache, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    }
    return EvaluateCache(m_ClampCache, t);
}

template <class T> void AnimationCurveTpl<T>::EvaluateWithoutCache(float t, T& output) const
{
    int count = GetKeyCount();
    if (count == 0)
    {
        output = ZeroValue<T>();
        return;
    }
    if (count == 1)
    {
        output = m_Curve[0].value;
        return;
    }

    float w = WrapTime(t);
    int lhsIndex, rhsIndex;
    FindIndexForSampling(m_Cache, w, lhsIndex, rhsIndex);
    const Keyframe& lhs = m_Curve[lhsIndex];
    const Keyframe& rhs = m_Curve[rhsIndex];

    // Both indices are the same at the last key, so dx can be zero; s and the slopes then stay
    // zero and the result is lhs.value.
    float dx = rhs.time - lhs.time;
    float s = 0.0f;
    if (dx != 0.0f)
        s = (w - lhs.time) / dx;
    float s2 = s * s;
    float s3 = s2 * s;
    // h00 and h11 weight the two values, h10 and h01 the start and end slopes. At s = 0.5 they are
    // 0.5, 0.5, 0.125 and -0.125. Slopes are per unit of time, hence their scaling by dx below.
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = s3 - s2;
    float h11 = -2.0f * s3 + 3.0f * s2;
    for (int i = 0; i < CurveValueTraits<T>::kCount; ++i)
    {
        float m0 = 0.0f, m1 = 0.0f;
        if (dx != 0.0f)
        {
            m0 = Comp(lhs.outSlope, i) * dx;
            m1 = Comp(rhs.inSlope, i) * dx;
        }
        Comp(output, i) = h00 * Comp(lhs.value, i) + h10 * m0 + h01 * m1 + h11 * Comp(rhs.value, i);
    }
    HandleSteppedCurveTpl(lhs, rhs, output);
}

template <class T> float AnimationCurveTpl<T>::WrapTime(float t) const
{
    int count = GetKeyCount();
    if (count == 0)
        return t;
    float begin = m_Curve[0].time;
    float end = m_Curve[count - 1].time;
    int mode;
    if (t < begin)
        mode = m_PreInfinity;
    else if (t > end)
        mode = m_PostInfinity;
    else
        return t;

    if (mode == kInternalRepeat)
        return RepeatTime(t, begin, end);
    if (mode == kInternalPingPong)
    {
        // Triangle wave: begin at even multiples of the length, end at odd ones.
        float length = end - begin;
        // For keys from 0 to 2, t = 3 gives a = 3, then 1, and the result 2 - 1 = 1; t = 4 comes
        // back to 0.
        float a = (t - begin) - 2.0f * length * std::floor((t - begin) / (2.0f * length));
        a = a - length;
        return ClampIntoRange(begin + length - std::fabs(a), begin, end);
    }
    return t < begin ? begin : end;
}

// Tries the neighbourhood of the cached index before the binary search, as successive times are
// usually close. The keys found satisfy lhs.time <= t < rhs.time, except at the last key, where
// both are that key. With index 2 cached and t between keys 4 and 5, the forward loop stops at k =
// 5 and answers 4 and 5.
template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    int count = GetKeyCount();
    int last = count - 1;
    int c = cache.index;
    // The index may be left over from a longer curve, so it is checked against the current count.
    if (c != -1 && c >= 0 && c < count)
    {
        if (t > m_Curve[c].time)
        {
            for (int k = c + 1; k <= c + 3 && k < count; ++k)
            {
                if (m_Curve[k].time > t)
                {
                    lhs = k - 1;
                    rhs = std::min(k, last);
                    return;
                }
            }
        }
        else if (t == m_Curve[c].time)
        {
            lhs = c;
            rhs = std::min(c + 1, last);
            return;
        }
        else if (c > 0 && t >= m_Curve[c - 1].time)
        {
            lhs = c - 1;
            rhs = std::min(c, last);
            return;
        }
        else if (c - 2 >= 0 && t >= m_Curve[c - 2].time)
        {
            lhs = c - 2;
            rhs = std::min(c - 1, last);
            return;
        }
    }

    int i = UpperBoundKey(m_Curve, t);
    // Callers pass times inside the key range; a time before the first key reads key 0.
    lhs = std::max(i - 1, 0);
    rhs = std::min(i, last);
}

// Rewrites the Hermite segment as powers of the time since lhs. From value 0 to 1 over 2 units
// with flat slopes, the coefficients are -0.25, 0.75, 0 and 0, which gives 0.5 at distance 1.
// timeOffset moves only the interval, so a looped segment is stored at the unwrapped time.
template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhsIndex, int rhsIndex,
                                              float timeOffset) const
{
    const Keyframe& lhs = m_Curve[lhsIndex];
    const Keyframe& rhs = m_Curve[rhsIndex];
    cache.index = lhsIndex;
    cache.time = lhs.time + timeOffset;
    cache.timeEnd = rhs.time + timeOffset;

    // Keys closer than this still give a finite cubic.
    float dx = std::max(rhs.time - lhs.time, 0.0001f);
    for (int i = 0; i < CurveValueTraits<T>::kCount; ++i)
    {
        float dy = Comp(rhs.value, i) - Comp(lhs.value, i);
        float m0 = Comp(lhs.outSlope, i);
        float m1 = Comp(rhs.inSlope, i);
        Comp(cache.coeff[0], i) = (m0 * dx + m1 * dx - 2.0f * dy) / (dx * dx * dx);
        Comp(cache.coeff[1], i) = (3.0f * dy - 2.0f * m0 * dx - m1 * dx) / (dx * dx);
        Comp(cache.coeff[2], i) = m0;
        Comp(cache.coeff[3], i) = Comp(lhs.value, i);
    }
    SetupSteppedTpl(cache.coeff, lhs, rhs);
}

template <class T> int AnimationCurveTpl<T>::FindIndex(float t) const
{
    int count = GetKeyCount();
    if (count == 0 || t <= m_Curve[0].time || t >= m_Curve[count - 1].time)
        return -1;
    // The lower bound puts a time that falls on an inner key into the segment ending there: with
    // keys at 0, 1 and 2, t = 1 answers 0, while FindIndexForSampling starts at key 1.
    int i = LowerBoundKey(m_Curve, t);
    return std::max(0, std::min(count - 2, i - 1));
}

template <class T> int AnimationCurveTpl<T>::FindIndex(const Cache& cache, float t) const
{
    int count = GetKeyCount();
    int c = cache.index;
    if (c >= 0 && c < count)
    {
        if (t > m_Curve[c].time)
        {
            // The three-key probe runs only when all three keys exist; otherwise the binary search
            // decides.
            if (c + 3 < count)
                for (int k = 1; k <= 3; ++k)
                    if (m_Curve[c + k].time > t)
                        return c + k - 1;
        }
        else if (c - 3 >= 0)
        {
            for (int k = 1; k <= 3; ++k)
                if (t > m_Curve[c - k].time)
                    return c - k;
        }
    }
    int i = LowerBoundKey(m_Curve, t);
    // Times before the first key answer 0, times after the last the final segment. With fewer than
    // two keys the result is 0, which is then no real segment.
    return std::max(0, std::min(count - 2, i - 1));
}

// The key must not be a reference into this curve, since growing may move the storage and the
// shift below overwrites elements.
template <class T> int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    int count = GetKeyCount();
    int i = LowerBoundKey(m_Curve, key.time);
    if (i < count && m_Curve[i].time == key.time)
        return -1;

    // Grow by doubling; memory the array does not own (always full) is copied to a fresh block.
    if ((size_t)count == m_Curve.capacity())
    {
        // The count + 1 term covers a capacity of zero, which doubling would leave at zero.
        if (!m_Curve.reserve(std::max((size_t)count + 1, 2 * m_Curve.capacity())))
            return -1; // out of memory, already reported
    }
    // The push only makes room. Adding 1.5 to times 0, 1, 2 gives i = 2: key 2 moves to slot 3,
    // and the new key goes into slot 2.
    m_Curve.push_back(key);
    for (int j = count; j > i; --j)
        m_Curve[j] = m_Curve[j - 1];
    m_Curve[i] = key;
    return i;
}

template <class T> void AnimationCurveTpl<T>::RemoveKeys(iterator first, iterator last)
{
    InvalidateCache();
    m_Curve.erase(first, last);
}

template <class T> std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted pair lets a caller merge ranges by minimum and maximum without special
    // treatment of empty curves.
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

// The cache may hold an interval outside the keys that was built under the former mode, so it has
// to go.
template <class T> void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode)
{
    m_PreInfinity = ToInternalInfinity(wrapMode);
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = ToInternalInfinity(wrapMode);
    InvalidateCache();
}

// Slopes are value per time and scale along. Only a positive scale keeps a stepped slope at
// +infinity, the one value the stepped rule recognises.
void ScaleCurveValue(AnimationCurveTpl<float>& curve, float scale)
{
    for (KeyframeTpl<float>& key : curve)
    {
        key.value *= scale;
        key.inSlope *= scale;
        key.outSlope *= scale;
    }
    curve.InvalidateCache();
}

void OffsetCurveValue(AnimationCurveTpl<float>& curve, float offset)
{
    for (KeyframeTpl<float>& key : curve)
        key.value += offset;
    curve.InvalidateCache();
}

// Stretching time by 2 halves the slopes, which keeps the shape. The scale must be positive: a
// negative one would reverse the key order the searches depend on, and zero would put all keys at
// one time.
void ScaleCurveTime(AnimationCurveTpl<float>& curve, float scale)
{
    for (KeyframeTpl<float>& key : curve)
    {
        key.time *= scale;
        key.inSlope /= scale;
        key.outSlope /= scale;
    }
    curve.InvalidateCache();
}

void OffsetCurveTime(AnimationCurveTpl<float>& curve, float offset)
{
    for (KeyframeTpl<float>& key : curve)
        key.time += offset;
    curve.InvalidateCache();
}

// The templates above are local to this file, so these overloads are how other code reaches the
// stepped rule. The explicit instantiations must follow all member definitions, since they emit
// only members already defined.
#define DEFINE_STEPPED_FUNCTIONS(T)                                                                          \
    void SetupStepped(T* coeff, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)                        \
    {                                                                                                        \
        SetupSteppedTpl(coeff, lhs, rhs);                                                                    \
    }                                                                                                        \
    void HandleSteppedCurve(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value)                  \
    {                                                                                                        \
        HandleSteppedCurveTpl(lhs, rhs, value);                                                              \
    }                                                                                                        \
    void HandleSteppedTangent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& tangent)              \
    {                                                                                                        \
        HandleSteppedTangentTpl(lhs, rhs, tangent);                                                          \
    }                                                                                                        \
    template struct KeyframeTpl<T>;                                                                          \
    template class AnimationCurveTpl<T>;

// Another value type needs a CurveValueTraits specialisation and declarations of its stepped
// overloads in the header as well as a line here.
DEFINE_STEPPED_FUNCTIONS(float)
DEFINE_STEPPED_FUNCTIONS(Vector3f)
DEFINE_STEPPED_FUNCTIONS(Quaternionf)
#undef DEFINE_STEPPED_FUNCTIONS
