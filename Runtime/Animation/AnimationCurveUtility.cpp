/*
 * Computes and repairs the tangents of keyframe curves and converts rotation curves between
 * quaternions and Euler angles. The slope functions derive tangents from the secants to
 * neighbouring keys, with variants for loops and straight segments. Interpolation, in-between keys
 * and tangent fitting all rest on the cubic Hermite basis, in which stored slopes are per unit of
 * time and are multiplied by the segment's length before use. Since q and -q are the same rotation
 * but interpolate differently, the continuity functions flip signs along a curve, and they must
 * either flip the slopes too or compute them again.
 */
#include "Runtime/Animation/AnimationCurveUtility.h"

#include <cmath>
#include <limits>

namespace
{
// As a slope, this marks a stepped segment, where the value holds until the next key.
const float kInfinity = std::numeric_limits<float>::infinity();
const float kDegToRad = 0.017453294f;
const float kRadToDeg = 57.295776f;

template <class T> T Zero()
{
    T v;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
        TToArray::Index(v, c) = 0.0f;
    return v;
}

// Times closer than 1e-5 give a flat slope instead of a huge one. The absolute value lets negative
// differences through, which the loop rule produces at the seam.
inline float Secant(float v0, float v1, float dt)
{
    return std::fabs(dt) > 1e-5f ? (v1 - v0) / dt : 0.0f;
}

// The middle-key rule: the two guarded secants weighted by the bias.
inline float BiasedSlope(float prev, float next, float bias)
{
    // A bias of 0 averages the two, 1 takes only the previous secant and -1 only the next. With
    // secants 2 and 4, a bias of 0.5 gives 0.75 * 2 + 0.25 * 4 = 2.5.
    return (1.0f + bias) * 0.5f * prev + (1.0f - bias) * 0.5f * next;
}

// Hermite basis in single precision, for per-component interpolation.
struct Basis
{
    // Declared in the order HermiteCooficients returns them: the end tangent's weight h11 comes
    // before the end value's h01.
    float h00, h10, h11, h01;
    explicit Basis(float s)
    {
        double a, b, c, d;
        HermiteCooficients(s, a, b, c, d);
        h00 = (float)a;
        h10 = (float)b;
        h11 = (float)c;
        h01 = (float)d;
    }
};

// A segment steps if either of the two slopes facing into it is +infinity; -infinity does not
// count.
inline bool IsStepped(float outSlope, float inSlope)
{
    return outSlope == kInfinity || inSlope == kInfinity;
}

// The stepped rule of an in-between key: the stepped components' slopes become +infinity, and their
// values hold at k0 (a quaternion holds whole when any component steps).
template <class T> void HoldStepped(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, KeyframeTpl<T>& key, bool whole)
{
    bool any = false;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        if (!IsStepped(TToArray::Index(k0.outSlope, c), TToArray::Index(k1.inSlope, c)))
            continue;
        any = true;
        TToArray::Index(key.inSlope, c) = kInfinity;
        TToArray::Index(key.outSlope, c) = kInfinity;
        if (!whole)
            TToArray::Index(key.value, c) = TToArray::Index(k0.value, c);
    }
    // Holding only some components of a quaternion would mix two rotations into one that belongs
    // to neither key.
    if (whole && any)
        key.value = k0.value;
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    // Dividing by a length near zero would give meaningless components, so such a quaternion
    // counts as no rotation.
    if (length < Vector3f::epsilon)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return q / length;
}

Vector3f EulerDegrees(const Quaternionf& q)
{
    // Normalizing matters because callers also pass a key moved along its slope, which is no
    // longer of unit length.
    Vector3f e = QuaternionToEuler(NormalizeOrIdentity(q));
    return Vector3f(e.x * kRadToDeg, e.y * kRadToDeg, e.z * kRadToDeg);
}

// The difference p - v brought into [-180, 180), in this order in single precision.
float WrappedDelta(float p, float v)
{
    // For p = -179 and v = 179 the plain difference is -358; adding 180 gives -178, the wrap makes
    // it 182, and the result is 2, the short way round.
    float r = (p - v) + 180.0f;
    r = r - 360.0f * std::floor(r / 360.0f);
    return ((r + v) + (-180.0f)) - v;
}

// from is a curve of any value type, despite the parameter's name. Dropping the cache here also
// covers the keys that callers have just written directly.
template <class Key> void CopyInfinity(const Key& from, AnimationCurveTpl<float>& to)
{
    to.SetPreInfinity(from.GetPreInfinity());
    to.SetPostInfinity(from.GetPostInfinity());
    to.InvalidateCache();
}

// The chain shared by the whole-curve repairs: each key against its (possibly flipped) predecessor,
// the first against the last.
template <class Flip> void ContinuityChain(AnimationCurveTpl<Quaternionf>& curve, Flip flip)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    // Seeding with the last key makes the chain match across a loop's seam. A lone key is compared
    // with itself and does not flip.
    Quaternionf previous = curve.GetKey(n - 1).value;
    for (int i = 0; i < n; ++i)
    {
        KeyframeTpl<Quaternionf>& key = curve.GetKey(i);
        if (Dot(previous, key.value) < 0.0f)
            flip(key);
        // Taken after the flip, so that a change of sign carries on to the keys that follow.
        previous = key.value;
    }
}
} // namespace

// Sets both slopes of key i, which must be a valid index. The first and last keys use their only
// secant and ignore the bias; a lone key is left as it is.
template <class T> void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int i, float bias)
{
    const int n = curve.GetKeyCount();
    if (n <= 1)
        return;
    KeyframeTpl<T>& key = curve.GetKey(i);
    T slope;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        float s;
        if (i == 0)
        {
            const KeyframeTpl<T>& next = curve.GetKey(1);
            // Unlike the middle keys, the end keys divide without a guard, so their times must
            // differ from their neighbour's.
            s = (TToArray::Index(next.value, c) - TToArray::Index(key.value, c)) / (next.time - key.time);
        }
        else if (i == n - 1)
        {
            const KeyframeTpl<T>& prev = curve.GetKey(i - 1);
            s = (TToArray::Index(key.value, c) - TToArray::Index(prev.value, c)) / (key.time - prev.time);
        }
        else
        {
            const KeyframeTpl<T>& prev = curve.GetKey(i - 1);
            const KeyframeTpl<T>& next = curve.GetKey(i + 1);
            const float p = Secant(TToArray::Index(prev.value, c), TToArray::Index(key.value, c), key.time - prev.time);
            const float q = Secant(TToArray::Index(key.value, c), TToArray::Index(next.value, c), next.time - key.time);
            // Values 0, 1 and 4 at times 0, 1 and 2 have secants 1 and 3, so the middle slope is 2
            // with no bias.
            s = BiasedSlope(p, q, bias);
        }
        TToArray::Index(slope, c) = s;
    }
    // Equal slopes make the key smooth and replace any broken or stepped tangent it had.
    key.inSlope = slope;
    key.outSlope = slope;
    curve.InvalidateCache();
}

void RecalculateSplineSlope(AnimationCurveTpl<float>& curve, int i, float bias)
{
    RecalculateSplineSlopeT<float>(curve, i, bias);
}

template <class T> void RecalculateSplineSlope(AnimationCurveTpl<T>& curve)
{
    // Slopes depend only on times and values, so recalculating one key does not affect the next.
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        RecalculateSplineSlopeT<T>(curve, i, 0.0f);
}

template <class T> void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int i, float bias)
{
    const int n = curve.GetKeyCount();
    if (n <= 1)
        return;
    // Plain stored time differences: at the seam they run backwards.
    const KeyframeTpl<T>& prev = curve.GetKey(i == 0 ? n - 2 : i - 1);
    // The last key is taken to repeat the first, so the seam skips the duplicate: with four keys,
    // both key 0 and key 3 have key 2 before them and key 1 after.
    const KeyframeTpl<T>& next = curve.GetKey(i == n - 1 ? 1 : i + 1);
    KeyframeTpl<T>& key = curve.GetKey(i);
    T slope;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        const float p = Secant(TToArray::Index(prev.value, c), TToArray::Index(key.value, c), key.time - prev.time);
        const float q = Secant(TToArray::Index(key.value, c), TToArray::Index(next.value, c), next.time - key.time);
        TToArray::Index(slope, c) = BiasedSlope(p, q, bias);
    }
    key.inSlope = slope;
    key.outSlope = slope;
    curve.InvalidateCache();
}

// Giving both facing slopes the secant makes the Hermite segment a straight line. The outer slopes
// of the two keys stay, so neighbouring segments keep their shape. j + 1 must be a valid key and
// the two times must differ.
template <class T> void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve, int j)
{
    if (curve.GetKeyCount() < 2)
        return;
    KeyframeTpl<T>& a = curve.GetKey(j);
    KeyframeTpl<T>& b = curve.GetKey(j + 1);
    const float s = (a.value - b.value) / (a.time - b.time);
    a.outSlope = s;
    b.inSlope = s;
    curve.InvalidateCache();
}

template <class T> void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve)
{
    for (int j = 0; j + 1 < curve.GetKeyCount(); ++j)
        RecalculateSplineSlopeLinear(curve, j);
}

int AddKeySmoothTangents(AnimationCurveTpl<float>& curve, float time, float value)
{
    const int k = curve.AddKey(KeyframeTpl<float>(time, value));
    // No key was added, so no slopes need to change.
    if (k == -1)
        return -1;
    // The new key changes the secants of both neighbours, so their slopes are recalculated along
    // with its own, overwriting tangents set by hand.
    if (k > 0)
        RecalculateSplineSlopeT<float>(curve, k - 1, 0.0f);
    RecalculateSplineSlopeT<float>(curve, k, 0.0f);
    if (k + 1 < curve.GetKeyCount())
        RecalculateSplineSlopeT<float>(curve, k + 1, 0.0f);
    return k;
}

// Replaces key i and returns its index, which changes if the new time passes a neighbour: with
// keys at 0, 1 and 2, moving key 1 to 2.5 returns 2.
int UpdateCurveKey(AnimationCurveTpl<float>& curve, int i, const KeyframeTpl<float>& key)
{
    const int n = curve.GetKeyCount();
    const bool afterPrev = i == 0 || key.time > curve.GetKey(i - 1).time;
    const bool beforeNext = i == n - 1 || key.time < curve.GetKey(i + 1).time;
    // Strictly between its neighbours, the key can be overwritten in place without breaking the
    // time order.
    if (afterPrev && beforeNext)
    {
        curve.GetKey(i) = key;
        curve.InvalidateCache();
        return i;
    }
    curve.RemoveKeys(curve.begin() + i, curve.begin() + i + 1);
    // The old key is already gone here, so if AddKey returns -1 the curve is left one key shorter.
    return curve.AddKey(key);
}

int MoveCurveKey(AnimationCurveTpl<float>& curve, int i, const KeyframeTpl<float>& key)
{
    // Must be read before the removal, which takes the key out of the curve.
    const float oldTime = curve.GetKey(i).time;
    // Removed first so that the key does not collide with its own old time in the search below.
    curve.RemoveKeys(curve.begin() + i, curve.begin() + i + 1);
    KeyframeTpl<float> moved = key;
    for (int j = 0; j < curve.GetKeyCount(); ++j)
        if (std::fabs(curve.GetKey(j).time - key.time) < 1e-5f)
        {
            // Another key holds the wanted time, so this one goes back to where it was but takes
            // the new value and slopes. With keys at 0, 1 and 2, moving key 1 to 2 leaves it at 1.
            moved.time = oldTime;
            break;
        }
    return curve.AddKey(moved);
}

// Weights at s in 0 to 1: a for the start value, b for the start tangent, c for the end tangent, d
// for the end value. At 0.5 they are 0.5, 0.125, -0.125 and 0.5; a and d add up to 1 at any s.
void HermiteCooficients(double s, double& a, double& b, double& c, double& d)
{
    const double s2 = s * s;
    const double s3 = s2 * s;
    a = 2.0 * s3 - 3.0 * s2 + 1.0;
    b = s3 - 2.0 * s2 + s;
    c = s3 - s2;
    d = -2.0 * s3 + 3.0 * s2;
}

// Evaluates the segment from k0 to k1 one component at a time, so a quaternion comes back without
// being normalized. t is not clamped, and times outside the segment extrapolate the cubic.
template <class T> T InterpolateKeyframe(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float t)
{
    const float dt = k1.time - k0.time;
    float s = 0.0f, d0 = 0.0f, d1 = 0.0f;
    // Keys at the same time leave s and both tangents at 0, which yields k0's value.
    if (dt != 0.0f) // NaN interpolates (and yields NaN)
    {
        s = (t - k0.time) / dt;
        d0 = dt;
        d1 = dt;
    }
    const Basis h(s);
    T result;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        const float m0 = TToArray::Index(k0.outSlope, c) * d0;
        const float m1 = TToArray::Index(k1.inSlope, c) * d1;
        TToArray::Index(result, c) = h.h00 * TToArray::Index(k0.value, c) + h.h10 * m0 +
                                     h.h01 * TToArray::Index(k1.value, c) + h.h11 * m1;
    }
    return result;
}

// Builds a key that splits the segment without changing its shape: a cubic is fixed by its end
// values and slopes, so taking the exact value and derivative at t leaves both halves on the old
// curve.
template <class T> KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float t)
{
    const float dt = k1.time - k0.time;
    const float s = (t - k0.time) / dt;
    // Outside the segment, beyond a small rounding margin, the nearer key's value is held instead
    // of extrapolated.
    if (s < -1e-5f)
        return KeyframeTpl<T>(t, k0.value);
    if (s > 1.00001f)
        return KeyframeTpl<T>(t, k1.value);

    const Basis h(s);
    // Derivatives of the four basis weights with respect to s, not time.
    const float dh00 = 6.0f * s * s - 6.0f * s;
    const float dh10 = 3.0f * s * s - 4.0f * s + 1.0f;
    const float dh01 = -6.0f * s * s + 6.0f * s;
    const float dh11 = 3.0f * s * s - 2.0f * s;
    KeyframeTpl<T> key;
    key.time = t;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        const float y0 = TToArray::Index(k0.value, c);
        const float y1 = TToArray::Index(k1.value, c);
        const float m0 = TToArray::Index(k0.outSlope, c) * dt;
        const float m1 = TToArray::Index(k1.inSlope, c) * dt;
        TToArray::Index(key.value, c) = h.h00 * y0 + h.h10 * m0 + h.h01 * y1 + h.h11 * m1;
        const float derivative = dh00 * y0 + dh10 * m0 + dh01 * y1 + dh11 * m1;
        // Dividing by dt turns the derivative from per segment to per unit of time. A line from 0
        // to 2 over 2 seconds has derivative 2 and slope 1. Segments too short to divide by get a
        // fixed steep slope.
        const float slope = dt > 1.7453293e-7f ? derivative / dt : 5729578.0f;
        TToArray::Index(key.inSlope, c) = slope;
        TToArray::Index(key.outSlope, c) = slope;
    }
    // Must come last: with an infinite slope the sums above give infinity or NaN, which this
    // replaces. Four coordinates mean a quaternion, which holds as a whole.
    HoldStepped(k0, k1, key, TToArray::CoordinateCount<T>() == 4);
    return key;
}

// Finds k0's out slope and k1's in slope so that the segment passes through target1 at s1 and
// target2 at s2. The two positions must differ and lie strictly between 0 and 1, since c is 0 at
// both ends and is divided by.
template <class T>
void FitTangents(KeyframeTpl<T>& k0, KeyframeTpl<T>& k1, float s1, float s2, const T& target1, const T& target2)
{
    const float dt = k1.time - k0.time;
    // With no time between the keys, slopes per unit of time cannot be solved for, so both are
    // made flat.
    if (std::fabs(dt) < 1.1920929e-7f)
    {
        k0.outSlope = Zero<T>();
        k1.inSlope = Zero<T>();
        return;
    }
    double a1, b1, c1, d1, a2, b2, c2, d2;
    HermiteCooficients(s1, a1, b1, c1, d1);
    HermiteCooficients(s2, a2, b2, c2, d2);
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        const double y0 = TToArray::Index(k0.value, c);
        const double y1 = TToArray::Index(k1.value, c);
        // What is left of the target once the end values are taken out, so that r = b * m0 + c *
        // m1 for each of the two positions.
        const double r1 = TToArray::Index(target1, c) - a1 * y0 - d1 * y1;
        const double r2 = TToArray::Index(target2, c) - a2 * y0 - d2 * y1;
        // Dividing each equation by its c and subtracting removes m1. From 0 to 1 with targets 1/3
        // and 2/3 at those same positions, this is (-1 - 0.5) / (-2 + 0.5) = 1, a straight line.
        const double m0 = (r1 / c1 - r2 / c2) / (b1 / c1 - b2 / c2);
        TToArray::Index(k0.outSlope, c) = (float)(m0 / dt);
        TToArray::Index(k1.inSlope, c) = (float)((r1 - b1 * m0) / c1 / dt);
    }
}

// Closes a loop by repeating the first key's value at time, which should lie after the last key,
// because the seam's slopes are set on the first and last keys.
template <class T> void AddLoopingFrame(AnimationCurveTpl<T>& curve, float time)
{
    if (curve.GetKeyCount() == 0)
        return;
    const KeyframeTpl<T>& first = curve.GetKey(0);
    KeyframeTpl<T> key;
    key.time = time;
    key.value = first.value;
    key.inSlope = first.outSlope;
    key.outSlope = first.outSlope;
    curve.AddKey(key); // an existing key at that time stays
    // Both calls need the repeated key in place, as the loop rule finds the neighbours across the
    // seam by counting from it. They replace the slopes copied above.
    RecalculateSplineSlopeLoop<T>(curve, 0, 0.0f);
    RecalculateSplineSlopeLoop<T>(curve, curve.GetKeyCount() - 1, 0.0f);
}

// Splits a curve into one float curve per component, with the same key times and with slopes
// copied as they are, so stepped tangents survive. curves must hold a valid pointer for each
// component, and what those curves held before is replaced.
template <class T> void ExpandCurve(const AnimationCurveTpl<T>& source, AnimationCurveTpl<float>* curves[])
{
    const int n = source.GetKeyCount();
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        curves[c]->ResizeUninitialized(n);
        for (int i = 0; i < n; ++i)
        {
            const KeyframeTpl<T>& k = source.GetKey(i);
            KeyframeTpl<float>& out = curves[c]->GetKey(i);
            out.time = k.time;
            out.value = k.value[c];
            out.inSlope = k.inSlope[c];
            out.outSlope = k.outSlope[c];
        }
        CopyInfinity(source, *curves[c]);
    }
}

void ExpandQuaternionCurve(const AnimationCurveTpl<Quaternionf>& quaternion, AnimationCurveTpl<float>* curves[4])
{
    ExpandCurve(quaternion, curves);
}

void ExpandVector3Curve(const AnimationCurveTpl<Vector3f>& vector, AnimationCurveTpl<float>* curves[3])
{
    ExpandCurve(vector, curves);
}

// Converts slopes through control points: each slope is followed for a third of its interval, that
// point is converted to Euler angles, and the difference from the key's angles is multiplied by 3
// / dt to give a slope again.
void QuaternionCurveToEulerCurve(const AnimationCurveTpl<Quaternionf>& q, AnimationCurveTpl<float>* euler[3])
{
    const int n = q.GetKeyCount();
    for (int c = 0; c < 3; ++c)
        euler[c]->ResizeUninitialized(n);
    for (int i = 0; i < n; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = q.GetKey(i);
        const Vector3f v = EulerDegrees(key.value);
        // A lone key has no interval to take its tangents over: it keeps flat slopes.
        const bool lone = n == 1;
        // The outer side of an end key has no interval and borrows the inner one. With keys at 0,
        // 1 and 3, the first key's dtIn is 1 and the last key's dtOut is 2.
        const float dtIn = lone ? 0.0f : (i == 0 ? q.GetKey(1).time - q.GetKey(0).time : key.time - q.GetKey(i - 1).time);
        const float dtOut = lone ? 0.0f : (i + 1 < n ? q.GetKey(i + 1).time - key.time : key.time - q.GetKey(i - 1).time);
        // The in point is also taken ahead of the key, so its difference keeps the sign of the
        // slope.
        const Vector3f a = EulerDegrees(key.value + key.inSlope * dtIn / 3.0f);
        const Vector3f b = EulerDegrees(key.value + key.outSlope * dtOut / 3.0f);
        for (int c = 0; c < 3; ++c)
        {
            KeyframeTpl<float>& out = euler[c]->GetKey(i);
            out.time = key.time;
            out.value = v[c];
            // Wrapping keeps a step from 179 to -179 degrees a slope of a small turn, not of
            // almost a full one.
            out.inSlope = lone ? 0.0f : WrappedDelta(a[c], v[c]) * 3.0f / dtIn;
            out.outSlope = lone ? 0.0f : WrappedDelta(b[c], v[c]) * 3.0f / dtOut;
        }
    }
    for (int c = 0; c < 3; ++c)
        CopyInfinity(q, *euler[c]);
}

Quaternionf EvaluateQuaternionFromEulerCurves(AnimationCurveTpl<float>* euler[3], float time)
{
    const Vector3f angles(euler[0]->Evaluate(time) * kDegToRad, euler[1]->Evaluate(time) * kDegToRad,
                          euler[2]->Evaluate(time) * kDegToRad);
    return EulerToQuaternion(angles);
}

// Gives q a key at each time found in any of the three curves. Keys already in q stay and get new
// values with the rest.
void EulerToQuaternionCurve(AnimationCurveTpl<float>* euler[3], AnimationCurveTpl<Quaternionf>& q)
{
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < euler[c]->GetKeyCount(); ++i)
            q.AddKey(KeyframeTpl<Quaternionf>(euler[c]->GetKey(i).time, Zero<Quaternionf>()));
    const int n = q.GetKeyCount();
    // Waits until all times are in, because each value needs the three curves evaluated together,
    // even where only one has a key.
    for (int i = 0; i < n; ++i)
        q.GetKey(i).value = EvaluateQuaternionFromEulerCurves(euler, q.GetKey(i).time);
    for (int i = 0; i + 1 < n; ++i)
    {
        KeyframeTpl<Quaternionf>& k0 = q.GetKey(i);
        KeyframeTpl<Quaternionf>& k1 = q.GetKey(i + 1);
        const float t0 = k0.time, t1 = k1.time, dt = t1 - t0;
        // Slopes are measured a thousandth of the segment in from each end. With dt = 2 the sample
        // lies 0.002 after t0, and multiplying by 1000 / dt divides by that same 0.002.
        const Quaternionf qa = EvaluateQuaternionFromEulerCurves(euler, t0 * 0.999f + t1 * 0.001f);
        const Quaternionf qb = EvaluateQuaternionFromEulerCurves(euler, t0 * 0.001f + t1 * 0.999f);
        k0.outSlope = (qa - k0.value) * 1000.0f / dt;
        k1.inSlope = (k1.value - qb) * 1000.0f / dt;
    }
    q.SetPreInfinity(euler[0]->GetPreInfinity());
    q.SetPostInfinity(euler[0]->GetPostInfinity());
    q.InvalidateCache();
    // Must follow the slopes: they compare keys with fresh samples, whose signs match only while
    // no key has been flipped. Values and slopes then change sign together.
    EnsureQuaternionContinuityPreserveSlope(q);
}

void EnsureQuaternionContinuity(AnimationCurveTpl<float>* curves[4])
{
    if (!curves[0] || !curves[1] || !curves[2] || !curves[3])
        return;
    const int n = curves[0]->GetKeyCount();
    // Keys are matched by index, so curves with differing counts are left untouched. Their times
    // are not compared.
    if (n == 0 || curves[1]->GetKeyCount() != n || curves[2]->GetKeyCount() != n || curves[3]->GetKeyCount() != n)
        return;
    Quaternionf previous(curves[0]->GetKey(n - 1).value, curves[1]->GetKey(n - 1).value,
                         curves[2]->GetKey(n - 1).value, curves[3]->GetKey(n - 1).value);
    for (int i = 0; i < n; ++i)
    {
        Quaternionf value(curves[0]->GetKey(i).value, curves[1]->GetKey(i).value, curves[2]->GetKey(i).value,
                          curves[3]->GetKey(i).value);
        if (Dot(previous, value) < 0.0f)
        {
            // All four components change sign together, which keeps the rotation the same.
            value = -value;
            for (int c = 0; c < 4; ++c)
                curves[c]->GetKey(i).value = value[c];
        }
        previous = value;
    }
    // The old slopes no longer fit the flipped values. All keys are recalculated, even when none
    // was flipped, so custom tangents are lost.
    for (int c = 0; c < 4; ++c)
        RecalculateSplineSlope<float>(*curves[c]);
}

void EnsureQuaternionContinuityPreserveSlope(AnimationCurveTpl<Quaternionf>& curve)
{
    // The derivative of -q is the negated derivative of q, so flipping the slopes along with the
    // value keeps the motion through the key.
    ContinuityChain(curve, [](KeyframeTpl<Quaternionf>& key) {
        key.value = -key.value;
        key.inSlope = -key.inSlope;
        key.outSlope = -key.outSlope;
    });
}

void EnsureQuaternionContinuityAndRecalculateSlope(AnimationCurveTpl<Quaternionf>& curve)
{
    // Only values flip here, and the whole chain finishes before the slopes are computed, because
    // each slope reads both neighbours.
    ContinuityChain(curve, [](KeyframeTpl<Quaternionf>& key) { key.value = -key.value; });
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        RecalculateSplineSlopeT<Quaternionf>(curve, i, 0.0f);
}

void EnsureQuaternionContinuityLoopFrame(AnimationCurveTpl<Quaternionf>& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    KeyframeTpl<Quaternionf>& last = curve.GetKey(n - 1);
    // Only the last key may flip. It can end up as the negative of the first, which is still the
    // same rotation, while the approach to it takes the short way.
    if (Dot(curve.GetKey(n - 2).value, last.value) < 0.0f)
        last.value = -last.value;
    curve.InvalidateCache();
    RecalculateSplineSlopeLoop<Quaternionf>(curve, n - 1, 0.0f);
}

// These instantiations set which value types other files can link against; the linear slopes, for
// instance, are provided for float alone.
template void RecalculateSplineSlopeT<float>(AnimationCurveTpl<float>&, int, float);
template void RecalculateSplineSlopeT<Quaternionf>(AnimationCurveTpl<Quaternionf>&, int, float);
template void RecalculateSplineSlope<float>(AnimationCurveTpl<float>&);
template void RecalculateSplineSlopeLoop<float>(AnimationCurveTpl<float>&, int, float);
template void RecalculateSplineSlopeLoop<Vector3f>(AnimationCurveTpl<Vector3f>&, int, float);
template void RecalculateSplineSlopeLoop<Quaternionf>(AnimationCurveTpl<Quaternionf>&, int, float);
template void RecalculateSplineSlopeLinear<float>(AnimationCurveTpl<float>&);
template void RecalculateSplineSlopeLinear<float>(AnimationCurveTpl<float>&, int);
template float InterpolateKeyframe<float>(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
template Vector3f InterpolateKeyframe<Vector3f>(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, float);
template Quaternionf InterpolateKeyframe<Quaternionf>(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&,
                                                      float);
template KeyframeTpl<float> CalculateInbetweenKey<float>(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
template KeyframeTpl<Vector3f> CalculateInbetweenKey<Vector3f>(const KeyframeTpl<Vector3f>&,
                                                               const KeyframeTpl<Vector3f>&, float);
template KeyframeTpl<Quaternionf> CalculateInbetweenKey<Quaternionf>(const KeyframeTpl<Quaternionf>&,
                                                                     const KeyframeTpl<Quaternionf>&, float);
template void FitTangents<float>(KeyframeTpl<float>&, KeyframeTpl<float>&, float, float, const float&, const float&);
template void FitTangents<Vector3f>(KeyframeTpl<Vector3f>&, KeyframeTpl<Vector3f>&, float, float, const Vector3f&,
                                    const Vector3f&);
template void FitTangents<Quaternionf>(KeyframeTpl<Quaternionf>&, KeyframeTpl<Quaternionf>&, float, float,
                                       const Quaternionf&, const Quaternionf&);
template void AddLoopingFrame<float>(AnimationCurveTpl<float>&, float);
template void AddLoopingFrame<Vector3f>(AnimationCurveTpl<Vector3f>&, float);
template void AddLoopingFrame<Quaternionf>(AnimationCurveTpl<Quaternionf>&, float);
